// The folder view as a browser drives it: the view-state record in the
// browser's stream and from the view before it, the merged menus by folder
// kind, the toolbar and status bar, Refresh's quiet time, the problem mode,
// and the refill message.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "list/app_list_ctrl.h"
#include "items/folder_item.h"
#include "view_fixture.h"
#include "module/module_resource.h"
#include "vpr/testing/damaged_module.h"
#include "vpr/user/ui_driver.h"
#include "vpr/win/clock.h"

namespace {

// The defaults in their stored form: signature, version 3, reserved, four
// columns of 160, 100, 150, 150, all little-endian.
const std::vector<BYTE> kDefaultBytes = {
    0xA4, 0xC1, 0xE7, 0xC8, 0x26, 0xBE, 0xCF, 0x11, 0xAE, 0x84, 0x00, 0x80, 0x29, 0xEF, 0x2E, 0xCB,
    0x03, 0x00, 0, 0, 0, 0, 0, 0, 0x04, 0x00, 0x00, 0x00,
    0xA0, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00};

// Serializes a record into a buffer of kViewStateSize bytes. The defaults test compares this
// buffer with the 44-byte table above, so the two sizes must match for it to pass.
std::vector<BYTE> Bytes(const ViewStateRecord& record) {
    std::vector<BYTE> bytes(kViewStateSize);
    WriteViewState(record, bytes.data());
    return bytes;
}

// Starts from the defaults so that the signature and version are the real ones, then sets only the
// four column widths. The readers below can then tell the widths apart from the defaults.
ViewStateRecord Record(LONG a, LONG b, LONG c, LONG d) {
    ViewStateRecord record;
    SetDefaultViewState(&record);
    record.columnWidths[0] = a;
    record.columnWidths[1] = b;
    record.columnWidths[2] = c;
    record.columnWidths[3] = d;
    return record;
}

// A key of two parts joined by a tab, for the folder the fixture fills with two rows (the tests
// check Rows(...).size() against 2).
const char kAppsFolder[] = "TEST_TREE\tjdoe.sales.acme";

}  // namespace

// Checks both directions of the stored form: writing gives the exact bytes, and reading accepts a
// buffer only when its signature and version match.
TEST(ViewStateRecordTest, IsStoredLittleEndianAndTakenOnlyWithItsSignatureAndVersion) {
    ViewStateRecord defaults;
    SetDefaultViewState(&defaults);
    EXPECT_EQ(Bytes(defaults), kDefaultBytes);
    // Width -1 is written as its two's-complement little-endian bytes. It is the last of the 44
    // bytes, so offsets 40 to 43 hold FF FF FF FF.
    std::vector<BYTE> negative = Bytes(Record(200, 80, 120, -1));
    EXPECT_EQ(std::vector<BYTE>(negative.begin() + 40, negative.end()), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));

    std::vector<BYTE> otherSignature = kDefaultBytes;
    // Flipping one bit of the signature is enough for the record to be refused.
    otherSignature[3] ^= 0x01;
    std::vector<BYTE> version2 = kDefaultBytes;
    // Offset 16 is the low byte of the version; 2 in place of 3 must be refused.
    version2[16] = 2;
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool taken;
        std::vector<LONG> widths;  // of the record afterwards
    } cases[] = {
        {"no bytes", {}, false, {1, 2, 3, 4}},
        {"signature and version only", std::vector<BYTE>(kDefaultBytes.begin(), kDefaultBytes.begin() + 18), true,
         {160, 100, 150, 150}},
        {"a whole record", negative, true, {200, 80, 120, -1}},
        {"three widths", std::vector<BYTE>(negative.begin(), negative.begin() + 40), true, {200, 80, 120, 150}},
        {"another signature", otherSignature, false, {1, 2, 3, 4}},
        {"version 2", version2, false, {1, 2, 3, 4}},
    };
    // Each case starts from widths 1, 2, 3, 4. A refused read must leave them untouched and return
    // FALSE. An accepted short read resets to the defaults and then overlays whatever widths are
    // present: 18 bytes gives 160/100/150/150, and 40 bytes gives 200/80/120 with the fourth still
    // 150.
    for (const Case& c : cases) {
        ViewStateRecord record = Record(1, 2, 3, 4);
        EXPECT_EQ(ReadViewState(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), &record), c.taken ? TRUE : FALSE)
            << c.name;
        EXPECT_EQ(std::vector<LONG>(record.columnWidths, record.columnWidths + 4), c.widths) << c.name;
    }
}

// The module's last record (50/60/70/80) is the fallback. When the browser's stream is absent,
// empty or refused, the view keeps it; an accepted stream replaces it as the read above would.
TEST_F(ViewTest, TakesTheBrowsersRecordOnlyWithItsSignatureAndVersion3) {
    Start();
    std::vector<BYTE> full = Bytes(Record(200, 80, 120, -1));
    std::vector<BYTE> otherSignature = full;
    otherSignature[0] ^= 0xFF;
    std::vector<BYTE> version2 = full;
    version2[16] = 2;
    struct Case {
        const char* name;
        std::optional<std::vector<BYTE>> stream;
        std::vector<LONG> widths;
    } cases[] = {
        {"no stream", std::nullopt, {50, 60, 70, 80}},
        {"an empty stream", std::vector<BYTE>{}, {50, 60, 70, 80}},
        {"18 bytes: signature and version 3", std::vector<BYTE>(full.begin(), full.begin() + 18), {160, 100, 150, 150}},
        {"a whole record", full, {200, 80, 120, -1}},
        {"another signature", otherSignature, {50, 60, 70, 80}},
        {"version 2", version2, {50, 60, 70, 80}},
    };
    for (const Case& c : cases) {
        ViewStateRecord start = Record(50, 60, 70, 80);
        // The module's copy is set again in each case so that no earlier case leaks into the next
        // one.
        app->SetLastViewState(&start);
        browser->stored = c.stream;
        CShellView* view = Open(kAppsFolder);
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_EQ(Widths(view->GetViewState()), c.widths) << c.name;
        // The list's columns are made with the record's first three widths.
        CAppListCtrl* list = view->GetListCtrl();
        ASSERT_NE(list, nullptr);
        // Only the first three widths become list columns. The loop also stops at a width that is
        // not positive, so the -1 of "a whole record" is never compared.
        for (int column = 0; column < 3 && c.widths[column] > 0; ++column) {
            EXPECT_EQ(list->GetColumnWidth(column), c.widths[column]) << c.name << " column " << column;
        }
        // The private interface hands the same record on.
        IViewStateTransfer* transfer = nullptr;
        // The view answers this private interface as well. Its GetViewState must give
        // byte-for-byte the record the view itself holds.
        ASSERT_EQ(view->GetShellView()->QueryInterface(IID_IViewStateTransfer, reinterpret_cast<void**>(&transfer)), S_OK);
        ViewStateRecord passed;
        EXPECT_EQ(transfer->GetViewState(&passed), S_OK);
        EXPECT_EQ(Bytes(passed), Bytes(view->GetViewState())) << c.name;
        transfer->Release();
        Close(view);
    }
}

// One save must update two places: the browser's stream and the module's copy that the next view
// falls back on.
TEST_F(ViewTest, SavesTheColumnsWidthsToTheStreamAndToTheModulesCopy) {
    Start();
    // An empty stream is refused on open, so the view starts from the module's defaults of
    // 160/100/150/150.
    browser->stored = std::vector<BYTE>{};
    CShellView* view = Open(kAppsFolder);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsListMode());
    view->GetListCtrl()->SetColumnWidth(1, 123);

    EXPECT_EQ(view->GetShellView()->SaveViewState(), S_OK);
    IStream* flush = nullptr;
    // The fake browser commits what the view wrote only on the next request for the stream. This
    // read is there just to make that commit happen before the check.
    browser->GetViewStateStream(STGM_READ, &flush);  // takes what was written
    if (flush) flush->Release();
    // Only column 1 was changed, so the saved record is the defaults with 123 in place of 100.
    EXPECT_EQ(*browser->stored, Bytes(Record(160, 123, 150, 150)));
    ViewStateRecord copy;
    app->GetLastViewState(&copy);
    EXPECT_EQ(Widths(copy), (std::vector<LONG>{160, 123, 150, 150}));

    // A browser without a stream: the save fails, yet the widths are read
    // and the module keeps them for the next view.
    browser->stored.reset();
    view->GetListCtrl()->SetColumnWidth(2, 77);
    EXPECT_EQ(view->GetShellView()->SaveViewState(), E_FAIL);
    EXPECT_FALSE(browser->stored.has_value());
    app->GetLastViewState(&copy);
    EXPECT_EQ(Widths(copy), (std::vector<LONG>{160, 123, 77, 150}));

    // In the icon modes the columns are not read.
    view->SendMessage(WM_COMMAND, kCmdLargeIcons);
    view->GetListCtrl()->SetColumnWidth(0, 33);
    view->GetShellView()->SaveViewState();
    app->GetLastViewState(&copy);
    EXPECT_EQ(Widths(copy), (std::vector<LONG>{160, 123, 77, 150}));
    Close(view);
}

// A view opened with the previous view passed in takes that view's record and does not read the
// stream. streamReads staying at 1 proves the stream was never opened a second time.
TEST_F(ViewTest, TheNextFolderTakesTheWidthsFromTheViewBeforeWithoutTheStream) {
    Start();
    browser->stored = Bytes(Record(200, 80, 120, -1));
    CShellView* first = Open("TEST_TREE\t");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(browser->streamReads, 1);

    // The next folder's stream holds other widths; the view before wins and
    // the stream is not asked.
    browser->stored = Bytes(Record(10, 10, 10, 10));
    // The second argument is the previous IShellView, which the fixture passes on as the view
    // before.
    CShellView* second = Open(kAppsFolder, first->GetShellView());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Widths(second->GetViewState()), (std::vector<LONG>{200, 80, 120, -1}));
    EXPECT_EQ(second->GetListCtrl()->GetColumnWidth(0), 200);
    EXPECT_EQ(browser->streamReads, 1);
    Close(first);
    Close(second);
}

// The File menu depends on both the folder kind and the activation state. Edit and Help are the
// same for every folder. Closing the view must take the merged menu away again.
TEST_F(ViewTest, MergesItsMenusByFolderKind) {
    Start();
    // Every File menu ends with these seven entries, and the lambda puts each case's own head in
    // front of them.
    const std::vector<std::string> tail = {"-", "Create &Shortcut", "&Delete", "Rena&me", "P&roperties...", "-", "&Close"};
    auto file = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* key;
        UINT state;
        std::vector<std::string> fileMenu;
    } cases[] = {
        {"Personal\t", SVUIA_ACTIVATE_FOCUS, file({"&Open", "&Explore", "&New Personal Folder"})},
        {"TEST_TREE\t", SVUIA_ACTIVATE_FOCUS, file({"&Open", "&Explore"})},
        {kAppsFolder, SVUIA_ACTIVATE_FOCUS, file({"&Open", "&Verify"})},
        {kAppsFolder, SVUIA_ACTIVATE_NOFOCUS, file({"&Open"})},
    };
    for (const Case& c : cases) {
        CShellView* view = Open(c.key);
        ASSERT_NE(view, nullptr) << c.key;
        EXPECT_EQ(view->GetShellView()->UIActivate(c.state), S_OK);
        EXPECT_EQ(browser->PopupTexts(FCIDM_MENU_FILE), c.fileMenu) << c.key << " state " << c.state;
        EXPECT_EQ(browser->PopupTexts(FCIDM_MENU_EDIT, true),
                  (std::vector<std::string>{"Cu&t\tCtrl+X (grayed)", "&Copy\tCtrl+C" + std::string(c.state == 1 ? "" : " (grayed)"),
                                            "&Paste\tCtrl+V (grayed)", "-", "Select &All\tCtrl+A", "&Invert Selection"}))
            << c.key;
        EXPECT_EQ(browser->PopupTexts(FCIDM_MENU_HELP),
                  (std::vector<std::string>{"&Contents\tF1", "&Search for help on...", "-", "&About VPR Explorer"}));
        // The browser's own check marks stay on its two View commands.
        EXPECT_TRUE(browser->State(kCmdToolBar) & MF_CHECKED);
        EXPECT_FALSE(browser->State(kCmdStatusBar) & MF_CHECKED);
        Close(view);
        EXPECT_EQ(browser->menu, nullptr);
    }
}

// Cut is checked both with no selection and with every row selected, and it is grayed in the menu
// and disabled on the toolbar each time. Copy, Open and the Copy button come on once rows are
// selected.
TEST_F(ViewTest, CutIsNeverEnabledAndTheOtherCommandsFollowTheSelection) {
    Start();
    CShellView* view = Open(kAppsFolder);
    ASSERT_NE(view, nullptr);
    view->GetShellView()->UIActivate(SVUIA_ACTIVATE_FOCUS);
    ASSERT_EQ(Rows(view).size(), 2u);
    EXPECT_EQ(browser->StatusText(), "2 Object(s)");
    auto grayed = [&](UINT id) { return (browser->State(id) & MF_GRAYED) != 0; };
    auto buttonEnabled = [&](UINT id) { return SendMessageA(browser->toolbar, TB_ISBUTTONENABLED, id, 0) != 0; };
    EXPECT_TRUE(grayed(kCmdCut));
    EXPECT_TRUE(grayed(kCmdCopy));
    EXPECT_TRUE(grayed(kCmdOpen));
    EXPECT_FALSE(grayed(kCmdSelectAll));
    EXPECT_FALSE(buttonEnabled(kCmdCut));
    EXPECT_FALSE(buttonEnabled(kCmdCopy));

    view->SendMessage(WM_COMMAND, kCmdSelectAll);
    // A WM_COMMAND does not by itself refresh the menu states or the status text, so both updates
    // are called here before they are checked.
    view->UpdateCommandStates();
    view->UpdateStatusText();
    EXPECT_EQ(browser->StatusText(), "2 Object(s) Selected ");
    EXPECT_TRUE(grayed(kCmdCut));
    EXPECT_FALSE(buttonEnabled(kCmdCut));
    EXPECT_FALSE(grayed(kCmdCopy));
    EXPECT_FALSE(grayed(kCmdOpen));
    EXPECT_TRUE(grayed(kCmdRename));  // two rows: no rename
    EXPECT_TRUE(buttonEnabled(kCmdCopy));
    // Command 11 is Undo, which the view leaves grayed whatever is selected.
    EXPECT_TRUE(grayed(11));  // Undo

    // One row: rename follows its item.
    view->SendMessage(WM_COMMAND, kCmdInvertSelection);
    view->GetListCtrl()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    view->UpdateCommandStates();
    EXPECT_TRUE(grayed(kCmdCut));
    EXPECT_EQ(view->GetListCtrl()->GetSelectedCount(), 1u);
    Close(view);
}

// The view adds 13 toolbar entries, separators shown here as -1. Its ten images are added in one
// block, so each button's bitmap is its position counted from the first button's index.
TEST_F(ViewTest, ViewModesCommandsAndToolbar) {
    Start();
    CShellView* view = Open(kAppsFolder);
    ASSERT_NE(view, nullptr);
    view->GetShellView()->UIActivate(SVUIA_ACTIVATE_FOCUS);
    // Thirteen entries, the ten images in order after the first the toolbar gave.
    ASSERT_EQ(browser->buttons.size(), 13u);
    std::vector<int> commands, images;
    for (const TBBUTTON& button : browser->buttons) {
        commands.push_back(button.fsStyle & TBSTYLE_SEP ? -1 : button.idCommand);
        if (!(button.fsStyle & TBSTYLE_SEP)) images.push_back(button.iBitmap - browser->buttons[0].iBitmap);
    }
    EXPECT_EQ(commands, (std::vector<int>{8, 9, 10, -1, 11, -1, 5, 7, -1, 14, 15, 16, 17}));
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // The details mode the browser asked for, then small icons by command.
    EXPECT_EQ(view->GetListCtrl()->GetStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    // The fixture's browser asks for details mode, which the list shows as LVS_REPORT, and the
    // Details button starts out checked.
    EXPECT_TRUE(SendMessageA(browser->toolbar, TB_ISBUTTONCHECKED, kCmdDetails, 0));
    // Switching to small icons must move the check mark in the menu and on the toolbar together:
    // Small Icons on, Details off.
    view->SendMessage(WM_COMMAND, kCmdSmallIcons);
    EXPECT_EQ(view->GetListCtrl()->GetStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_SMALLICON));
    EXPECT_TRUE(browser->State(kCmdSmallIcons) & MF_CHECKED);
    EXPECT_FALSE(browser->State(kCmdDetails) & MF_CHECKED);
    EXPECT_TRUE(SendMessageA(browser->toolbar, TB_ISBUTTONCHECKED, kCmdSmallIcons, 0));
    EXPECT_FALSE(SendMessageA(browser->toolbar, TB_ISBUTTONCHECKED, kCmdDetails, 0));
    view->SendMessage(WM_COMMAND, kCmdAutoArrange);
    EXPECT_TRUE(browser->State(kCmdAutoArrange) & MF_CHECKED);
    FOLDERSETTINGS settings{};
    EXPECT_EQ(view->GetShellView()->GetCurrentInfo(&settings), S_OK);
    EXPECT_EQ(settings.ViewMode, static_cast<UINT>(FVM_SMALLICON));
    // FVM_SMALLICON reflects the mode command, and flag 0x1 is FWF_AUTOARRANGE, turned on by the
    // Auto Arrange command just before.
    EXPECT_EQ(settings.fFlags, 0x1u);

    // Tool tips by command.
    NMTTDISPINFOA tip{};
    tip.hdr.hwndFrom = browser->toolbar;
    tip.hdr.idFrom = kCmdDetails;
    tip.hdr.code = TTN_NEEDTEXTA;
    view->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ(tip.lpszText, "Details View");
    tip.hdr.idFrom = kCmdDelete;
    view->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    EXPECT_STREQ(tip.lpszText, "Delete");
    Close(view);
}

// Refresh ignores a second request less than 500 ms after the last one it accepted. The test runs
// on a manual clock, so the time is exact.
TEST_F(ViewTest, RefreshWithinHalfASecondOfTheLastDoesNothing) {
    Start();
    auto clock = std::make_shared<vpr::win::ManualClock>();
    vpr::win::SetClock(clock);
    // The cache's wait for a rebuild looks again whenever the clock is
    // told anything; time itself stands still.
    std::atomic<bool> waking{true};
    // The waker thread keeps calling Advance(0) so that the cache's rebuild wait, which checks
    // again whenever the clock is told anything, cannot block while the manual clock stands still.
    std::thread waker([&] {
        while (waking) {
            clock->Advance(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    CShellView* view = Open(kAppsFolder);
    ASSERT_NE(view, nullptr);
    // A refresh empties the list, has the cache rebuild and fills it again,
    // so a selected row comes back unselected.
    CAppListCtrl* list = view->GetListCtrl();
    auto selected = [&] { return list->GetItemState(0, LVIS_SELECTED) != 0; };
    LONG rebuilds = cache->GetRebuildCount();
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // An accepted refresh rebuilds the cache and refills the list. The rows come back, but row 0's
    // selection is lost.
    EXPECT_EQ(view->GetShellView()->Refresh(), S_OK);
    EXPECT_GT(cache->GetRebuildCount(), rebuilds);
    EXPECT_EQ(Rows(view).size(), 2u);
    EXPECT_FALSE(selected());

    // 200 ms later: nothing happens.
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    rebuilds = cache->GetRebuildCount();
    // Only 200 ms have passed, so the refresh is ignored: the selection survives and the rebuild
    // count is left alone.
    clock->Advance(200);
    EXPECT_EQ(view->GetShellView()->Refresh(), S_OK);
    EXPECT_TRUE(selected());
    EXPECT_EQ(Rows(view).size(), 2u);

    // Half a second after the last accepted one it runs again.
    clock->Advance(300);
    EXPECT_EQ(view->GetShellView()->Refresh(), S_OK);
    EXPECT_GT(cache->GetRebuildCount(), rebuilds);
    EXPECT_FALSE(selected());
    EXPECT_EQ(Rows(view).size(), 2u);
    Close(view);
    // The waker is stopped and joined before the real clock is put back, so it never touches a
    // clock that is being replaced.
    waking = false;
    waker.join();
    vpr::win::SetClock(nullptr);
}

// A launcher library that is missing, or there with a good version but not
// loadable (damaged, or of another release that needs a symbol this platform
// lacks), leaves the view showing the problems, the loader's reason after
// "Unable to load KMAPP32.DLL." for one that is there, and only Close.
TEST_F(ViewTest, WithoutALoadableLauncherLibraryShowsTheProblemsAndOnlyClose) {
    // The system copy of the library is saved as ".good" first. Each case then writes its broken
    // form from that saved copy, and the missing case, which deletes the file, comes last.
    const std::string path = machine->HostPath(machine->machine()->SystemDirectory() + "\\KMAPP32.DLL");
    const std::string good = path + ".good";
    std::filesystem::copy_file(path, good);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> reason;  // what the reason holds; nothing: no reason
    } cases[] = {
        {"damaged",
         [&] {
             std::string error;
             ASSERT_TRUE(vpr::testing::WriteDamagedModule(good, path, vpr::testing::ModuleDamage::kNoStringTable,
                                                          &error))
                 << error;
         },
         {"KMAPP32.DLL: ", "without a string table"}},
        {"of another release",
         [&] {
             std::string error;
             ASSERT_TRUE(vpr::testing::WriteModuleNeedingSymbol(good, path, "DirSearch", "DirLookup", &error))
                 << error;
         },
         {"KMAPP32.DLL: ", "undefined symbol: DirLookup"}},
        {"missing", [&] { std::filesystem::remove(path); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // A fresh library object and cache for each case, given to the module by raw pointer. The
        // library must fail to load before the view is opened.
        library = std::make_unique<CShellAppLibrary>();
        ASSERT_FALSE(library->IsLoaded());
        app->m_pLibrary = library.get();
        cache = std::make_unique<CAppCache>(library.get());
        app->m_pCache = cache.get();
        browser->stored = std::vector<BYTE>{};

        // The empty key opens the root. Without a loadable library the view shows a text control
        // instead of a list.
        CShellView* view = Open("");
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->IsListMode());
        EXPECT_EQ(view->GetListCtrl(), nullptr);
        CString text;
        view->GetDlgItem(kViewControlId)->GetWindowText(text);
        const std::string problems = std::string(text), unable = "\r\n\r\nUnable to load KMAPP32.DLL.";
        // When the file is missing, the text ends exactly at "Unable to load KMAPP32.DLL.". When
        // it is present but broken, the line is followed by CR LF and then the library's own
        // load-failure text, unchanged up to the end.
        if (c.reason.empty()) {
            EXPECT_EQ(problems.substr(problems.size() - unable.size()), unable) << problems;
        } else {
            EXPECT_NE(problems.find(unable + "\r\n"), std::string::npos) << problems;
            EXPECT_EQ(problems.substr(problems.find(unable) + unable.size() + 2),
                      std::string(library->GetLoadFailure()));
            for (const std::string& part : c.reason) EXPECT_NE(problems.find(part), std::string::npos) << problems;
        }
        // In the problem mode no toolbar buttons are added and no Edit entries are merged. File
        // holds only Close, and the status reads "Errors.".
        EXPECT_TRUE(browser->buttons.empty());

        view->GetShellView()->UIActivate(SVUIA_ACTIVATE_FOCUS);
        EXPECT_EQ(browser->PopupTexts(FCIDM_MENU_FILE), std::vector<std::string>{"&Close"});
        EXPECT_TRUE(browser->PopupTexts(FCIDM_MENU_EDIT).empty());
        EXPECT_EQ(browser->StatusText(), "Errors.");
        // Saving fails without a list to read widths from, and nothing is written to the stream.
        EXPECT_EQ(view->GetShellView()->SaveViewState(), E_FAIL);
        EXPECT_EQ(browser->streamWrites, 0);
        Close(view);
        // The module's pointer is cleared before the cache it points to is destroyed.
        app->m_pCache = nullptr;
        cache.reset();
    }
}

// A view whose folder no longer exists fails CreateViewWindow, sets the out window to null, and
// asks the browser to go to the parent in the same browser window.
TEST_F(ViewTest, AFolderThatIsGoneSendsTheBrowserElsewhere) {
    Start();
    CShellFolder* folder = Folder("TEST_TREE\tnobody.sales.acme");
    IShellView* view = nullptr;
    ASSERT_EQ(folder->CreateViewObject(nullptr, IID_IShellView, reinterpret_cast<void**>(&view)), S_OK);
    folder->Release();
    RECT rect{0, 0, 100, 100};
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(view->CreateViewWindow(nullptr, nullptr, browser, &rect, &window), E_FAIL);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(browser->browsed, std::vector<UINT>{SBSP_PARENT | SBSP_SAMEBROWSER});
    view->Release();

    // The refill message: a view whose folder went goes to the root; one of
    // a stopping module closes its browser window.
    CShellView* shown = Open(kAppsFolder);
    ASSERT_NE(shown, nullptr);
    // While the folder still exists, the refill message only refills: no second browse request is
    // made, and both rows are back.
    shown->SendMessage(app->m_uRefillMessage);
    EXPECT_EQ(browser->browsed.size(), 1u);
    EXPECT_EQ(Rows(shown).size(), 2u);
    // With the module marked as stopping, the same message posts WM_CLOSE to the browser window.
    // PeekMessage then finds it and removes it from the queue.
    app->m_bRunning = FALSE;
    shown->SendMessage(app->m_uRefillMessage);
    MSG message{};
    EXPECT_TRUE(PeekMessageA(&message, browser->window, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    app->m_bRunning = TRUE;
    Close(shown);
}

TEST_F(ViewTest, AnswersForItsWindowItemsAndPage) {
    Start();
    CShellView* view = Open(kAppsFolder);
    ASSERT_NE(view, nullptr);
    IShellView* shell = view->GetShellView();
    // A null out pointer gives E_INVALIDARG. A valid one gets the view's own window, titled "Vpr
    // Explorer Window".
    EXPECT_EQ(shell->GetWindow(nullptr), E_INVALIDARG);
    HWND window = nullptr;
    EXPECT_EQ(shell->GetWindow(&window), S_OK);
    EXPECT_EQ(window, view->GetSafeHwnd());
    char name[64] = {};
    GetWindowTextA(window, name, sizeof(name));
    EXPECT_STREQ(name, "Vpr Explorer Window");
    void* other = reinterpret_cast<void*>(1);
    // An interface the view lacks gives E_NOINTERFACE and sets the out pointer to null, which is
    // why it starts out non-null.
    EXPECT_EQ(shell->QueryInterface(IID_IShellFolder, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // Selecting by identifier list; an empty key selects nothing.
    EXPECT_EQ(shell->SelectItem(CItemIdList("").GetList(), SVSI_SELECT), E_FAIL);
    CStringArray keys;
    CString first;
    ASSERT_TRUE(view->GetListCtrl()->GetRowKey(0, first));
    EXPECT_EQ(shell->SelectItem(CItemIdList(static_cast<LPCSTR>(first)).GetList(), SVSI_SELECT), S_OK);
    EXPECT_EQ(view->GetListCtrl()->GetSelectedKeys(keys), 1);
    EXPECT_EQ(keys[0], first);

    // The selection's item and the folder's own.
    IContextMenu* menu = nullptr;
    EXPECT_EQ(shell->GetItemObject(SVGIO_SELECTION, IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
    ASSERT_NE(menu, nullptr);
    menu->Release();
    view->GetListCtrl()->SetItemState(0, 0, LVIS_SELECTED);
    // With no rows selected, the selection's context menu gives E_OUTOFMEMORY. The background menu
    // is for the folder and needs no selection.
    EXPECT_EQ(shell->GetItemObject(SVGIO_SELECTION, IID_IContextMenu, reinterpret_cast<void**>(&menu)), E_OUTOFMEMORY);
    EXPECT_EQ(shell->GetItemObject(SVGIO_BACKGROUND, IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
    menu->Release();

    // The options page from dialog 1000.
    std::vector<HPROPSHEETPAGE> pages;
    // The callback collects each page into the vector passed through LPARAM. Returning TRUE
    // accepts the page.
    auto add = [](HPROPSHEETPAGE page, LPARAM param) -> BOOL {
        reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(param)->push_back(page);
        return TRUE;
    };
    EXPECT_EQ(shell->AddPropertySheetPages(0, add, reinterpret_cast<LPARAM>(&pages)), S_OK);
    ASSERT_EQ(pages.size(), 1u);
    DestroyPropertySheetPage(pages[0]);
    // The browser's reference is the last one; its release takes the view,
    // its window and its reference on the folder.
    EXPECT_EQ(shell->AddRef(), 2u);
    EXPECT_EQ(shell->Release(), 1u);
    CShellFolder* folder = view->GetShellFolder();
    // The extra reference keeps the folder alive past Close. Its final Release returning 0 then
    // shows that the view gave back its own reference.
    folder->AddRef();
    Close(view);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(folder->Release(), 0u);
}

TEST_F(ViewTest, TranslatesTheModulesAcceleratorsAndBackspaceInALabel) {
    Start();
    app->m_hAccel = LoadAcceleratorsA(app->GetResources(), MAKEINTRESOURCEA(IDR_VIEW_ACCELERATORS));
    ASSERT_NE(app->m_hAccel, nullptr);
    CShellView* view = Open(kAppsFolder);
    ASSERT_NE(view, nullptr);
    IShellView* shell = view->GetShellView();
    vpr::user::UiDriver driver;

    // Ctrl+A selects every row; A alone is not the view's.
    MSG key{view->GetListCtrl()->GetSafeHwnd(), WM_KEYDOWN, 'A', 0, 0, {}};
    // A plain 'A' matches no accelerator, so it is left to the caller with E_NOTIMPL. With Ctrl
    // held, the view's table turns it into Select All.
    EXPECT_EQ(shell->TranslateAccelerator(&key), E_NOTIMPL);
    EXPECT_EQ(view->GetListCtrl()->GetSelectedCount(), 0u);
    vpr::user::ui::HoldKeys({VK_CONTROL}, true);
    EXPECT_EQ(shell->TranslateAccelerator(&key), S_OK);
    vpr::user::ui::HoldKeys({VK_CONTROL}, false);
    EXPECT_EQ(view->GetListCtrl()->GetSelectedCount(), 2u);

    // Backspace aimed at a label editor edits the label, not the browser.
    HWND edit = CreateWindowExA(0, "edit", "Games", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, view->GetSafeHwnd(), nullptr,
                                nullptr, nullptr);
    SetFocus(edit);
    // The caret is placed after the fifth character, the end of "Games". Backspace then removes
    // the "s", which shows the key went to the edit control and not to the browser.
    SendMessageA(edit, EM_SETSEL, 5, 5);
    MSG back{edit, WM_KEYDOWN, VK_BACK, 0, 0, {}};
    EXPECT_EQ(shell->TranslateAccelerator(&back), S_OK);
    char text[16] = {};
    GetWindowTextA(edit, text, sizeof(text));
    EXPECT_STREQ(text, "Game");
    DestroyWindow(edit);
    Close(view);
    DestroyAcceleratorTable(app->m_hAccel);
    app->m_hAccel = nullptr;
}

// The user's stored launcher configuration sets CACHE_CONFIG_NO_USER_REFRESH. It must be written
// into the tree before Start so that the cache reads it.
TEST_F(ViewTest, ARefreshTheUserMayNotAskForKeepsTheRowsAndIsGrayed) {
    // The user's launcher configuration: bit 0x2, no refresh on request.
    std::string record(KMAPP_CONFIG_SIZE, '\0');
    auto raw = reinterpret_cast<BYTE*>(record.data());
    KmappConfigSet(raw, KMAPP_CONFIG_OFFSET_MAGIC, KMAPP_CONFIG_MAGIC);
    KmappConfigSet(raw, KMAPP_CONFIG_OFFSET_FLAGS, CACHE_CONFIG_NO_USER_REFRESH);
    KmappConfigSet(raw, KMAPP_CONFIG_OFFSET_INTERVAL, 3600);
    KmappConfigSet(raw, KMAPP_CONFIG_OFFSET_LEVELS, 1);
    tree.Stream("jdoe.sales.acme", "App:Launcher Config", record);
    Start();
    ASSERT_TRUE(cache->GetConfigFlags() & CACHE_CONFIG_NO_USER_REFRESH);
    CShellView* view = Open(kAppsFolder);
    ASSERT_NE(view, nullptr);
    view->GetShellView()->UIActivate(SVUIA_ACTIVATE_FOCUS);
    // The view grays Refresh in the menu when the cache's flags forbid a refresh by the user.
    EXPECT_TRUE(browser->State(kCmdRefresh) & MF_GRAYED);

    // Asked all the same (the browser may), the cache refuses and no refill
    // follows: the view shows its rows again itself.
    LONG rebuilds = cache->GetRebuildCount();
    // The browser can still call Refresh. It returns S_OK, the cache does not rebuild, and the
    // view puts its two rows and status text back itself.
    EXPECT_EQ(view->GetShellView()->Refresh(), S_OK);
    EXPECT_EQ(cache->GetRebuildCount(), rebuilds);
    EXPECT_EQ(Rows(view).size(), 2u);
    EXPECT_EQ(browser->StatusText(), "2 Object(s)");
    Close(view);
}
