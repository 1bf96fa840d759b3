/*
 * Loads the client application library, chosen by platform, checks its file version before
 * loading, and binds its exported entry points by name. Each wrapper returns a fixed fallback when
 * its entry point is missing or throws, so an old, absent or failing library gives fallback
 * answers. A context is kept only once it is authenticated on the tree asked for. Launcher
 * configuration falls back from the user to the container and then to defaults. The install checks
 * take their identification texts from the module's cache.
 */
#include "module/shell_app_library.h"

#include "module/extension_host.h"
#include "module/item_key.h"
#include "module/module_resource.h"
#include "module/module_utilities.h"
#include "module/shell_utilities.h"
#include "vpr/locale/locale.h"
#include "vpr/win/little_endian.h"
#include "vpr/win/module.h"

namespace {

// The client's install folder on Windows 95.
constexpr const char* kInstallKey = "Network\\Veltrix\\System Config\\Install\\Target Path";
// Passed as the association mask to both folder queries.
constexpr DWORD kAllAssociations = 0x2F;
constexpr DWORD kFoldersOptions = 15;
// AllocContext ORs this into each new context's flags.
constexpr DWORD kContextFlags = 5;

// Calls `call` and gives `fallback` when it throws: the library's faults
// never reach the extension.
template <typename Result, typename Call>
Result Guarded(Result fallback, Call call) {
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}

template <typename Call>
void GuardedVoid(Call call) {
    try {
        call();
    } catch (...) {
    }
}

// A missing export leaves the pointer null; every wrapper below that calls an entry tests its
// pointer first.
template <typename Pointer>
void Bind(HMODULE library, LPCSTR name, Pointer& entry) {
    entry = reinterpret_cast<Pointer>(GetProcAddress(library, name));
}

// The module's cache, whose records name an item key's application; null
// when there is none.
CItemSource* CacheOfModule() {
    CExtensionHost* host = GetExtensionHost();
    return host ? host->GetItemSource() : nullptr;
}

}  // namespace

// On NT the library comes from the system directory. Otherwise it comes from the install folder in
// the registry, or by bare name when that folder is not found.
CShellAppLibrary::CShellAppLibrary() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof system);
        m_strPath.Format("%s\\KmApp32.dll", system);
    } else {
        char folder[MAX_PATH] = {};
        // This is the buffer size in bytes, passed in and filled in by the query.
        LONG size = sizeof folder;
        // A key without the value answers an empty text: no folder either.
        if (RegQueryValueA(HKEY_LOCAL_MACHINE, kInstallKey, folder, &size) == ERROR_SUCCESS && folder[0] != '\0')
            m_strPath.Format("%s\\KmApp32.dll", folder);
        else
            m_strPath = "KmApp32.dll";
    }
    // A bare name is looked for on the search path, as loading would.
    CString versionPath = m_strPath;
    // Example: a bare name found on the search path gives OpenFile's full path for the version
    // read. If it is not found, the version is read from the bare name itself.
    if (LocFindChar(m_strPath, '\\') < 0) {
        OFSTRUCT found = {};
        found.cBytes = sizeof found;
        if (OpenFile(m_strPath, &found, OF_EXIST) != HFILE_ERROR) versionPath = found.szPathName;
    }
    m_ullVersion = GetFileVersion(versionPath);
    // A library older than kLibraryVersionNeeded is never loaded: m_hLibrary stays null and no
    // entry point is bound.
    if (m_ullVersion < kLibraryVersionNeeded) return;
    m_hLibrary = LoadLibraryA(m_strPath);
    if (!m_hLibrary) {
        // The reason is the calling thread's last: kept before anything else loads.
        DWORD error = GetLastError();
        // The module helper's text is preferred; only when it is empty is the failure given as
        // "path: error N".
        m_strLoadFailure = vpr::win::ModuleLoadFailure().c_str();
        if (m_strLoadFailure.IsEmpty()) m_strLoadFailure.Format("%s: error %lu", static_cast<LPCSTR>(m_strPath), error);
        return;
    }
    Bind(m_hLibrary, "KMAPPAllocContextHandle", m_pfnAllocContextHandle);
    Bind(m_hLibrary, "KMAPPFreeContextHandle", m_pfnFreeContextHandle);
    Bind(m_hLibrary, "KMAPPGetFoldersEx", m_pfnGetFoldersEx);
    Bind(m_hLibrary, "KMAPPFreeGetFoldersEx", m_pfnFreeGetFoldersEx);
    Bind(m_hLibrary, "KMAPPGetObjectAttributes", m_pfnGetObjectAttributes);
    Bind(m_hLibrary, "KMAPPFreeGetObjectAttributes", m_pfnFreeGetObjectAttributes);
    Bind(m_hLibrary, "KMAPPProcessApplication", m_pfnProcessApplication);
    Bind(m_hLibrary, "KMAPPGetIconFromHandle", m_pfnGetIconFromHandle);
    Bind(m_hLibrary, "KMAPPMonitorApplications", m_pfnMonitorApplications);
    Bind(m_hLibrary, "KMAPPGetPersonalFolders", m_pfnGetPersonalFolders);
    Bind(m_hLibrary, "KMAPPCreatePersonalFolder", m_pfnCreatePersonalFolder);
    Bind(m_hLibrary, "KMAPPDeletePersonalFolder", m_pfnDeletePersonalFolder);
    Bind(m_hLibrary, "KMAPPRenamePersonalFolder", m_pfnRenamePersonalFolder);
    Bind(m_hLibrary, "KMAPPAddPersonalFolderItem", m_pfnAddPersonalFolderItem);
    Bind(m_hLibrary, "KMAPPDeletePersonalFolderItem", m_pfnDeletePersonalFolderItem);
    Bind(m_hLibrary, "KMAPPReadNRDFolders", m_pfnReadNRDFolders);
    Bind(m_hLibrary, "KMAPPWriteNRDFolders", m_pfnWriteNRDFolders);
    Bind(m_hLibrary, "KMAPPReadLauncherConfig", m_pfnReadLauncherConfig);
    Bind(m_hLibrary, "KMAPPCheckSchedule", m_pfnCheckSchedule);
    Bind(m_hLibrary, "KMAPPRecordLaunch", m_pfnRecordLaunch);
    Bind(m_hLibrary, "KMAPPIsInstalled", m_pfnIsInstalled);
    Bind(m_hLibrary, "KMAPPMarkNotInstalled", m_pfnMarkNotInstalled);
    Bind(m_hLibrary, "KMAPPLogString", m_pfnLogString);
}

// Frees only what the constructor loaded.
CShellAppLibrary::~CShellAppLibrary() {
    if (m_hLibrary) FreeLibrary(m_hLibrary);
}

// Returns kNoContext when the entry is missing, throws or yields none. Otherwise it adds
// kContextFlags to the context's existing flags and sets the tree when one is given. The context
// is kept only if that succeeded and the context is authenticated; a rejected context is freed
// here.
DIR_CONTEXT CShellAppLibrary::AllocContext(LPCSTR tree) {
    if (!m_pfnAllocContextHandle) return kNoContext;
    DIR_CONTEXT context = Guarded(kNoContext, [&] { return m_pfnAllocContextHandle(); });
    if (context == kNoContext) return kNoContext;
    uint32_t flags = 0;
    DirGetContextInfo(context, DIR_KEY_FLAGS, &flags);
    flags |= kContextFlags;
    DirSetContextInfo(context, DIR_KEY_FLAGS, &flags);
    // A tree the workstation is not attached to gives no context: the
    // context would stay on the default tree and answer for the wrong one.
    bool treeSet = !tree || DirSetContextInfo(context, DIR_KEY_TREE_NAME, tree) == 0;
    if (!treeSet || !DirIsContextAuthenticated(context)) {
        FreeContext(context);
        return kNoContext;
    }
    return context;
}

void CShellAppLibrary::FreeContext(DIR_CONTEXT context) {
    if (m_pfnFreeContextHandle) GuardedVoid([&] { m_pfnFreeContextHandle(context); });
}

// Returns null when the entry is missing or throws; the second argument is always passed as null.
KmappFolder* CShellAppLibrary::GetFoldersEx(DIR_CONTEXT context, DWORD levels) {
    if (!m_pfnGetFoldersEx) return nullptr;
    return Guarded<KmappFolder*>(nullptr, [&] {
        return m_pfnGetFoldersEx(context, nullptr, levels, kAllAssociations, kFoldersOptions);
    });
}

void CShellAppLibrary::FreeGetFoldersEx(KmappFolder* list) {
    if (m_pfnFreeGetFoldersEx) GuardedVoid([&] { m_pfnFreeGetFoldersEx(list); });
}

KmappAttribute* CShellAppLibrary::GetObjectAttributes(DIR_CONTEXT context, LPCSTR object, const LPCSTR* names,
                                                      DWORD count) {
    if (!m_pfnGetObjectAttributes) return nullptr;
    return Guarded<KmappAttribute*>(nullptr, [&] { return m_pfnGetObjectAttributes(context, object, names, count); });
}

void CShellAppLibrary::FreeGetObjectAttributes(KmappAttribute* list) {
    if (m_pfnFreeGetObjectAttributes) GuardedVoid([&] { m_pfnFreeGetObjectAttributes(list); });
}

// Passes this module's instance together with the file handle.
HICON CShellAppLibrary::GetIconFromHandle(HFILE file) {
    if (!m_pfnGetIconFromHandle) return nullptr;
    HINSTANCE instance = vpr::win::ThisModule();
    return Guarded<HICON>(nullptr, [&] { return m_pfnGetIconFromHandle(instance, file); });
}

void CShellAppLibrary::MonitorApplications() {
    if (m_pfnMonitorApplications) GuardedVoid([&] { m_pfnMonitorApplications(); });
}

// A missing entry leaves head untouched.
void CShellAppLibrary::GetPersonalFolders(DIR_CONTEXT context, LPCSTR tree, KmappFolder** head) {
    if (m_pfnGetPersonalFolders)
        GuardedVoid([&] { m_pfnGetPersonalFolders(context, tree, kAllAssociations, head); });
}

// Finds the first unused registry name for a new personal folder under the current user's key for
// the default tree. Example: with base B and B (2) both present, the loop stops at B (3). The key
// is then created, and name is set only when that succeeds.
BOOL CShellAppLibrary::CreatePersonalFolderKey(CString& name) {
    CString tree;
    GetDefaultTreeName(tree);
    CString base;
    base.LoadString(IDS_NEW_FOLDER);
    CString key, candidate = base;
    key.Format("Software\\Kalmora\\VPR\\1.0\\Folders\\%s\\%s", static_cast<LPCSTR>(tree), static_cast<LPCSTR>(base));
    HKEY handle = nullptr;
    // Each key that is found is closed before the next candidate is tried. Numbering starts at 2,
    // so the base name is tried once without a number.
    for (int number = 2; RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) == ERROR_SUCCESS; ++number) {
        RegCloseKey(handle);
        candidate.Format("%s (%d)", static_cast<LPCSTR>(base), number);
        key.Format("Software\\Kalmora\\VPR\\1.0\\Folders\\%s\\%s", static_cast<LPCSTR>(tree),
                   static_cast<LPCSTR>(candidate));
    }
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, const_cast<LPSTR>(""), 0, KEY_ALL_ACCESS, nullptr, &handle,
                        &disposition) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(handle);
    name = candidate;
    return TRUE;
}

void CShellAppLibrary::DeletePersonalFolder(LPCSTR folder) {
    if (m_pfnDeletePersonalFolder) GuardedVoid([&] { m_pfnDeletePersonalFolder(folder); });
}

// Returns 0 when the entry is missing or throws, otherwise the library's own byte.
BYTE CShellAppLibrary::RenamePersonalFolder(LPCSTR folder, LPCSTR newName) {
    if (!m_pfnRenamePersonalFolder) return 0;
    return Guarded<BYTE>(0, [&] { return m_pfnRenamePersonalFolder(folder, newName); });
}

BYTE CShellAppLibrary::AddPersonalFolderItem(LPCSTR tree, LPCSTR folder, LPCSTR application, DWORD flags) {
    if (!m_pfnAddPersonalFolderItem) return 0;
    return Guarded<BYTE>(0, [&] { return m_pfnAddPersonalFolderItem(tree, folder, application, flags); });
}

BYTE CShellAppLibrary::DeletePersonalFolderItem(LPCSTR tree, LPCSTR folder, LPCSTR application) {
    if (!m_pfnDeletePersonalFolderItem) return 0;
    return Guarded<BYTE>(0, [&] { return m_pfnDeletePersonalFolderItem(tree, folder, application); });
}

BYTE CShellAppLibrary::ReadNRDFolders(DIR_CONTEXT context, LPCSTR tree) {
    if (!m_pfnReadNRDFolders) return 0;
    return Guarded<BYTE>(0, [&] { return m_pfnReadNRDFolders(context, tree); });
}

BYTE CShellAppLibrary::WriteNRDFolders(DIR_CONTEXT context, LPCSTR tree) {
    if (!m_pfnWriteNRDFolders) return 0;
    return Guarded<BYTE>(0, [&] { return m_pfnWriteNRDFolders(context, tree); });
}

// The user's own configuration is read first. A failure, or a record whose flags ask for
// inheritance, leads to a second read for the user's container. Example: the abbreviated name
// a.b.c gives container ".b.c", taken from the first dot on, dot included. A name without a dot
// has no container and gets no second read.
LONG CShellAppLibrary::ReadLauncherConfig(DIR_CONTEXT context, BYTE* record) {
    LONG result = kNoLauncherConfig;
    if (m_pfnReadLauncherConfig) {
        try {
            char user[514] = {};
            // A nonzero answer here skips both reads and goes straight to the defaults.
            result = DirGetCurrentUserName(context, user);
            if (result == 0) {
                char abbreviated[514] = {};
                DirAbbreviateName(context, user, abbreviated);
                int dot = LocFindChar(abbreviated, '.');
                CString container = dot < 0 ? CString() : CString(abbreviated + dot);
                result = m_pfnReadLauncherConfig(context, user, record);
                BOOL inherit = result == 0 && (vpr::win::GetLe32(record + KMAPP_CONFIG_OFFSET_FLAGS) & KMAPP_CONFIG_USE_INHERITED);
                if ((result != 0 || inherit) && !container.IsEmpty())
                    result = m_pfnReadLauncherConfig(context, container, record);
            }
        } catch (...) {
            // The value reached so far, without the defaults below.
            return result;
        }
    }
    // Any nonzero result writes default levels and interval into the record; a success leaves the
    // record as the library wrote it.
    if (result != 0) {
        vpr::win::PutLe32(record + KMAPP_CONFIG_OFFSET_LEVELS, 1);
        vpr::win::PutLe32(record + KMAPP_CONFIG_OFFSET_INTERVAL, 3600);
    }
    return result;
}

// Returns 0 when the entry is missing or throws.
DWORD CShellAppLibrary::CheckSchedule(KmappApplication* record) {
    if (!m_pfnCheckSchedule) return 0;
    return Guarded<DWORD>(0, [&] { return m_pfnCheckSchedule(record); });
}

LONG CShellAppLibrary::RecordLaunch(KmappApplication* record, DWORD starting) {
    if (!m_pfnRecordLaunch) return 0;
    return Guarded<LONG>(0, [&] { return m_pfnRecordLaunch(record, starting); });
}

// Needs the cache's two texts for the key; without them, without a cache or without the entry, the
// answer is 0. The tree is the key's node key without its TAB: T, a TAB, App gives T.
BYTE CShellAppLibrary::IsInstalled(LPCSTR key) {
    CItemSource* cache = CacheOfModule();
    CString first, second;
    if (!m_pfnIsInstalled || !cache || !cache->GetRecordTexts(key, first, second)) return 0;
    CString tree = TreeOfItemKey(key);
    return Guarded<BYTE>(0, [&] { return m_pfnIsInstalled(tree, first, second); });
}

// Works like IsInstalled but uses -1 as the failure value, and only the first text reaches the
// library.
LONG CShellAppLibrary::MarkNotInstalled(LPCSTR key) {
    CItemSource* cache = CacheOfModule();
    CString first, second;
    if (!m_pfnMarkNotInstalled || !cache || !cache->GetRecordTexts(key, first, second)) return -1;
    CString tree = TreeOfItemKey(key);
    return Guarded<LONG>(-1, [&] { return m_pfnMarkNotInstalled(tree, first); });
}
