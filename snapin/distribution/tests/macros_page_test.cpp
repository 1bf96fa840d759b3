// The Macros page in the host: macros read from the stream, what a person
// adds, changes, deletes and imports, and the records saved, as a table.
#include "page_host_fixture.h"
#include "snapin/core/schema_names.h"
#include "snapin/distribution/distribution_resource.h"
#include "snapin/distribution/macros_page.h"

namespace {

namespace ui = vpr::user::ui;
using vpr::user::ModalElement;

// Set each time the host asks MakeMacros for a page, so a test can reach the live page object. The
// last test asks it IsModified. The shown code never resets it.
CMacrosPage* g_page = nullptr;
CDialog* MakeMacros() { return g_page = new CMacrosPage; }
// The host is started with this one slot, and MakeMacros is its factory. The slot's numbers are
// passed to the host as they stand.
const std::vector<PageSlot> kSlots = {{65, 322, 1, MakeMacros}};

// Builds the expected saved record for one macro. For example, Macro("Path", "C:\\A") gives
// "[Macro]\nName=Path\nValue=C:\\A". The tables compare Saved with lists of these.
std::string Macro(const std::string& name, const std::string& value) {
    return "[Macro]\nName=" + name + "\nValue=" + value;
}

// Counts the rows the page's list view shows. The first case expects 2 from three streamed macros,
// because Path and PATH collapse to one line.
int Lines(HWND page) { return static_cast<int>(SendDlgItemMessageA(page, IDC_MACRO_LIST, LVM_GETITEMCOUNT, 0, 0)); }

class MacrosPageTest : public PageHostFixture {
protected:
    void SetUp() override { Start(kSlots); }
    void TearDown() override {
        // The driver is checked before the host stops. That way an unexpected dialog or an armed
        // answer left unused is reported as a failure of this test.
        ExpectDriverDone();
        PageHostFixture::TearDown();
    }

public:
    // The person fills in the editor (dialog 328) and presses OK.
    void Fill(const std::string& name, const std::string& value) {
        // Only arms an answer for the next editor dialog; nothing opens here. So Fill must come
        // before the click that opens the editor. Answers armed for the same dialog are used in
        // the order armed, which the percent-sign test relies on.
        driver_.OnDialog(IDD_STRING_VALUE, [=](const ModalElement& dialog) {
            ui::ReplaceText(dialog.window, IDC_STRING_NAME, name);
            ui::ReplaceText(dialog.window, IDC_STRING_DATA, value);
            ui::Click(dialog.window, IDOK);
        });
    }
    void Add(HWND page, const std::string& name, const std::string& value) {
        Fill(name, value);
        // The Add click opens the editor that Fill armed, so the answer runs as a result of this
        // click.
        ui::Click(page, IDC_MACRO_ADD);
    }
    // Selects the lines numbered (from 0), the first alone.
};

// One table row. The name goes to SCOPED_TRACE, stream writes the stored macros, edit acts on the
// open page, and saved holds the records expected from the save.
struct Case {
    const char* name;
    std::function<void(HFILE)> stream;
    std::function<void(MacrosPageTest&, HWND)> edit;
    Records saved;
};

TEST_F(MacrosPageTest, MacrosReadEditedAndSavedAsATable) {
    const Case cases[] = {
        {"names that differ only in case show the first; written by name",
         [](HFILE f) {
             kmapptWriteMacroEntry(f, 1, "Path", "C:\\A");
             // Differs from Path only in case, so it is not listed and not written. That leaves
             // Path and Zone as the 2 rows.
             kmapptWriteMacroEntry(f, 1, "PATH", "C:\\B");
             kmapptWriteMacroEntry(f, 1, "Zone", "1");
         },
         [](MacrosPageTest& t, HWND page) {
             EXPECT_EQ(Lines(page), 2);
             t.Add(page, "Alpha", "x");
         },
         {Macro("Alpha", "x"), Macro("Path", "C:\\A"), Macro("Zone", "1")}},
        {"a stream in any order: listed and written by name, the first of a name in any case kept",
         [](HFILE f) {
             // Folded by case these are four names: Zeta, alpha, Beta and gamma. The first
             // spelling of each is kept, and the saved records come back ordered alphabetically
             // regardless of case.
             for (const char* name : {"Zeta", "alpha", "Beta", "ALPHA", "gamma", "beta"})
                 kmapptWriteMacroEntry(f, 1, name, name);
         },
         [](MacrosPageTest& t, HWND page) {
             EXPECT_EQ(Lines(page), 4);
             t.Add(page, "Delta", "d");
         },
         {Macro("alpha", "alpha"), Macro("Beta", "Beta"), Macro("Delta", "d"), Macro("gamma", "gamma"),
          Macro("Zeta", "Zeta")}},
        {"Modify may rename to a taken name: both written",
         [](HFILE f) {
             kmapptWriteMacroEntry(f, 1, "A", "1");
             kmapptWriteMacroEntry(f, 1, "B", "2");
         },
         [](MacrosPageTest& t, HWND page) {
             // Row 1 is B. It is renamed to "a", which differs from the listed "A" only in case.
             // Unlike Add, Modify accepts this, so both macros are saved.
             SelectRows(page, IDC_MACRO_LIST, {1});
             t.Fill("a", "3");
             ui::Click(page, IDC_MACRO_MODIFY);
         },
         {Macro("A", "1"), Macro("a", "3")}},
        {"two adjacent lines selected: Delete removes both",
         [](HFILE f) {
             for (const char* name : {"A", "B", "C", "D"}) kmapptWriteMacroEntry(f, 1, name, "v");
         },
         [](MacrosPageTest&, HWND page) {
             // Rows 1 and 2 are B and C, so only A and D remain.
             SelectRows(page, IDC_MACRO_LIST, {1, 2});
             ui::Click(page, IDC_MACRO_DELETE);
         },
         {Macro("A", "v"), Macro("D", "v")}},
        {"three adjacent lines selected: Delete removes them all",
         [](HFILE f) {
             for (const char* name : {"A", "B", "C", "D"}) kmapptWriteMacroEntry(f, 1, name, "v");
         },
         [](MacrosPageTest&, HWND page) {
             SelectRows(page, IDC_MACRO_LIST, {0, 1, 2});
             ui::Click(page, IDC_MACRO_DELETE);
         },
         {Macro("D", "v")}},
    };
    // All cases run in the one host started by SetUp. Each iteration replaces the stream, opens
    // the details, saves and checks the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream(snapin::kAttrMacros, c.stream);
        auto outcome = Details(0, [&](HWND, HWND page) { c.edit(*this, page); });
        EXPECT_EQ(outcome.saveResult, 0);
        EXPECT_EQ(Saved(snapin::kAttrMacros), c.saved);
    }
}

TEST_F(MacrosPageTest, APercentSignAndANameListedInAnotherCaseAreRefusedAndTheEditorRunsAgain) {
    Stream(snapin::kAttrMacros, [](HFILE f) { kmapptWriteMacroEntry(f, 1, "Path", "C:\\A"); });
    std::vector<std::string> messages;
    // Records each box as "caption: text" and closes it with OK, so the order of refusals can be
    // compared afterwards.
    auto answer = [&](const ModalElement& box) {
        messages.push_back(box.caption + ": " + box.text);
        ui::Click(box.window, IDOK);
    };
    driver_.OnMessageBox("Macro names", answer);
    driver_.OnMessageBox("Unable to add", answer);
    Details(0, [&](HWND, HWND page) {
        // First run: the name holds '%'. It is refused with a warning and the editor runs again.
        Fill("50%", "v");
        // Run again with what was typed: the name is corrected twice.
        driver_.OnDialog(IDD_STRING_VALUE, [](const ModalElement& dialog) {
            char name[64] = {};
            GetDlgItemTextA(dialog.window, IDC_STRING_NAME, name, sizeof name);
            EXPECT_STREQ(name, "50%");
            // "path" matches the listed "Path" when case is ignored, so Add refuses it as a
            // duplicate.
            ui::ReplaceText(dialog.window, IDC_STRING_NAME, "path");
            ui::Click(dialog.window, IDOK);
        });
        // The third run of the editor replaces both fields. "Width" is new, so it is added.
        Fill("Width", "50");
        ui::Click(page, IDC_MACRO_ADD);
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"Dravik Warning: Macro names cannot contain the character '%'.",
                                                  "Dravik Error: Unable to add duplicate registry value \"path\""}));
    EXPECT_EQ(driver_.Beeps().size(), 1u);
    EXPECT_EQ(Saved(snapin::kAttrMacros), (Records{Macro("Path", "C:\\A"), Macro("Width", "50")}));
}

TEST_F(MacrosPageTest, AnImportAddsNewNamesAndKeepsTheListedValues) {
    // Writes a template as bytes to the file that the open dialog sees as C:\MACROS.QMT under the
    // scratch machine's root.
    std::string bytes = TemplateBytes([](HFILE f) {
        kmapptWriteMacroEntry(f, 1, "PATH", "C:\\OTHER");
        kmapptWriteMacroEntry(f, 1, "Home", "H:\\");
    });
    FILE* out = std::fopen((machine_.root() + "/c/MACROS.QMT").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    Stream(snapin::kAttrMacros, [](HFILE f) { kmapptWriteMacroEntry(f, 1, "Path", "C:\\A"); });
    Details(0, [&](HWND, HWND page) {
        // The same file is imported twice. PATH matches the listed Path and keeps its value C:\A,
        // and Home is added only once, so 2 rows remain after both imports.
        for (int round = 0; round < 2; ++round) {
            driver_.OnFileDialog([](const ModalElement& dialog) {
                ui::ReplaceText(dialog.window, 1152, "C:\\MACROS.QMT");
                ui::Click(dialog.window, IDOK);
            });
            ui::Click(page, IDC_MACRO_IMPORT);
        }
        EXPECT_EQ(Lines(page), 2);
    });
    EXPECT_EQ(Saved(snapin::kAttrMacros), (Records{Macro("Home", "H:\\"), Macro("Path", "C:\\A")}));
}

TEST_F(MacrosPageTest, WithoutTheWriteRightTheLinesShowAndNothingEdits) {
    Stream(snapin::kAttrMacros, [](HFILE f) { kmapptWriteMacroEntry(f, 1, "Path", "C:\\A"); });
    // The logged-in user holds only the read right on all attributes, so the page opens read-only.
    tree_.User("reader.acme").Grant(kObject, "reader.acme", "[All Attributes Rights]", DIR_ATTR_READ).LogIn("reader.acme");
    Details(0, [&](HWND, HWND page) {
        EXPECT_EQ(Lines(page), 1);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_MACRO_LIST)));
        for (int id : {IDC_MACRO_ADD, IDC_MACRO_DELETE, IDC_MACRO_IMPORT, IDC_MACRO_MODIFY})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        // No editor answer is armed here. If an editor opened, the driver would record an
        // unexpected dialog and TearDown would fail.
        ui::DoubleClickRow(page, IDC_MACRO_LIST, 0);  // no editor opens
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_MACRO_MODIFY)));
        EXPECT_FALSE(g_page->IsModified());
    });
}

}  // namespace
