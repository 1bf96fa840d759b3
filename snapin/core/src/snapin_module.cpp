/*
 * Provides module-level start-up helpers. FindNlsFile searches for language-specific copies of a
 * file using KMLANGUAGE and NLS folders, and both LoadResourceLibrary and GetHelpFilePath rely on
 * it. LoadResourceLibrary accepts the resource library only if its version string matches the
 * module's own. GetConnectedTrees returns a new list of authenticated, distinct tree rows, which
 * the caller owns. CheckTreeSchemas marks each row's level, lets CSchemaUpdateDlg rewrite those
 * levels, and then extends the schema of every row left with both bits clear.
 */
#include "snapin/core/snapin_module.h"

#include <cstring>
#include <string>
#include <vector>

#include "snapin/core/app_library.h"
#include "snapin/core/directory_helper.h"
#include "snapin/core/host_calls.h"
#include "snapin/core/module_resource.h"
#include "snapin/core/path_folder.h"
#include "snapin/core/schema_update_dlg.h"
#include "snapin/core/snapin_utilities.h"
#include "vpr/directory/client.h"
#include "vpr/directory/connections.h"
#include "vpr/locale/locale.h"

namespace {

constexpr char kResourceLibrary[] = "VPRRES32.DLL";
constexpr char kHelpFile[] = "vpradmin.hlp";
constexpr char kVersionPrefix[] = "VeRsIoN=";
constexpr DWORD kSchemaMaskBit = 8;

// A file counts as readable if it can be opened for reading; it is closed again at once.
bool Readable(const std::string& path) {
    HFILE file = _lopen(path.c_str(), OF_READ);
    if (file == HFILE_ERROR) return false;
    _lclose(file);
    return true;
}

// The environment variable, empty when unset.
std::string Environment(const char* name) {
    DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return "";
    std::vector<char> value(size + 1);
    GetEnvironmentVariableA(name, value.data(), size + 1);
    return value.data();
}

// Splits KMLANGUAGE on commas and keeps empty pieces. "GERMAN,,FRENCH" gives three entries, the
// middle one empty, and an unset variable gives one empty entry.
std::vector<std::string> Languages() {
    std::vector<std::string> list;
    std::string value = Environment("KMLANGUAGE");
    for (size_t start = 0;;) {
        size_t comma = value.find(',', start);
        list.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}

bool LanguageIsEnglish() {
    std::string language = Environment("KMLANGUAGE");
    // The value is uppercased so the test ignores case. A list such as "english,french" does not
    // match.
    KMLstrupr(language.data());
    return language == "ENGLISH";
}

// The first file of `dir`\NLS\<entry>\`file` over the entries of the NLS
// folder, in listing order, dot entries skipped.
bool FindInNlsEntries(const std::string& dir, const std::string& file, std::string* found) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((dir + "\\NLS\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool hit = false;
    do {
        // Skips "." and "..", and also any other entry whose name starts with a dot.
        if (entry.cFileName[0] == '.') continue;
        std::string candidate = dir + "\\NLS\\" + entry.cFileName + "\\" + file;
        if (Readable(candidate)) {
            *found = candidate;
            hit = true;
        }
    } while (!hit && FindNextFileA(search, &entry));
    FindClose(search);
    return hit;
}

bool SelectTree(DIR_CONTEXT context, LPCSTR tree) { return DirSetContextInfo(context, DIR_KEY_TREE_NAME, tree) == 0; }

}  // namespace

CString CSnapinModule::ModuleDirectory() {
    char path[512] = {};
    GetModuleFileNameA(AfxGetInstanceHandle(), path, sizeof path);
    return FolderOf(path).c_str();
}

// Candidates are tried in this order: the bare name, then dir\NLS\<language>\file for each
// language, then the same under FolderOf(dir) when dir has a backslash, then dir\file. The NLS
// candidates are added only when KMLANGUAGE is set. If none is readable, SearchPathA is tried, and
// after that every NLS subfolder of dir and then of its parent. The result is copied into found,
// which must be large enough for it.
BOOL CSnapinModule::FindNlsFile(LPCSTR moduleDirectory, LPCSTR fileName, LPSTR found) {
    std::string dir = moduleDirectory ? moduleDirectory : "";
    std::string file = fileName;
    std::vector<std::string> candidates{file};
    if (!Environment("KMLANGUAGE").empty() && !dir.empty()) {
        std::vector<std::string> languages = Languages();
        for (const std::string& language : languages) candidates.push_back(dir + "\\NLS\\" + language + "\\" + file);
        std::string parent = FolderOf(dir.c_str());
        if (KMLstrrchr(dir.c_str(), '\\'))
            for (const std::string& language : languages)
                candidates.push_back(parent + "\\NLS\\" + language + "\\" + file);
    }
    if (!dir.empty()) candidates.push_back(dir + "\\" + file);
    std::string result;
    for (const std::string& candidate : candidates) {
        if (Readable(candidate)) {
            result = candidate;
            break;
        }
    }
    if (result.empty()) {
        char searched[MAX_PATH] = {};
        LPSTR namePart = nullptr;
        if (SearchPathA(nullptr, file.c_str(), nullptr, sizeof searched, searched, &namePart)) result = searched;
    }
    // The parent folder is searched only when the search under dir finds nothing.
    if (result.empty() && !dir.empty() && !FindInNlsEntries(dir, file, &result) && KMLstrrchr(dir.c_str(), '\\'))
        FindInNlsEntries(FolderOf(dir.c_str()), file, &result);
    if (result.empty()) return FALSE;
    if (found) std::strcpy(found, result.c_str());
    return TRUE;
}

HINSTANCE CSnapinModule::LoadResourceLibrary() {
    CString dir = ModuleDirectory();
    char path[MAX_PATH] = {};
    if (!FindNlsFile(dir, kResourceLibrary, path)) {
        // When the language is English, a missing library fails silently, and Init keeps the
        // module's own resources.
        if (!LanguageIsEnglish())
            ShowMessage(nullptr, IDS_DRAVIK_WARNING, MB_OK | MB_ICONSTOP, IDS_RESOURCE_MISSING, kResourceLibrary);
        return nullptr;
    }
    HINSTANCE library = LoadLibraryA(path);
    // Handles of 32 or less, null included, are treated as a failed load.
    if (reinterpret_cast<uintptr_t>(library) <= 32) {
        ShowMessage(nullptr, IDS_DRAVIK_WARNING, MB_OK | MB_ICONSTOP, IDS_RESOURCE_MISSING, kResourceLibrary);
        return nullptr;
    }
    char own[256] = {}, theirs[256] = {};
    LoadStringA(AfxGetInstanceHandle(), IDS_MODULE_VERSION, own, sizeof own);
    LoadStringA(library, IDS_MODULE_VERSION, theirs, sizeof theirs);
    // The module and the library must hold identical version strings; on any mismatch the library
    // is unloaded.
    if (std::strcmp(own, theirs) == 0) return library;
    if (!LanguageIsEnglish()) {
        // The length of kVersionPrefix is skipped only when the string is at least that long, and
        // the rest is shown as the version.
        const char* version = std::strlen(own) >= std::strlen(kVersionPrefix) ? own + std::strlen(kVersionPrefix) : own;
        ShowMessage(nullptr, IDS_DRAVIK_WARNING, MB_OK | MB_ICONSTOP, IDS_RESOURCE_VERSION, kResourceLibrary, version);
    }
    FreeLibrary(library);
    return nullptr;
}

CString CSnapinModule::GetHelpFilePath() {
    char path[MAX_PATH] = {};
    CString dir = ModuleDirectory();
    // If no copy is found, the bare name is returned.
    if (FindNlsFile(dir, kHelpFile, path)) return path;
    return kHelpFile;
}

CRefItemList* CSnapinModule::GetConnectedTrees() {
    DIR_CONTEXT context = CDirectoryHelper().CreateContext();
    auto* trees = new CRefItemList;
    // On a failed context the empty list is still returned, and the caller deletes it as usual.
    if (context < 0) return trees;
    uint32_t scan = 0, connection = 0;
    while (ConnScanConnections(&scan, &connection) == CONN_SUCCESS) {
        char name[66] = {};
        ConnGetConnectionInfo(connection, CONN_INFO_TREE_NAME, sizeof name, name);
        // Connections that report no tree name are skipped.
        if (!name[0]) continue;
        theAppLibrary.StripTreeName(name);
        // Duplicates are checked after stripping, so several connections to the same tree yield
        // one row.
        if (FindRefItem(trees, name)) continue;
        // Only trees that the context can switch to and is authenticated on are kept.
        if (!SelectTree(context, name) || !DirIsContextAuthenticated(context)) continue;
        trees->AddTail(new CRefItem(name, 0, 0));
    }
    DirFreeContext(context);
    return trees;
}

void CSnapinModule::CheckTreeSchemas(CRefItemList* trees, DWORD schemaBit) {
    DIR_CONTEXT context = CDirectoryHelper().CreateContext();
    // Without a context, the levels stay as they are and no dialog is shown.
    if (context < 0) return;
    bool offered = false;
    for (POSITION at = trees->GetHeadPosition(); at;) {
        auto* row = static_cast<CRefItem*>(trees->GetNext(at));
        DWORD flags = 0;
        if (SelectTree(context, row->GetName())) {
            if (theAppLibrary.IsSchemaExtended(context) & kSchemaMaskBit) {
                flags = kTreeSchemaExtended;
            } else {
                char user[DIR_MAX_NAME] = {};
                uint32_t rights = 0;
                // Extending is offered only when the current user's effective rights to the ACL
                // attribute of the tree root include write. Otherwise the row is marked as not to
                // extend.
                bool mayWrite = DirGetCurrentUserName(context, user) == 0 &&
                                DirGetEffectiveRights(context, user, DIR_ROOT_NAME, "ACL", &rights) == 0 &&
                                (rights & DIR_ATTR_WRITE);
                flags = mayWrite ? 0 : kTreeNotToExtend;
            }
        }
        // A tree that cannot be selected keeps flags 0 and is therefore offered.
        row->SetLevel(flags);
        offered = offered || flags == 0;
    }
    // The dialog appears only if at least one row has both bits clear.
    if (offered) {
        CSchemaUpdateDlg dialog(nullptr);
        dialog.SetTreeList(trees);
        if (dialog.DoModal() == IDOK) {
            CString updated, newline;
            newline.LoadString(IDS_NEWLINE);
            {
                CWaitCursor wait;
                for (POSITION at = trees->GetHeadPosition(); at;) {
                    auto* row = static_cast<CRefItem*>(trees->GetNext(at));
                    // After OK, rows left unselected carry kTreeNotToExtend and are skipped here.
                    if (row->GetLevel() & (kTreeSchemaExtended | kTreeNotToExtend)) continue;
                    CString tree = row->GetName();
                    if (!SelectTree(context, tree)) continue;
                    LONG result = theAppLibrary.ExtendSchema(context, schemaBit);
                    // Each failure is reported separately with its code. Each success adds the
                    // tree's name and a newline to the summary.
                    if (result) {
                        ShowMessage(HostGetMainWindow(), IDS_DRAVIK_WARNING, MB_OK | MB_ICONSTOP, IDS_SCHEMA_FAILED,
                                    static_cast<int>(result), static_cast<LPCSTR>(tree));
                    } else {
                        updated += tree;
                        updated += newline;
                    }
                }
            }
            // The wait cursor has gone by this point, and one summary lists every tree that was
            // extended.
            if (!updated.IsEmpty())
                ShowMessage(HostGetMainWindow(), IDS_DRAVIK, MB_OK, IDS_SCHEMA_UPDATED, static_cast<LPCSTR>(updated));
        }
    }
    DirFreeContext(context);
}
