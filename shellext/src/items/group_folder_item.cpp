/*
 * Serves one group folder, shared or personal, to the shell: its attributes, display names,
 * property pages, context menu and drag-and-drop. IsPersonal picks most answers: only a personal
 * folder accepts a rename or a drop, and only its menu offers Cut, Paste, Delete and Rename.
 * Changes go through the host's library binding and are announced with SHChangeNotify. Rename and
 * Drop ask the host's cache which keys it already has, and a drop that adds something rebuilds
 * that cache.
 */
#include "items/group_folder_item.h"

#include "items/drop_data.h"
#include "module/extension_host.h"
#include "module/item_key.h"
#include "module/shell_app_library.h"
#include "module/shell_utilities.h"
#include "namespace/item_pages.h"

IMPLEMENT_DYNAMIC(CGroupFolderItem, CFolderItem)

namespace {

// GetAttributes returns one of these two sets, chosen by folder kind; Delete tests SFGAO_CANDELETE
// in whichever set applies.
constexpr DWORD kSharedFolderAttributes = 0x21040045;
constexpr DWORD kPersonalFolderAttributes = 0x21000175;
// Association flags of an application added to a personal folder.
constexpr DWORD kPersonalFolderItemFlags = 0x80000001;

CExtensionHost& Host() { return *GetExtensionHost(); }

// Whether one of the keys (node key, TAB, name) names the application.
BOOL HoldsApplication(const CStringArray& keys, const CString& name) {
    // Only the name is compared, so an entry under any non-empty node key matches, and an entry
    // without a TAB never does.
    for (int i = 0; i < keys.GetSize(); ++i) {
        CString nodeKey, keyName;
        SplitItemKey(keys[i], nodeKey, keyName);
        if (!nodeKey.IsEmpty() && keyName == name) return TRUE;
    }
    return FALSE;
}

}  // namespace

CGroupFolderItem::CGroupFolderItem(LPCSTR firstPart, LPCSTR secondPart, DWORD flags, const CItemIdList& parentList)
    : CFolderItem(firstPart, secondPart, flags, secondPart, nullptr) {
    m_parentList = parentList;
}

// The information page is always added, the system page only for a shared folder, then the base's
// pages; the base's result is returned.
int CGroupFolderItem::AddSheetPages(CPropertySheet* sheet) {
    sheet->AddPage(new CInformationPage(this));
    if (!IsPersonal()) sheet->AddPage(new CSystemPage(this));
    return CFolderItem::AddSheetPages(sheet);
}

DWORD CGroupFolderItem::GetAttributes() {
    return IsPersonal() ? kPersonalFolderAttributes : kSharedFolderAttributes;
}

// Only the parsing name is built here, from a resource format filled with the display name and
// then the tree from SplitKey.
void CGroupFolderItem::GetDisplayName(UINT nameFlags, LPSTR buffer, UINT size) {
    if (!(nameFlags & SHGDN_FORPARSING)) {
        CFolderItem::GetDisplayName(nameFlags, buffer, size);
        return;
    }
    CString tree, text;
    SplitKey(nullptr, &tree, nullptr);
    text.Format(Host().LoadText(10252), static_cast<LPCSTR>(m_strDisplayName), static_cast<LPCSTR>(tree));
    CopyItemText(buffer, size, text);
}

// The new key keeps the tree and swaps the name: tree T and name Tools give T, a TAB, Tools. If
// the cache has flags for that key, it is a clash and is reported in a message box. The display
// name and key change only when the library answers nonzero.
BOOL CGroupFolderItem::Rename(LPCSTR newName) {
    if (!IsPersonal() || !newName || !*newName) return FALSE;
    CString tree;
    SplitKey(nullptr, &tree, nullptr);
    const CString newKey = tree + "\t" + newName;
    CExtensionHost& host = Host();
    CItemSource* cache = host.GetItemSource();
    if (cache && cache->GetFlagsForKey(newKey)) {
        MessageBoxA(GetDesktopWindow(), Host().LoadText(10126), Host().LoadText(10136), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!host.m_pLibrary) return FALSE;
    const BOOL renamed = host.m_pLibrary->RenamePersonalFolder(m_strDisplayName, newName) != 0;
    if (renamed) {
        m_strDisplayName = newName;
        SetKey(newKey);
    }
    return renamed;
}

// The first argument is unused; the library deletes the folder part of the key. With askFirst, any
// answer but Yes cancels before the other checks. TRUE is returned once the library call and the
// notice are made, whatever the call did.
BOOL CGroupFolderItem::Delete(LPCSTR, BOOL askFirst) {
    if (askFirst) {
        CString question;
        question.Format(Host().LoadText(10457), static_cast<LPCSTR>(m_strDisplayName));
        if (MessageBoxA(GetDesktopWindow(), question, Host().LoadText(10459), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    }
    if (!(GetAttributes() & SFGAO_CANDELETE) || !Host().m_pLibrary) return FALSE;
    CString folder;
    SplitKey(nullptr, nullptr, &folder);
    Host().m_pLibrary->DeletePersonalFolder(folder);
    SHChangeNotify(SHCNE_RMDIR, SHCNF_IDLIST | SHCNF_FLUSH, GetAbsoluteIdList().GetList(), nullptr);
    return TRUE;
}

// The returned count covers inserted commands, never separators. With CMF_VERBSONLY, only open and
// explore are added.
HRESULT CGroupFolderItem::QueryContextMenu(HMENU menu, UINT position, UINT firstId, UINT, UINT flags) {
    Host().m_idCmdFirst = firstId;
    const BOOL explore = (flags & CMF_EXPLORE) != 0;
    const BOOL personal = IsPersonal();
    UINT at = position, count = 0;
    count += InsertOpenAndExplore(menu, at, firstId, flags);
    if (!(flags & CMF_VERBSONLY)) {
        InsertSeparator(menu, at++);
        if (personal) count += InsertCommand(menu, at++, firstId, kCmdCut, explore);
        count += InsertCommand(menu, at++, firstId, kCmdCopy, explore);
        if (personal) count += InsertCommand(menu, at++, firstId, kCmdPaste, explore);
        InsertSeparator(menu, at++);
        count += InsertCommand(menu, at++, firstId, kCmdCreateShortcut, explore);
        if (personal) {
            count += InsertCommand(menu, at++, firstId, kCmdDelete, explore);
            count += InsertCommand(menu, at++, firstId, kCmdRename, explore);
        }
        InsertSeparator(menu, at++);
        count += InsertCommand(menu, at++, firstId, kCmdProperties, explore);
    }
    return static_cast<HRESULT>(count);
}

// A personal folder accepts the drag with S_OK even when the data lacks the ID list format, but
// then it offers no effect.
HRESULT CGroupFolderItem::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    if (effect) *effect = DROPEFFECT_NONE;
    if (!IsPersonal() || !data) return E_FAIL;
    if (effect && HasIdListFormat(data)) *effect = DROPEFFECT_COPY;
    return S_OK;
}

// The effect depends only on the folder kind, not on the dragged data.
HRESULT CGroupFolderItem::DragOver(DWORD, POINTL, DWORD* effect) {
    if (effect) *effect = IsPersonal() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT CGroupFolderItem::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    HRESULT result = E_FAIL;
    if (effect) *effect = DROPEFFECT_NONE;
    CExtensionHost& host = Host();
    CItemSource* cache = host.GetItemSource();
    if (!IsPersonal() || !data || !cache || !host.m_pLibrary) return result;
    FORMATETC format{static_cast<CLIPFORMAT>(host.m_cfIdListArray), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return result;
    if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
        ReleaseStgMedium(&medium);
        return result;
    }
    CStringArray held;
    // These are the children as the cache lists them with mask 1; names already among them are
    // skipped.
    cache->ListFolderChildren(1, m_strKey, held);

    // The block comes from another program: it is read only when its count,
    // offsets and lists all lie inside it; a bad block adds nothing.
    const SIZE_T size = GlobalSize(medium.hGlobal);
    const void* block = GlobalLock(medium.hGlobal);
    std::vector<DroppedItem> items;
    if (block && GetDroppedItems(block, size, items)) {
        const CItemIdList folderList = GetAbsoluteIdList();
        CString ownNodeKey, ownName;
        SplitItemKey(m_strKey, ownNodeKey, ownName);
        for (const auto& item : items) {
            CString nodeKey, name;
            SplitItemKey(item.key, nodeKey, name);
            // Only an application's key (tree, TAB, name) can be added.
            if (nodeKey.IsEmpty() || name.IsEmpty()) continue;
            // The folder lists its applications under its own node key;
            // an application is held when its name is.
            if (HoldsApplication(held, name)) continue;
            // Each added name goes into held under this folder's node key, so a name dropped twice
            // in one drop is added only once. Example: with own key T, a TAB, Tools and a dropped
            // U, a TAB, Editor, held gets T, a TAB, Editor, while the library gets tree U, this
            // folder's display name and Editor.
            held.Add(ownNodeKey + name);
            host.m_pLibrary->AddPersonalFolderItem(TreeOfItemKey(item.key), m_strDisplayName, name,
                                                  kPersonalFolderItemFlags);
            const CItemIdList created = folderList + CItemIdList(item.list);
            SHChangeNotify(SHCNE_CREATE, SHCNF_IDLIST | SHCNF_FLUSH, created.GetList(), nullptr);
            result = S_OK;
        }
    }
    if (block) GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    // Only a drop that added something reports a copy and rebuilds the cache with broadcast.
    if (result == S_OK) {
        if (effect) *effect = DROPEFFECT_COPY;
        cache->Rebuild(TRUE);
    }
    return result;
}

// Unlike AddSheetPages, this adds the system page for either folder kind.
HRESULT CGroupFolderItem::AddPages(LPFNADDPROPSHEETPAGE add, LPARAM param) {
    AddShellPage(new CInformationPage(this), add, param);
    AddShellPage(new CSystemPage(this), add, param);
    AddShellPage(new CGeneralPage, add, param);
    return S_OK;
}
