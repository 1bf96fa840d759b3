// The Applications page of users, groups and containers: flags clicked and
// toggled, applications added and deleted, and what is stored on both sides.
#include "page_host_fixture.h"

namespace faults = vpr::directory::faults;

namespace {

// The attributes read from jdoe's entry when comparing: its associations and its ACL.
const std::vector<std::string> kObjectSide = {"App:Associations", "ACL"};

struct FlagCase {
    const char* name;
    const char* stored;    // jdoe's stored associations with WP and Calc ("" none; "WP" launcher only; "both")
    const char* edits;     // lines on the page
    const char* expected;  // jdoe's values and ACLs, then the back links of WP and Calc
    bool request;          // the save sends a modify request
};

class ApplicationsFlagTest : public PageHostTest, public ::testing::WithParamInterface<FlagCase> {
protected:
    // Builds the stored state: nothing for "", WP for "WP", WP then Calc for "both"; each
    // application gets a ";1;0" value, a back link to jdoe and, as the expected texts show, ACL
    // entries on jdoe naming it with 1 and 3.
    void Seed() override {
        std::string stored = GetParam().stored;
        std::vector<std::string> apps;
        if (stored == "WP" || stored == "both") apps.push_back("WP.sales.acme");
        if (stored == "both") apps.push_back("Calc.sales.acme");
        std::vector<std::string> values;
        for (const std::string& app : apps) {
            values.push_back(app + ";1;0");
            tree_.Set(app, "App:Back Link", {"jdoe.sales.acme"})
                .Grant("jdoe.sales.acme", app, "[Entry Rights]", 1)
                .Grant("jdoe.sales.acme", app, "[All Attributes Rights]", 3);
        }
        // Left unset for "", so jdoe then has no associations attribute at all.
        if (!values.empty()) tree_.Set("jdoe.sales.acme", "App:Associations", values);
    }

    // jdoe's lines come first, then the back links of WP and Calc, in the same form as kWPStored.
    std::string Sides() {
        return PageHostTest::Stored({"jdoe.sales.acme"}, kObjectSide) +
               PageHostTest::Stored({"WP.sales.acme", "Calc.sales.acme"}, {"App:Back Link"});
    }
};

TEST_P(ApplicationsFlagTest, StoresBothSides) {
    const FlagCase& c = GetParam();
    // A case that must send no request makes every modify fail, so the "saved ... (0)" line
    // checked below proves the save wrote nothing.
    if (!c.request) faults::FailModify(DIR_ERR_STORE);
    EXPECT_EQ(Run(std::string("details jdoe.sales.acme\npage Applications\n") + c.edits + "ok\n"), 0) << output_;
    EXPECT_NE(output_.find("saved jdoe.sales.acme (0)"), std::string::npos) << output_;
    EXPECT_EQ(Sides(), c.expected);
}

// Exactly what Seed stores for "WP"; the expected result of the WP cases that change nothing.
const std::string kWPStored = "jdoe.sales.acme App:Associations: WP.sales.acme;1;0\n"
                              "jdoe.sales.acme ACL: [Entry Rights];WP.sales.acme;1\n"
                              "jdoe.sales.acme ACL: [All Attributes Rights];WP.sales.acme;3\n"
                              "WP.sales.acme App:Back Link: jdoe.sales.acme\n";
const std::string kBothStored = "jdoe.sales.acme App:Associations: WP.sales.acme;1;0\n"
                                "jdoe.sales.acme App:Associations: Calc.sales.acme;1;0\n"
                                "jdoe.sales.acme ACL: [Entry Rights];WP.sales.acme;1\n"
                                "jdoe.sales.acme ACL: [All Attributes Rights];WP.sales.acme;3\n"
                                "jdoe.sales.acme ACL: [Entry Rights];Calc.sales.acme;1\n"
                                "jdoe.sales.acme ACL: [All Attributes Rights];Calc.sales.acme;3\n"
                                "WP.sales.acme App:Back Link: jdoe.sales.acme\n"
                                "Calc.sales.acme App:Back Link: jdoe.sales.acme\n";

// Every case that writes also adds two ACL entries on jdoe naming jdoe itself, for Full Name and
// App:Associations; clearing every flag of a stored row removes its value, its ACL entries and
// WP's back link, leaving nothing. Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Flags, ApplicationsFlagTest,
    ::testing::Values(
        FlagCase{"ANewApplicationGetsTheLauncher", "", "pick Calc.sales.acme\npress 4001\n",
                 "jdoe.sales.acme App:Associations: Calc.sales.acme;1;0\n"
                 "jdoe.sales.acme ACL: [Entry Rights];Calc.sales.acme;1\n"
                 "jdoe.sales.acme ACL: [All Attributes Rights];Calc.sales.acme;3\n"
                 "jdoe.sales.acme ACL: Full Name;jdoe.sales.acme;3\n"
                 "jdoe.sales.acme ACL: App:Associations;jdoe.sales.acme;3\n"
                 "Calc.sales.acme App:Back Link: jdoe.sales.acme\n",
                 true},
        FlagCase{"DesktopOnAStoredLauncherGivesNine", "WP", "choose 4000 WP.sales.acme\nalt t\n",
                 "jdoe.sales.acme App:Associations: WP.sales.acme;9;0\n"
                 "jdoe.sales.acme ACL: [Entry Rights];WP.sales.acme;1\n"
                 "jdoe.sales.acme ACL: [All Attributes Rights];WP.sales.acme;3\n"
                 "jdoe.sales.acme ACL: Full Name;jdoe.sales.acme;3\n"
                 "jdoe.sales.acme ACL: App:Associations;jdoe.sales.acme;3\n"
                 "WP.sales.acme App:Back Link: jdoe.sales.acme\n",
                 true},
        FlagCase{"EveryFlagClearedRemovesTheAssociation", "WP", "click 4000 20 5\n", "", true},
        FlagCase{"ANewApplicationClearedWritesNothing", "", "pick Calc.sales.acme\npress 4001\nclick 4000 20 5\n",
                 "", false},
        FlagCase{"DeletedAndAddedAgainWritesNothing", "WP",
                 "choose 4000 WP.sales.acme\npress 4002\npick WP.sales.acme\npress 4001\n", kWPStored.c_str(), false},
        FlagCase{"AClickRightOfTheBoxesChangesNothing", "WP", "click 4000 85 5\n", kWPStored.c_str(), false},
        FlagCase{"AClickBelowTheLastRowChangesNothing", "WP", "click 4000 20 40\n", kWPStored.c_str(), false},
        FlagCase{"AToggleWithNothingSelectedChangesNothing", "WP", "alt t\n", kWPStored.c_str(), false},
        FlagCase{"AToggleWithTwoSelectedChangesNothing", "both",
                 "choose 4000 WP.sales.acme\nchoose 4000 Calc.sales.acme add\nalt t\n", kBothStored.c_str(), false}),
    [](const auto& info) { return std::string(info.param.name); });

class ApplicationsPageTest : public PageHostTest {};

// Mnemonics pressed one after another each toggle their flag of the
// selected row, wherever the focus was.
TEST_F(ApplicationsPageTest, MnemonicsOneAfterAnotherEachToggleTheirFlag) {
    // Several scripts share one test; each result is compared with the exact list of values of
    // jdoe's associations.
    const struct {
        const char* name;
        const char* lines;
        const char* stored;
    } cases[] = {
        {"System Tray, then Force Run", "alt s\nalt f\n", "WP.sales.acme;35;0"},
        {"three in a row", "alt m\nalt t\nalt s\n", "WP.sales.acme;45;0"},
        {"one twice, then another", "alt t\nalt t\nalt f\n", "WP.sales.acme;3;0"},
        {"the Launcher off after another", "alt m\nalt l\n", "WP.sales.acme;4;0"},
        {"from the Add button", "pick\npress 4001\nalt f\nalt m\n", "WP.sales.acme;7;0"},
    };
    for (const auto& c : cases) {
        // Reset before each run, replacing what the previous case saved, so no result carries into
        // the next.
        tree_.Set("jdoe.sales.acme", "App:Associations", {"WP.sales.acme;1;0"});
        EXPECT_EQ(Run(std::string("details jdoe.sales.acme\npage Applications\nchoose 4000 WP.sales.acme\n") +
                      c.lines + "ok\n"),
                  0)
            << c.name << "\n" << output_;
        EXPECT_EQ(Values("jdoe.sales.acme", "App:Associations"), Texts{c.stored}) << c.name;
    }
}

// A deleted application added again is listed again, even when another
// entry's name begins with its name.
TEST_F(ApplicationsPageTest, AnApplicationAddedAgainIsListedAgainBesideALongerName) {
    // The chain of units lets W.sales.acme.us be created beside W.sales.acme, one name beginning
    // with the other.
    tree_.Org("us").Unit("acme.us").Unit("sales.acme.us");
    for (const char* app : {"W.sales.acme", "W.sales.acme.us"})
        ASSERT_EQ(theAppLibrary.CreateObject(context_, app, "App:Application", "W.EXE", "W", 0), 0);
    tree_.Set("jdoe.sales.acme", "App:Associations", {"W.sales.acme;1;0", "W.sales.acme.us;1;0"});
    // Failing every modify shows that deleting W.sales.acme and adding it again sends no request.
    faults::FailModify(DIR_ERR_STORE);
    EXPECT_EQ(Run("details jdoe.sales.acme\npage Applications\nchoose 4000 W.sales.acme\npress 4002\n"
                  "pick W.sales.acme\npress 4001\nshow 4000\nok\n"),
              0)
        << output_;
    // Both are listed after the add, the shorter name first.
    EXPECT_NE(output_.find("4000:\n  W.sales.acme\n  W.sales.acme.us\n"), std::string::npos) << output_;
    EXPECT_NE(output_.find("saved jdoe.sales.acme (0)"), std::string::npos) << output_;
}

// A failed grant to the object: message 91 naming the application, and no
// half of the association is written.
TEST_F(ApplicationsPageTest, AFailedGrantWritesNothingOfTheRow) {
    faults::FailModify(DIR_ERR_STORE, 0);
    // The grant fails, and the script's first line replies OK to the box whose text starts with
    // "Unable to assign".
    EXPECT_EQ(Run("answer ok Unable to assign\ndetails jdoe.sales.acme\npage Applications\n"
                  "pick Calc.sales.acme\npress 4001\nok\n"),
              0)
        << output_;
    EXPECT_NE(output_.find("message Dravik Error: Unable to assign trustee rights to object Calc.sales.acme\n"),
              std::string::npos)
        << output_;
    // Neither jdoe's value nor Calc's back link is written.
    EXPECT_EQ(Values("jdoe.sales.acme", "App:Associations"), Texts{});
    EXPECT_EQ(Values("Calc.sales.acme", "App:Back Link"), Texts{});
}

// Another administrator removes F1 after it was picked and before OK: the
// box says it no longer exists rather than that rights are missing, and
// Calc, picked with it, is saved.
TEST_F(ApplicationsPageTest, AnApplicationRemovedMeanwhileIsNamedAsGone) {
    ASSERT_EQ(theAppLibrary.CreateObject(context_, "F1.sales.acme", "App:Application", "F1.EXE", "F1", 0), 0);
    vpr::user::UiDriver driver;
    // Calc and F1 are picked, and F1.sales.acme is removed from the tree after the pick.
    PickThenRemove(driver, {"Calc", "F1"}, "F1.sales.acme");
    EXPECT_EQ(Run("answer ok The object\ndetails jdoe.sales.acme\npage Applications\npress 4001\nok\n"), 0)
        << output_;
    EXPECT_NE(output_.find(GoneBox("F1.sales.acme")), std::string::npos) << output_;
    EXPECT_NE(output_.find("saved jdoe.sales.acme (0)"), std::string::npos) << output_;
    // Only Calc's row and its back link are stored.
    EXPECT_EQ(Values("jdoe.sales.acme", "App:Associations"), Texts{"Calc.sales.acme;1;0"});
    EXPECT_EQ(Values("Calc.sales.acme", "App:Back Link"), Texts{"jdoe.sales.acme"});
}

// clerk may write jdoe and WP, nothing of Calc and Draw.
class ApplicationsRightsTest : public PageHostTest {
protected:
    // clerk may read and write the attributes of jdoe and WP only; Calc is already associated with
    // jdoe, back link included.
    void Seed() override {
        tree_.User("clerk.acme")
            .Set("jdoe.sales.acme", "App:Associations", {"Calc.sales.acme;1;0"})
            .Set("Calc.sales.acme", "App:Back Link", {"jdoe.sales.acme"});
        for (const char* object : {"jdoe.sales.acme", "WP.sales.acme"})
            tree_.Grant(object, "clerk.acme", "[All Attributes Rights]", DIR_ATTR_READ | DIR_ATTR_WRITE);
        tree_.LogIn("clerk.acme");
    }
};

TEST_F(ApplicationsRightsTest, AnApplicationWithoutRightsIsNamedAndTheRestIsSaved) {
    // Clearing Calc's flags and adding Draw each end in a warning that the script answers with OK,
    // while adding WP goes through.
    EXPECT_EQ(Run("answer ok You have insufficient rights to remove\nanswer ok You have insufficient rights to add\n"
                  "details jdoe.sales.acme\npage Applications\nclick 4000 20 5\n"
                  "pick Draw.sales.acme WP.sales.acme\npress 4001\nok\n"),
              0)
        << output_;
    EXPECT_NE(output_.find("message Dravik Warning: You have insufficient rights to remove the application "
                           "object\\n\"Calc.sales.acme\"\\nfrom this object's application list.\\nAll other changes "
                           "will be saved.\n"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("message Dravik Warning: You have insufficient rights to add the application "
                           "object\\n\"Draw.sales.acme\"\\nto this object's application list.\\n"),
              std::string::npos)
        << output_;
    // Calc's refused removal keeps its value, and WP is added with its back link.
    EXPECT_EQ(Values("jdoe.sales.acme", "App:Associations"), (Texts{"Calc.sales.acme;1;0", "WP.sales.acme;1;0"}));
    EXPECT_EQ(Values("WP.sales.acme", "App:Back Link"), Texts{"jdoe.sales.acme"});
}

// Without the right to write jdoe's associations the list takes no clicks,
// toggles or additions.
class ApplicationsReadOnlyTest : public PageHostTest {
protected:
    void Seed() override {
        // guest is given no rights, so jdoe's associations cannot be written.
        tree_.User("guest.acme").Set("jdoe.sales.acme", "App:Associations", {"WP.sales.acme;1;0"}).LogIn("guest.acme");
    }
};

TEST_F(ApplicationsReadOnlyTest, TheListIsReadOnly) {
    faults::FailModify(DIR_ERR_STORE);
    // Run returns 1 because the disabled Add cannot be pressed; with every modify failing, "saved
    // (0)" and the unchanged value show that nothing was sent.
    EXPECT_EQ(Run("details jdoe.sales.acme\npage Applications\nclick 4000 20 5\nchoose 4000 WP.sales.acme\nalt t\n"
                  "press 4001\nok\n"),
              1)
        << output_;
    EXPECT_NE(output_.find("error:"), std::string::npos) << output_;  // Add is disabled
    EXPECT_NE(output_.find("saved jdoe.sales.acme (0)"), std::string::npos) << output_;
    EXPECT_EQ(Values("jdoe.sales.acme", "App:Associations"), Texts{"WP.sales.acme;1;0"});
}

}  // namespace
