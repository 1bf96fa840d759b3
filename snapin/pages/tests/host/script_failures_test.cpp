// kmadmin scripts that go wrong against the module's pages say so once, in
// words: a box nobody answered stops the script, an OK a page refuses is
// named, a grayed menu item is called grayed.
#include "page_host_fixture.h"

namespace {

class ScriptFailuresTest : public PageHostTest {
protected:
    size_t Count(const std::string& text) const {
        size_t count = 0;
        for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++count;
        return count;
    }
};

const char kInvalid[] = "message box \"Dravik Warning\" (The following fields contain invalid data:";

// The page refuses to be left; the wait for it to be ready meets the same
// refusal as a box no line answers: one line, and the script ends there.
TEST_F(ScriptFailuresTest, ABoxNobodyAnswersStopsTheScriptAfterOneLine) {
    EXPECT_EQ(Run("details WP.sales.acme\n"
                  "set 1401\n"
                  "answer ok The following fields\n"
                  "page Environment\n"
                  "ready\n"
                  "set 1401 never typed\n"
                  "echo never\n"),
              1);
    EXPECT_NE(output_.find("answered ok\nerror: the page may not be left now\n"), std::string::npos) << output_;
    EXPECT_EQ(Count("error: unexpected " + std::string(kInvalid)), 1u) << output_;
    EXPECT_NE(output_.find("closed WP.sales.acme\nstopped at the unexpected box; lines not run: 2\n"),
              std::string::npos)
        << output_;
    EXPECT_EQ(Values("WP.sales.acme", "App:Caption"), Texts{"WP.sales.acme"});
}

TEST_F(ScriptFailuresTest, AnOkThePageRefusesIsNamed) {
    EXPECT_EQ(Run("details WP.sales.acme\n"
                  "set 1401\n"
                  "answer ok The following fields\n"
                  "ok\n"
                  "cancel\n"),
              0);
    EXPECT_NE(output_.find("answered ok\nok refused: the page \"Identification\" may not be left now\n"
                           "closed WP.sales.acme\n"),
              std::string::npos)
        << output_;
}

// A key holds one default value: the menu offers no second one.
TEST_F(ScriptFailuresTest, AGrayedMenuItemIsCalledGrayed) {
    EXPECT_EQ(Run("details WP.sales.acme\n"
                  "page Registry Settings\n"
                  "ready\n"
                  "node 1001 HKEY_LOCAL_MACHINE\n"
                  "menu De&fault\n"
                  "dialog 328\n"
                  "  set 1703 first\n"
                  "  ok\n"
                  "end\n"
                  "press 1009\n"
                  "menu De&fault\n"
                  "press 1009\n"
                  "cancel\n"),
              1);
    EXPECT_NE(output_.find("chose menu De&fault\n"), std::string::npos) << output_;
    EXPECT_NE(output_.find("error: the menu item De&fault is grayed\n"), std::string::npos) << output_;
}

}  // namespace
