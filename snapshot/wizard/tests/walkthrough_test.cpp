// The wizard end to end as scripts/imprx_walkthrough.sh drives it: the
// first run lets Windows shut down during setup, the machine restarts, the
// wizard started at log-on finishes the template.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vpr/testing/build_folder.h"

namespace {

TEST(WalkThrough, ShutdownDuringSetupRestartAndTheTemplateAtLogOn) {
    std::string work = std::filesystem::temp_directory_path() / "imprx-walk-XXXXXX";
    ASSERT_NE(::mkdtemp(work.data()), nullptr);
    std::string output = work + "/output.txt";
    std::string command = std::string("env -u VPR_MACHINE -u VPR_UI_SCRIPT -u KMLANGUAGE ") + IMPRX_SCRIPTS +
                          "/imprx_walkthrough.sh " + vpr::testing::BuildBinFolder() + " " + work + "/run >" + output +
                          " 2>&1";
    int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    std::string printed = text.str();
    std::filesystem::remove_all(work);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    EXPECT_EQ(printed.find("error:"), std::string::npos) << printed;
    for (const char* line : {"edtTemplateFile: C:\\OUT\\fakeapp.qmt\n",
                             "message VPR Imprix: Windows is about to shutdown.", "started: z:\\",
                             "imprxe32 (exit code 0)\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << " in\n" << printed;

    // The template holds exactly the installer's changes, as imprxcmd records
    // them, with the flags of an interrupted run: nothing of the template
    // itself or of the wizard's own files. Date and time are the day's.
    const std::string marker = "---- the template ----\n";
    ASSERT_NE(printed.find(marker), std::string::npos) << printed;
    std::string made = printed.substr(printed.find(marker) + marker.size());
    std::stringstream expectedText;
    expectedText << std::ifstream(std::string(SNAPSHOT_TEST_DATA) + "/fake_setup.qxt").rdbuf();
    std::string expected = expectedText.str();
    const std::string flags = "Flag=Install Only\n";
    ASSERT_NE(expected.find(flags), std::string::npos);
    expected.insert(expected.find(flags) + flags.size(), "Flag=Always Reboot\n");
    // The wizard's drive picker names the pictured drive in lower case.
    for (const char* path : {"Target=C:\\FAKEAPP\\", "File=C:\\FAKEAPP\\", "File=C:\\autoexec.bat"}) {
        size_t at = expected.find(path);
        ASSERT_NE(at, std::string::npos) << path;
        expected[expected.find(':', at) - 1] = 'c';
    }
    for (const char* section : {"[Application Date]\nValue=", "[Application Time]\nValue="}) {
        size_t at = made.find(section), want = expected.find(section);
        ASSERT_TRUE(at != std::string::npos && want != std::string::npos) << section << " in\n" << made;
        at += std::strlen(section);
        want += std::strlen(section);
        made.replace(at, made.find('\n', at) - at, expected.substr(want, expected.find('\n', want) - want));
    }
    EXPECT_EQ(made, expected);
}

}  // namespace
