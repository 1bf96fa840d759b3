/*
 * Tests menus, accelerator tables and scroll bars of a window-manager implementation, with a
 * UiDriver answering each pop-up menu in place of a person. OwnerProc logs each menu-related
 * message it gets into g_events as a short string, and tests compare that log with the exact
 * sequence expected. The fixture creates an owner window before each test and, on tear-down,
 * expects the driver to have recorded no failures. Commands from a tracked menu are posted, so a
 * test must call Pump before it can see them in the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vpr/user/ui_driver.h"
#include "windows.h"

namespace {

// Log of owner messages, one string per message, cleared in SetUp after the window exists so each
// test starts from an empty log.
std::vector<std::string> g_events;

// Handles only the four messages it logs; the expected strings in the tests are built from the
// formats used here.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITMENUPOPUP: {
        auto menu = reinterpret_cast<HMENU>(wParam);
        char text[64] = {};
        // The label of the menu's first item goes into the log; text starts zeroed, so an
        // owner-drawn first item gives an empty label and the entry "init  at 0" with two spaces.
        GetMenuStringA(menu, 0, text, sizeof(text), MF_BYPOSITION);
        g_events.push_back("init " + std::string(text) + " at " + std::to_string(LOWORD(lParam)));
        // The owner updates the menu as it opens, as the pages do.
        EnableMenuItem(menu, 32773, MF_BYCOMMAND | MF_GRAYED);
        return 0;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Fixed size for every owner-drawn item; only the item ID is logged.
        measure->itemWidth = 80;
        measure->itemHeight = 18;
        g_events.push_back("measure " + std::to_string(measure->itemID));
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        g_events.push_back("draw " + std::to_string(draw->itemID) +
                           ((draw->itemState & ODS_SELECTED) ? " selected" : ""));
        return TRUE;
    }
    // The high word tells the source: "command 22 0" comes from a menu, "command 100 1" from an
    // accelerator.
    case WM_COMMAND: g_events.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam))); return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class MenuTest : public ::testing::Test {
protected:
    // Runs before each test.
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "MenuOwner";
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "MenuOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        g_events.clear();
    }
    void TearDown() override {
        DestroyWindow(owner_);
        // Any failure the driver recorded during the test fails it here, after the window is gone.
        EXPECT_TRUE(driver_.Failures().empty());
    }
    // Takes what was posted to the owner and dispatches it.
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    HWND owner_ = nullptr;
    vpr::user::UiDriver driver_;
};

// The value menu of a page: Text, Binary, DWORD, Default, and a pop-up.
HMENU ValueMenu() {
    // Positions are 0 Text, 1 Binary, 2 DWORD, 3 separator, 4 Default, 5 the pop-up; IDs do not
    // follow positions (32774 sits before 32773), which the tests rely on when mixing
    // MF_BYPOSITION and MF_BYCOMMAND. The caller destroys the menu.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 32771, "Te&xt");
    AppendMenuA(menu, MF_STRING, 32772, "&Binary");
    AppendMenuA(menu, MF_STRING, 32774, "D&WORD");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 32773, "De&fault");
    HMENU arrange = CreatePopupMenu();
    AppendMenuA(arrange, MF_STRING, 20, "by &Title");
    AppendMenuA(arrange, MF_STRING, 22, "by &Name");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(arrange), "Arrange &Icons");
    return menu;
}

TEST_F(MenuTest, ItemsByPositionAndCommandThroughPopups) {
    HMENU menu = ValueMenu();
    // The separator and the pop-up count as items.
    EXPECT_EQ(GetMenuItemCount(menu), 6);
    EXPECT_EQ(GetMenuItemID(menu, 1), 32772u);
    EXPECT_EQ(GetMenuItemID(menu, 5), static_cast<UINT>(-1));  // a pop-up
    HMENU arrange = GetSubMenu(menu, 5);
    ASSERT_NE(arrange, nullptr);
    char text[32] = {};
    // The result is the label length without the terminator: "by &Name" is 8 characters.
    EXPECT_EQ(GetMenuStringA(menu, 22, text, sizeof(text), MF_BYCOMMAND), 8);  // found inside the pop-up
    EXPECT_STREQ(text, "by &Name");
    // A pop-up's state carries its item count in the high byte, here 2 << 8.
    EXPECT_EQ(GetMenuState(menu, 5, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (2 << 8)));
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));

    // Inserting by command puts the new item before 32772, so Binary moves to position 2.
    EXPECT_TRUE(InsertMenuA(menu, 32772, MF_BYCOMMAND | MF_STRING, 40, "&Before Binary"));
    EXPECT_EQ(GetMenuItemID(menu, 1), 40u);
    EXPECT_TRUE(DeleteMenu(menu, 40, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(menu, 40, MF_BYCOMMAND));
    EXPECT_TRUE(DeleteMenu(menu, 5, MF_BYPOSITION));  // destroys the pop-up with it
    EXPECT_FALSE(IsMenu(arrange));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
}

TEST_F(MenuTest, StatesChecksRadioGroupsAndTheDefaultItem) {
    HMENU menu = ValueMenu();
    // Each call returns the previous state; an unknown ID gives -1.
    EXPECT_EQ(EnableMenuItem(menu, 32773, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 32773, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND | MF_ENABLED), -1);
    // Position 1 is Binary, so the check is then read back through its ID 32772.
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(menu, 32772, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    HMENU view = GetSubMenu(menu, 5);
    // Checking 22 within 20..22 clears 20 and marks 22 as a radio item.
    EXPECT_TRUE(CheckMenuRadioItem(view, 20, 22, 22, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(view, 20, MF_BYCOMMAND) & MF_CHECKED, 0u);
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE | MIIM_FTYPE;
    EXPECT_TRUE(GetMenuItemInfoA(view, 22, FALSE, &info));
    EXPECT_EQ(info.fState, static_cast<UINT>(MFS_CHECKED));
    EXPECT_EQ(info.fType, static_cast<UINT>(MFT_RADIOCHECK));
    EXPECT_TRUE(SetMenuDefaultItem(menu, 32771, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 32771u);
    // Asked by position, the same default reads as 0, the position of Text.
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 0u);
    // Position 2 is DWORD, so the default becomes 32774 and replaces 32771.
    EXPECT_TRUE(SetMenuDefaultItem(menu, 2, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 32774u);
    EXPECT_FALSE(SetMenuDefaultItem(menu, 999, FALSE));
    DestroyMenu(menu);
}

TEST_F(MenuTest, ItemInfoInsertAndReadBack) {
    HMENU menu = CreatePopupMenu();
    MENUITEMINFOA add{};
    // Ends just before hbmpItem, so it is smaller than sizeof; it is accepted, while a size of 3
    // is not.
    add.cbSize = offsetof(MENUITEMINFOA, hbmpItem);  // the older, shorter structure
    add.fMask = MIIM_TYPE | MIIM_ID | MIIM_DATA | MIIM_STATE;
    add.fType = MFT_STRING;
    add.fState = MFS_DEFAULT;
    add.wID = 7;
    add.dwItemData = 0xABC;
    add.dwTypeData = const_cast<char*>("&Properties");
    EXPECT_TRUE(InsertMenuItemA(menu, 0, TRUE, &add));
    add.cbSize = 3;
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, &add));
    char text[5] = {};
    MENUITEMINFOA get{};
    get.cbSize = sizeof(get);
    get.fMask = MIIM_TYPE | MIIM_ID | MIIM_DATA | MIIM_STATE;
    get.dwTypeData = text;
    // Room for four characters and the terminator.
    get.cch = sizeof(text);
    EXPECT_TRUE(GetMenuItemInfoA(menu, 7, FALSE, &get));
    EXPECT_STREQ(text, "&Pro");
    // cch comes back as the full label length, 11 for "&Properties", though only "&Pro" fit.
    EXPECT_EQ(get.cch, 11u);
    EXPECT_EQ(get.wID, 7u);
    EXPECT_EQ(get.dwItemData, 0xABCu);
    EXPECT_EQ(get.fState, static_cast<UINT>(MFS_DEFAULT));
    DestroyMenu(menu);
}

TEST_F(MenuTest, APopupMenuChoiceMadeByThePersonReachesTheOwner) {
    HMENU menu = ValueMenu();
    std::vector<vpr::user::PopupMenu> opened;
    driver_.OnPopupMenu([&](const vpr::user::PopupMenu& open) {
        opened.push_back(open);
        // What cannot be chosen, and why.
        const std::pair<const char*, const char*> refused[] = {
            {"De&fault", "the menu item De&fault is grayed"},  // grayed by the owner
            {"Nothing", "the menu item Nothing is not there"},
            {"Arrange &Icons", "the menu item Arrange &Icons opens a menu"},  // a pop-up, not a command
        };
        // Each refused path returns 0 and fills why with the reason.
        for (const auto& [path, reason] : refused) {
            std::string why;
            EXPECT_EQ(vpr::user::ui::ChooseMenuItem(open, path, &why), 0u);
            EXPECT_EQ(why, reason);
        }
        // A slash steps into the pop-up; labels are given with their ampersands.
        return vpr::user::ui::ChooseMenuItem(open, "Arrange &Icons/by &Name");
    });
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 40, 50, 0, owner_, nullptr));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].at.x, 40);
    EXPECT_EQ(opened[0].owner, owner_);
    // The owner hears of the top menu at position 0 and of the pop-up at position 5 as the path
    // opens it.
    EXPECT_EQ(g_events, (std::vector<std::string>{"init Te&xt at 0", "init by &Title at 5"}));
    Pump();  // the command is posted, as on Windows
    EXPECT_EQ(g_events.back(), "command 22 0");

    g_events.clear();
    driver_.OnPopupMenu([](const vpr::user::PopupMenu& open) {
        return vpr::user::ui::ChooseMenuItem(open, "&Binary");
    });
    // With TPM_RETURNCMD the chosen ID is returned instead of posted; TPM_NONOTIFY also suppresses
    // the opening message.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, owner_, nullptr), 32772);
    Pump();
    EXPECT_TRUE(g_events.empty());  // neither told of the opening nor sent the command

    // A pop-up menu nobody expects is dismissed, and that is no failure.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
    // All three menus are recorded, the dismissed one included.
    EXPECT_EQ(driver_.PopupMenus().size(), 3u);
    EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, 0, owner_, nullptr));
    DestroyMenu(menu);
}

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredAndDrawnWhenTheMenuOpens) {
    HMENU menu = CreatePopupMenu();
    // The pointer-sized value given as the label becomes the item data, read back below as 0x10.
    AppendMenuA(menu, MF_OWNERDRAW, 1, reinterpret_cast<LPCSTR>(0x10));
    AppendMenuA(menu, MF_STRING, 2, "&Explore");
    driver_.OnPopupMenu([](const vpr::user::PopupMenu&) { return 0u; });
    TrackPopupMenu(menu, 0, 0, 0, 0, owner_, nullptr);
    // Only the owner-drawn item is measured and drawn; the string item is not.
    EXPECT_EQ(g_events, (std::vector<std::string>{"init  at 0", "measure 1", "draw 1"}));
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    GetMenuItemInfoA(menu, 0, TRUE, &info);
    EXPECT_EQ(info.dwItemData, 0x10u);
    EXPECT_EQ(info.fType, static_cast<UINT>(MFT_OWNERDRAW));
    g_events.clear();
    // The person moves down past the owner-drawn item to the other one.
    driver_.OnPopupMenu([](const vpr::user::PopupMenu& open) {
        return vpr::user::ui::ChooseMenuItem(open, "&Explore");
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 2);
    // Moving the selection measures and draws the owner-drawn item a second time.
    EXPECT_EQ(g_events, (std::vector<std::string>{"init  at 0", "measure 1", "draw 1", "measure 1", "draw 1"}));
    DestroyMenu(menu);
}

TEST_F(MenuTest, WindowMenuAndAccelerators) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 100, "&Refresh\tF5");
    AppendMenuA(file, MF_STRING | MF_GRAYED, 101, "&Undo");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    EXPECT_TRUE(SetMenu(owner_, bar));
    EXPECT_EQ(GetMenu(owner_), bar);
    // The last entry has no FVIRTKEY, so it matches the character 'q' from WM_CHAR, not the key Q.
    ACCEL keys[] = {{FVIRTKEY, VK_F5, 100}, {FVIRTKEY | FCONTROL, 'Z', 101}, {FVIRTKEY | FCONTROL, 'C', 102}, {0, 'q', 103}};
    HACCEL table = CreateAcceleratorTableA(keys, 4);
    ASSERT_NE(table, nullptr);
    // A null buffer returns the entry count.
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 4);

    auto translate = [&](UINT message, WPARAM key) {
        MSG msg{owner_, message, key, 0, 0, {0, 0}};
        return TranslateAcceleratorA(owner_, table, &msg);
    };
    EXPECT_EQ(translate(WM_KEYDOWN, VK_F5), 1);
    EXPECT_EQ(translate(WM_KEYDOWN, 'C'), 0);  // without Control
    EXPECT_EQ(translate(WM_CHAR, 'q'), 1);
    EXPECT_EQ(translate(WM_KEYDOWN, 'Q'), 0);
    // Holding Control: the key state comes from the queue as keys are taken.
    PostMessageA(owner_, WM_KEYDOWN, VK_CONTROL, 0);
    Pump();
    // Control is now down, so Ctrl+C matches and sends command 102.
    EXPECT_EQ(translate(WM_KEYDOWN, 'C'), 1);
    EXPECT_EQ(translate(WM_KEYDOWN, 'Z'), 1);  // taken, but its item is grayed: no command
    EXPECT_EQ(translate(WM_KEYDOWN, VK_F5), 0);  // F5 alone, not Control+F5
    PostMessageA(owner_, WM_KEYUP, VK_CONTROL, 0);
    Pump();
    // The grayed Undo of the window menu leaves Ctrl+Z out of the log.
    EXPECT_EQ(g_events, (std::vector<std::string>{"command 100 1", "command 103 1", "command 102 1"}));
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // The handle is already gone, so the second destroy fails.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST_F(MenuTest, ScrollBarRangeAndPosition) {
    int min = -1, max = -1;
    // A new window has a range of 0 to 0.
    EXPECT_TRUE(GetScrollRange(owner_, SB_VERT, &min, &max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
    // A non-empty range adds WS_VSCROLL to the style.
    EXPECT_TRUE(SetScrollRange(owner_, SB_VERT, 0, 10, TRUE));
    EXPECT_TRUE(GetWindowLongA(owner_, GWL_STYLE) & WS_VSCROLL);
    // SetScrollPos returns the previous position.
    EXPECT_EQ(SetScrollPos(owner_, SB_VERT, 4, TRUE), 0);
    EXPECT_EQ(GetScrollPos(owner_, SB_VERT), 4);
    EXPECT_EQ(SetScrollPos(owner_, SB_VERT, 40, TRUE), 4);
    EXPECT_EQ(GetScrollPos(owner_, SB_VERT), 10);  // kept in range
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 5, 0, 0};
    // With range 0..10 and page 5 the highest position is 10 - 5 + 1 = 6, so the position drops
    // from 10 to 6 and that is returned.
    EXPECT_EQ(SetScrollInfo(owner_, SB_VERT, &info, TRUE), 6);  // the last page starts at 6
    // An empty range removes the bar style and resets the position.
    EXPECT_TRUE(SetScrollRange(owner_, SB_VERT, 0, 0, TRUE));
    EXPECT_FALSE(GetWindowLongA(owner_, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(GetScrollPos(owner_, SB_VERT), 0);
    // Min above max is rejected, and SB_CTL fails on a window that is not a scroll bar control.
    EXPECT_FALSE(SetScrollRange(owner_, SB_VERT, 5, 1, TRUE));
    EXPECT_FALSE(SetScrollRange(owner_, SB_CTL, 0, 1, TRUE));
    EXPECT_EQ(GetScrollPos(owner_, SB_HORZ), 0);
}

}  // namespace
