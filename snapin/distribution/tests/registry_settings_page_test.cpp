// The Registry Settings page in the host: entries read from the stream, what
// a person changes, and the records saved, compared with the records the
// template writers give for the expected entries.
#include "page_host_fixture.h"
#include "snapin/core/schema_names.h"
#include "snapin/distribution/distribution_resource.h"
#include "snapin/distribution/registry_settings_page.h"

namespace {

namespace ui = vpr::user::ui;
using vpr::user::ModalElement;

CRegistrySettingsPage* g_page = nullptr;
CDialog* MakeRegistry() { return g_page = new CRegistrySettingsPage; }
const std::vector<PageSlot> kSlots = {{56, 319, 1, MakeRegistry}};

// The data size is taken from the string, so embedded zero bytes count. For example,
// std::string("\x34\x12", 2) writes 2 bytes. The fixed 1 goes to the writer as it stands.
LONG Value(HFILE f, DWORD subtype, const char* key, const char* name, DWORD type, const std::string& data) {
    return kmapptWriteValueEntry(f, subtype, 1, key, name, type, static_cast<DWORD>(data.size()),
                                 reinterpret_cast<const BYTE*>(data.data()));
}

class RegistrySettingsPageTest : public PageHostFixture {
protected:
    void SetUp() override { Start(kSlots); }
    void TearDown() override {
        // Same checks as ExpectDriverDone, run before the host stops.
        EXPECT_TRUE(driver_.Failures().empty()) << driver_.Failures().front();
        EXPECT_EQ(driver_.PendingHandlers(), 0u);
        PageHostFixture::TearDown();
    }
public:
    // Public, so the table lambdas and ModifyValue, which get the fixture by reference, can arm
    // answers on the protected driver_.
    vpr::user::UiDriver& driver() { return driver_; }

protected:
    // Reads the text of the tree's caret item by getting that item with TVGN_CARET and then its
    // text into a 256-byte buffer. The tests use it to see what a label edit left.
    static std::string Label(HWND page) {
        HWND tree = GetDlgItem(page, IDC_KEY_TREE);
        char text[256] = {};
        TVITEMA item{};
        item.mask = TVIF_TEXT;
        item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return text;
    }
};

TEST_F(RegistrySettingsPageTest, EntriesReadAreWrittenBackInTreeOrder) {
    std::string binary(40, '\0');
    // Each byte is i * 7, wrapped to a char. This gives 40 distinct bytes that include zero.
    for (int i = 0; i < 40; ++i) binary[static_cast<size_t>(i)] = static_cast<char>(i * 7);
    Stream(snapin::kAttrRegistrySettings, [&](HFILE f) {
        kmapptWriteKeyEntry(f, 1, 0, "HKEY_LOCAL_MACHINE\\Software\\A\\B");
        Value(f, 1, "HKEY_CURRENT_USER", "Top", 2, "at the root");
        Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Path", 2, "C:\\ONE");
        // Path and path are both listed. Unlike macros, value names here are not folded by case,
        // which makes 6 rows under V.
        Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "path", 2, "C:\\TWO");
        // A type-4 value named "Named" is written back under the name "(Default)".
        Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Named", 4, "default text");
        Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Bytes", 1, binary);
        // Two bytes of type-3 data come back padded to four with zeros.
        Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Short", 3, std::string("\x34\x12", 2));
        Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Expand", 6, std::string("%PATH%\0", 7));
        Value(f, 1, "HKEY_NOWHERE\\Software", "Lost", 2, "kept");
    });
    // The value under no known root is no line: the page says so, and keeps it.
    int told = 0;
    // The single value under the unknown root is counted here and written back last.
    driver_.OnMessageBox("1 of the settings stored for this page cannot be shown here.", [&](const ModalElement& box) {
        ++told;
        ui::Click(box.window, IDOK);
    });
    Details(0, [&](HWND, HWND page) {
        ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software", "V"}));
        EXPECT_EQ(SendDlgItemMessageA(page, IDC_VALUE_LIST, LVM_GETITEMCOUNT, 0, 0), 6);
        // Nothing is edited; the page is only marked modified, so the save shows how the entries
        // read are written back.
        g_page->SetModified();
    });
    // The expected order puts the HKEY_CURRENT_USER value first, then the A\B key before the
    // values under V, and the unknown root last.
    EXPECT_EQ(Saved(snapin::kAttrRegistrySettings), ExpectedRecords([&](HFILE f) {
                  Value(f, 1, "HKEY_CURRENT_USER", "Top", 2, "at the root");
                  kmapptWriteKeyEntry(f, 1, 0, "HKEY_LOCAL_MACHINE\\Software\\A\\B");
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Path", 2, "C:\\ONE");
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "path", 2, "C:\\TWO");
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "(Default)", 4, "default text");
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Bytes", 1, binary);
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Short", 3, std::string("\x34\x12\0\0", 4));
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\V", "Expand", 6, std::string("%PATH%\0", 7));
                  Value(f, 1, "HKEY_NOWHERE\\Software", "Lost", 2, "kept");
              }));
    EXPECT_EQ(told, 1);
}

TEST_F(RegistrySettingsPageTest, APersonAddsKeysAndValuesAndBadLabelsAreRefused) {
    Stream(snapin::kAttrRegistrySettings,
           [](HFILE f) { Value(f, 1, "HKEY_LOCAL_MACHINE\\Software", "Path", 2, "C:\\ONE"); });
    int refused = 0;
    Details(0, [&](HWND, HWND page) {
        ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software"}));
        // PATH is the name of a shown value: message 139, then Cancel.
        driver_.OnPopupMenu([](const vpr::user::PopupMenu& menu) { return ui::ChooseMenuItem(menu, "Te&xt"); });
        driver_.OnDialog(IDD_STRING_VALUE, [](const ModalElement& dialog) {
            ui::ReplaceText(dialog.window, IDC_STRING_NAME, "PATH");
            ui::ReplaceText(dialog.window, IDC_STRING_DATA, "x");
            ui::Click(dialog.window, IDOK);
        });
        driver_.OnMessageBox("Unable to add duplicate registry value \"PATH\"", [&](const ModalElement& box) {
            ++refused;
            ui::Click(box.window, IDOK);
        });
        driver_.OnDialog(IDD_STRING_VALUE, [](const ModalElement& dialog) { ui::Click(dialog.window, IDCANCEL); });
        ui::Click(page, IDC_VALUE_ADD);

        // A new key, then labels that would read back as another tree.
        ui::Click(page, IDC_KEY_ADD);
        // A new key starts with the label "New Item".
        EXPECT_EQ(Label(page), "New Item");
        ui::EditLabel(page, IDC_KEY_TREE, std::string("Tool"));
        EXPECT_EQ(Label(page), "Tool");
        // Only one box is armed, for the backslash label. The empty label that follows is refused
        // with no box; otherwise the driver would record an unexpected one.
        driver_.OnMessageBox("The entry contains the invalid character '\\'", [](const ModalElement& box) {
            ui::Click(box.window, IDOK);
        });
        ui::Click(page, IDC_KEY_MODIFY);
        ui::EditLabel(page, IDC_KEY_TREE, std::string("A\\B"));
        EXPECT_EQ(Label(page), "Tool");
        ui::Click(page, IDC_KEY_MODIFY);
        ui::EditLabel(page, IDC_KEY_TREE, std::string(""));
        EXPECT_EQ(Label(page), "Tool");

        // A DWORD and a binary value under it.
        driver_.OnPopupMenu([](const vpr::user::PopupMenu& menu) { return ui::ChooseMenuItem(menu, "D&WORD"); });
        driver_.OnDialog(IDD_DWORD_VALUE, [](const ModalElement& dialog) {
            ui::ReplaceText(dialog.window, IDC_DWORD_NAME, "Count");
            // The data is read as hex: "ff" is 255, saved as the four bytes ff 00 00 00.
            ui::ReplaceText(dialog.window, IDC_DWORD_DATA, "ff");
            ui::Click(dialog.window, IDOK);
        });
        ui::Click(page, IDC_VALUE_ADD);
        driver_.OnPopupMenu([](const vpr::user::PopupMenu& menu) { return ui::ChooseMenuItem(menu, "&Binary"); });
        driver_.OnDialog(IDD_BINARY_VALUE, [](const ModalElement& dialog) {
            ui::ReplaceText(dialog.window, IDC_BINARY_NAME, "Blob");
            // Typed as hex into the byte editor, "41" becomes the single byte 'A'.
            ui::Type(dialog.window, IDC_HEX_EDIT, "41");
            ui::Click(dialog.window, IDOK);
        });
        ui::Click(page, IDC_VALUE_ADD);
    });
    EXPECT_EQ(refused, 1);
    // The values of the new key Tool are expected before the Software key's own value Path.
    EXPECT_EQ(Saved(snapin::kAttrRegistrySettings), ExpectedRecords([](HFILE f) {
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\Tool", "Count", 3, std::string("\xff\0\0\0", 4));
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software\\Tool", "Blob", 1, "A");
                  Value(f, 1, "HKEY_LOCAL_MACHINE\\Software", "Path", 2, "C:\\ONE");
              }));
}

// What a person does on the page, as a table: each case starts from its
// stream, acts on the page and compares the records saved.
struct EditCase {
    // One table row. stream writes the stored entries, edit acts on the open page, and saved
    // writes the records the save must match.
    const char* name;
    std::function<void(HFILE)> stream;
    std::function<void(RegistrySettingsPageTest&, HWND)> edit;
    std::function<void(HFILE)> saved;
};

// Writes a key entry with the subtype given and the fixed 0 argument.
void Key(HFILE f, DWORD subtype, const char* key) { kmapptWriteKeyEntry(f, subtype, 0, key); }
// Copies the four bytes of n in the machine's byte order, matching what the DWORD editor saves.
std::string Dword(uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

// The value rows are sorted by name; the first row has the name given.
int Row(HWND page, const std::string& name) {
    LVFINDINFOA find{};
    find.flags = LVFI_STRING;
    find.psz = name.c_str();
    // A start index of -1 searches from the first row. The result is -1 when no row matches, which
    // ModifyValue asserts against.
    return static_cast<int>(
        SendDlgItemMessageA(page, IDC_VALUE_LIST, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// Modify on the named value: the editor's name and data replaced, then OK.
void ModifyValue(RegistrySettingsPageTest& t, HWND page, const std::string& name, int dialogId,
                 const std::function<void(HWND)>& fill) {
    // ASSERT in a void helper returns only from the helper. The case then goes on without the
    // Modify click.
    ASSERT_GE(Row(page, name), 0) << name;
    ui::SelectRow(page, IDC_VALUE_LIST, Row(page, name));
    // fill is copied into the answer so it is still valid whenever the dialog opens.
    t.driver().OnDialog(dialogId, [fill](const ModalElement& dialog) {
        fill(dialog.window);
        ui::Click(dialog.window, IDOK);
    });
    ui::Click(page, IDC_VALUE_MODIFY);
}

const char kSoftware[] = "HKEY_LOCAL_MACHINE\\Software";
const char kTools[] = "HKEY_LOCAL_MACHINE\\Software\\Tools";

TEST_F(RegistrySettingsPageTest, WhatAPersonDoesIsSavedAsATable) {
    const EditCase cases[] = {
        {"a new key under a leaf turns the leaf into a path; Remove makes the new key a removal",
         [](HFILE f) { Key(f, 1, kTools); },
         [](RegistrySettingsPageTest&, HWND page) {
             ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software", "Tools"}));
             ui::Click(page, IDC_KEY_ADD);
             ui::EditLabel(page, IDC_KEY_TREE, std::string("Old"));
             // The new key Old was never stored, so Remove turns it into a removal entry of
             // subtype 2. Tools now has a child, so it becomes part of a path and is no longer
             // written as a key of its own.
             ui::Click(page, IDC_REGISTRY_REMOVE);
         },
         [](HFILE f) { Key(f, 2, "HKEY_LOCAL_MACHINE\\Software\\Tools\\Old"); }},
        {"deleting the only child leaves its parent a leaf of subtype 0, written as such",
         [](HFILE f) { Key(f, 1, kTools); },
         [](RegistrySettingsPageTest&, HWND page) {
             ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software", "Tools"}));
             // Tools was Software's only child. Software becomes a leaf and is written as a key of
             // subtype 0.
             ui::Click(page, IDC_KEY_DELETE);
         },
         [](HFILE f) { Key(f, 0, kSoftware); }},
        {"a key with values is deleted only when the question is answered Yes",
         [](HFILE f) {
             Value(f, 1, kTools, "Kept", 2, "no");
             Value(f, 1, "HKEY_LOCAL_MACHINE\\Other\\Child", "Gone", 2, "yes");
         },
         [](RegistrySettingsPageTest& t, HWND page) {
             const char question[] = "The selected registry key has child keys or values.  Are you sure";
             // The first question is answered No, so Tools and its value Kept stay. The second,
             // for Other, is answered Yes, so Other and its child go.
             t.driver().OnMessageBox(question, [](const ModalElement& box) { ui::Click(box.window, IDNO); });
             ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software", "Tools"}));
             ui::Click(page, IDC_KEY_DELETE);
             t.driver().OnMessageBox(question, [](const ModalElement& box) { ui::Click(box.window, IDYES); });
             ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Other"}));
             ui::Click(page, IDC_KEY_DELETE);
         },
         [](HFILE f) { Value(f, 1, kTools, "Kept", 2, "no"); }},
        {"the flags list sets the value's flags; Remove clears them",
         [](HFILE f) {
             Value(f, 1, kTools, "A", 2, "a");
             Value(f, 1, kTools, "B", 2, "b");
         },
         [](RegistrySettingsPageTest&, HWND page) {
             ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software", "Tools"}));
             ui::SelectRow(page, IDC_VALUE_LIST, Row(page, "A"));
             // Sorted: Create always, Create if does not exist, Create if exists.
             ui::SelectRow(page, IDC_REGISTRY_FLAGS, 2);
             ui::SelectRow(page, IDC_VALUE_LIST, Row(page, "B"));
             ui::SelectRow(page, IDC_REGISTRY_FLAGS, 1);
             ui::Click(page, IDC_REGISTRY_REMOVE);
         },
         [](HFILE f) {
             kmapptWriteValueEntry(f, 1, 2, kTools, "A", 2, 1, reinterpret_cast<const BYTE*>("a"));
             kmapptWriteValueEntry(f, 2, 0, kTools, "B", 2, 1, reinterpret_cast<const BYTE*>("b"));
         }},
        {"each editor changes its value's name and data; a text keeps its terminating zero",
         [](HFILE f) {
             Value(f, 1, kTools, "Text", 2, "old");
             Value(f, 1, kTools, "Count", 3, Dword(7));
             Value(f, 1, kTools, "Blob", 1, "\x01\x02");
             // A value with an empty name is listed and edited as "(Default)", and written back
             // under that name.
             Value(f, 1, kTools, "", 4, "default");
         },
         [](RegistrySettingsPageTest& t, HWND page) {
             ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software", "Tools"}));
             ModifyValue(t, page, "Text", IDD_STRING_VALUE, [](HWND d) {
                 ui::ReplaceText(d, IDC_STRING_NAME, "Label");
                 // "old" was stored without a zero. After the edit, "new" is saved as 4 bytes
                 // including the terminating zero.
                 ui::ReplaceText(d, IDC_STRING_DATA, "new");
             });
             ModifyValue(t, page, "Count", IDD_DWORD_VALUE, [](HWND d) {
                 ui::ReplaceText(d, IDC_DWORD_NAME, "Total");
                 ui::ReplaceText(d, IDC_DWORD_DATA, "1f");
             });
             // The byte editor only renames Blob, so its two bytes are saved unchanged.
             ModifyValue(t, page, "Blob", IDD_BINARY_VALUE, [](HWND d) {
                 ui::ReplaceText(d, IDC_BINARY_NAME, "Bytes");
             });
             ModifyValue(t, page, "(Default)", IDD_STRING_VALUE,
                         [](HWND d) { ui::ReplaceText(d, IDC_STRING_DATA, "changed"); });
         },
         [](HFILE f) {
             Value(f, 1, kTools, "Label", 2, std::string("new\0", 4));
             Value(f, 1, kTools, "Total", 3, Dword(0x1f));
             Value(f, 1, kTools, "Bytes", 1, "\x01\x02");
             Value(f, 1, kTools, "(Default)", 4, std::string("changed\0", 8));
         }},
        {"a key holds one default value: the menu grays the second",
         [](HFILE f) { Value(f, 1, kTools, "", 4, "default"); },
         [](RegistrySettingsPageTest& t, HWND page) {
             ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software", "Tools"}));
             t.driver().OnPopupMenu([](const vpr::user::PopupMenu& menu) {
                 std::string why;
                 // ChooseMenuItem picks nothing from a grayed item and explains why. Returning 0
                 // closes the menu without a choice, so no editor opens.
                 EXPECT_EQ(ui::ChooseMenuItem(menu, "De&fault", &why), 0u);
                 EXPECT_EQ(why, "the menu item De&fault is grayed");
                 return 0u;
             });
             ui::Click(page, IDC_VALUE_ADD);
             // Under a key without one, Default adds it with its fixed name.
             ASSERT_TRUE(ui::SelectTreeNode(page, IDC_KEY_TREE, {"HKEY_LOCAL_MACHINE", "Software"}));
             t.driver().OnPopupMenu(
                 [](const vpr::user::PopupMenu& menu) { return ui::ChooseMenuItem(menu, "De&fault"); });
             // Only the data is filled in; the editor keeps the fixed name "(Default)".
             t.driver().OnDialog(IDD_STRING_VALUE, [](const ModalElement& dialog) {
                 ui::ReplaceText(dialog.window, IDC_STRING_DATA, "second");
                 ui::Click(dialog.window, IDOK);
             });
             ui::Click(page, IDC_VALUE_ADD);
         },
         [](HFILE f) {
             Value(f, 1, kTools, "(Default)", 4, "default");
             Value(f, 1, kSoftware, "(Default)", 4, "second");
         }},
    };
    // Each case replaces the stream and opens the details anew in the one running host. Its saved
    // records are then compared with those written by its saved function.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stream(snapin::kAttrRegistrySettings, c.stream);
        Details(0, [&](HWND, HWND page) { c.edit(*this, page); });
        EXPECT_EQ(Saved(snapin::kAttrRegistrySettings), ExpectedRecords(c.saved));
    }
}

}  // namespace
