// Every program a person runs answers --help and -h with its usage on
// standard output and exit 0, doing nothing else (no file named "--help").
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "vpr/testing/build_folder.h"
#include "vpr/testing/child_processes.h"

namespace fs = std::filesystem;

namespace {

// Runs a program of the build in `folder` without a machine, its standard
// error dropped.
vpr::testing::CommandOutput RunProgram(const fs::path& folder, const std::string& arguments) {
    return vpr::testing::RunShellCommand("cd '" + folder.string() + "' && env -u VPR_MACHINE " + arguments +
                                         " 2>/dev/null");
}

TEST(ProgramsTest, EveryProgramAnswersHelpWithItsUsage) {
    fs::path folder = fs::temp_directory_path() / ("vpr-help-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string bin = vpr::testing::BuildBinFolder();
    for (const char* program : {"kmadmin", "vprdir", "vprmachine", "qmtsample", "qmtdump", "vprlaunch", "imprxcmd", "imprxe32",
                                "launchsample", "vprrc", "VprExpLd.exe"}) {
        for (const char* option : {"--help", "-h"}) {
            vpr::testing::CommandOutput run = RunProgram(folder, bin + "/" + program + " " + option);
            EXPECT_EQ(run.exitCode, 0) << program << " " << option;
            EXPECT_NE(run.text.find("sage"), std::string::npos) << program << " " << option << ": " << run.text;
            EXPECT_TRUE(fs::is_empty(folder)) << program << " " << option << " left a file";
        }
    }
    // The host cannot start without a machine.
    vpr::testing::CommandOutput run = RunProgram(folder, "echo 'echo hi' | " + bin + "/kmadmin");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.text, "");
    fs::remove_all(folder);
}

}  // namespace
