// The Fault Tolerance page of an application: the two lists, the back links
// on the listed applications, the rights of the associated objects and bits
// 0x18 of "App:Flags".
#include "page_host_fixture.h"
#include "prsht.h"
#include "vpr/adminhost/admin_host.h"

namespace faults = vpr::directory::faults;
namespace ui = vpr::user::ui;

namespace {

// WP is associated with jdoe; both lists are on.
class FaultTolerancePageTest : public PageHostTest {
protected:
    void Seed() override {
        tree_.Set("WP.sales.acme", "App:Back Link", {"jdoe.sales.acme"}).Set("WP.sales.acme", "App:Flags", {"24"});
    }

    int Edit(const std::string& lines) { return Run("details WP.sales.acme\npage Fault Tolerance\n" + lines + "ok\n"); }

    std::string Lists() { return Stored({"WP.sales.acme"}, {"App:Fault Tolerance", "App:Load Balancing", "App:Flags"}); }
    std::string Listed(const std::vector<std::string>& apps) { return Stored(apps, {"App:Alt Back Link", "ACL"}); }
};

TEST_F(FaultTolerancePageTest, AFirstRowGetsLevelZeroAndTheAssociatedObjectsGetRights) {
    EXPECT_EQ(Edit("pick Calc.sales.acme\npress 2708\npick Draw.sales.acme\npress 2703\n"), 0) << output_;
    EXPECT_NE(output_.find("saved WP.sales.acme (0)"), std::string::npos) << output_;
    EXPECT_EQ(Lists(), "WP.sales.acme App:Fault Tolerance: Calc.sales.acme;0;0\n"
                       "WP.sales.acme App:Load Balancing: Draw.sales.acme\n"
                       "WP.sales.acme App:Flags: 24\n");
    EXPECT_EQ(Listed({"Calc.sales.acme", "Draw.sales.acme"}),
              "Calc.sales.acme App:Alt Back Link: WP.sales.acme\n"
              "Calc.sales.acme ACL: [All Attributes Rights];jdoe.sales.acme;3\n"
              "Draw.sales.acme App:Alt Back Link: WP.sales.acme\n"
              "Draw.sales.acme ACL: [All Attributes Rights];jdoe.sales.acme;3\n");
}

TEST_F(FaultTolerancePageTest, UpOnAStoredEntryRewritesBothMovedRows) {
    tree_.Set("WP.sales.acme", "App:Fault Tolerance", {"Draw.sales.acme;1;7", "Calc.sales.acme;0;5"});
    EXPECT_EQ(Edit("show 2707\nchoose 2707 Draw.sales.acme\npress 2710\nshow 2707\n"), 0) << output_;
    EXPECT_NE(output_.find("2707:\n  Calc.sales.acme\n  Draw.sales.acme\n"), std::string::npos) << output_;  // level order
    EXPECT_NE(output_.find("2707:\n* Draw.sales.acme\n  Calc.sales.acme\n"), std::string::npos) << output_;
    Texts values = Values("WP.sales.acme", "App:Fault Tolerance");
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (Texts{"Calc.sales.acme;1;5", "Draw.sales.acme;0;7"}));
}

// Deleted from both lists: the listed application no longer names WP and
// jdoe's rights on it go.
TEST_F(FaultTolerancePageTest, AnApplicationDeletedFromBothListsLosesItsBackLink) {
    tree_.Set("WP.sales.acme", "App:Fault Tolerance", {"Calc.sales.acme;0;0"})
        .Set("WP.sales.acme", "App:Load Balancing", {"Calc.sales.acme"})
        .Set("Calc.sales.acme", "App:Alt Back Link", {"WP.sales.acme"})
        .Grant("Calc.sales.acme", "jdoe.sales.acme", "[All Attributes Rights]", 3);
    EXPECT_EQ(Edit("choose 2707 Calc.sales.acme\npress 2809\nchoose 2702 Calc.sales.acme\npress 2704\n"), 0) << output_;
    EXPECT_EQ(Lists(), "WP.sales.acme App:Flags: 24\n");
    EXPECT_EQ(Listed({"Calc.sales.acme"}), "");
}

// Moved in one list (removed and added again) and deleted from the other:
// it is still listed, so its back link and the rights stay.
TEST_F(FaultTolerancePageTest, MovedInOneListAndDeletedFromTheOtherKeepsItsBackLink) {
    tree_.Set("WP.sales.acme", "App:Fault Tolerance", {"Calc.sales.acme;0;0", "Draw.sales.acme;1;0"})
        .Set("WP.sales.acme", "App:Load Balancing", {"Calc.sales.acme"})
        .Set("Calc.sales.acme", "App:Alt Back Link", {"WP.sales.acme"})
        .Grant("Calc.sales.acme", "jdoe.sales.acme", "[All Attributes Rights]", 3);
    EXPECT_EQ(Edit("choose 2707 Calc.sales.acme\npress 2711\nchoose 2702 Calc.sales.acme\npress 2704\n"), 0) << output_;
    Texts values = Values("WP.sales.acme", "App:Fault Tolerance");
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (Texts{"Calc.sales.acme;1;0", "Draw.sales.acme;0;0"}));
    EXPECT_EQ(Values("WP.sales.acme", "App:Load Balancing"), Texts{});
    EXPECT_EQ(Listed({"Calc.sales.acme"}), "Calc.sales.acme App:Alt Back Link: WP.sales.acme\n"
                                           "Calc.sales.acme ACL: [All Attributes Rights];jdoe.sales.acme;3\n");
}

// Only bits 0x18 change, on the flags as they are when the page saves.
TEST_F(FaultTolerancePageTest, OnlyItsOwnFlagsChangeEvenAfterAnotherChange) {
    vpr::user::UiDriver driver;
    driver.OnDialog(vpr::adminhost::kDetailsDialogId, [this](const vpr::user::ModalElement& sheet) {
        TCITEMA item{};
        char title[64] = {};
        item.mask = TCIF_TEXT;
        item.pszText = title;
        item.cchTextMax = sizeof title;
        HWND tabs = GetDlgItem(sheet.window, IDC_PROPSHEET_TABS);
        int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
            if (std::string(title) == "Fault Tolerance") ui::ClickTab(sheet.window, i);
        }
        HWND page = vpr::adminhost::AdminHost::DetailsPage(sheet.window);
        ui::Check(page, 2706, false);
        tree_.Set("WP.sales.acme", "App:Flags", {std::to_string(0x401 | 0x18)});  // another page saved first
        ui::Click(sheet.window, IDOK);
    });
    EXPECT_EQ(host_.OpenDetails("WP.sales.acme").saveResult, 0);
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_EQ(Values("WP.sales.acme", "App:Flags"), Texts{std::to_string(0x401 | 0x08)});
}

// The fault-tolerance list's request fails, the flags are written: the save
// reports the first failure.
TEST_F(FaultTolerancePageTest, AFailingFirstStepKeepsItsStatus) {
    faults::FailModify(DIR_ERR_STORE, 2);  // jdoe's grant, Calc's back link, then WP's list
    EXPECT_EQ(Run("answer ok The \"Fault Tolerance\" page failed\n"
                  "details WP.sales.acme\npage Fault Tolerance\npick Calc.sales.acme\npress 2708\n"
                  "check 2701 off\nok\n"),
              0)
        << output_;
    EXPECT_NE(output_.find("Error code: -620\n"), std::string::npos) << output_;
    EXPECT_EQ(Lists(), "WP.sales.acme App:Flags: 16\n");
}

// Another administrator removes F1 after it was picked and before OK: its
// row is not written, a box names it, and Calc, picked with it, and the
// flags are saved. With an associated object the rights grant meets the
// removal first, without one the back link.
TEST_F(FaultTolerancePageTest, AnApplicationRemovedMeanwhileIsNamedAndLeftOut) {
    struct Case {
        const char* name;
        bool associated;  // WP is associated with jdoe
        int add;          // the list's Add button
        const char* expected;
    } cases[] = {
        {"fault tolerance", false, 2708,
         "WP.sales.acme App:Fault Tolerance: Calc.sales.acme;0;0\nWP.sales.acme App:Flags: 16\n"},
        {"fault tolerance with an associated object", true, 2708,
         "WP.sales.acme App:Fault Tolerance: Calc.sales.acme;0;0\nWP.sales.acme App:Flags: 16\n"},
        {"load balancing", false, 2703,
         "WP.sales.acme App:Load Balancing: Calc.sales.acme\nWP.sales.acme App:Flags: 16\n"},
    };
    for (const Case& c : cases) {
        tree_.Set("WP.sales.acme", "App:Back Link", c.associated ? Texts{"jdoe.sales.acme"} : Texts{})
            .Set("WP.sales.acme", "App:Flags", {"24"})
            .Set("WP.sales.acme", "App:Fault Tolerance", {})
            .Set("WP.sales.acme", "App:Load Balancing", {})
            .Set("Calc.sales.acme", "App:Alt Back Link", {});
        ASSERT_EQ(theAppLibrary.CreateObject(context_, "F1.sales.acme", "App:Application", "F1.EXE", "F1", 0), 0);
        vpr::user::UiDriver driver;
        PickThenRemove(driver, {"Calc", "F1"}, "F1.sales.acme");
        EXPECT_EQ(Run("answer ok The object\ndetails WP.sales.acme\npage Fault Tolerance\npress " +
                      std::to_string(c.add) + "\ncheck 2701 off\nok\n"),
                  0)
            << c.name << "\n" << output_;
        EXPECT_NE(output_.find(GoneBox("F1.sales.acme")), std::string::npos)
            << c.name << "\n" << output_;
        EXPECT_NE(output_.find("saved WP.sales.acme (0)"), std::string::npos) << c.name;
        EXPECT_EQ(Lists(), c.expected) << c.name;
        EXPECT_EQ(Values("Calc.sales.acme", "App:Alt Back Link"), Texts{"WP.sales.acme"}) << c.name;
    }
}

// WP's lists cannot be read (a damaged value): the page says so with the
// code, shows nothing, takes no change and saves nothing.
TEST_F(FaultTolerancePageTest, AFailedReadSaysItsCodeAndSavesNothing) {
    tree_.Set("WP.sales.acme", "App:Fault Tolerance", {"Calc.sales.acme;0;0"});
    DamageWP("App:Fault Tolerance");
    std::string before = ObjectRows("wp");
    EXPECT_EQ(Run("answer ok The application's attributes cannot be read (error code -625).\n"
                  "details WP.sales.acme\npage Fault Tolerance\nshow 2707\ncheck 2701 off\nok\n"),
              1)
        << output_;
    EXPECT_NE(output_.find("2707:\n"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("Calc.sales.acme"), std::string::npos) << output_;  // nothing shown
    EXPECT_NE(output_.find("error:"), std::string::npos) << output_;           // the check box is disabled
    EXPECT_NE(output_.find("saved WP.sales.acme (0)"), std::string::npos) << output_;
    EXPECT_EQ(ObjectRows("wp"), before);
}

TEST_F(FaultTolerancePageTest, UpAndDownFollowTheSelection) {
    tree_.Set("WP.sales.acme", "App:Fault Tolerance", {"Calc.sales.acme;0;0", "Draw.sales.acme;1;0"});
    EXPECT_EQ(Run("details WP.sales.acme\npage Fault Tolerance\nchoose 2707 Calc.sales.acme\npress 2710\n"
                  "choose 2707 Draw.sales.acme\npress 2711\nchoose 2707 Calc.sales.acme add\npress 2711\ncancel\n"),
              1)
        << output_;
    // Up on the first entry, Down on the last and both with two selected are disabled.
    size_t errors = 0;
    for (size_t at = output_.find("error:"); at != std::string::npos; at = output_.find("error:", at + 1)) ++errors;
    EXPECT_EQ(errors, 3u) << output_;
}

}  // namespace
