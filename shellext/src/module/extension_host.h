// CExtensionHost: the module object as the parts below it see it, and
// CItemSource: the cache as the parts below it see it.
//
// The extension's parts lean one way. The module object (shell_ext_app)
// builds and owns everything; below it the shell's objects (namespace, view,
// list, tray); then the cache (cache/), which makes and holds the items;
// then the items (items/); and at the bottom the module's services (this
// header, the library binding, item keys, utilities, the icon cache, the
// splash). A part includes and calls only the parts below it. Where a lower
// part must reach up, it goes through one of these two interfaces: the
// module object implements CExtensionHost (GetExtensionHost), the cache
// implements CItemSource (CExtensionHost::GetItemSource).
#pragma once

#include <atomic>

#include "afxwin.h"
#include "module/icon_cache.h"
#include "shlobj.h"
#include "vpr/directory/client.h"

class CFolderItem;
class CShellAppLibrary;

// What the items and the library binding ask of the cache that holds the
// items (keys are item keys: "tree\t", "tree\tname").
class CItemSource {
public:
    // A fresh copy of the cache's instance for the key, one reference that
    // the caller releases; null when there is none.
    virtual CFolderItem* GetItem(LPCSTR key, DIR_CONTEXT context) = 0;
    // Records and runs one launch, then checks the schedules; the check's result.
    virtual BOOL Launch(LPCSTR key, LPCSTR parameters) = 0;
    virtual void Rebuild(BOOL broadcast) = 0;
    virtual DWORD GetFlagsForKey(LPCSTR key) = 0;
    virtual int ListFolderChildren(DWORD mask, LPCSTR folderKey, CStringArray& keys) = 0;
    // The two identification texts of the application so keyed.
    virtual BOOL GetRecordTexts(LPCSTR key, CString& first, CString& second) = 0;
    // Appends the name list of the folder so keyed; the number appended.
    virtual int GetFolderObjectNames(LPCSTR folderKey, CStringArray& names) = 0;
    // The tree an application key's launch needs a context for.
    virtual BOOL GetLaunchTree(LPCSTR key, CString& tree) = 0;

protected:
    ~CItemSource() = default;
};

// The module's shared state and services that the parts below the module
// object use, and what they ask of it. Its icon cache is the module's.
class CExtensionHost : public CIconCache {
public:
    // The module holding the texts and icons: the language library when one
    // was taken, else the module's own; and one text of it.
    HINSTANCE GetResources() const;
    CString LoadText(UINT id) const;

    // ---- what the module object answers
    // The cache; null when there is none.
    virtual CItemSource* GetItemSource() const = 0;
    // Tells every view to refill (see CShellExtApp::BroadcastRefill).
    virtual void BroadcastRefill(BOOL send) = 0;
    // Opens an absolute ID list in the shell (flags 0x20: explore).
    virtual void RunProgram(LPCITEMIDLIST list, UINT flags) = 0;
    // Has the tray window's thread run the schedule check (posted to it).
    virtual void PostScheduleCheck() = 0;
    // A launch is running: its status dialog is open.
    virtual BOOL IsLaunching() const = 0;

    CShellAppLibrary* m_pLibrary = nullptr;
    std::atomic<LONG> m_nLiveObjects{0};
    UINT m_cfIdListArray = 0;
    std::atomic<UINT> m_idCmdFirst{0};
    HINSTANCE m_hResources = nullptr;
};

// The module object as the lower parts see it (null before one is constructed).
CExtensionHost* GetExtensionHost();
