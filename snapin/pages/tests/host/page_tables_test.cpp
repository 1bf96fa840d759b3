// The module's own page tables as the host shows and saves them: the tabs
// of each class in creation order, and an application's pages saved in
// their save order, which is not the tab order.
#include <regex>

#include "page_host_fixture.h"
#include "vpr/user/ui_driver.h"

namespace {

namespace ui = vpr::user::ui;

class PageTablesTest : public PageHostTest {
protected:
    // The titles of the tabs the object's details show, left to right.
    Texts Tabs(const char* object) {
        vpr::user::UiDriver driver;
        Texts titles;
        driver.OnDialog(vpr::adminhost::kDetailsDialogId, [&](const vpr::user::ModalElement& sheet) {
            titles = TabTitles(sheet.window);
            ui::Click(sheet.window, IDCANCEL);
        });
        EXPECT_EQ(host_.OpenDetails(object).status, 0) << object;
        return titles;
    }
};

TEST_F(PageTablesTest, EachClassShowsItsPagesInCreationOrder) {
    EXPECT_EQ(Tabs("WP.sales.acme"),
              (Texts{"Identification", "System Requirements", "Environment", "Description", "Drives/Ports", "Scripts",
                     "Fault Tolerance", "Contacts", "Associations", "Administrator Notes", "Macros",
                     "Registry Settings", "INI Files", "Application Files", "Text Files", "Schedule",
                     "Icons/Shortcuts"}));
    EXPECT_EQ(Tabs("jdoe.sales.acme"), (Texts{"Applications", "Launcher Configuration"}));
    EXPECT_EQ(Tabs("sales.acme"), (Texts{"Applications", "Launcher Configuration"}));
    EXPECT_EQ(Tabs("staff.sales.acme"), (Texts{"Applications"}));
}

// Four pages changed; the k-th write of the save fails and names its page.
// In tab order System Requirements comes second; it is saved last.
TEST_F(PageTablesTest, AnApplicationsPagesAreSavedInSaveOrder) {
    Texts failed;
    for (int k = 0; k < 4; ++k) {
        std::string n = std::to_string(k);
        vpr::directory::faults::FailModify(DIR_ERR_STORE, k);
        EXPECT_EQ(Run("answer ok The \"\n"
                      "details WP.sales.acme\n"
                      "set 1401 Caption " + n + "\n"
                      "page System Requirements\n"
                      "check 5077 " + (k % 2 ? "off" : "on") + "\n"
                      "page Environment\n"
                      "set 4201 /p" + n + "\n"
                      "page Description\n"
                      "set 2401 Text " + n + "\n"
                      "ok\n"),
                  0)
            << output_;
        EXPECT_NE(output_.find("saved WP.sales.acme (-1)\n"), std::string::npos) << output_;
        std::smatch page;
        static const std::regex kMessage("The \"([^\"]+)\" page failed to save data");
        if (std::regex_search(output_, page, kMessage)) failed.push_back(page[1]);
    }
    EXPECT_EQ(failed, (Texts{"Identification", "Environment", "Description", "System Requirements"}));
    vpr::directory::faults::Reset();
}

}  // namespace
