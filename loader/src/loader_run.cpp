/*
 * Keeps the state of one loader run in globals: switches, platform, loader directory and the
 * summary of messages. StartLoaderRun resets the summary and directory; every other step reads
 * them or appends to the summary. Files are looked up beside the loader first, then through the
 * language search, and texts come from whichever module is the current resource handle.
 */
#include "loader_run.h"

#include "loader_resource.h"
#include "module/module_utilities.h"
#include "vpr/locale/locale.h"

bool SilentMode = false;
DWORD PlatformId = 0;

const char kExtensionClsidText[] = "{5B2D7E10-4C3A-11d0-9E61-00A0C9D4F27B}";
const CLSID kExtensionClsid = {0x5B2D7E10, 0x4C3A, 0x11d0, {0x9E, 0x61, 0x00, 0xA0, 0xC9, 0xD4, 0xF2, 0x7B}};

namespace {

std::string g_summary;
std::string g_loaderDirectory;

bool LanguageFile(const std::string& name, const std::string& base, std::string* path) {
    CString found;
    // An empty base, such as the parent of a directory without a backslash, is not searched.
    if (base.empty() || !FindLanguageFile(name.c_str(), base.c_str(), found)) return false;
    *path = static_cast<LPCSTR>(found);
    return true;
}

}  // namespace

void StartLoaderRun(const std::string& loaderDirectory) {
    g_summary.clear();
    g_loaderDirectory = loaderDirectory;
}

const std::string& LoaderDirectory() { return g_loaderDirectory; }

std::string ParentDirectory(const std::string& dir) {
    std::string copy = dir;
    char* slash = KMLstrrchr(copy.data(), '\\');
    // Example: "C:\SETUP" gives "C:", and "C:" gives an empty string.
    return slash ? copy.substr(0, static_cast<size_t>(slash - copy.data())) : "";
}

bool FileBesideLoader(const std::string& name) {
    return GetFileAttributesA((g_loaderDirectory + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FindResourceFile(const std::string& name, std::string* path) {
    path->clear();
    if (FileBesideLoader(name)) {
        *path = g_loaderDirectory + "\\" + name;
        return true;
    }
    return LanguageFile(name, g_loaderDirectory, path) || LanguageFile(name, ParentDirectory(g_loaderDirectory), path);
}

std::string LoadText(UINT id) {
    char buffer[1024] = "";
    // Texts longer than 1023 characters are cut to fit the buffer.
    LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
    return buffer;
}

void AddStatusLine(const CString& line) {
    g_summary += static_cast<LPCSTR>(line);
    g_summary += "\r\n";
}

const std::string& StatusSummary() { return g_summary; }

void ShowStatusMessages() {
    if (SilentMode) return;
    MessageBoxA(nullptr, g_summary.c_str(), LoadText(IDS_CAPTION).c_str(), MB_OK);
}

void AskRestart(UINT id) {
    if (MessageBoxA(nullptr, LoadText(id).c_str(), LoadText(IDS_CAPTION).c_str(), MB_YESNO) == IDYES) RestartWindows();
}
