// Fuzz target of a desktop shortcut as the shortcut manager reads it and as
// a person opens it: the input is the bytes of a .lnk file, loaded through
// the shell link object. ResolveLink must never read outside the target
// list, and must answer exactly what the list read straight from the file
// says: whether it passes through the extension's root item and the key of
// its last item; a shortcut counts as the manager's own exactly when it
// leads there and carries the marker description.
// The same file lies on the desktop of a running shell, and the shell's
// script opens it: the shell must live through it, and an open that did not
// happen must be said as an error.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_kit.h"
#include "namespace/item_id_list.h"
#include "objbase.h"
#include "shlobj.h"
#include "tray/link_manager.h"
#include "vpr/com/shell_link_file.h"
#include "vpr/shellhost/browser.h"
#include "vpr/shellhost/shell_host.h"
#include "vpr/shellhost/shell_script.h"

using vpr::fuzz::Fail;

namespace {

constexpr const char* kLinkName = "Input.lnk";

std::string DesktopPath() {
    char path[MAX_PATH] = {};
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &list))) Fail("no desktop folder");
    SHGetPathFromIDListA(list, path);
    CoTaskMemFree(list);
    return std::string(path) + "\\" + kLinkName;
}

void WriteLink(const std::string& path, const uint8_t* data, size_t size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("the shortcut cannot be put on the desktop");
    DWORD written = 0;
    BOOL ok = size == 0 || WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != size) Fail("the shortcut was not written whole");
}

// Opens the desktop's shortcut as a person does; browsers it opened close.
void OpenAsAPerson(vpr::shellhost::ShellHost& shell) {
    std::istringstream in(std::string("open ") + kLinkName + "\n");
    std::ostringstream out;
    const int code = vpr::shellhost::RunShellScript(shell, in, out, false);
    if (!shell.Running()) Fail("the shell did not live through the open");
    const std::string text = out.str();
    const bool opened = text.find(std::string("opened ") + kLinkName + "\n") != std::string::npos;
    const bool error = text.find("error: ") != std::string::npos;
    if (code == 0 ? !opened || error : code != 1 || !error) Fail("an open that failed was not said as an error");
    for (vpr::shellhost::Browser* browser : shell.Browsers()) SendMessageA(browser->Window(), WM_CLOSE, 0, 0);
    shell.Pump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vpr::fuzz::UseFuzzMachine(65001);
    static const bool initialized = CoInitialize(nullptr) == S_OK;
    if (!initialized) Fail("COM did not start");
    const std::string path = vpr::fuzz::WriteInputFile(data, size);

    vpr::com::ShellLink link;
    std::string error;
    CString expectedKey;
    BOOL expected = FALSE;
    if (vpr::com::DecodeShellLink(data, size, &link, &error) && !link.idList.empty())
        expected = ItemKeyFromIdList(reinterpret_cast<LPCITEMIDLIST>(link.idList.data()), expectedKey, TRUE,
                                     link.idList.size());
    if (!expected) expectedKey.Empty();

    CString key;
    BOOL own = FALSE;
    const BOOL into = CLinkManager::ResolveLink(path.c_str(), key, &own);
    if (into != expected) Fail("the shortcut was judged otherwise than its list says");
    if (key != expectedKey) Fail("the shortcut's key is not its list's last item");
    const bool marked = link.name && *link.name == kOwnLinkDescription;
    if (own != (into && marked)) Fail("a shortcut without the marker counted as the manager's own");

    // One shell for the process; the shortcut is on its desktop from the
    // first input on, and each input replaces its bytes.
    static vpr::shellhost::ShellHost* shell = new vpr::shellhost::ShellHost;
    static const std::string onDesktop = DesktopPath();
    static bool placed = false;
    WriteLink(onDesktop, data, size);
    if (!placed) {
        SHChangeNotify(SHCNE_CREATE, SHCNF_PATH, onDesktop.c_str(), nullptr);
        placed = true;
    }
    OpenAsAPerson(*shell);
    return 0;
}
