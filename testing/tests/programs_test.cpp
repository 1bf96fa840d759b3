// Every program a person runs answers --help and -h with its usage on
// standard output and exit 0, doing nothing else (no file named "--help").
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "vpr/testing/build_folder.h"
#include "vpr/testing/child_processes.h"

namespace fs = std::filesystem;

namespace {

// Runs a program of the build in `folder` without a machine, its standard
// error dropped unless asked for (then mixed into `text`).
vpr::testing::CommandOutput RunProgram(const fs::path& folder, const std::string& arguments, bool withErrors = false) {
    return vpr::testing::RunShellCommand("cd '" + folder.string() + "' && env -u VPR_MACHINE " + arguments +
                                         (withErrors ? " 2>&1" : " 2>/dev/null"));
}

// A folder of a test's own holding a machine, removed at the end.
struct FolderWithAMachine {
    explicit FolderWithAMachine(const std::string& prefix)
        : folder(fs::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        made = RunProgram(folder, bin + "/vprmachine create " + machine).exitCode == 0;
    }
    ~FolderWithAMachine() { fs::remove_all(folder); }

    const fs::path folder;
    const std::string bin = vpr::testing::BuildBinFolder();
    const std::string machine = (folder / "machine").string();
    bool made = false;
};

TEST(ProgramsTest, EveryProgramAnswersHelpWithItsUsage) {
    fs::path folder = fs::temp_directory_path() / ("vpr-help-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string bin = vpr::testing::BuildBinFolder();
    for (const char* program : {"kmadmin", "vprdir", "vprmachine", "qmtsample", "qmtdump", "vprlaunch", "imprxcmd", "imprxe32",
                                "launchsample", "vprrc", "VprExpLd.exe", "fake_setup"}) {
        for (const char* option : {"--help", "-h"}) {
            vpr::testing::CommandOutput run = RunProgram(folder, bin + "/" + program + " " + option);
            EXPECT_EQ(run.exitCode, 0) << program << " " << option;
            EXPECT_NE(run.text.find("sage"), std::string::npos) << program << " " << option << ": " << run.text;
            EXPECT_TRUE(fs::is_empty(folder)) << program << " " << option << " left a file";
        }
    }
    fs::remove_all(folder);
}

// A program that works on a machine, started without one (or with a folder
// that is no machine), says so in one line and exits with 2 before doing
// anything: no output of its own, no file in the working folder, no wait.
TEST(ProgramsTest, EveryMachineProgramRefusesToStartWithoutAMachine) {
    fs::path folder = fs::temp_directory_path() / ("vpr-nomachine-" + std::to_string(::getpid()));
    fs::create_directories(folder / "work");
    fs::create_directories(folder / "notamachine");
    const std::string bin = vpr::testing::BuildBinFolder();
    struct Case {
        const char* program;
        const char* arguments;
    };
    const Case cases[] = {
        {"VprExpLd.exe", ""}, {"VprExpLd.exe", "/s"},  {"imprxe32", ""},          {"formsample", ""},
        {"imprxcmd", "before"}, {"fake_setup", ""},     {"fake_setup", "prepare"}, {"EXPLORER.EXE", ""},
        {"vprlaunch", "folders"}, {"kmadmin", ""},
    };
    const std::string machines[] = {"", "VPR_MACHINE=" + (folder / "notamachine").string()};
    for (const Case& c : cases) {
        for (const std::string& machine : machines) {
            // A program that would wait for ever is stopped, and fails the case.
            vpr::testing::CommandOutput run = RunProgram(
                folder / "work", machine + " timeout 60 " + bin + "/" + c.program + " " + c.arguments + " </dev/null",
                true);
            std::string what = std::string(c.program) + " " + c.arguments + " (" + machine + ")";
            EXPECT_EQ(run.exitCode, 2) << what << ": " << run.text;
            EXPECT_EQ(run.text.rfind(std::string(c.program) +
                                         ": VPR_MACHINE must name a machine made by vprmachine create (",
                                     0),
                      0u)
                << what << ": " << run.text;
            EXPECT_EQ(std::count(run.text.begin(), run.text.end(), '\n'), 1) << what << ": " << run.text;
            EXPECT_TRUE(fs::is_empty(folder / "work")) << what << " left a file";
            EXPECT_TRUE(fs::is_empty(folder / "notamachine")) << what << " wrote into the folder";
        }
    }
    fs::remove_all(folder);
}

// A program driven by a script, given a file that is not text as its script
// (a template), says so in one line and exits with 2 before it starts.
TEST(ProgramsTest, EveryScriptedProgramRefusesAScriptThatIsNotText) {
    FolderWithAMachine place("vpr-notext-");
    ASSERT_TRUE(place.made);
    const std::string& bin = place.bin;
    const std::string& machine = place.machine;
    const std::string script = (place.folder / "sample.qmt").string();
    ASSERT_EQ(RunProgram(place.folder, bin + "/qmtsample " + script + " >/dev/null").exitCode, 0);
    struct Case {
        const char* program;
        std::string command;
    };
    const Case cases[] = {
        {"kmadmin", bin + "/kmadmin " + script},
        {"EXPLORER.EXE", machine + "/c/WINDOWS/EXPLORER.EXE " + script},
        {"formsample", "VPR_UI_SCRIPT=" + script + " " + bin + "/formsample"},
        {"imprxe32", "VPR_UI_SCRIPT=" + script + " " + bin + "/imprxe32"},
        {"VprExpLd.exe", "VPR_UI_SCRIPT=" + script + " " + bin + "/VprExpLd.exe /s"},
    };
    for (const Case& c : cases) {
        vpr::testing::CommandOutput run =
            RunProgram(place.folder, "timeout 60 env VPR_MACHINE=" + machine + " " + c.command + " </dev/null", true);
        EXPECT_EQ(run.exitCode, 2) << c.program << ": " << run.text;
        EXPECT_EQ(run.text, std::string(c.program) + ": the script " + script + " is not a text file\n");
    }
}

// A form program started on a machine without a script says on standard
// error, in one line, what drives it, and waits.
TEST(ProgramsTest, FormProgramsWithoutAScriptSayWhatDrivesThem) {
    FolderWithAMachine place("vpr-noscript-");
    ASSERT_TRUE(place.made);
    for (const char* program : {"formsample", "imprxe32"}) {
        // Started in the background (the program itself, so that kill ends
        // it); its first line read, it is ended.
        std::string errors = (place.folder / "errors.txt").string();
        vpr::testing::CommandOutput run = vpr::testing::RunShellCommand(
            "env -u VPR_UI_SCRIPT VPR_MACHINE=" + place.machine + " " + place.bin + "/" + program +
            " </dev/null >/dev/null 2>" +
            errors + " & program=$!; for i in $(seq 600); do grep -q . " + errors +
            " && break; sleep 0.1; done; kill $program; wait $program 2>/dev/null; cat " + errors);
        EXPECT_EQ(run.text, std::string(program) +
                                ": only a script drives this program's forms (VPR_UI_SCRIPT=FILE); without one it "
                                "waits (Ctrl+C ends it)\n");
    }
}

// The installer run without the earlier version it upgrades names each
// failure with the error its call gave, and then what to run first.
TEST(ProgramsTest, FakeSetupWithoutItsEarlierVersionSaysWhy) {
    FolderWithAMachine place("vpr-fakesetup-");
    ASSERT_TRUE(place.made);
    vpr::testing::CommandOutput run =
        RunProgram(place.folder, "VPR_MACHINE=" + place.machine + " " + place.bin + "/fake_setup", true);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.text,
              "fake_setup: cannot write C:\\FAKEAPP\\fake.dat: the folder does not exist (error 3)\n"
              "fake_setup: cannot delete C:\\FAKEAPP\\old.dll: the folder does not exist (error 3)\n"
              "fake_setup: cannot delete SOFTWARE\\Fake Vendor\\Fake App\\Obsolete: it does not exist (error 2)\n"
              "fake_setup: the earlier version was not there: run \"fake_setup prepare\" first\n");
}

}  // namespace
