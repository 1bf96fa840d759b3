/*
 * Drives a list view control entirely through its messages and checks the answers, the item order,
 * the selection and the notifications its parent receives. Most tests build the list with a
 * NotifyParent, which creates child controls, logs each notification and returns preset answers
 * from its answers map. Small helpers wrap the messages for inserting, reading texts, setting
 * states, walking items and adding columns. ListViewCallbackTest instead uses its own window
 * class, KeeperProc, which answers text and image questions from globals that SetUp resets.
 * ListViewOwnerDataTest keeps the rows in rows_, and its notify handler reads rows_, so that
 * vector must be changed before the list is told of a new count or row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "notify_parent.h"
#include "windows.h"

namespace {

using vpr::user::testing::NotifyParent;

// Sends the item with text and lParam and returns the index the control reports. The default index
// of 1000 lies past any count used here, so an unsorted list appends the item. A sorted list picks
// the place from the text, and the tests show it ignores `at`. A refused insert returns -1.
int Insert(HWND list, const char* text, LPARAM param = 0, int at = 1000) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<char*>(text);
    item.lParam = param;
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// Reads through a zeroed 64-byte buffer, so a longer text comes back cut short. If the control
// writes nothing, the result is "".
std::string Text(HWND list, int index, int subItem = 0) {
    char text[64] = {};
    LVITEMA item{};
    item.iSubItem = subItem;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

// The count is fetched again on each pass, so the loop follows the list as it currently stands.
std::vector<std::string> Texts(HWND list) {
    std::vector<std::string> texts;
    for (int i = 0; i < SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); ++i) texts.push_back(Text(list, i));
    return texts;
}

// Only the bits set in mask change. For example, state 0 with mask LVIS_SELECTED clears the
// selection and leaves the focus alone.
void SetState(HWND list, int index, UINT state, UINT mask) {
    LVITEMA item{};
    item.state = state;
    item.stateMask = mask;
    SendMessageA(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

// A start of -1 searches from the first item. Otherwise the start itself is skipped, and -1 means
// nothing matched.
int Next(HWND list, int start, UINT flags) {
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, start, MAKELPARAM(flags, 0)));
}

// Each step starts after the previous hit, so the loop ends at the first -1 and yields the
// selected indexes in ascending order.
std::vector<int> Selected(HWND list) {
    std::vector<int> rows;
    for (int i = Next(list, -1, LVNI_SELECTED); i >= 0; i = Next(list, i, LVNI_SELECTED)) rows.push_back(i);
    return rows;
}

void AddColumn(HWND list, int index, const char* text, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>(text);
    column.cx = width;
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// Report rows are 16 high under a 20 pixel header.
LPARAM RowPoint(int row) { return MAKELPARAM(10, 20 + row * 16 + 4); }

// Sorted inserts as a table: the place each insert answers and the order
// the list ends in. A sorted list puts each item after every item it does
// not sort before (case ignored), so equal texts keep the order they came
// in; a list whose labels were changed out of order places a new item where
// a binary search of the labels ends.
TEST(ListViewTest, SortedInsertIgnoresCaseAndKeepsEqualTextsInOrder) {
    // positions holds what each Insert returned, in order, and order holds the list's texts after
    // all the inserts.
    struct Case {
        const char* name;
        DWORD style;
        std::vector<const char*> inserted;
        std::vector<int> positions;
        std::vector<std::string> order;
        std::function<void(HWND)> before = nullptr;  // what is done to the list before the inserts
    };
    // "beta"/"BETA" and "Alpha"/"alpha" are pairs that differ only in case, so these cases check
    // stability as well as order.
    const std::vector<const char*> mixed = {"beta", "Alpha", "alpha", "Gamma", "BETA"};
    // Returns a closure that renames the item at index. Renaming does not move the item, which is
    // how the last case builds a list whose labels are out of order.
    auto label = [](int index, const char* text) {
        return [=](HWND list) {
            LVITEMA item{};
            item.iSubItem = 0;
            item.pszText = const_cast<char*>(text);
            SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
        };
    };
    // Ascending trace: "beta" goes to 0, then "Alpha" to 0, then "alpha" to 1 after its equal,
    // then "Gamma" to 3 at the end. "BETA" goes to 3, after "beta" and before "Gamma". Descending
    // reverses the direction but still puts equals after their earlier twins.
    const Case cases[] = {
        {"ascending", LVS_SORTASCENDING, mixed, {0, 0, 1, 3, 3}, {"Alpha", "alpha", "beta", "BETA", "Gamma"}},
        {"descending", LVS_SORTDESCENDING, mixed, {0, 1, 2, 0, 2}, {"Gamma", "beta", "BETA", "Alpha", "alpha"}},
        {"unsorted: where asked", 0, mixed, {0, 1, 2, 3, 4}, {"beta", "Alpha", "alpha", "Gamma", "BETA"}},
        {"a prefix sorts first, empty first of all", LVS_SORTASCENDING, {"ab", "a", "", "AB", "b"}, {0, 0, 0, 3, 4},
         {"", "a", "ab", "AB", "b"}},
        {"ascending in order and in reverse", LVS_SORTASCENDING, {"c", "d", "e", "b", "a"}, {0, 1, 2, 0, 0},
         {"a", "b", "c", "d", "e"}},
        {"a label changed out of order", LVS_SORTASCENDING, {"C"}, {4}, {"Z", "A", "B", "C", "C", "D"},
         [&](HWND list) {
             // The items are inserted already sorted, then relabeled to Z A B C D. A binary search
             // for "C" checks B at 2, so it continues right. D at 4 makes it go left, and C at 3
             // makes it go right again. The search ends at 4.
             for (const char* text : {"A", "B", "C", "D", "E"}) Insert(list, text);
             label(0, "Z")(list);
             label(1, "A")(list);
             label(2, "B")(list);
             label(3, "C")(list);
             label(4, "D")(list);
         }},
    };
    // Each case gets a fresh parent and list, and SCOPED_TRACE names the failing case in the
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotifyParent parent;
        HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT | c.style);
        if (c.before) c.before(list);
        std::vector<int> positions;
        for (const char* text : c.inserted) positions.push_back(Insert(list, text));
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(Texts(list), c.order);
    }
}

// Thousands of texts in a scrambled order, many equal but for case: the
// list ends as a stable sort of them, each insert answering the place its
// item holds then; deletes in between keep it so.
TEST(ListViewTest, ManySortedInsertsEndInTheOrderOfAStableSort) {
    // The same model is checked for both directions, and sortsBefore flips with the style.
    for (DWORD style : {LVS_SORTASCENDING, LVS_SORTDESCENDING}) {
        SCOPED_TRACE(style);
        NotifyParent parent;
        HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT | style);
        auto lower = [](std::string text) {
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        std::vector<std::string> model;  // the list as it should be
        // The comparator treats texts that differ only in case as equal in both directions, as the
        // control does.
        auto sortsBefore = [&](const std::string& a, const std::string& b) {
            return style == LVS_SORTASCENDING ? lower(a) < lower(b) : lower(b) < lower(a);
        };
        uint32_t seed = 7;
        // A linear congruential generator with a fixed seed, so every run produces the same
        // sequence of texts and deletions.
        auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000003u; };
        for (int i = 0; i < 3000; ++i) {
            unsigned n = next();
            // Equal keys in both cases.
            std::string text = "k" + std::to_string(n % 700) + (n % 2 ? "A" : "a");
            // upper_bound returns the index after every element that does not sort after the text.
            // Equal texts therefore land after their earlier twins. For example, inserting "k3a"
            // into {"k3A", "k4a"} ascending gives 1.
            int expected = static_cast<int>(
                std::upper_bound(model.begin(), model.end(), text, sortsBefore) - model.begin());
            // ASSERT stops at the first mismatch, because later expectations would be off by that
            // row. The iteration number is printed to locate it.
            ASSERT_EQ(Insert(list, text.c_str()), expected) << i;
            model.insert(model.begin() + expected, text);
            // Every seventh insert (i = 6, 13, …) deletes a random row. The model is never empty
            // at that point, because an item was just inserted.
            if (i % 7 == 6) {
                int gone = static_cast<int>(next() % model.size());
                SendMessageA(list, LVM_DELETEITEM, gone, 0);
                model.erase(model.begin() + gone);
            }
        }
        EXPECT_EQ(Texts(list), model);
    }
}

// Compares by tens digit only, scaled by the sort's lParam: 1 sorts ascending and -1 descending.
// For example, 31 against 12 gives (3 - 1) * 1 = 2, so 31 sorts after 12. Values in the same ten
// compare equal, so their order shows whether the sort is stable.
int CALLBACK CompareTens(LPARAM a, LPARAM b, LPARAM direction) {
    return static_cast<int>((a / 10 - b / 10) * direction);
}

TEST(ListViewTest, SortByCallbackIsStable) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    // Each item's text is its lParam, so the texts show where each value ended up.
    for (LPARAM param : {31, 12, 35, 11, 22, 33}) Insert(list, std::to_string(param).c_str(), param);
    EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(CompareTens)));
    // The tens digits 1, 2 and 3 form groups. 12 stays before 11 and 31, 35, 33 keep their order,
    // because the callback calls each pair equal.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"12", "11", "22", "31", "35", "33"}));
    // In order already, equal values included: nothing moves.
    EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(CompareTens)));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"12", "11", "22", "31", "35", "33"}));
    // Descending from the current order: the 3x group first in its existing order, then 22, then
    // 12 and 11.
    SendMessageA(list, LVM_SORTITEMS, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(CompareTens));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"31", "35", "33", "22", "12", "11"}));
}

TEST(ListViewTest, EveryItemIsReportedDeletedAlsoWhenTheControlIsDestroyed) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    for (LPARAM param : {101, 102, 103, 104}) Insert(list, "row", param);
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
    // An index past the end returns FALSE and sends no notification, as the count of one below
    // confirms.
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 9, 0));
    ASSERT_EQ(parent.Of(LVN_DELETEITEM).size(), 1u);
    EXPECT_EQ(parent.Of(LVN_DELETEITEM)[0].param, 102);
    // The log is cleared so that only the notifications sent during destruction remain.
    parent.log.clear();
    // The remaining three items are each reported, in index order, with their lParam.
    DestroyWindow(parent.window);  // the list goes with its parent
    std::vector<LPARAM> params;
    for (auto& n : parent.Of(LVN_DELETEITEM)) params.push_back(n.param);
    EXPECT_EQ(params, (std::vector<LPARAM>{101, 103, 104}));
}

// A zero answer to LVN_DELETEALLITEMS lets each item be reported. A nonzero answer suppresses the
// per-item notifications.
TEST(ListViewTest, DeleteAllAsksTheParentWhetherToReportEachItem) {
    for (LRESULT answer : {0, 1}) {
        NotifyParent parent;
        parent.answers[LVN_DELETEALLITEMS] = answer;
        HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
        Insert(list, "a", 1);
        Insert(list, "b", 2);
        EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
        EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
        std::vector<UINT> expected{LVN_DELETEALLITEMS};
        if (!answer) expected.insert(expected.end(), {LVN_DELETEITEM, LVN_DELETEITEM});
        std::vector<UINT> codes;
        // The inserts earlier in the test also notified the parent, so those codes are filtered
        // out.
        for (UINT code : parent.Codes())
            if (code != LVN_INSERTITEM) codes.push_back(code);
        EXPECT_EQ(codes, expected) << answer;
    }
}

TEST(ListViewTest, NextItemByStateStartsAfterTheGivenItem) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    for (const char* text : {"a", "b", "c", "d", "e"}) Insert(list, text);
    SetState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    // Item 3 is both selected and focused. Items 0 and 2 are only selected.
    SetState(list, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(Next(list, 2, LVNI_SELECTED), 3);
    EXPECT_EQ(Next(list, 3, LVNI_SELECTED), -1);
    // A start of -1 includes item 0 in the search, and the only focused item is 3.
    EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), 3);
    EXPECT_EQ(Next(list, 1, LVNI_ALL), 2);
    // LVNI_ABOVE searches upward in report view: the nearest selected row above 3 is 2.
    EXPECT_EQ(Next(list, 3, LVNI_SELECTED | LVNI_ABOVE), 2);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 3);
    // The focus is on one item only.
    SetState(list, 1, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), 1);
    EXPECT_EQ(Next(list, 1, LVNI_FOCUSED), -1);
    // Moving the focus to 1 cleared it from 3, so masking both bits leaves only LVIS_SELECTED.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 3, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED);
}

TEST(ListViewTest, ProgramStateChangesAreReportedAndMayBeRefused) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    Insert(list, "a", 5);
    parent.log.clear();
    // The first call changes the state and sends a changing/changed pair. The second call changes
    // nothing.
    SetState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    SetState(list, 0, LVIS_SELECTED, LVIS_SELECTED);  // no change, no notification
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
    auto changed = parent.Of(LVN_ITEMCHANGED)[0];
    EXPECT_EQ(changed.param, 5);
    EXPECT_EQ(changed.newState, static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(changed.oldState, 0u);
    // A nonzero answer to LVN_ITEMCHANGING refuses the change, so clearing the selection has no
    // effect.
    parent.answers[LVN_ITEMCHANGING] = TRUE;
    SetState(list, 0, 0, LVIS_SELECTED);
    EXPECT_EQ(Selected(list), std::vector<int>{0});
}

TEST(ListViewTest, SingleSelectionKeepsOneSelectedItem) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL);
    for (const char* text : {"a", "b", "c"}) Insert(list, text);
    SetState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    // In single selection, selecting 2 drops the selection from 0.
    SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(Selected(list), std::vector<int>{2});
}

TEST(ListViewTest, ItemsCarryImageParamAndSubItemTexts) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    AddColumn(list, 0, "Name", 130);
    AddColumn(list, 1, "Value", 300);
    EXPECT_EQ(Insert(list, "first", 42), 0);
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char*>("one");
    // Sub-item 1 exists because of the second column, so setting its text succeeds.
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&sub)));
    LVITEMA set{};
    set.mask = LVIF_IMAGE;
    set.iImage = 3;
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));

    // Four bytes hold three characters plus the terminator.
    char text[4] = {};
    LVITEMA got{};
    got.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    got.pszText = text;
    got.cchTextMax = sizeof(text);
    EXPECT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_STREQ(text, "fir");  // cut to the buffer
    EXPECT_EQ(got.iImage, 3);
    EXPECT_EQ(got.lParam, 42);
    EXPECT_EQ(Text(list, 0, 1), "one");
    // Column 2 does not exist, and Text's zeroed buffer yields "".
    EXPECT_EQ(Text(list, 0, 2), "");
    got.iItem = 1;
    // There is only item 0, so reading item 1 fails.
    EXPECT_FALSE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got)));

    // The fields are flags, psz, lParam, pt and vkDirection, in that order.
    LVFINDINFOA find{LVFI_PARAM, nullptr, 42, {0, 0}, 0};
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 0);
    // The string search ignores case, so "FIRST" finds "first".
    find = LVFINDINFOA{LVFI_STRING, "FIRST", 0, {0, 0}, 0};
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 0);
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, 0, reinterpret_cast<LPARAM>(&find)), -1);  // start is exclusive
}

TEST(ListViewTest, ColumnsInsertDeleteAndWidths) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    AddColumn(list, 0, "Name", 130);
    AddColumn(list, 1, "Value", 300);
    // Inserting at 1 shifts "Value" to index 2, as the widths read below show.
    AddColumn(list, 1, "Type", 50);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 50);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 2, 0), 300);
    EXPECT_TRUE(SendMessageA(list, LVM_DELETECOLUMN, 1, 0));
    // Column 5 does not exist, so the delete fails.
    EXPECT_FALSE(SendMessageA(list, LVM_DELETECOLUMN, 5, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 300);
    Insert(list, "a rather long name");
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
    // "a rather long name" is 18 characters. Together with the owner-data test (8 characters
    // giving 8 * 8 + 12), the expected auto-size width is 8 pixels per character plus 12.
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 18 * 8 + 12);
    char text[16] = {};
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = sizeof(text);
    EXPECT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(text, "Value");
    EXPECT_EQ(column.cx, 300);
}

TEST(ListViewTest, HitTestAndItemRectanglesInReportView) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    AddColumn(list, 0, "Name", 100);
    for (const char* text : {"a", "b", "c"}) Insert(list, text);
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    EXPECT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect)));
    // Row 1 starts below the 20-pixel header and one 16-pixel row: 20 + 16 = 36, and it ends at
    // 52.
    EXPECT_EQ(rect.top, 36);
    EXPECT_EQ(rect.bottom, 52);
    // The bounds end at the right edge of the only column, which is 100 wide.
    EXPECT_EQ(rect.right, 100);
    // y = 40 falls in row 1 (36 to 52) and x = 10 is on its label.
    LVHITTESTINFO hit{{10, 40}, 0, 0, 0};
    EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
    hit.pt = POINT{10, 10};  // on the header
    EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_NOWHERE));
    // y = 150 would be row (150 - 20) / 16 = 8, but only three rows exist.
    hit.pt = POINT{10, 150};  // below the rows
    EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
}

TEST(ListViewTest, IconViewPlacesItemsInSlotsAndArrangeClosesGaps) {
    NotifyParent parent;
    // The third argument to Child is taken here as the width that fits two 76-pixel cells.
    HWND list = parent.Child(WC_LISTVIEWA, LVS_ICON, 160);  // two cells per row
    for (const char* text : {"a", "b", "c"}) Insert(list, text);
    auto position = [&](int index) {
        POINT at{};
        SendMessageA(list, LVM_GETITEMPOSITION, index, reinterpret_cast<LPARAM>(&at));
        return std::make_pair(at.x, at.y);
    };
    // a takes (0,0), b takes (76,0) and c wraps to the second row at (0,64).
    EXPECT_EQ(position(2), std::make_pair(0, 64));
    SendMessageA(list, LVM_DELETEITEM, 0, 0);
    EXPECT_EQ(position(0), std::make_pair(76, 0));  // no auto arrange: items stay
    // After the delete, two items remain, so the unsorted insert lands at index 2.
    EXPECT_EQ(Insert(list, "d"), 2);
    EXPECT_EQ(position(2), std::make_pair(0, 0));  // the first free slot
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMPOSITION, 0, MAKELPARAM(300, 300)));
    // Arranging reassigns slots by index: b (now 0) to (0,0), c to (76,0) and d to (0,64),
    // ignoring where b was moved.
    EXPECT_TRUE(SendMessageA(list, LVM_ARRANGE, LVA_DEFAULT, 0));
    EXPECT_EQ(position(0), std::make_pair(0, 0));
    EXPECT_EQ(position(2), std::make_pair(0, 64));
    // Switching to a report moves the items into rows.
    SetWindowLongA(list, GWL_STYLE, (GetWindowLongA(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_REPORT);
    // In report view, item 1 sits at y = 36, the same row top as in the rect test.
    EXPECT_EQ(position(1), std::make_pair(0, 36));
}

// A new item takes the first slot nothing stands on, however items were
// moved, stacked or deleted before it, and in the grid the width gives now.
TEST(ListViewTest, ANewItemTakesTheFirstFreeSlotAfterMovesDeletionsAndResizing) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_ICON, 160);  // two cells of 76 x 64 per row
    // Looks items up by text from the start, since the indexes shift when d is deleted.
    auto index = [&](const char* text) {
        LVFINDINFOA find{};
        find.flags = LVFI_STRING;
        find.psz = text;
        return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    };
    auto move = [&](const char* text, int x, int y) {
        EXPECT_TRUE(SendMessageA(list, LVM_SETITEMPOSITION, index(text), MAKELPARAM(x, y))) << text;
    };
    // before changes the list, inserted is the new item's text, and at is the position expected
    // for it.
    struct Step {
        std::function<void()> before;
        const char* inserted;
        std::pair<int, int> at;
    };
    const Step steps[] = {
        {[] {}, "a", {0, 0}},
        {[] {}, "b", {76, 0}},
        {[] {}, "c", {0, 64}},
        {[&] { move("b", 300, 300); }, "d", {76, 0}},           // the slot b left
        {[] {}, "e", {76, 64}},
        {[&] { move("a", 76, 64); }, "f", {0, 0}},              // a stacked on e
        {[&] { move("a", 500, 500); }, "g", {0, 128}},          // e still stands there
        {[&] { SendMessageA(list, LVM_DELETEITEM, index("d"), 0); }, "h", {76, 0}},
        {[&] { MoveWindow(list, 0, 0, 240, 200, TRUE); }, "i", {152, 0}},  // three per row now
        {[] {}, "j", {152, 64}},
    };
    // The steps share one list, so each expected slot depends on every earlier step.
    for (const Step& step : steps) {
        step.before();
        int at = Insert(list, step.inserted);
        POINT position{};
        SendMessageA(list, LVM_GETITEMPOSITION, at, reinterpret_cast<LPARAM>(&position));
        EXPECT_EQ(std::make_pair(static_cast<int>(position.x), static_cast<int>(position.y)), step.at) << step.inserted;
    }
}

TEST(ListViewTest, OwnedImageListsGoWithTheControlSharedOnesStay) {
    // The expectations below read the live image list count as a baseline and compare against it.
    size_t before = vpr::user::ImageListCount();
    // Without LVS_SHAREIMAGELISTS the control owns the list and its destruction removes it. With
    // the style, the list survives the control until ImageList_Destroy.
    for (DWORD style : {0ul, static_cast<unsigned long>(LVS_SHAREIMAGELISTS)}) {
        NotifyParent parent;
        HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT | style);
        HIMAGELIST images = ImageList_Create(16, 16, ILC_MASK, 0, 2);
        // The answer is the previous image list, which is none for a new control.
        EXPECT_EQ(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)), 0);
        EXPECT_EQ(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(images));
        DestroyWindow(list);
        EXPECT_EQ(vpr::user::ImageListCount(), before + (style ? 1 : 0));
        ImageList_Destroy(images);
    }
    EXPECT_EQ(vpr::user::ImageListCount(), before);
}

// codes lists the expected notifications other than item changes and text questions, in order.
// selected lists the expected rows after act.
struct InputCase {
    const char* name;
    DWORD style;
    std::function<void(HWND)> act;
    std::vector<UINT> codes;  // notifications other than item changes, in order
    std::vector<int> selected;
};
// A case is printed as text, not as raw bytes, when it fails.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// Fills in the text a list view asks its parent for.
void Answer(NMLVDISPINFOA* info, const std::string& text) {
    // Copies at most cchTextMax - 1 characters into the control's buffer.
    std::strncpy(info->item.pszText, text.c_str(), static_cast<size_t>(info->item.cchTextMax) - 1);
}

// Each case runs on a list that keeps its items and on an owner-data list
// (true) whose parent has the same rows: input works alike on both.
class ListViewInputTest : public ::testing::TestWithParam<std::tuple<InputCase, bool>> {};

// Runs every InputCase twice, once with a list that stores its rows and once with an owner-data
// list.
TEST_P(ListViewInputTest, UserInputSelectsAndNotifies) {
    const auto& [c, ownerData] = GetParam();
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT | c.style | (ownerData ? LVS_OWNERDATA : 0));
    AddColumn(list, 0, "Name", 100);
    if (ownerData) {
        // The owner-data parent answers each text question with "row" followed by the row number,
        // the same texts the other list stores.
        parent.onNotify = [](NMHDR* header) {
            auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
            if (header->code == LVN_GETDISPINFOA) Answer(info, "row" + std::to_string(info->item.iItem));
        };
        EXPECT_TRUE(SendMessageA(list, LVM_SETITEMCOUNT, 5, 0));
    } else {
        for (LPARAM i = 0; i < 5; ++i) Insert(list, ("row" + std::to_string(i)).c_str(), i);
    }
    // Each case starts with the list focused and row 1 clicked, so row 1 is selected, focused and
    // the anchor. This is why ControlClickAdds expects {1, 3}.
    SetFocus(list);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1));
    SendMessageA(list, WM_LBUTTONUP, 0, RowPoint(1));
    parent.log.clear();
    c.act(list);
    std::vector<UINT> codes;
    // State changes and text questions vary with the list type, so only the other codes are
    // compared.
    for (UINT code : parent.Codes())
        if (code != LVN_ITEMCHANGING && code != LVN_ITEMCHANGED && code != LVN_GETDISPINFOA) codes.push_back(code);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(Selected(list), c.selected);
}

// A press and release at the same row point, with modifier keys in both messages.
void Click(HWND list, int row, WPARAM keys = 0) {
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, RowPoint(row));
    SendMessageA(list, WM_LBUTTONUP, keys, RowPoint(row));
}

// Combine pairs each case with both list types. In the expected codes, NM_CLICK is reported on the
// press. TypeSearches moves from focused row 1 to the next row starting with 'r', which is 2.
// ShiftClickRange runs from anchor 1 to 3. Presses at (5,5) land on the header.
INSTANTIATE_TEST_SUITE_P(
    Table, ListViewInputTest,
    ::testing::Combine(::testing::Values(
        InputCase{"Click", 0, [](HWND l) { Click(l, 3); }, {NM_CLICK}, {3}},
        InputCase{"ControlClickAdds", 0, [](HWND l) { Click(l, 3, MK_CONTROL); }, {NM_CLICK}, {1, 3}},
        InputCase{"ControlClickRemoves", 0, [](HWND l) { Click(l, 1, MK_CONTROL); }, {NM_CLICK}, {}},
        InputCase{"ShiftClickRange", 0, [](HWND l) { Click(l, 3, MK_SHIFT); }, {NM_CLICK}, {1, 2, 3}},
        InputCase{"ShiftClickSingle", LVS_SINGLESEL, [](HWND l) { Click(l, 3, MK_SHIFT); }, {NM_CLICK}, {3}},
        InputCase{"ClickOnNothing", 0, [](HWND l) { Click(l, 9); }, {NM_CLICK}, {}},
        InputCase{"ProgramSelection", 0, [](HWND l) { SetState(l, 2, LVIS_SELECTED, LVIS_SELECTED); }, {}, {1, 2}},
        InputCase{"ArrowDown", 0, [](HWND l) { SendMessageA(l, WM_KEYDOWN, VK_DOWN, 0); }, {LVN_KEYDOWN}, {2}},
        InputCase{"End", 0, [](HWND l) { SendMessageA(l, WM_KEYDOWN, VK_END, 0); }, {LVN_KEYDOWN}, {4}},
        InputCase{"Return", 0, [](HWND l) { SendMessageA(l, WM_KEYDOWN, VK_RETURN, 0); }, {LVN_KEYDOWN}, {1}},
        InputCase{"TypeSearches", 0, [](HWND l) { SendMessageA(l, WM_CHAR, 'r', 0); }, {}, {2}},
        InputCase{"RightClickSelects", 0,
                  [](HWND l) { SendMessageA(l, WM_RBUTTONDOWN, MK_RBUTTON, RowPoint(4)); }, {NM_RCLICK}, {4}},
        InputCase{"RightClickOnSelectionKeepsIt", 0,
                  [](HWND l) {
                      // The control-click adds row 2, and the right press on an already selected
                      // row keeps both 1 and 2.
                      Click(l, 2, MK_CONTROL);
                      SendMessageA(l, WM_RBUTTONDOWN, MK_RBUTTON, RowPoint(2));
                  },
                  {NM_CLICK, NM_RCLICK}, {1, 2}},
        InputCase{"DoubleClick", 0, [](HWND l) { SendMessageA(l, WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(1)); },
                  {NM_DBLCLK}, {1}},
        InputCase{"ColumnClick", 0, [](HWND l) { SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); },
                  {LVN_COLUMNCLICK}, {1}},
        InputCase{"NoSortHeader", LVS_NOSORTHEADER,
                  [](HWND l) { SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }, {}, {1}},
        InputCase{"Drag", 0,
                  [](HWND l) {
                      // The press lands on row 1, which is already selected, at (10, 40).
                      SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1));
                      SendMessageA(l, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(12, 20 + 16 + 5));  // too short
                      // This move is far enough from the press to start a drag, and the later move
                      // sends no second LVN_BEGINDRAG.
                      SendMessageA(l, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 90));
                      SendMessageA(l, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 95));
                  },
                  {NM_CLICK, LVN_BEGINDRAG}, {1}},
        // A press on a row of a selection of several keeps it (a drag carries
        // them all); the release without a drag leaves that row alone.
        InputCase{"PressOnSelectionKeepsIt", 0,
                  [](HWND l) {
                      // The control-click makes the selection {1, 3}, so the press that follows on
                      // 3 has several rows selected.
                      Click(l, 3, MK_CONTROL);
                      SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(3));
                  },
                  {NM_CLICK, NM_CLICK}, {1, 3}},
        InputCase{"ClickOnSelectionSelectsItAlone", 0,
                  [](HWND l) {
                      Click(l, 3, MK_CONTROL);
                      // A plain click with its release, after no drag, leaves 3 as the only
                      // selected row.
                      Click(l, 3);
                  },
                  {NM_CLICK, NM_CLICK}, {3}},
        InputCase{"DragOfSelectionCarriesIt", 0,
                  [](HWND l) {
                      // After the control-click, 1 and 3 are selected. The press on 1 and the move
                      // start a drag that carries both, and the release afterwards keeps them.
                      Click(l, 3, MK_CONTROL);
                      SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1));
                      SendMessageA(l, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 95));
                      SendMessageA(l, WM_LBUTTONUP, 0, MAKELPARAM(40, 95));
                  },
                  {NM_CLICK, NM_CLICK, LVN_BEGINDRAG}, {1, 3}}),
                       ::testing::Bool()),
    [](const auto& info) {
        // Appends "OwnerData" for the owner-data half so each instantiated name is distinct.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "OwnerData" : "");
    });

TEST(ListViewTest, FocusIsReportedToTheParent) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    HWND other = parent.Child(WC_LISTVIEWA, LVS_REPORT);
    // Focusing the other list first means the switch below reports the loss on one child and the
    // gain on the other, both to the same parent.
    SetFocus(other);
    parent.log.clear();
    SetFocus(list);
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{NM_KILLFOCUS, NM_SETFOCUS}));
}

}  // namespace

namespace {

TEST(ListViewLabelEditTest, ParentRefusesAcceptsOrTheUserCancels) {
    NotifyParent parent;
    HWND list = parent.Child(WC_LISTVIEWA, LVS_REPORT | LVS_EDITLABELS);
    AddColumn(list, 0, "Name", 100);
    Insert(list, "alpha", 1);
    Insert(list, "beta", 2);
    // A nonzero answer to LVN_BEGINLABELEDITA refuses the edit, so LVM_EDITLABELA returns no edit
    // window.
    parent.answers[LVN_BEGINLABELEDITA] = TRUE;
    EXPECT_EQ(SendMessageA(list, LVM_EDITLABELA, 0, 0), 0);
    // With the answers cleared, the begin question gets the default answer, which allows editing.
    parent.answers.clear();

    // Accepted: the parent answers TRUE to the end notification.
    parent.answers[LVN_ENDLABELEDITA] = TRUE;
    // The answer is the edit window, a child of the list that takes the focus.
    auto edit = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), list);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0)), edit);
    SetWindowTextA(edit, "gamma");
    // Return ends editing: the edit is destroyed, the focus goes back to the list, and the
    // accepted text becomes the label.
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(Text(list, 0), "gamma");
    auto ended = parent.Of(LVN_ENDLABELEDITA);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].text, "gamma");
    EXPECT_EQ(ended[0].param, 1);

    // Escape offers no text and changes nothing.
    edit = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, 1, 0));
    SetWindowTextA(edit, "delta");
    SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    // The log records "(null)" as the text here, while the label keeps "beta".
    EXPECT_EQ(parent.Of(LVN_ENDLABELEDITA).back().text, "(null)");
    EXPECT_EQ(Text(list, 1), "beta");

    // Refused at the end: the label stays. Losing the focus ends editing too.
    parent.answers[LVN_ENDLABELEDITA] = FALSE;
    edit = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, 1, 0));
    SetWindowTextA(edit, "epsilon");
    // Moving the focus away ends the edit. The typed text is still offered, but the FALSE answer
    // leaves the label unchanged.
    SetFocus(parent.window);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(parent.Of(LVN_ENDLABELEDITA).back().text, "epsilon");
    EXPECT_EQ(Text(list, 1), "beta");

    // A click on the label of the focused, selected item starts editing.
    SetFocus(list);
    // The first press only selects and focuses row 1, so no edit opens.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1));
    EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0);
    // A second press on the label of the row that is now focused and selected opens the edit.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(1));
    EXPECT_NE(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0);
    DestroyWindow(list);  // with the edit open
}

// A parent that keeps the texts and images of its list view's items itself,
// keyed by the item's lParam, and notes every question it is asked.
struct Asked {
    // item, subItem and mask are copied from each question the list asks its parent.
    int item;
    int subItem;
    UINT mask;
    // The defaulted comparison lets EXPECT_EQ compare whole logs.
    bool operator==(const Asked&) const = default;
};
// Texts keyed by the item's lParam. operator[] in KeeperProc adds an empty text for an unknown
// lParam.
std::map<LPARAM, std::string> g_names;
std::map<LPARAM, int> g_images;
std::vector<Asked> g_asked;
bool g_keep = false;        // answer with LVIF_DI_SETITEM
bool g_ownBuffer = false;   // point pszText at the parent's own text

// Answers only LVN_GETDISPINFOA and logs each question first. A sub-item's text is the item's text
// with " detail" appended. Everything else goes to DefWindowProcA.
LRESULT CALLBACK KeeperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        g_asked.push_back({info->item.iItem, info->item.iSubItem, info->item.mask});
        if (info->item.mask & LVIF_TEXT) {
            // Static, so the pointer handed over in the g_ownBuffer mode still points at live text
            // after the procedure returns.
            static std::string own;
            own = g_names[info->item.lParam] + (info->item.iSubItem ? " detail" : "");
            if (g_ownBuffer) {
                info->item.pszText = own.data();
            } else {
                std::strncpy(info->item.pszText, own.c_str(), static_cast<size_t>(info->item.cchTextMax) - 1);
            }
        }
        if (info->item.mask & LVIF_IMAGE) info->item.iImage = g_images[info->item.lParam];
        // Setting LVIF_DI_SETITEM asks the control to store the answer, which the paint test shows
        // ends later questions.
        if (g_keep) info->item.mask |= LVIF_DI_SETITEM;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ListViewCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = KeeperProc;
        wc.lpszClassName = "ItemKeeper";
        // The class is registered on each SetUp, and the return value is not checked.
        RegisterClassA(&wc);
        InitCommonControls();
        parent_ = CreateWindowExA(0, "ItemKeeper", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
        // The globals outlive each test, so the names, images, log and modes are reset here.
        g_names = {{1, "Word"}, {2, "calc"}, {3, "Access"}};
        g_images = {{1, 4}, {2, 5}, {3, 6}};
        g_asked.clear();
        g_keep = g_ownBuffer = false;
    }
    void TearDown() override { DestroyWindow(parent_); }
    HWND List(DWORD style) {
        // A 300 x 200 report child with control id 9, created inside the 400 x 300 popup.
        return CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 0, 0, 300, 200,
                               parent_, reinterpret_cast<HMENU>(9), nullptr, nullptr);
    }
    // Index 100 lies past the end. The text and image are marked as callbacks, so both come from
    // the parent by lParam.
    static void InsertKept(HWND list, LPARAM param) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = 100;
        item.pszText = LPSTR_TEXTCALLBACKA;
        item.iImage = I_IMAGECALLBACK;
        item.lParam = param;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Reading the image of a callback item asks the parent, unless an earlier answer was kept.
    static int Image(HWND list, int index) {
        LVITEMA item{};
        item.mask = LVIF_IMAGE;
        item.iItem = index;
        SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
    HWND parent_ = nullptr;
};

TEST_F(ListViewCallbackTest, SortedInsertionFindingAndReadingAskTheParent) {
    // Both answer modes must give the same results: copying into the control's buffer and pointing
    // at the parent's own text.
    for (bool ownBuffer : {false, true}) {
        g_ownBuffer = ownBuffer;
        HWND list = List(LVS_SORTASCENDING);
        for (LPARAM param : {1, 2, 3}) InsertKept(list, param);
        // Sorted by the parent's texts, without regard to case.
        EXPECT_EQ(Text(list, 0), "Access");
        EXPECT_EQ(Text(list, 1), "calc");
        EXPECT_EQ(Text(list, 2), "Word");
        // Index 2 holds "Word", whose lParam 1 maps to image 4.
        EXPECT_EQ(Image(list, 2), 4);
        LVFINDINFOA find{};
        find.flags = LVFI_STRING;
        find.psz = "CALC";
        // Finding also reads the parent's texts, ignoring case, so "CALC" finds row 1.
        EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
        // A sub-item may be kept by the parent too.
        LVITEMA sub{};
        sub.mask = LVIF_TEXT;
        sub.iItem = 1;
        sub.iSubItem = 1;
        sub.pszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&sub));
        EXPECT_EQ(Text(list, 1, 1), "calc detail");
        // A text given later replaces the callback.
        sub.pszText = const_cast<char*>("own");
        SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&sub));
        // The log is cleared so the check below shows that reading a stored sub-item text asks
        // nothing.
        g_asked.clear();
        EXPECT_EQ(Text(list, 1, 1), "own");
        EXPECT_TRUE(g_asked.empty());
        DestroyWindow(list);
    }
}

TEST_F(ListViewCallbackTest, PaintingAsksForEveryShownTextAndImageUntilTheParentSaysKeepIt) {
    HWND list = List(0);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    // A single 100-wide column with no text, so only column 0 is painted.
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR, 8, 0);
    // With a small image list set, painting asks for the image as well as the text.
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    InsertKept(list, 1);
    InsertKept(list, 2);
    g_asked.clear();
    UpdateWindow(list);
    // Painting asks for each row in order, the image before the text.
    const std::vector<Asked> painted = {{0, 0, LVIF_IMAGE}, {0, 0, LVIF_TEXT}, {1, 0, LVIF_IMAGE}, {1, 0, LVIF_TEXT}};
    EXPECT_EQ(g_asked, painted);

    // Answers marked to be kept are asked for once.
    g_keep = true;
    EXPECT_EQ(Text(list, 0), "Word");
    EXPECT_EQ(Image(list, 0), 4);
    // A later change in the parent does not show, because the stored answer is used without
    // asking.
    g_names[1] = "Changed";
    g_asked.clear();
    EXPECT_EQ(Text(list, 0), "Word");
    EXPECT_EQ(Image(list, 0), 4);
    EXPECT_TRUE(g_asked.empty());
    DestroyWindow(list);
}

}  // namespace

namespace {

// An owner-data list whose parent keeps the rows: record numbers, shown as
// "row N" with sub-items "sub N,M" and image N % 7. The parent answers with
// LVIF_DI_SETITEM, which such a list ignores.
class ListViewOwnerDataTest : public ::testing::Test {
protected:
    // Logs each LVN_DELETEITEM with the count the list still had, and answers text and image
    // questions from rows_. rows_.at throws for a row the parent does not have, which is why
    // SetCount grows rows_ before the list.
    void SetUp() override {
        parent_.onNotify = [this](NMHDR* header) {
            if (header->code == LVN_DELETEITEM) {
                // The count is read inside the notification, so it shows whether the row was still
                // counted when reported.
                int count = static_cast<int>(SendMessageA(header->hwndFrom, LVM_GETITEMCOUNT, 0, 0));
                deleted_.emplace_back(reinterpret_cast<NMLISTVIEW*>(header)->iItem, count);
            }
            if (header->code != LVN_GETDISPINFOA) return;
            auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
            // The row's number comes from rows_, not from the index, so reordering rows_ changes
            // what the list shows.
            int id = rows_.at(static_cast<size_t>(info->item.iItem));
            std::string row = std::to_string(id);
            std::string column = std::to_string(info->item.iSubItem);
            if (info->item.mask & LVIF_TEXT)
                Answer(info, info->item.iSubItem ? "sub " + row + "," + column : "row " + row);
            // The image is the row number modulo 7. For example, row 3 gives image 3.
            if (info->item.mask & LVIF_IMAGE) info->item.iImage = id % 7;
            info->item.mask |= LVIF_DI_SETITEM;
        };
    }
    // A list of `count` rows numbered from 0, its notifications forgotten.
    HWND List(DWORD style, int count) {
        HWND list = parent_.Child(WC_LISTVIEWA, LVS_OWNERDATA | style);
        AddColumn(list, 0, "Name", 100);
        AddColumn(list, 1, "Value", 100);
        // rows_ is sized first, so any question asked while setting the count is already
        // answerable.
        EXPECT_TRUE(SetCount(list, count));
        parent_.log.clear();
        return list;
    }
    // The parent's rows become `count` (new ones numbered by place), then the list's.
    BOOL SetCount(HWND list, int count, LPARAM flags = 0) {
        size_t old = rows_.size();
        rows_.resize(static_cast<size_t>(count));
        // iota numbers each new row by its index, starting at the old size.
        if (rows_.size() > old) std::iota(rows_.begin() + static_cast<long>(old), rows_.end(), static_cast<int>(old));
        return static_cast<BOOL>(SendMessageA(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), flags));
    }
    int Count(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    // Codes from the log with one code left out, in order.
    std::vector<UINT> CodesBut(UINT skipped) {
        std::vector<UINT> codes;
        for (UINT code : parent_.Codes())
            if (code != skipped) codes.push_back(code);
        return codes;
    }

    std::vector<int> rows_;
    std::vector<std::pair<int, int>> deleted_;  // row told of, and the count the list had then
    NotifyParent parent_;  // declared last, so gone first: its lists' last notifications find the rest
};

TEST_F(ListViewOwnerDataTest, CountKeepsOrDropsRowStatesAndTellsNoRow) {
    HWND list = List(LVS_REPORT, 5);
    SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    SetState(list, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetState(list, 4, LVIS_CUT | 0x0300, LVIS_CUT | 0x0300);  // overlay bits kept too
    parent_.log.clear();
    EXPECT_TRUE(SetCount(list, 8));
    EXPECT_EQ(Count(list), 8);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), 3);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 4, 0xFFFF), LVIS_CUT | 0x0300);
    // Row 7 is new and has no state bits.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 7, 0xFFFF), 0);
    // Cutting to 3 drops rows 3 and 4, together with the selection and focus on 3, so only row 1
    // stays selected and nothing is focused.
    EXPECT_TRUE(SetCount(list, 3, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL));
    EXPECT_EQ(Selected(list), std::vector<int>{1});
    EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), -1);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_TRUE(SetCount(list, 5));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 4, 0xFFFF), 0);  // dropped, not kept aside
    // The log was cleared before the count changes, so none of them told the parent anything.
    EXPECT_TRUE(parent_.log.empty());
    // A count of -1 is refused and the count stays 5.
    EXPECT_FALSE(SendMessageA(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(Count(list), 5);

    // A shift range starts at the anchor while it stays, from the row
    // itself once the anchor was cut off.
    Click(list, 1);
    SetCount(list, 3);
    Click(list, 2, MK_SHIFT);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2}));
    Click(list, 2);  // the anchor on row 2, then cut off
    SetCount(list, 2);
    SetCount(list, 5);
    // The anchor on row 2 was cut off by the count of 2, so the shift range starts and ends at row
    // 4.
    Click(list, 4, MK_SHIFT);
    EXPECT_EQ(Selected(list), std::vector<int>{4});

    // The top row comes back within the rows.
    SetCount(list, 100);
    // Scrolling the last of 100 rows into view puts the top row past 80.
    EXPECT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 99, FALSE));
    EXPECT_GT(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 80);
    SetCount(list, 10);
    // With only 10 rows, the top index comes back to the last row, 9.
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 9);

    // A list keeping its items counts them itself.
    HWND plain = parent_.Child(WC_LISTVIEWA, LVS_REPORT);
    Insert(plain, "kept");
    // The message succeeds but does not change a list that stores its items.
    EXPECT_TRUE(SendMessageA(plain, LVM_SETITEMCOUNT, 10, 0));
    EXPECT_EQ(Count(plain), 1);
}

TEST_F(ListViewOwnerDataTest, TextsAndImagesAreAskedOfTheParentEachTime) {
    HWND list = List(LVS_REPORT, 5);
    EXPECT_EQ(Text(list, 2), "row 2");
    EXPECT_EQ(Text(list, 2, 1), "sub 2,1");
    SetState(list, 3, LVIS_SELECTED, LVIS_SELECTED);
    char text[16] = {};
    LVITEMA got{};
    got.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    got.iItem = 3;
    got.stateMask = 0xFFFF;
    got.pszText = text;
    got.cchTextMax = sizeof(text);
    // Preset to 77 to show that the read overwrites it: owner-data rows report lParam 0.
    got.lParam = 77;
    EXPECT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_STREQ(text, "row 3");
    // Row 3's image is 3 % 7 = 3.
    EXPECT_EQ(got.iImage, 3);
    EXPECT_EQ(got.lParam, 0);
    // The state comes from the list itself, which stores it for owner-data rows.
    EXPECT_EQ(got.state, static_cast<UINT>(LVIS_SELECTED));
    for (const auto& asked : parent_.Of(LVN_GETDISPINFOA)) EXPECT_EQ(asked.param, 0);

    // Nothing is kept: the parent's change shows at once; texts set are
    // taken and not kept, states set are kept.
    rows_[2] = 42;
    EXPECT_EQ(Text(list, 2), "row 42");
    parent_.log.clear();
    LVITEMA set{};
    set.iSubItem = 1;
    set.pszText = const_cast<char*>("mine");
    // The call succeeds, yet the later read still gives the parent's "sub 42,1".
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&set)));
    set = LVITEMA{};
    set.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    set.iItem = 2;
    set.pszText = const_cast<char*>("mine");
    set.lParam = 5;
    set.state = set.stateMask = LVIS_SELECTED;
    // Of everything set, only the state is applied, so the log holds just one changing/changed
    // pair.
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));
    EXPECT_EQ(parent_.Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
    EXPECT_EQ(Text(list, 2, 1), "sub 42,1");
    EXPECT_EQ(Text(list, 2), "row 42");
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3}));
    set.mask = LVIF_STATE;
    set.iSubItem = 1;
    // States belong to rows, so setting one on sub-item 1 fails.
    EXPECT_FALSE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));

    struct Find {
        LVFINDINFOA find;
        int start;
        int found;
    };
    // From -1, "row 4" partially matches row 2 ("row 42") first. From 2 the start is skipped, so
    // row 4 matches. With wrap, the search from 3 passes row 4 and comes back to row 0.
    const Find finds[] = {
        {{LVFI_STRING, "ROW 3", 0, {0, 0}, 0}, -1, 3},
        {{LVFI_STRING | LVFI_PARTIAL, "row 4", 0, {0, 0}, 0}, -1, 2},  // "row 42"
        {{LVFI_STRING | LVFI_PARTIAL, "row 4", 0, {0, 0}, 0}, 2, 4},
        {{LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, "row 0", 0, {0, 0}, 0}, 3, 0},
        {{LVFI_PARAM, nullptr, 0, {0, 0}, 0}, -1, -1},  // no row has an lParam
    };
    for (const Find& f : finds)
        EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(&f.find)),
                  f.found)
            << f.find.psz << " from " << f.start;

    // Auto-size measures the parent's texts: "sub 42,1" is the widest.
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
    // "sub 42,1" has 8 characters, more than the 7 of the other sub-item texts, so the width is 8
    // * 8 + 12.
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 8 * 8 + 12);
}

TEST_F(ListViewOwnerDataTest, LabelEditingOffersTheParentsTextAndKeepsNone) {
    HWND list = List(LVS_REPORT | LVS_EDITLABELS, 5);
    parent_.answers[LVN_ENDLABELEDITA] = TRUE;
    auto edit = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, 1, 0));
    ASSERT_NE(edit, nullptr);
    char text[16] = {};
    GetWindowTextA(edit, text, sizeof text);
    // The edit starts with the parent's text, and the same text is offered in the begin
    // notification.
    EXPECT_STREQ(text, "row 1");
    EXPECT_EQ(parent_.Of(LVN_BEGINLABELEDITA).at(0).text, "row 1");
    SetWindowTextA(edit, "renamed");
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    auto ended = parent_.Of(LVN_ENDLABELEDITA);
    ASSERT_EQ(ended.size(), 1u);
    // The end notification names row 1, so the parent knows which of its rows to rename.
    EXPECT_EQ(ended[0].item, 1);
    EXPECT_EQ(ended[0].text, "renamed");
    EXPECT_EQ(Text(list, 1), "row 1");  // the parent renames its row, if it will

    // Cutting off the edited row ends the edit.
    edit = reinterpret_cast<HWND>(SendMessageA(list, LVM_EDITLABELA, 4, 0));
    ASSERT_NE(edit, nullptr);
    SetCount(list, 3);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(ListViewOwnerDataTest, InsertAndDeleteMoveTheStatesOfLaterRows) {
    // Row 1 is selected, then the control-click adds 3 and moves the focus and anchor there.
    HWND list = List(LVS_REPORT | LVS_SORTASCENDING, 5);  // the parent's order: never sorted
    Click(list, 1);
    Click(list, 3, MK_CONTROL);  // selected 1 and 3, the focus and anchor on 3
    parent_.log.clear();
    // The parent adds its row before the list is told, since questions for the new index may
    // follow at once.
    rows_.insert(rows_.begin() + 2, 100);
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    item.iItem = 2;
    item.pszText = const_cast<char*>("zzz");
    item.lParam = 9;
    item.state = item.stateMask = LVIS_SELECTED;
    // The text and lParam given are not stored, as the shown "row 100" and lParam 0 confirm. The
    // state is applied, and rows 1 and 3 with their states shift to 1 and 4, with the focus on 4.
    EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 2);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"row 0", "row 1", "row 100", "row 2", "row 3", "row 4"}));
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), 4);
    auto inserted = parent_.Of(LVN_INSERTITEM);
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0].item, 2);
    EXPECT_EQ(inserted[0].param, 0);
    rows_.push_back(101);
    item.mask = 0;
    item.iItem = 1000;  // past the end: added last
    // Index 1000 lies past the 6 rows, so the item is appended at 6 and the count becomes 7.
    EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 6);
    item.iSubItem = 1;
    // An insert naming a sub-item is refused with -1.
    EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), -1);

    parent_.log.clear();
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
    rows_.erase(rows_.begin() + 1);
    // The handler saw a count of 7, so row 1 was reported before it was removed. rows_ is
    // therefore erased only afterwards.
    EXPECT_EQ(deleted_, (std::vector<std::pair<int, int>>{{1, 7}}));  // told before the row went
    EXPECT_EQ(parent_.Of(LVN_DELETEITEM).at(0).param, 0);
    // After the delete the count is 6, so index 6 is out of range.
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 6, 0));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"row 0", "row 100", "row 2", "row 3", "row 4", "row 101"}));
    // The selection {1, 2, 4} loses row 1, and the rows after it move up to 1 and 3.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), 3);
    // The anchor went from 3 to 4 and back to 3, so the range runs 3 through 5.
    Click(list, 5, MK_SHIFT);  // from the anchor, moved with its row
    EXPECT_EQ(Selected(list), (std::vector<int>{3, 4, 5}));
}

TEST_F(ListViewOwnerDataTest, DeleteAllAndDestructionTellNoRow) {
    for (LRESULT answer : {0, 1}) {
        HWND list = List(LVS_REPORT, 5);
        // Whatever the parent answers, an owner-data list reports no single row.
        parent_.answers[LVN_DELETEALLITEMS] = answer;
        EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
        EXPECT_EQ(Count(list), 0);
        // The reads during deletion may ask texts, so only LVN_DELETEALLITEMS must remain.
        EXPECT_EQ(CodesBut(LVN_GETDISPINFOA), std::vector<UINT>{static_cast<UINT>(LVN_DELETEALLITEMS)}) << answer;
        SetCount(list, 3);
        parent_.log.clear();
        // Destroying a list that still has three rows reports none of them.
        DestroyWindow(list);
        EXPECT_TRUE(parent_.Of(LVN_DELETEITEM).empty());
    }
}

TEST_F(ListViewOwnerDataTest, SortingAndPlacingAreRefusedIconsStandInTheirSlots) {
    HWND list = List(LVS_REPORT, 3);
    SetState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    // Sorting is refused and leaves the states where they were.
    EXPECT_FALSE(SendMessageA(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(CompareTens)));
    EXPECT_EQ(Selected(list), std::vector<int>{0});

    // Sharing the fixture's parent, whose rows_ still has three entries for these three rows.
    HWND icons = parent_.Child(WC_LISTVIEWA, LVS_OWNERDATA | LVS_ICON, 160);  // two cells per row
    SendMessageA(icons, LVM_SETITEMCOUNT, 3, 0);
    auto position = [&](int index) {
        POINT at{};
        SendMessageA(icons, LVM_GETITEMPOSITION, index, reinterpret_cast<LPARAM>(&at));
        return std::make_pair(at.x, at.y);
    };
    EXPECT_EQ(position(2), std::make_pair(0, 64));
    // Placing an item is refused: owner-data icons keep the slots given by their index.
    EXPECT_FALSE(SendMessageA(icons, LVM_SETITEMPOSITION, 0, MAKELPARAM(300, 300)));
    EXPECT_TRUE(SendMessageA(icons, LVM_DELETEITEM, 0, 0));
    // After deleting index 0, the former row 2 becomes 1 and takes the slot at (76,0).
    EXPECT_EQ(position(1), std::make_pair(76, 0));  // moved up a slot
    // (80,10) lies in the second cell of the first row, so row 1 is hit.
    LVHITTESTINFO hit{{80, 10}, 0, 0, 0};
    EXPECT_EQ(SendMessageA(icons, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
}

TEST_F(ListViewOwnerDataTest, HundredThousandRowsAreSelectedAndPaintedByTheRowsInView) {
    HWND list = List(LVS_REPORT, 100000);
    EXPECT_EQ(Count(list), 100000);
    SetFocus(list);
    // The last row must be in view before its label rectangle can be clicked.
    EXPECT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 99999, FALSE));
    RECT label{LVIR_LABEL, 0, 0, 0};
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 99999, reinterpret_cast<LPARAM>(&label)));
    // One pixel inside the label, which is a point on the row.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(label.left + 1, label.top + 1));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(label.left + 1, label.top + 1));
    EXPECT_EQ(Selected(list), std::vector<int>{99999});
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(Text(list, 99999, 1), "sub 99999,1");
    // Home moves the focus to row 0 and End moves it back to 99999.
    SendMessageA(list, WM_KEYDOWN, VK_HOME, 0);
    SendMessageA(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(Next(list, -1, LVNI_FOCUSED), 99999);

    // Rows with states only near the top: searches for a state, forward and
    // back from far below them, and the selected count find exactly those.
    HWND top = List(LVS_REPORT, 100000);
    LVITEMA select{};
    select.state = select.stateMask = LVIS_SELECTED;
    // Only rows 10 and 20 carry a state, far above most rows.
    for (int row : {10, 20}) SendMessageA(top, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&select));
    EXPECT_EQ(SendMessageA(top, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    EXPECT_EQ(Next(top, 10, LVNI_SELECTED), 20);
    EXPECT_EQ(Next(top, 20, LVNI_SELECTED), -1);
    // Searching upward from 99999 passes many stateless rows and finds 20 first.
    EXPECT_EQ(Next(top, 99999, LVNI_SELECTED | LVNI_ABOVE), 20);
    EXPECT_EQ(Next(top, 15, LVNI_SELECTED | LVNI_ABOVE), 10);
    // LVNI_ALL matches any row, so the next after 50000 is 50001.
    EXPECT_EQ(Next(top, 50000, LVNI_ALL), 50001);
    DestroyWindow(top);

    // Each view paints, and so asks for, only rows whose place meets the client area.
    RECT client;
    GetClientRect(list, &client);
    for (DWORD view : {LVS_REPORT, LVS_LIST, LVS_SMALLICON, LVS_ICON}) {
        parent_.log.clear();
        // Switching the view repaints on UpdateWindow, and the log holds only that view's
        // questions.
        SetWindowLongA(list, GWL_STYLE, (GetWindowLongA(list, GWL_STYLE) & ~LVS_TYPEMASK) | view);
        UpdateWindow(list);
        auto asked = parent_.Of(LVN_GETDISPINFOA);
        EXPECT_FALSE(asked.empty()) << view;
        for (const auto& n : asked) {
            RECT bounds{LVIR_BOUNDS, 0, 0, 0}, common;
            SendMessageA(list, LVM_GETITEMRECT, n.item, reinterpret_cast<LPARAM>(&bounds));
            // Every row asked for must have bounds that overlap the client area, so rows out of
            // view are never asked for.
            ASSERT_TRUE(IntersectRect(&common, &bounds, &client)) << view << " row " << n.item;
        }
    }
}

}  // namespace
