/*
 * Tests of the shell host, each run in a fresh TempMachine. A test extension is registered under
 * its CLSID and the desktop NameSpace key in that machine's registry. Each test then starts a
 * ShellHost, either directly or through RunShellScript. It drives the host with Win32 calls, a
 * second client process, UiDriver drags and clicks, or a line-by-line script. It then checks the
 * host's state, the script's transcript and the journal entries of kind "testext" that the
 * extension writes. Registration must come before the host reads it. A manual clock set through
 * SetClock has to be reset to nullptr afterwards.
 */
#include <gtest/gtest.h>

#include <sys/time.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shellapi.h"
#include "vpr/com/guid.h"
#include "vpr/com/ref_counted.h"
#include "vpr/com/shell_link_file.h"
#include "vpr/machine/machine.h"
#include "vpr/shellhost/browser.h"
#include "vpr/shellhost/shell_host.h"
#include "vpr/shellhost/shell_script.h"

#include <filesystem>
#include <sstream>
#include "vpr/testing/build_folder.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/user/ui_driver.h"
#include "vpr/win/clock.h"
#include "vpr/win/path.h"

using namespace vpr::shellhost;

namespace {

// The struct and the text form name the same class. NameSpaceIdList takes the struct, while the
// registry keys and the expected transcripts use the text, so the two must change together.
constexpr GUID kTestExtension = {0x7E57E570, 0x1111, 0x4222, {0x83, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE5}};
constexpr const char* kTestExtensionText = "{7E57E570-1111-4222-8333-0000000000E5}";

// Creates the key, or opens it if it exists, and writes one REG_SZ value into it. A nullptr name
// sets the key's default value. ASSERT_EQ in a void helper returns only from the helper, so the
// calling test keeps running after a failed create.
void SetString(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), ERROR_SUCCESS);
    // The size counts the terminating NUL that REG_SZ data carries, so "Test Folder" is written as
    // 12 bytes.
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
    RegCloseKey(handle);
}

// The CLSID default value is the display name, and InProcServer32 names the module by a bare file
// name. The desktop NameSpace entry is what puts "Test Folder" on the desktop with nameSpace set.
// A later test overwrites the module value with C:\BROKEN.DLL after calling this.
void RegisterTestExtension() {
    std::string key = std::string("CLSID\\") + kTestExtensionText;
    SetString(HKEY_CLASSES_ROOT, key, nullptr, "Test Folder");
    SetString(HKEY_CLASSES_ROOT, key + "\\InProcServer32", nullptr, "TESTEXT.DLL");
    SetString(HKEY_LOCAL_MACHINE,
              std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\") + kTestExtensionText,
              nullptr, "Test Folder");
}

// Runs the test client as another process of the machine while the shell
// serves; its exit code.
DWORD RunClient(ShellHost* host, const std::string& arguments) {
    // The client binary comes from the build's bin folder, and the arguments are appended after
    // one space, such as "load {...}" or "notify-desktop".
    std::string command = vpr::testing::BuildBinFolder() + "/shellclient " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a non-const char*, so a writable, NUL-terminated copy of the command is
    // handed to it instead of command.c_str().
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    // 99 marks a failed start; every caller expects 0 or 1, so a client that never ran fails the
    // test.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 99;
    // A zero timeout makes this a poll that never blocks; it is true once the client has exited.
    auto done = [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; };
    // With a host, PumpUntil keeps the host's messages flowing while it polls done, for up to
    // 60000 ms, so the shell can serve the client. Without a host there is nothing to pump, so a
    // plain infinite wait is used.
    if (host) {
        host->PumpUntil(done, 60000);
    } else {
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    // Starting from 99 means an exit code that cannot be read still reads as a failure.
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

// Filters the machine's journal by kind and keeps each matching text in journal order; an empty
// result means the extension wrote nothing of that kind.
std::vector<std::string> Journal(const vpr::testing::TempMachine& machine, const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& entry : machine.machine()->ReadJournal()) {
        if (entry.kind == kind) out.push_back(entry.text);
    }
    return out;
}

// Checks three things: that a client load fails while no shell runs, that a second host on the
// same machine is refused, and that a client load through the running host is recorded and then
// undone by Stop.
TEST(ShellHost, OneShellPerMachineAndLoadsFromAnotherProcess) {
    vpr::testing::TempMachine machine;
    RegisterTestExtension();
    // No host is passed, so RunClient blocks on the client alone and nobody answers its request.
    EXPECT_EQ(RunClient(nullptr, std::string("load ") + kTestExtensionText), 1u);  // no shell runs: E_FAIL
    ShellHost host;
    std::string error;
    ASSERT_TRUE(host.Start(&error)) << error;
    ShellHost second;
    // The second Start fails because the first host still runs, and the reason is written into
    // error.
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(error.find("a shell runs"), std::string::npos) << error;

    // This time the host pumps while the client runs, so the load is served and Loaded names the
    // class by its text.
    EXPECT_EQ(RunClient(&host, std::string("load ") + kTestExtensionText), 0u);
    EXPECT_EQ(host.Loaded(), std::vector<std::string>{kTestExtensionText});
    // Stop comes before the journal read, because the "unloaded" entry is written only when the
    // host frees its servers.
    host.Stop();
    EXPECT_EQ(Journal(machine, "testext"), std::vector<std::string>{"unloaded"});  // every server freed at exit
}

// One host session walks the whole path: the desktop entry appears after a notification, a browser
// merges the view's UI, a drag makes a shortcut, the tray is clicked, and the extension is
// unloaded on a timer.
TEST(ShellHost, DesktopBrowserTrayDragAndUnload) {
    vpr::testing::TempMachine machine;
    // With a manual clock, the unload timer only sees time pass when the test advances it. The
    // clock is reset at the end of the test so later tests get real time again.
    auto clock = std::make_shared<vpr::win::ManualClock>();
    vpr::win::SetClock(clock);
    // The driver outlives the host's block, so its Failures are read after the host has been
    // destroyed.
    vpr::user::UiDriver driver;
    {
        ShellHost host;
        std::string error;
        ASSERT_TRUE(host.Start(&error)) << error;
        // The desktop starts empty because the extension is registered only after Start.
        EXPECT_TRUE(host.Desktop().empty());
        // Registered, then a notification from another process shows it.
        RegisterTestExtension();
        // The client only sends the notification; the desktop refills while the host pumps, so the
        // next line waits for it.
        EXPECT_EQ(RunClient(&host, "notify-desktop"), 0u);
        ASSERT_TRUE(host.PumpUntil([&] { return !host.Desktop().empty(); }, 60000));
        ASSERT_EQ(host.Desktop().size(), 1u);
        EXPECT_EQ(host.Desktop()[0].name, "Test Folder");
        // nameSpace is set because the entry came from the desktop NameSpace key rather than from
        // a file.
        EXPECT_TRUE(host.Desktop()[0].nameSpace);

        // Browsing into it: the view merges its menu, toolbar and status.
        auto list = host.ParsePath("Test Folder", &error);
        // ParsePath resolves a display name from the desktop down to an id list, and an empty
        // result leaves the reason in error.
        ASSERT_TRUE(list) << error;
        // true opens the browser with the tree pane; a later test reads Tree() from a browser
        // opened the same way.
        Browser* browser = host.Open(*list, true, &error);
        ASSERT_NE(browser, nullptr) << error;
        // The status text, the single toolbar button and the menu item with id 100 all come from
        // the extension's view, merged into the browser's own.
        EXPECT_EQ(browser->StatusText(), "2 items");
        EXPECT_EQ(SendMessageA(browser->Toolbar(), TB_BUTTONCOUNT, 0, 0), 1);
        char text[64] = {};
        EXPECT_GT(GetMenuStringA(GetMenu(browser->Window()), 100, text, sizeof(text), MF_BYCOMMAND), 0);
        EXPECT_STREQ(text, "&Test Item");
        // Command 100 goes to the extension, which journals "command N" with N counting the visits
        // to the folder.
        SendMessageA(browser->Window(), WM_COMMAND, 100, 0);
        EXPECT_EQ(Journal(machine, "testext").back(), "command 1");

        // The view state is passed on: back on the folder, the view counts a second visit.
        ASSERT_TRUE(browser->Navigate(nullptr, SBSP_PARENT, &error)) << error;
        EXPECT_EQ(browser->Location(), (vpr::com::IdListBytes{0, 0}));
        // The id list's bytes are reused in place, so list must stay alive while Navigate reads
        // them.
        ASSERT_TRUE(browser->Navigate(reinterpret_cast<LPCITEMIDLIST>(list->data()), SBSP_ABSOLUTE, &error)) << error;
        SendMessageA(browser->Window(), WM_COMMAND, 100, 0);
        EXPECT_EQ(Journal(machine, "testext").back(), "command 2");

        // An item dragged to the desktop becomes a shortcut in the public format.
        HWND items = FindWindowExA(browser->ViewWindow(), nullptr, WC_LISTVIEWA, nullptr);
        ASSERT_NE(items, nullptr);
        // The callback decides where each simulated drag ends: here the desktop window at (10,
        // 10).
        driver.OnDrag([&](const vpr::user::DragStart&) {
            vpr::user::DropPlace place;
            place.window = host.DesktopWindow();
            place.point = {10, 10};
            return place;
        });
        ASSERT_TRUE(vpr::user::ui::DragItem(items, 0));
        // The extension journals the drop effect it was told, and a link effect means the desktop
        // made a shortcut.
        EXPECT_EQ(Journal(machine, "testext").back(), "dragged " + std::to_string(DROPEFFECT_LINK));
        vpr::com::ShellLink link;
        // The shortcut is named after the dragged item, Alpha, and is written into the desktop
        // folder.
        ASSERT_TRUE(vpr::com::ReadShellLinkFile("C:\\WINDOWS\\Desktop\\Alpha.lnk", &link, &error)) << error;
        // The stored id list starts with the extension's root item, written as "::" and the class
        // text, followed by the item inside it.
        EXPECT_EQ(vpr::com::IdListText(reinterpret_cast<LPCITEMIDLIST>(link.idList.data())),
                  std::string("::") + kTestExtensionText + "\\tree\\tAlpha");

        // The tray: a click reaches the extension's window.
        ASSERT_EQ(host.Tray().size(), 1u);
        EXPECT_TRUE(host.ClickTray("Test Tray", false));
        EXPECT_EQ(Journal(machine, "testext").back(), "tray click");
        // The click happened with the pointer on the icon, at the screen's
        // bottom right.
        POINT cursor{};
        ASSERT_TRUE(GetCursorPos(&cursor));
        // With one icon, the point sits half a pitch in from the screen's bottom-right corner. For
        // example, a pitch of 16 on a 640 by 480 screen would give (632, 472).
        const POINT icon = host.TrayIconPoint(0);
        EXPECT_EQ(cursor.x, icon.x);
        EXPECT_EQ(cursor.y, icon.y);
        EXPECT_EQ(icon.x, GetSystemMetrics(SM_CXSCREEN) - vpr::shellhost::ShellHost::kTrayIconPitch / 2);
        EXPECT_EQ(icon.y, GetSystemMetrics(SM_CYSCREEN) - vpr::shellhost::ShellHost::kTrayIconPitch / 2);
        // A tip that matches no icon clicks nothing and returns false.
        EXPECT_FALSE(host.ClickTray("Nobody", false));

        // Stopped by its named event, it is unloaded on the next timer once
        // no object lives.
        SendMessageA(browser->Window(), WM_COMMAND, kCommandClose, 0);
        // The extension opened this named event itself, and setting it makes the extension take
        // its tray icon away, which the pump below waits for.
        HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, "Stop Test Extension");
        ASSERT_NE(stop, nullptr);
        SetEvent(stop);
        CloseHandle(stop);
        ASSERT_TRUE(host.PumpUntil([&] { return host.Tray().empty(); }, 60000));
        // Freeing the objects alone does not unload the module; that happens only on the host's
        // timer.
        EXPECT_TRUE(host.Unloaded().empty());
        // Time moves only by hand, so 2000 ms is added here and a 100 ms pump is enough for the
        // next timer tick. Its outcome is checked on the line after the pump, not by PumpUntil.
        clock->Advance(2000);
        host.PumpUntil([&] { return !host.Unloaded().empty(); }, 100);
        EXPECT_EQ(host.Unloaded(), std::vector<std::string>{kTestExtensionText});
    }
    // UiDriver records any simulated action that went wrong, so an empty list means every drag and
    // click took effect.
    EXPECT_TRUE(driver.Failures().empty());
    vpr::win::SetClock(nullptr);
}

}  // namespace

namespace {

// RunShellScript reads one command per line and prints one transcript line or more for each. It
// returns 1 here because two commands fail. The "desktop" after "exit" prints nothing, so exit
// ends the script.
TEST(ShellScript, APersonBrowsesUsesTheTrayAndMeetsErrors) {
    vpr::testing::TempMachine machine;
    RegisterTestExtension();
    // Each command's words follow its verb, for example "command File>Test Item" picks the menu
    // path File, then Test Item.
    std::istringstream in(
        "desktop\n"
        "explore Test Folder\n"
        "list\n"
        "command File>Test Item\n"
        "tray click Test Tray\n"
        "open Gamma\n"
        "browse No Such Folder\n"
        "close\n"
        "clipboard\n"
        "exit\n"
        "desktop\n");
    std::ostringstream out;
    ShellHost host;
    // The script starts the host itself, which is why the transcript begins with "shell started".
    EXPECT_EQ(RunShellScript(host, in, out, false), 1);
    EXPECT_EQ(out.str(),
              "shell started\n"
              "  Test Folder  {7E57E570-1111-4222-8333-0000000000E5}\n"
              "exploring Test Folder\n"
              "status: 2 items\n"
              "  Alpha\n"
              "  Beta\n"
              "command File>Test Item\n"
              "tray click Test Tray\n"
              "error: no item \"Gamma\"\n"
              "error: no item \"No Such Folder\" in Desktop\n"
              "closed\n");
    // Only the menu command and the tray click reach the extension; the failing opens and the
    // desktop listing journal nothing.
    EXPECT_EQ(Journal(machine, "testext"), (std::vector<std::string>{"command 1", "tray click"}));
}

// A name space whose module file is there but cannot be loaded: the person
// is told the loader's reason.
TEST(ShellScript, SaysWhyANameSpacesModuleCannotBeLoaded) {
    // The module file exists but is cut short, and the transcript must carry the loader's reason
    // together with the path.
    vpr::testing::TempMachine machine;
    RegisterTestExtension();
    // HostPath maps a path on the machine's C: drive to the real file on the host, so the standard
    // library can write it.
    const std::string broken = machine.HostPath("C:\\BROKEN.DLL");
    std::filesystem::copy_file(vpr::testing::BuildBinFolder() + "/TESTEXT.DLL", broken);
    // 100 bytes keeps the start of the file but cuts it inside its headers, so loading fails
    // instead of finding no file.
    std::filesystem::resize_file(broken, 100);  // cut short inside its headers
    // This replaces the bare TESTEXT.DLL that RegisterTestExtension wrote.
    SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kTestExtensionText + "\\InProcServer32", nullptr,
              "C:\\BROKEN.DLL");
    std::istringstream in("explore Test Folder\nexit\n");
    std::ostringstream out;
    ShellHost host;
    EXPECT_EQ(RunShellScript(host, in, out, false), 1);
    const std::string text = out.str();
    // The message has the form "error: cannot open ...: <path>: <reason>", so the test finds the
    // path between colons after that start and leaves the reason's wording free.
    size_t error = text.find("error: cannot open ");
    ASSERT_NE(error, std::string::npos) << text;
    EXPECT_NE(text.find(": " + broken + ": ", error), std::string::npos) << text;
}

}  // namespace

namespace {

// Covers the tray's add, modify and delete rules, opening an id list by verb, and browsers leaving
// a folder that was removed.
TEST(ShellHost, TrayRulesOpeningByListAndRemovedFolders) {
    vpr::testing::TempMachine machine;
    RegisterTestExtension();
    ShellHost host;
    std::string error;
    ASSERT_TRUE(host.Start(&error)) << error;
    // A hidden popup window owns the icon, and an icon is identified by its owner window together
    // with uID 7.
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = 7;
    data.uFlags = NIF_TIP;
    std::strcpy(data.szTip, "first");
    // Modifying an icon that was never added fails.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));  // not there yet
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    // Adding the same window and id a second time is refused.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));     // the same id twice
    std::strcpy(data.szTip, "second");
    // Modify replaces the tip in place, so the tray still holds one icon, now with the tip
    // "second".
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    ASSERT_EQ(host.Tray().size(), 1u);
    EXPECT_EQ(host.Tray()[0].tip, "second");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    // Once deleted, the icon is gone, so a second delete fails.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));
    DestroyWindow(owner);

    // Opening a list: "Explore" with the tree pane, "Open" without.
    vpr::com::IdListBytes root = vpr::com::NameSpaceIdList(kTestExtension);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    // SEE_MASK_IDLIST makes the call open lpIDList instead of a file, and SEE_MASK_FLAG_NO_UI asks
    // for no error dialogs.
    info.fMask = SEE_MASK_IDLIST | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "Explore";
    info.lpIDList = root.data();
    ASSERT_TRUE(ShellExecuteExA(&info));
    info.lpVerb = "Open";
    ASSERT_TRUE(ShellExecuteExA(&info));
    // The browsers are listed in the order they were opened: the Explore one first, then the Open
    // one.
    auto browsers = host.Browsers();
    ASSERT_EQ(browsers.size(), 2u);
    char name[32] = {};
    GetClassNameA(browsers[0]->Window(), name, sizeof(name));
    // The Explore verb gives the ExploreWClass window with a tree pane; Open gives CabinetWClass
    // with none.
    EXPECT_STREQ(name, "ExploreWClass");
    EXPECT_NE(browsers[0]->Tree(), nullptr);
    GetClassNameA(browsers[1]->Window(), name, sizeof(name));
    EXPECT_STREQ(name, "CabinetWClass");
    EXPECT_EQ(browsers[1]->Tree(), nullptr);

    // The name space's root removed: each browser showing it moves to the desktop.
    SHChangeNotify(SHCNE_RMDIR, SHCNF_IDLIST | SHCNF_FLUSH, root.data(), nullptr);
    // A size of 2 means the id list is only its terminator, that is, the desktop.
    ASSERT_TRUE(host.PumpUntil([&] { return host.Browsers()[0]->Location().size() == 2; }, 60000));
    EXPECT_EQ(host.Browsers()[1]->Location(), (vpr::com::IdListBytes{0, 0}));
}

}  // namespace

namespace {

// Creates an empty subkey named after the extension's own class under its PropertySheetHandlers,
// so that class is also the sheet handler of its desktop entry. The key has no value, and its
// presence is what the test relies on.
void RegisterPropertySheetHandler() {
    std::string key = std::string("CLSID\\") + kTestExtensionText + "\\shellex\\PropertySheetHandlers\\" + kTestExtensionText;
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

// CREATE_ALWAYS replaces any file of that name, so each call leaves exactly the given content,
// "notes" by default.
void WriteDesktopFile(const std::string& name, const std::string& content = "notes") {
    HANDLE file = CreateFileA(("C:\\WINDOWS\\Desktop\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

// The desktop's own items: the name-space entry's properties through its
// handler, a file renamed through SetNameOf and deleted from its menu, a
// shortcut into the name space opened by the item's default command.
TEST(ShellScript, ThePersonUsesTheDesktopsOwnItems) {
    // The script mixes commands that succeed with ones that fail, and each failure prints an error
    // line and the script goes on.
    vpr::testing::TempMachine machine;
    RegisterTestExtension();
    RegisterPropertySheetHandler();
    WriteDesktopFile("Notes.txt");
    // "wait row" and "wait gone" hold the script until the desktop list shows or loses a row,
    // because the rename and the delete reach the list only later.
    std::istringstream in(
        "list\n"
        "properties Test Folder\n"
        "page Test Page\n"
        "set 201 Changed\n"
        "check 202 on\n"
        "ok\n"
        "rename Notes.txt Memo.txt\n"
        "wait row Memo.txt\n"
        "menu Memo.txt Delete\n"
        "wait gone Memo.txt\n"
        "menu Test Folder Delete\n"
        "menu Gamma Open\n"
        "properties Gamma\n"
        "explore Test Folder\n"
        "drag Alpha to desktop\n"
        "close\n"
        "wait row Alpha.lnk\n"
        "open Alpha.lnk\n"
        "menu Alpha.lnk Open\n");
    std::ostringstream out;
    ShellHost host;
    // Three commands fail, so the script returns 1.
    EXPECT_EQ(RunShellScript(host, in, out, false), 1);
    EXPECT_EQ(out.str(),
              "shell started\n"
              "  Notes.txt\n"
              "  Test Folder\n"
              "window Properties for Test Folder\n"
              "page Test Page\n"
              "set 201\n"
              "checked 202 on\n"
              "renamed Notes.txt\n"
              "waited row Memo.txt\n"
              "chose Delete\n"
              "waited gone Memo.txt\n"
              "error: no menu item \"Delete\"\n"
              "error: menu NAME TEXT: no such item\n"
              "error: no item \"Gamma\"\n"
              "exploring Test Folder\n"
              "status: 2 items\n"
              "dropped on the desktop\n"
              "closed\n"
              "waited row Alpha.lnk\n"
              "opened Alpha.lnk\n"
              "chose Open\n");
    // The Delete menu command really removed the renamed file from the desktop folder.
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\Desktop\\Memo.txt"), INVALID_FILE_ATTRIBUTES);
    // Checking 202 is what makes the applied page report "shared". Both shortcut opens run the
    // item's default command, which is command 0 on Alpha.
    EXPECT_EQ(Journal(machine, "testext"),
              (std::vector<std::string>{std::string("sheet for ::") + kTestExtensionText, "page applied Changed shared",
                                        "dragged " + std::to_string(DROPEFFECT_LINK), "command 0 Alpha", "command 0 Alpha"}));
}

}  // namespace

namespace {

// The tree pane: the name space's folders asked as they are expanded, their
// menu from the name space (owner-drawn entries measured through
// HandleMenuMsg, chosen by the text GetCommandString gives), a label edit
// through SetNameOf, a window the item opens acted on beside the shell.
TEST(ShellScript, ThePersonUsesTheTreePane) {
    // The script runs against a manual clock, so the host's timers see time pass only when it is
    // advanced by hand.
    vpr::testing::TempMachine machine;
    RegisterTestExtension();
    std::istringstream in(
        "explore Test Folder\n"
        "tree\n"
        "menu Test Folder\\Alpha Explore\n"
        "rename Test Folder\\Alpha Gamma\n"
        "menu Test Folder\\Alpha Properties\n"
        "window Test Item Properties\n"
        "set 211 Edited\n"
        "ok\n"
        "open Test Folder\\Beta\n"
        "tree\n"
        "drag Test Folder\\Beta\\Alpha to desktop\n"
        "shortcuts\n"
        "window Nobody\n");
    std::ostringstream out;
    ShellHost host;
    // The clock is set before the script and cleared right after it, before the expectations run.
    auto clock = std::make_shared<vpr::win::ManualClock>();
    vpr::win::SetClock(clock);
    EXPECT_EQ(RunShellScript(host, in, out, false), 1);
    vpr::win::SetClock(nullptr);
    // In a tree listing each level is indented two more spaces, and "*" marks the item the browser
    // shows.
    EXPECT_EQ(out.str(),
              "shell started\n"
              "exploring Test Folder\n"
              "status: 2 items\n"
              "  Desktop\n"
              " *  Test Folder\n"
              "      Alpha\n"
              "      Beta\n"
              "chose Explore\n"
              "renamed Alpha\n"
              "chose Properties\n"
              "window Test Item Properties\n"
              "set 211\n"
              "opened Test Folder\\Beta\n"
              "  Desktop\n"
              "    Test Folder\n"
              "      Alpha\n"  // browsed into by the rename's first click
              "        Alpha\n"
              "        Beta\n"
              " *    Beta\n"
              "        Alpha\n"
              "        Beta\n"
              "dropped on the desktop\n"
              "  Alpha.lnk -> ::{7E57E570-1111-4222-8333-0000000000E5}\\tree\\tBeta\\tree\\tAlpha\n"
              "error: no window \"Nobody\"\n");
    // How many "measured" entries appear depends on how often a menu is drawn, so only the one for
    // &Explore is required to be present.
    std::vector<std::string> journal = Journal(machine, "testext");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "measured &Explore"), journal.end());
    // The erase-remove idiom drops every entry that starts with "measured"; rfind(prefix, 0) == 0
    // is a prefix test. What is left is then compared exactly.
    journal.erase(std::remove_if(journal.begin(), journal.end(), [](const std::string& e) { return e.rfind("measured", 0) == 0; }),
                  journal.end());
    EXPECT_EQ(journal, (std::vector<std::string>{"command 1 Alpha", "renamed Alpha to Gamma", "properties ok Edited"}));
}

}  // namespace

namespace {

// A window's drop target that keeps the files of a CF_HDROP dropped on it.
class FilesTarget final : public vpr::com::RefCounted<IDropTarget> {
public:
    // Answers IUnknown and IDropTarget with this object and gives nullptr for any other interface.
    void* Find(REFIID iid) override { return IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget) ? this : nullptr; }
    // Masks the offered effects down to copy, so a source that offers only link gets
    // DROPEFFECT_NONE.
    STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override { return S_OK; }
    // The effect is set to none before any work, so a drop without CF_HDROP data reports no effect
    // and still returns S_OK.
    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        *effect = DROPEFFECT_NONE;
        if (FAILED(data->GetData(&format, &medium))) return S_OK;
        auto drop = static_cast<HDROP>(medium.hGlobal);
        // DragQueryFileA with the index 0xFFFFFFFF returns the file count instead of a name, and
        // the loop bound is read again on each pass.
        for (UINT i = 0; i < DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
            char path[MAX_PATH] = {};
            // A path longer than the buffer is cut to MAX_PATH - 1 characters.
            DragQueryFileA(drop, i, path, sizeof(path));
            files.push_back(path);
        }
        // The medium that GetData filled belongs to the caller, and ReleaseStgMedium frees it.
        ReleaseStgMedium(&medium);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    // Collects the files from every drop in order, and the test reads it directly.
    std::vector<std::string> files;
};

// Returns the index of the first row whose text matches exactly and case-sensitively, or -1 if
// none does. Only the first column is read, because the zeroed LVITEMA asks for subitem 0. Row
// text longer than 259 characters is cut off before the compare.
int ListRow(HWND list, const std::string& text) {
    for (int i = 0; i < static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); ++i) {
        char row[260] = {};
        LVITEMA item{};
        item.pszText = row;
        item.cchTextMax = sizeof(row);
        SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
        if (text == row) return i;
    }
    return -1;
}

// A desktop file dragged out as CF_HDROP; the name space's items in the
// tree pane with the icons IExtractIconA points at (S_FALSE: the shell
// reads the file), deleted with the Delete key through the verb "delete".
TEST(ShellHost, FilesDraggedOutIconsAndTheDeleteVerb) {
    // Registers a DefaultIcon for the desktop entry, drags a file out as CF_HDROP, checks the
    // tree's icons and the Delete key, and checks how the tree follows folders made and removed on
    // the desktop.
    vpr::testing::TempMachine machine;
    RegisterTestExtension();
    // The desktop entry's icon: DefaultIcon, the module's first.
    SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kTestExtensionText + "\\DefaultIcon", nullptr,
              vpr::win::WindowsPathFromHost(vpr::testing::BuildBinFolder() + "/TESTEXT.DLL") + ",0");
    WriteDesktopFile("Notes.txt");
    vpr::user::UiDriver driver;
    ShellHost host;
    std::string error;
    ASSERT_TRUE(host.Start(&error)) << error;

    // A visible 100 by 100 popup at the screen origin acts as the foreign drop window, and the
    // drag callback ends on it at (5, 5).
    HWND place = CreateWindowExA(0, "STATIC", "place", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    auto* target = new FilesTarget;
    // RegisterDragDrop holds its own reference to the target, so the target is revoked first and
    // the test's reference released after.
    ASSERT_EQ(RegisterDragDrop(place, target), S_OK);
    driver.OnDrag([&](const vpr::user::DragStart&) {
        vpr::user::DropPlace drop;
        drop.window = place;
        drop.point = {5, 5};
        return drop;
    });
    LVITEMA entry{};
    entry.mask = LVIF_IMAGE;
    // If the row is missing, iItem is -1, the get fails and the assert stops the test.
    entry.iItem = ListRow(host.DesktopList(), "Test Folder");
    ASSERT_TRUE(SendMessageA(host.DesktopList(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&entry)));
    EXPECT_GE(entry.iImage, 0);
    int row = ListRow(host.DesktopList(), "Notes.txt");
    ASSERT_GE(row, 0);
    // A desktop file dragged out offers CF_HDROP with its full path on the machine.
    ASSERT_TRUE(vpr::user::ui::DragItem(host.DesktopList(), row));
    EXPECT_EQ(target->files, std::vector<std::string>{"C:\\WINDOWS\\Desktop\\Notes.txt"});
    RevokeDragDrop(place);
    target->Release();
    DestroyWindow(place);

    auto list = host.ParsePath("Test Folder", &error);
    ASSERT_TRUE(list) << error;
    Browser* browser = host.Open(*list, true, &error);
    ASSERT_NE(browser, nullptr) << error;
    HWND tree = browser->Tree();
    // The caret item is the folder the browser shows. Its first child is Alpha, and the sibling
    // after that is Beta.
    auto folder = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    auto beta = reinterpret_cast<HTREEITEM>(SendMessageA(
        tree, TVM_GETNEXTITEM, TVGN_NEXT, SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(folder))));
    ASSERT_NE(beta, nullptr);
    char text[64] = {};
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_IMAGE;
    item.hItem = beta;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "Beta");
    auto icons = reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    EXPECT_GE(item.iImage, 0);
    // The icon index must fall inside the tree's image list, which shows that the icon file the
    // extension pointed at was read into the list.
    EXPECT_LT(item.iImage, ImageList_GetImageCount(icons));

    // The click selects Beta, and focus is then put on the tree so the Delete key goes to the
    // tree's selection. Pump delivers the resulting command to the extension.
    ASSERT_TRUE(vpr::user::ui::ClickItem(tree, reinterpret_cast<LPARAM>(beta)));
    SetFocus(tree);
    ASSERT_TRUE(vpr::user::ui::PressKey(browser->Window(), VK_DELETE));
    host.Pump();
    EXPECT_EQ(Journal(machine, "testext").back(), "delete Beta");

    // A folder made on the desktop, then removed: the tree pane asks the
    // desktop again each time, and the way to the folder shown stays open.
    auto desktopFolders = [&] {
        std::vector<std::string> names;
        auto root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        for (auto node = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, root); node;
             node = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, node)) {
            char name[64] = {};
            TVITEMA one{};
            one.mask = TVIF_TEXT;
            one.hItem = reinterpret_cast<HTREEITEM>(node);
            one.pszText = name;
            one.cchTextMax = sizeof(name);
            SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&one));
            names.push_back(name);
        }
        return names;
    };
    const char* projects = "C:\\WINDOWS\\Desktop\\Projects";
    ASSERT_TRUE(CreateDirectoryA(projects, nullptr));
    // The notification makes the tree ask the desktop again. The new folder sorts before Test
    // Folder, as the next expectation shows.
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATH, projects, nullptr);
    ASSERT_TRUE(host.PumpUntil([&] { return desktopFolders().size() == 2; }, 60000));
    EXPECT_EQ(desktopFolders(), (std::vector<std::string>{"Projects", "Test Folder"}));
    auto shown = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    ASSERT_NE(shown, nullptr);
    // The folder shown still has its children after the refresh, so the expanded path to it was
    // kept.
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(shown)) != 0, true);
    ASSERT_TRUE(RemoveDirectoryA(projects));
    // After the removal the tree asks again and drops Projects, leaving the name-space entry
    // alone.
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATH, projects, nullptr);
    ASSERT_TRUE(host.PumpUntil([&] { return desktopFolders().size() == 1; }, 60000));
    EXPECT_EQ(desktopFolders(), std::vector<std::string>{"Test Folder"});
    EXPECT_TRUE(driver.Failures().empty());
}

// Files and folders dragged from a browser onto the desktop become
// shortcuts that carry, beside their identifier list, link information (the
// volume and the local base path) and the target's attributes, size and
// times, so that any reader of shortcuts finds the target. Two rows
// selected and dragged together give two shortcuts.
TEST(ShellScript, FilesDraggedToTheDesktopBecomeShortcutsWithTheirLinkInformation) {
    // Two files and a folder are made on C:, then dragged from a browser onto the desktop, and
    // each shortcut is read back field by field.
    vpr::testing::TempMachine machine;
    { std::ofstream(machine.HostPath("C:\\MEMO.TXT")) << "a memo"; }
    { std::ofstream(machine.HostPath("C:\\NOTES.TXT")) << "notes"; }
    ASSERT_TRUE(CreateDirectoryA("C:\\DOCS", nullptr));
    // "drag DOCS NOTES.TXT" selects two rows and drags them together, which yields two shortcuts
    // and one "dropped" line.
    std::istringstream in(
        "browse C:\\\n"
        "drag MEMO.TXT to desktop\n"
        "drag DOCS NOTES.TXT to desktop\n"
        "shortcuts\n");
    std::ostringstream out;
    ShellHost host;
    // Every command succeeds, so the script returns 0, and the transcript is printed if it does
    // not.
    EXPECT_EQ(RunShellScript(host, in, out, false), 0) << out.str();
    EXPECT_EQ(out.str(),
              "shell started\n"
              "browsing C:\\\n"
              "dropped on the desktop\n"
              "dropped on the desktop\n"
              "  DOCS.lnk -> C:\\DOCS\n"
              "  MEMO.TXT.lnk -> C:\\MEMO.TXT\n"
              "  NOTES.TXT.lnk -> C:\\NOTES.TXT\n");
    DWORD serial = 0;
    // The drive serial stored in the link information must equal the serial of the C: volume read
    // here.
    ASSERT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    // size is the byte count written to each file: "a memo" is 6 bytes and "notes" is 5. A folder
    // is given 0.
    struct Case {
        const char* shortcut;
        const char* target;
        uint32_t size;
    } cases[] = {
        {"C:\\WINDOWS\\Desktop\\MEMO.TXT.lnk", "C:\\MEMO.TXT", 6},
        {"C:\\WINDOWS\\Desktop\\DOCS.lnk", "C:\\DOCS", 0},
        {"C:\\WINDOWS\\Desktop\\NOTES.TXT.lnk", "C:\\NOTES.TXT", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut);
        vpr::com::ShellLink link;
        std::string error;
        ASSERT_TRUE(vpr::com::ReadShellLinkFile(c.shortcut, &link, &error)) << error;
        // The id list must equal the file-system id list built for the same path.
        EXPECT_EQ(link.idList, vpr::com::FileSystemIdList(c.target));
        ASSERT_TRUE(link.linkInfo);
        EXPECT_EQ(link.linkInfo->localBasePath, c.target);
        EXPECT_EQ(link.linkInfo->driveSerialNumber, serial);
        WIN32_FIND_DATAA entry{};
        HANDLE find = FindFirstFileA(c.target, &entry);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        FindClose(find);
        EXPECT_EQ(link.fileAttributes, entry.dwFileAttributes);
        EXPECT_EQ(link.fileSize, c.size);
        // The FILETIME halves are joined into one 64-bit value: the high part shifted left by 32,
        // ORed with the low part. For example, high 1 and low 2 give 4294967298.
        EXPECT_EQ(link.writeTime, static_cast<uint64_t>(entry.ftLastWriteTime.dwHighDateTime) << 32 |
                                      entry.ftLastWriteTime.dwLowDateTime);
        // A nonzero write time shows that the times were really filled in, not left zeroed.
        EXPECT_NE(link.writeTime, 0u);
    }
}

// A browser finds its folder by name, not by the size and time its items
// carried when it opened: a folder removed below a parent whose time has
// changed since still moves the browser to that parent.
TEST(ShellHost, ABrowserFollowsItsFolderWhateverTimesItsItemsCarry) {
    // The browser shows C:\DOCS\SUB. Then SUB is removed and the parent's time is changed before
    // the notification arrives.
    vpr::testing::TempMachine machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\DOCS", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\DOCS\\SUB", nullptr));
    vpr::user::UiDriver driver;
    ShellHost host;
    std::string error;
    ASSERT_TRUE(host.Start(&error)) << error;
    auto sub = host.ParsePath("C:\\DOCS\\SUB", &error);
    ASSERT_TRUE(sub) << error;
    Browser* browser = host.Open(*sub, true, &error);
    ASSERT_NE(browser, nullptr) << error;
    // Turns the browser's current id list back into a path on every call, so it always reflects
    // where the browser is now.
    auto shown = [&] { return vpr::com::PathFromIdList(reinterpret_cast<LPCITEMIDLIST>(browser->Location().data())); };
    ASSERT_EQ(shown(), "C:\\DOCS\\SUB");

    ASSERT_TRUE(RemoveDirectoryA("C:\\DOCS\\SUB"));
    // Both the access and the modification time become 1000000000 seconds after the epoch, so the
    // parent's time no longer matches what its item carried when the browser opened.
    timeval later[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(machine.HostPath("C:\\DOCS").c_str(), later), 0);
    // The removal comes first and the notification after it, so the browser finds SUB gone and
    // moves to DOCS.
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATH, "C:\\DOCS\\SUB", nullptr);
    ASSERT_TRUE(host.PumpUntil([&] { return shown() != "C:\\DOCS\\SUB"; }, 60000));
    EXPECT_EQ(shown(), "C:\\DOCS");
    EXPECT_TRUE(driver.Failures().empty());
}

}  // namespace

namespace {

// Registers a second class with the same module under the desktop NameSpace key, with the name
// "Viewless Folder". Only this class's registration is written here.
void RegisterViewlessFolder() {
    const std::string text = "{7E57E570-1111-4222-8333-0000000000E6}";
    SetString(HKEY_CLASSES_ROOT, "CLSID\\" + text, nullptr, "Viewless Folder");
    SetString(HKEY_CLASSES_ROOT, "CLSID\\" + text + "\\InProcServer32", nullptr, "TESTEXT.DLL");
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\" + text,
              nullptr, "Viewless Folder");
}

// A folder whose CreateViewObject fails is still browsed into: the browser
// lists it as the tree pane would, and its items open, show their menu and
// their sheet through the folder's GetUIObjectOf.
TEST(ShellScript, AFolderWithoutAViewIsListedAndUsedThroughItsItems) {
    // The folder's view cannot be created, so the browser lists the items itself. Selecting and
    // renaming in that browser fail with their own errors.
    vpr::testing::TempMachine machine;
    RegisterViewlessFolder();
    // "peek" lists each control of the named window as "id: text". "show 201" prints one control's
    // text.
    std::istringstream in(
        "browse Viewless Folder\n"
        "list\n"
        "open Alpha\n"
        "menu Beta Explore\n"
        "properties Alpha\n"
        "show 201\n"
        "set 201 Edited\n"
        "peek Properties for Alpha\n"
        "ok\n"
        "wait row Beta\n"
        "select Alpha\n"
        "rename Beta Gamma\n"
        "explore Viewless Folder\\Beta\n"
        "list\n"
        "tree\n");
    std::ostringstream out;
    ShellHost host;
    // Two commands fail, select and rename, so the script returns 1.
    EXPECT_EQ(RunShellScript(host, in, out, false), 1);
    EXPECT_EQ(out.str(),
              "shell started\n"
              "browsing Viewless Folder\n"
              "  Alpha\n"
              "  Beta\n"
              "opened Alpha\n"
              "chose Explore\n"
              "window Properties for Alpha\n"
              "201: Alpha\n"
              "set 201\n"
              "peek Properties for Alpha\n"
              "  1: OK\n"
              "  2: Cancel\n"
              "  12321: &Apply\n"
              "  0: Test Page\n"
              "  201: Edited\n"
              "  202: &Shared\n"
              "waited row Beta\n"
              "error: a folder without a view selects nothing\n"
              "error: a folder without a view edits no label\n"
              "exploring Viewless Folder\\Beta\n"
              "  Alpha\n"
              "  Beta\n"
              "  Desktop\n"
              "    Viewless Folder\n"
              "      Alpha\n"
              " *    Beta\n"
              "        Alpha\n"
              "        Beta\n");
    EXPECT_EQ(Journal(machine, "testext"),
              (std::vector<std::string>{"command 0 Alpha", "command 1 Beta", "item page applied Edited"}));
    std::vector<Browser*> browsers = host.Browsers();
    ASSERT_FALSE(browsers.empty());
    // The last browser opened is the viewless one, and it has no view window.
    EXPECT_TRUE(browsers.back()->Viewless());
    EXPECT_EQ(browsers.back()->ViewWindow(), nullptr);
    host.Stop();
}

}  // namespace

namespace {

// The bytes of a whole file, given as hex.
std::string FromHex(const std::string& hex) {
    // Turns each pair of hex digits into one byte, so "0a1f" gives the bytes 10 and 31. A trailing
    // odd digit is ignored because of the i + 1 bound.
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void WriteDesktopShortcut(const std::string& name, const vpr::com::ShellLink& link) {
    std::string error;
    // The file goes into the desktop folder under the given name, and a write failure stops only
    // this helper, with its reason.
    ASSERT_TRUE(vpr::com::WriteShellLinkFile("C:\\WINDOWS\\Desktop\\" + name, link, &error)) << error;
}

// Shortcuts the shell cannot open: a target that is no file and no item of
// a registered name space (an item of another kind alone, as in this 89-byte
// file; a name-space entry of GUID_NULL or of a class nobody registered), a
// file that is no shortcut and one to a file. Each open is refused with the
// shell's message and is an error of the script; the shell goes on.
TEST(ShellScript, ShortcutsThatCannotBeOpenedAreRefusedWithAMessage) {
    // Before each open, "answer ok" sets the reply to the message box that the refused open shows.
    // The refusal is then printed as an error, and the script goes on to the next command.
    vpr::testing::TempMachine machine;
    RegisterTestExtension();
    // Written raw rather than through WriteShellLinkFile, so the file holds exactly these 89
    // bytes.
    WriteDesktopFile("Hello.lnk", FromHex("4c0000000114020000000000c0000000000000460100000020000000000000000000000000000000"
                                          "0000000000000000000000000000000000000000010000000000000000000000000000000b000900"
                                          "770068656c6c6f0000"));
    vpr::com::ShellLink link;
    // A name-space entry whose class is GUID_NULL.
    link.idList = vpr::com::NameSpaceIdList(GUID_NULL);
    WriteDesktopShortcut("Null.lnk", link);
    // A class that no key in this machine registers.
    link.idList = vpr::com::NameSpaceIdList({0x7E57E570, 0x1111, 0x4222, {0x83, 0x33, 0, 0, 0, 0, 0, 0x99}});
    WriteDesktopShortcut("Unknown.lnk", link);
    // Plain text under a .lnk name, so reading fails at the header check.
    WriteDesktopFile("Broken.lnk");
    WriteDesktopFile("Notes.txt");
    // A real shortcut whose target is a text file, and no program opens that file.
    WriteDesktopShortcut("Notes.lnk", vpr::com::ShellLinkToPath("C:\\WINDOWS\\Desktop\\Notes.txt"));
    std::istringstream in(
        "answer ok\n"
        "open Hello.lnk\n"
        "answer ok\n"
        "open Null.lnk\n"
        "answer ok\n"
        "open Unknown.lnk\n"
        "answer ok\n"
        "open Broken.lnk\n"
        "answer ok\n"
        "open Notes.lnk\n"
        "shortcuts\n"
        "open Test Folder\n"
        "list\n");
    std::ostringstream out;
    ShellHost host;
    // Five opens fail, so the script returns 1, yet the following listing and open still run.
    EXPECT_EQ(RunShellScript(host, in, out, false), 1);
    const std::string refused = ": its target is no file and no item of a registered name space\n";
    const std::string broken = "C:\\WINDOWS\\Desktop\\Broken.lnk: not a shortcut: the header is not 76 bytes";
    EXPECT_EQ(out.str(),
              "shell started\n"
              "message Explorer: cannot open Hello.lnk" + refused + "answered ok\n"
              "error: cannot open Hello.lnk" + refused +
              "message Explorer: cannot open Null.lnk" + refused + "answered ok\n"
              "error: cannot open Null.lnk" + refused +
              "message Explorer: cannot open Unknown.lnk" + refused + "answered ok\n"
              "error: cannot open Unknown.lnk" + refused +
              "message Explorer: " + broken + "\nanswered ok\n"
              "error: " + broken + "\n"
              "message Explorer: no program opens C:\\WINDOWS\\Desktop\\Notes.txt\nanswered ok\n"
              "error: no program opens C:\\WINDOWS\\Desktop\\Notes.txt\n"
              "  Broken.lnk -> (" + broken + ")\n"
              "  Hello.lnk -> (no path: its target is no file-system item)\n"
              "  Notes.lnk -> C:\\WINDOWS\\Desktop\\Notes.txt\n"
              "  Null.lnk -> ::{00000000-0000-0000-0000-000000000000}\n"
              "  Unknown.lnk -> ::{7E57E570-1111-4222-8333-000000000099}\n"
              "opened Test Folder\n"
              "  Alpha\n"
              "  Beta\n");
}

// The shell's own lines go out before what a program that `run` starts
// prints to the same output, a file as much as a terminal.
TEST(ShellScript, WhatTheShellPrintedComesBeforeWhatARunProgramPrints) {
    vpr::testing::TempMachine machine;
    // The program lives on the machine's C: drive as a shell script.
    std::string program = machine.HostPath("C:\\HELLO.SH");
    std::ofstream(program) << "#!/bin/sh\necho hello from the program\n";
    // The owner execute bit is added so that `run` can start the script.
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    // The script file sits in the machine's root, outside its drives, and is handed to the shell
    // as its argument.
    std::ofstream(machine.root() + "/walk.txt") << "run C:\\HELLO.SH\nexit\n";
    std::string output = machine.root() + "/output.txt";
    // Runs the machine's EXPLORER.EXE with the script, sending both output streams to one file.
    // Output going to a file must keep the same order that a terminal shows.
    int status = std::system((machine.root() + "/c/WINDOWS/EXPLORER.EXE " + machine.root() + "/walk.txt >" + output +
                              " 2>&1")
                                 .c_str());
    // std::system returns a wait status, which is decoded to check that the shell exited normally
    // with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(output);
    // The whole file is read, and the program's line must fall between "shell started" and the
    // "exit 0" line the shell prints last.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "shell started\nhello from the program\nexit 0\n");
}

}  // namespace
