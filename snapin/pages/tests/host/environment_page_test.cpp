// The Environment page of an application: its four texts and bits 0x447 of
// "App:Flags", merged with what another writer stored meanwhile.
#include "page_host_fixture.h"

namespace ui = vpr::user::ui;

namespace {

class EnvironmentPageTest : public PageHostTest {
protected:
    std::string Texts4() {
        return Stored({"WP.sales.acme"},
                      {"App:Parameters", "App:Working Directory", "App:Monitor Module", "App:Error Log Path"});
    }
};

// Each edit starts from stored flags; another writer sets bit 0x1000 (the
// Identification page's) after the page opened; the word stored.
TEST_F(EnvironmentPageTest, FlagsAreMergedWithWhatIsStoredAtSave) {
    struct Case {
        const char* name;
        DWORD stored;
        std::vector<std::pair<int, bool>> checks;
        const char* log;  // typed into the log edit, or null
        DWORD expected;
    } cases[] = {
        {"minimized", 0x0, {{4207, true}}, nullptr, 0x1001},
        {"maximized over both", 0x5, {{4208, true}}, nullptr, 0x1004},
        {"separate session", 0x0, {{4212, true}}, nullptr, 0x1040},
        {"clean-up off", 0x0, {{4216, false}}, nullptr, 0x1002},
        {"logging without a path", 0x0, {{5193, true}}, nullptr, 0x1000},
        {"logging with a path", 0x0, {{5193, true}}, "\\\\S\\SYS\\LOG.TXT", 0x1400},
        {"logging off", 0x402, {{5193, false}, {4216, true}}, nullptr, 0x1000},
        {"normal keeps others", 0x89, {{4206, true}}, nullptr, 0x1088},
    };
    for (const Case& c : cases) {
        tree_.Set("WP.sales.acme", "App:Flags", {std::to_string(c.stored)});
        vpr::user::UiDriver driver;
        driver.OnDialog(vpr::adminhost::kDetailsDialogId, [&](const vpr::user::ModalElement& sheet) {
            HWND page = ShowPage(sheet.window, "Environment");
            for (auto [id, on] : c.checks) ui::Check(page, id, on);
            if (c.log) ui::ReplaceText(page, 5194, c.log);
            tree_.Set("WP.sales.acme", "App:Flags", {std::to_string(c.stored | 0x1000)});
            ui::Click(sheet.window, IDOK);
        });
        EXPECT_EQ(host_.OpenDetails("WP.sales.acme").saveResult, 0) << c.name;
        EXPECT_TRUE(driver.Failures().empty()) << c.name;
        EXPECT_EQ(Values("WP.sales.acme", "App:Flags"), Texts{std::to_string(c.expected)}) << c.name;
    }
}

TEST_F(EnvironmentPageTest, TextsAreStoredAndAnEmptyTextRemovesTheValue) {
    tree_.Set("WP.sales.acme", "App:Working Directory", {"C:\\OLD"});
    EXPECT_EQ(Run("details WP.sales.acme\npage Environment\nshow 4203\nset 4201 /q\nset 4203 \n"
                  "set 4214 MON.EXE\ncheck 5193 on\nset 5194 C:\\ERR.LOG\nok\n"),
              0)
        << output_;
    EXPECT_NE(output_.find("4203: C:\\OLD\n"), std::string::npos) << output_;
    EXPECT_EQ(Texts4(), "WP.sales.acme App:Parameters: /q\n"
                        "WP.sales.acme App:Monitor Module: MON.EXE\n"
                        "WP.sales.acme App:Error Log Path: C:\\ERR.LOG\n");
    EXPECT_EQ(Values("WP.sales.acme", "App:Flags"), Texts{"1024"});
}

// Clean-up off removes the monitor module; logging off empties the log path.
TEST_F(EnvironmentPageTest, CleanUpOffRemovesTheMonitorAndLoggingOffTheLog) {
    tree_.Set("WP.sales.acme", "App:Monitor Module", {"MON.EXE"})
        .Set("WP.sales.acme", "App:Error Log Path", {"C:\\ERR.LOG"})
        .Set("WP.sales.acme", "App:Flags", {"1024"});
    EXPECT_EQ(Run("details WP.sales.acme\npage Environment\ncheck 4216 off\ncheck 5193 off\nshow 5194\n"
                  "set 4214 X\nok\n"),
              1)
        << output_;  // the monitor edit is disabled while clean-up is off
    EXPECT_NE(output_.find("5194: \n"), std::string::npos) << output_;
    EXPECT_EQ(Texts4(), "");
    EXPECT_EQ(Values("WP.sales.acme", "App:Flags"), Texts{"2"});
}

// Texts longer than their edits let a person type show whole: an edit at
// the end of one saves all of it with the edit, a save of another field
// leaves it as stored; typing still stops at the edit's limit.
TEST_F(EnvironmentPageTest, LongTextsShowAndSaveWhole) {
    std::string long300 = Letters(300), long150 = Letters(150), typed = Letters(120);
    struct Case {
        const char* name;
        std::string stored;  // "App:Parameters"
        std::string lines;
        std::string expected;
    } cases[] = {
        {"300 bytes edited at the end", long300, "key 4201 End\nkey 4201 Backspace\n",
         "WP.sales.acme App:Parameters: " + long300.substr(0, 299) + "\n"},
        {"150 bytes edited at the end", long150, "key 4201 End\nkey 4201 Backspace\n",
         "WP.sales.acme App:Parameters: " + long150.substr(0, 149) + "\n"},
        {"another field saved", long300, "set 4203 C:\\WORK\n",
         "WP.sales.acme App:Parameters: " + long300 + "\nWP.sales.acme App:Working Directory: C:\\WORK\n"},
        {"typed", "", "type 4201 " + typed + "\n", "WP.sales.acme App:Parameters: " + typed.substr(0, 99) + "\n"},
    };
    for (const Case& c : cases) {
        tree_.Set("WP.sales.acme", "App:Parameters", c.stored.empty() ? Texts{} : Texts{c.stored})
            .Set("WP.sales.acme", "App:Working Directory", {});
        EXPECT_EQ(Run("details WP.sales.acme\npage Environment\n" + c.lines + "ok\n"), 0) << c.name;
        EXPECT_NE(output_.find("saved WP.sales.acme (0)"), std::string::npos) << c.name;
        EXPECT_EQ(Texts4(), c.expected) << c.name;
    }
}

// WP's flags cannot be read (a damaged value): the page says so with the
// code (after the Identification page, which reads them too), shows
// nothing, takes no change and saves nothing.
TEST_F(EnvironmentPageTest, AFailedReadSaysItsCodeAndSavesNothing) {
    tree_.Set("WP.sales.acme", "App:Working Directory", {"C:\\OLD"}).Set("WP.sales.acme", "App:Flags", {"1"});
    DamageWP("App:Flags");
    std::string before = ObjectRows("wp");
    EXPECT_EQ(Run("answer ok The application's attributes cannot be read (error code -625).\n"
                  "answer ok The application's attributes cannot be read (error code -625).\n"
                  "details WP.sales.acme\npage Environment\nshow 4203\nset 4203 C:\\NEW\nok\n"),
              1)  // the edit is disabled
        << output_;
    EXPECT_NE(output_.find("4203: \n"), std::string::npos) << output_;
    EXPECT_NE(output_.find("saved WP.sales.acme (0)"), std::string::npos) << output_;
    EXPECT_EQ(ObjectRows("wp"), before);
}

// The request fails: the status is reported and nothing of it stays.
TEST_F(EnvironmentPageTest, AFailedSaveIsReported) {
    vpr::directory::faults::FailModify(DIR_ERR_STORE, 0);
    EXPECT_EQ(Run("answer ok The \"Environment\" page failed\ndetails WP.sales.acme\npage Environment\n"
                  "set 4201 /q\ncheck 4207 on\nok\n"),
              0)
        << output_;
    EXPECT_NE(output_.find("Error code: -620\n"), std::string::npos) << output_;
    EXPECT_EQ(Texts4(), "");
    EXPECT_EQ(Values("WP.sales.acme", "App:Flags"), Texts{});
}

}  // namespace
