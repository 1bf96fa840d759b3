/*
 * Stops a running extension and removes what installation left for the shell. ShutdownExtension
 * talks to the extension through two named events: it signals the shutdown event, then waits for
 * the left event while a splash window shows progress. Uninstall uses that result to decide what
 * else goes. A confirmed stop leaves desktop links and Start Menu folders in place, and only a
 * stop without confirmation asks for a restart. Shell folder paths come from the current user's
 * Shell Folders key, and the desktop is refreshed at the end so the removed entry disappears.
 */
#include "uninstall.h"

#include <cstring>

#include "loader_resource.h"
#include "loader_run.h"
#include "shlobj.h"
#include "module/splash_wnd.h"
#include "tray/shortcut_link.h"
#include "vpr/locale/locale.h"

const char kShutdownEventName[] = "Shutdown VPR Explorer, please";
const char kLeftEventName[] = "VPR Explorer has left the building";

namespace {

// Together with kMaxSteps: at most 100 waits of 150 ms, 15 seconds in all, for the left event.
constexpr DWORD kStepMilliseconds = 150;
constexpr int kMaxSteps = 100;
constexpr char kNameSpaceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace";
constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace

bool IsExtensionRunning() {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, kShutdownEventName);
    if (!event) return false;
    CloseHandle(event);
    return true;
}

int ShutdownExtension() {
    HANDLE shutdown = OpenEventA(EVENT_ALL_ACCESS, FALSE, kShutdownEventName);
    if (!shutdown) return kNotRunning;
    SetEvent(shutdown);
    CloseHandle(shutdown);
    HANDLE left = OpenEventA(EVENT_ALL_ACCESS, FALSE, kLeftEventName);
    // Without the left event no confirmation can come, so the result is kNotRunning even though
    // shutdown was signalled.
    if (!left) return kNotRunning;

    bool signalled = false;
    {
        // The splash window exists only inside this block, so it closes before the result is
        // returned.
        CSplashWnd splash(IDB_SPLASH, IDS_CLOSING, nullptr);
        for (int step = 0;;) {
            if (WaitForSingleObject(left, kStepMilliseconds) == WAIT_OBJECT_0) {
                signalled = true;
                break;
            }
            splash.DrawProgress(++step);
            if (step >= kMaxSteps) break;
        }
    }
    CloseHandle(left);
    return signalled ? kConfirmed : kNoConfirmation;
}

void Uninstall() {
    int result = ShutdownExtension();
    UnregisterNameSpace();
    if (result != kConfirmed) {
        DeleteDesktopLinks();
        RemoveStartMenuFolders();
    }
    NotifyShellDesktop();
    // Only a stop that was signalled but never confirmed asks for a restart.
    if (result == kNoConfirmation) AskRestart(IDS_REBOOT_TO_REMOVE);
}

void UnregisterNameSpace() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kNameSpaceKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    // Deleting the class identifier's subtree under NameSpace removes the desktop entry;
    // RegFlushKey writes the change out before the desktop is notified.
    DeleteRegistryTree(key, kExtensionClsidText);
    RegFlushKey(key);
    RegCloseKey(key);
}

bool DeleteRegistryTree(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    bool ok = true;
    char child[MAX_PATH + 1];
    for (;;) {
        DWORD length = sizeof child;
        // Always index 0, because each deleted child moves the rest down. A child that cannot be
        // deleted ends the loop, since index 0 would keep returning it.
        if (RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (!DeleteRegistryTree(key, child)) {
            ok = false;
            break;
        }
    }
    // Values are removed the same way, and the key itself is deleted last, after its children and
    // values.
    while (ok) {
        DWORD length = sizeof child;
        if (RegEnumValueA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (RegDeleteValueA(key, child) != ERROR_SUCCESS) ok = false;
    }
    RegCloseKey(key);
    return ok && RegDeleteKeyA(parent, name.c_str()) == ERROR_SUCCESS;
}

void DeleteDesktopLinks() {
    std::string desktop;
    if (!GetShellFolderPath("Desktop", &desktop)) return;
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((desktop + "\\*.lnk").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string path = desktop + "\\" + found.cFileName;
        // Only links that ReadNameSpaceLink accepts are deleted; other shortcuts stay.
        if (LinkPointsIntoNameSpace(path)) DeleteFileA(path.c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

bool LinkPointsIntoNameSpace(const std::string& path) {
    // The extension's own reader: the same walk as its shortcut manager's.
    CString key;
    return ReadNameSpaceLink(path.c_str(), key, nullptr) != FALSE;
}

void RemoveStartMenuFolders() {
    std::string startMenu;
    if (!GetShellFolderPath("Start Menu", &startMenu)) return;
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((startMenu + "\\*." + kExtensionClsidText).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // RemoveDirectoryA removes only empty folders, so a folder that still holds items stays.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveDirectoryA((startMenu + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

void NotifyShellDesktop() {
    std::string desktop;
    // The desktop is refreshed both by its file-system path and by its item list; the list is
    // freed with the shell's allocator.
    if (GetShellFolderPath("Desktop", &desktop)) SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATH, desktop.c_str(), nullptr);
    LPITEMIDLIST list = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &list)) && list) {
        SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST, list, nullptr);
        IMalloc* allocator = nullptr;
        if (SUCCEEDED(SHGetMalloc(&allocator))) {
            allocator->Free(list);
            allocator->Release();
        }
    }
}

bool GetShellFolderPath(const std::string& name, std::string* path) {
    path->clear();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    bool found = false;
    for (DWORD index = 0; !found; ++index) {
        char valueName[MAX_PATH + 1];
        DWORD nameLength = sizeof valueName;
        BYTE data[MAX_PATH + 1] = {};
        // One byte less than the zeroed buffer, so the data always ends in a null even when it
        // fills the allowed length.
        DWORD dataLength = MAX_PATH;
        DWORD type = 0;
        LONG result = RegEnumValueA(key, index, valueName, &nameLength, nullptr, &type, data, &dataLength);
        // A value whose name or data does not fit is skipped; the for loop still moves on to the
        // next index.
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) break;
        // Names compare with case, so "desktop" does not match "Desktop"; an empty path counts as
        // not found, and the search goes on.
        if (std::strcmp(valueName, name.c_str()) == 0 && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            *path = std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), dataLength));
            found = !path->empty();
        }
    }
    RegCloseKey(key);
    return found;
}
