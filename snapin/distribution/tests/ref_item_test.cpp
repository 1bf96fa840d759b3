// Reference rows, their lookup and their removal from a multiple-selection
// list box as the list pages do it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapin/distribution/ref_item.h"
#include "vpr/testing/temp_machine.h"

namespace {

// A page's list: rows in a row list, one list-box entry per row shown.
class RefListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates a hidden popup list box with extended selection and stored strings. Attaching it
        // lets the functions under test use it as a CListBox.
        HWND window = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_EXTENDEDSEL | LBS_HASSTRINGS, 0, 0, 200, 200,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window);
        ASSERT_TRUE(listBox_.Attach(window));
    }
    void TearDown() override {
        while (!list_.IsEmpty()) delete list_.RemoveHead();
        // Detaching before DestroyWindow leaves the CListBox without a destroyed handle.
        HWND window = listBox_.Detach();
        DestroyWindow(window);
    }

    // Adds a row as read from the directory (stored) or as added by the user.
    CRefItem* AddRow(const char* name, bool added, DWORD storedFlags = 0) {
        // Both the current and the stored flags start at storedFlags, as for a row just read.
        auto* row = new CRefItem(name, 0, 0);
        row->SetAdded(added);
        row->SetStoredFlags(storedFlags);
        row->SetFlags(storedFlags);
        list_.AddTail(row);
        int index = listBox_.AddString(name);
        // Each entry's item data points at its row. This is how the removal functions get from a
        // selected entry to its row.
        listBox_.SetItemDataPtr(index, row);
        return row;
    }
    void Select(std::initializer_list<int> rows) {
        // In an extended-selection list box, SetSel adds to the selection without clearing the
        // earlier selections.
        for (int row : rows) listBox_.SetSel(row, TRUE);
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (int i = 0; i < listBox_.GetCount(); ++i) {
            CString text;
            listBox_.GetText(i, text);
            entries.emplace_back(text);
        }
        return entries;
    }
    std::vector<std::string> ListNames() {
        std::vector<std::string> names;
        for (POSITION pos = list_.GetHeadPosition(); pos;)
            names.emplace_back(static_cast<CRefItem*>(list_.GetNext(pos))->GetName());
        return names;
    }

    vpr::testing::TempMachine machine_;
    CListBox listBox_;
    CRefItemList list_;
};

using Names = std::vector<std::string>;

TEST_F(RefListTest, FindRefItemComparesNamesExactlyAndSeesDeletedRows) {
    CRefItem* admin = AddRow("Admin.acme", false);
    // The row marked deleted is still found, and the lookup compares the whole name with its case.
    admin->SetDeleted(1);
    CRefItem* lower = AddRow("admin.acme", true);
    EXPECT_EQ(FindRefItem(&list_, "Admin.acme"), admin);
    EXPECT_EQ(FindRefItem(&list_, "admin.acme"), lower);
    EXPECT_EQ(FindRefItem(&list_, "ADMIN.acme"), nullptr);
    EXPECT_EQ(FindRefItem(&list_, "Admin"), nullptr);
}

TEST_F(RefListTest, RemovingWithNothingSelectedChangesNothing) {
    AddRow("a.acme", true);
    AddRow("b.acme", false);
    EXPECT_EQ(RemoveSelectedRefItems(&listBox_, &list_), 0);
    EXPECT_EQ(RemoveSelectedAssociations(&listBox_, &list_), 0);
    EXPECT_EQ(Entries(), (Names{"a.acme", "b.acme"}));
    EXPECT_EQ(ListNames(), (Names{"a.acme", "b.acme"}));
}

TEST_F(RefListTest, AddedRowsGoAtOnceAndStoredRowsStayMarkedForTheSave) {
    AddRow("added1.acme", true);
    CRefItem* stored1 = AddRow("stored1.acme", false);
    AddRow("kept.acme", false);
    AddRow("added2.acme", true);
    CRefItem* stored2 = AddRow("stored2.acme", false);
    // Selects added1, stored1, added2 and stored2. The added rows leave both lists. The stored
    // rows leave only the list box and stay in the row list, marked deleted, so the save can
    // remove them. The call returns 1, with one entry left.
    Select({0, 1, 3, 4});
    EXPECT_EQ(RemoveSelectedRefItems(&listBox_, &list_), 1);
    EXPECT_EQ(Entries(), (Names{"kept.acme"}));
    EXPECT_EQ(ListNames(), (Names{"stored1.acme", "kept.acme", "stored2.acme"}));
    EXPECT_TRUE(stored1->GetDeleted());
    EXPECT_TRUE(stored2->GetDeleted());
    EXPECT_FALSE(FindRefItem(&list_, "kept.acme")->GetDeleted());
    EXPECT_EQ(listBox_.GetCaretIndex(), 0);
}

TEST_F(RefListTest, RemovedAssociationsKeepStoredRowsWithFlagsCleared) {
    CRefItem* stored = AddRow("stored.acme", false, 0x5);
    AddRow("never.acme", false, 0);
    AddRow("new.acme", true, 0);
    CRefItem* other = AddRow("other.acme", false, 0x20);
    // Selects stored (flags 0x5), never (flags 0) and new (added). Only stored stays in the row
    // list, with its flags cleared and its stored flags kept. Never and new leave the row list as
    // well, and other is untouched.
    Select({0, 1, 2});
    EXPECT_EQ(RemoveSelectedAssociations(&listBox_, &list_), 1);
    EXPECT_EQ(Entries(), (Names{"other.acme"}));
    EXPECT_EQ(ListNames(), (Names{"stored.acme", "other.acme"}));
    EXPECT_EQ(stored->GetFlags(), 0u);
    EXPECT_EQ(stored->GetStoredFlags(), 0x5u);
    EXPECT_FALSE(stored->GetDeleted());
    EXPECT_EQ(other->GetFlags(), 0x20u);
}

}  // namespace
