// An association made on the pages is what lets a person use the
// application: with no other grant, jdoe's launcher lists and launches WP
// once it is associated with jdoe, a group of jdoe's or jdoe's container, and
// no longer once the association is removed; rights given by hand stay.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "page_host_fixture.h"
#include "vpr/testing/build_folder.h"

namespace {

struct UseCase {
    const char* name;
    const char* holder;  // the object associated with WP
    const char* add;     // the script that associates them
    const char* remove;  // the script that removes the association
};

class AssociationUseTest : public PageHostTest {
protected:
    void Seed() override {
        // jdoe is a member of staff; WP starts a program of the machine.
        tree_.Set("staff.sales.acme", "Member", {"jdoe.sales.acme"})
            .Set("jdoe.sales.acme", "Group Membership", {"staff.sales.acme"})
            .Set("WP.sales.acme", "App:Path", {"C:\\APPS\\WP.SH"});
        std::string program = machine_.root() + "/c/APPS/WP.SH";
        std::filesystem::create_directories(machine_.root() + "/c/APPS");
        std::ofstream(program) << "#!/bin/sh\nexit 0\n";
        ::chmod(program.c_str(), 0755);
    }

    // vprlaunch run as jdoe: its exit code; launch_ holds what it printed.
    int LaunchAsJdoe(const std::string& arguments) {
        tree_.LogIn("jdoe.sales.acme");
        std::string command = vpr::testing::BuildBinFolder() + "/vprlaunch " + arguments + " 2>&1";
        launch_.clear();
        int code = -1;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char chunk[512];
            while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) launch_.append(chunk, got);
            int status = ::pclose(pipe);
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        tree_.LogIn("admin.acme");
        return code;
    }

    bool JdoeSeesWP() {
        EXPECT_EQ(LaunchAsJdoe("folders"), 0) << launch_;
        return launch_.find("WP.sales.acme") != std::string::npos;
    }

    std::string launch_;
};

class AssociationByPageTest : public AssociationUseTest, public ::testing::WithParamInterface<UseCase> {};

TEST_P(AssociationByPageTest, JdoeUsesWPWhileItIsAssociated) {
    const UseCase& c = GetParam();
    ASSERT_EQ(LaunchAsJdoe("install"), 0) << launch_;
    EXPECT_FALSE(JdoeSeesWP()) << launch_;

    ASSERT_EQ(Run(c.add), 0) << output_;
    EXPECT_NE(output_.find("(0)"), std::string::npos) << output_;
    EXPECT_TRUE(JdoeSeesWP()) << launch_;
    EXPECT_EQ(LaunchAsJdoe("run WP.sales.acme"), 0) << launch_;
    EXPECT_NE(launch_.find("result 0x0: launched"), std::string::npos) << launch_;

    // Rights given by other means while the association stands: by the
    // tree's owner, and by the library on the attribute the association uses.
    tree_.Grant("WP.sales.acme", c.holder, "App:Caption", DIR_ATTR_READ);
    ASSERT_EQ(theAppLibrary.GrantRightsToObject(context_, "WP.sales.acme", DIR_ALL_ATTRIBUTES_RIGHTS, c.holder,
                                                DIR_ATTR_WRITE),
              0);
    ASSERT_EQ(Run(c.remove), 0) << output_;
    EXPECT_NE(output_.find("(0)"), std::string::npos) << output_;
    EXPECT_FALSE(JdoeSeesWP()) << launch_;
    EXPECT_EQ(LaunchAsJdoe("run WP.sales.acme"), 1) << launch_;
    EXPECT_NE(launch_.find("result 0xD000"), std::string::npos) << launch_;
    Texts acl = Values("WP.sales.acme", "ACL");
    std::sort(acl.begin(), acl.end());
    EXPECT_EQ(acl, (Texts{std::string("App:Caption;") + c.holder + ";2",
                          std::string("[All Attributes Rights];") + c.holder + ";4"}));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, AssociationByPageTest,
    ::testing::Values(
        UseCase{"AssociationsPageUser", "jdoe.sales.acme",
                "details WP.sales.acme\npage Associations\npick jdoe.sales.acme\npress 4400\nok\n",
                "details WP.sales.acme\npage Associations\nchoose 4402 jdoe.sales.acme\npress 4403\nok\n"},
        UseCase{"AssociationsPageGroup", "staff.sales.acme",
                "details WP.sales.acme\npage Associations\npick staff.sales.acme\npress 4400\nok\n",
                "details WP.sales.acme\npage Associations\nchoose 4402 staff.sales.acme\npress 4403\nok\n"},
        UseCase{"ApplicationsPageUser", "jdoe.sales.acme",
                "details jdoe.sales.acme\npage Applications\npick WP.sales.acme\npress 4001\nok\n",
                "details jdoe.sales.acme\npage Applications\nchoose 4000 WP.sales.acme\npress 4002\nok\n"},
        UseCase{"ApplicationsPageContainer", "sales.acme",
                "details sales.acme\npage Applications\npick WP.sales.acme\npress 4001\nok\n",
                "details sales.acme\npage Applications\nchoose 4000 WP.sales.acme\npress 4002\nok\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving the group takes away what the group was given.
TEST_F(AssociationUseTest, LeavingTheGroupTakesTheApplicationAway) {
    ASSERT_EQ(LaunchAsJdoe("install"), 0) << launch_;
    ASSERT_EQ(Run("details WP.sales.acme\npage Associations\npick staff.sales.acme\npress 4400\nok\n"), 0) << output_;
    EXPECT_TRUE(JdoeSeesWP()) << launch_;
    tree_.Set("staff.sales.acme", "Member", {}).Set("jdoe.sales.acme", "Group Membership", {});
    EXPECT_FALSE(JdoeSeesWP()) << launch_;
    EXPECT_EQ(LaunchAsJdoe("run WP.sales.acme"), 1) << launch_;
}

}  // namespace
