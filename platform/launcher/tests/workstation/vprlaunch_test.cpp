// vprlaunch as a person runs it: the library installed where the shell finds
// it, the user's folders, a launch and a refusal.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "workstation_fixture.h"
#include "vpr/testing/build_folder.h"
#include "vpr/testing/damaged_module.h"
#include "vpr/testing/kill_sweep.h"

namespace vpr::launcher {
namespace {

// Runs vprlaunch with the arguments; its exit code and what it printed.
int Launch(const std::string& arguments, std::string* output) {
    std::string command = vpr::testing::BuildBinFolder() + "/vprlaunch " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    output->clear();
    char chunk[512];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output->append(chunk, got);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class VprlaunchTest : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        App("Editor.acme");
        App("Paint.acme");
        Associate("jdoe.sales.acme", "Editor.acme", KMAPP_ASSOC_LAUNCHER);
        Associate("mary.acme", "Paint.acme", KMAPP_ASSOC_LAUNCHER);
    }
};

TEST_F(VprlaunchTest, APersonSeesWhatWasGrantedRunsItAndIsRefusedTheRest) {
    std::string output;
    EXPECT_EQ(Launch("folders", &output), 1);  // nothing installed yet
    EXPECT_NE(output.find("vprlaunch install"), std::string::npos) << output;
    ASSERT_EQ(Launch("install", &output), 0) << output;
    EXPECT_TRUE(Exists("C:\\WINDOWS\\SYSTEM32\\KmApp32.dll"));
    ASSERT_EQ(Launch("folders", &output), 0) << output;
    EXPECT_NE(output.find("folder jdoe.sales.acme"), std::string::npos) << output;
    EXPECT_NE(output.find("Editor.acme  flags 0x1  active 0x1"), std::string::npos) << output;
    EXPECT_EQ(output.find("Paint.acme"), std::string::npos) << output;
    ASSERT_EQ(Launch("run Editor.acme LETTER.TXT", &output), 0) << output;
    EXPECT_NE(output.find("result 0x0: launched"), std::string::npos) << output;
    EXPECT_EQ(Starts(), std::vector<std::string>{"\\\\SERVER\\APPS\\Editor.SH LETTER.TXT"});
    EXPECT_EQ(Launch("run Paint.acme", &output), 1);
    EXPECT_NE(output.find("result 0xD000"), std::string::npos) << output;
    EXPECT_EQ(Launch("run", &output), 2);
    EXPECT_EQ(Launch("run Editor.acme --replace maybe", &output), 2);
}

// An installed library that cannot be loaded is told apart from a missing
// one, with the reason: one cut short, and one damaged where the host's
// loader would fault, in each way the test kit damages a module.
TEST_F(VprlaunchTest, SaysWhyTheInstalledLibraryCannotBeLoaded) {
    std::string output;
    ASSERT_EQ(Launch("install", &output), 0) << output;
    const std::string installed = "C:\\WINDOWS\\SYSTEM32\\KmApp32.dll";
    std::string host = machine->HostPath(installed);
    std::string good = host + ".good";
    std::filesystem::copy_file(host, good);
    auto expectRefused = [&](const std::string& what) {
        EXPECT_EQ(Launch("folders", &output), 1) << what;  // an exit, no signal
        EXPECT_EQ(output.rfind("vprlaunch: the launcher library at " + installed + " cannot be loaded: ", 0), 0u)
            << what << ": " << output;
        EXPECT_NE(output.find("KmApp32.dll: "), std::string::npos) << what << ": " << output;  // names the file
        EXPECT_EQ(output.find("not installed"), std::string::npos) << what << ": " << output;
    };
    std::filesystem::resize_file(host, 100);  // cut short inside its headers
    expectRefused("cut short");
    for (vpr::testing::ModuleDamage damage : vpr::testing::kModuleDamages) {
        std::string error;
        ASSERT_TRUE(vpr::testing::WriteDamagedModule(good, host, damage, &error)) << error;
        expectRefused("damage " + std::to_string(static_cast<int>(damage)));
    }
}

// A launch that distributes a file over an older one, killed before each
// write and before the rename of its copy: the workstation's file is the old
// one or the new one, never a cut one.
TEST_F(VprlaunchTest, ADistributionKilledAtAnyStepLeavesTheOldFileOrTheNew) {
    App("Big.acme");
    Associate("jdoe.sales.acme", "Big.acme", KMAPP_ASSOC_LAUNCHER);
    tree.Set("Big.acme", "App:Flags", {std::to_string(0x1000 | 0x80)});  // distributed at every launch, nothing to start
    const std::string fresh(300 * 1024, 'n'), old(100 * 1024, 'o');
    WriteFile("\\\\SERVER\\APPS\\BIG.DAT", fresh);
    SetTemplate("Big.acme", "App:Copy Files",
                [](HFILE f) { kmapptWriteFileEntry(f, 1, 0x1, "\\\\SERVER\\APPS\\BIG.DAT", "C:\\APP\\BIG.DAT"); });
    std::string output;
    ASSERT_EQ(Launch("install", &output), 0) << output;
    std::vector<std::string> argv = {vpr::testing::BuildBinFolder() + "/vprlaunch", "run", "Big.acme"};
    for (const char* kind : {"write", "rename"}) {
        WriteFile("C:\\APP\\BIG.DAT", old);
        int killed = vpr::testing::SweepKills(argv, kind, [&](int step) {
            std::string now = ReadFile("C:\\APP\\BIG.DAT");
            EXPECT_TRUE(step == 0 ? now == fresh : now == old || now == fresh)
                << kind << " step " << step << ": " << now.size() << " bytes";
        });
        EXPECT_GT(killed, 0) << kind;
    }
}

}  // namespace
}  // namespace vpr::launcher
