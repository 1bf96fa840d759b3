/*
 * Feeds scripts to RunScript through a string stream and checks the exact output, the return value
 * (0 when every line succeeded, 1 after any error), the fixture's log and the tree store. Indented
 * lines after details are the sheet's own lines. Some tests first prepare the machine: a volume
 * mapped to a folder, broken module entries in kmadmin.ini, or the built kmadmin program run
 * through a pipe.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host_fixture.h"
#include "vpr/win/sqlite_database.h"
#include "vpr/adminhost/script_runner.h"
#include "vpr/machine/machine.h"
#include "vpr/testing/build_folder.h"

namespace {

using vpr::adminhost::AdminHost;
using vpr::adminhost::RunScript;

class ScriptTest : public HostFixture {
protected:
    // Clears output_ first so each call's output can be compared on its own.
    int Run(const std::string& script) {
        std::istringstream in(script);
        output_.str("");
        return RunScript(host_, in, output_);
    }
    std::ostringstream output_;
};

TEST_F(ScriptTest, SelectsRunsAToolsItemEditsTwoPagesAndSaves) {
    ASSERT_EQ(host_.Start(), 1);
    // The '#' line produces no output. tools lists the item as grayed before anything is selected,
    // and run succeeds after the select.
    EXPECT_EQ(Run("# a person at the host\n"
                  "context sales.acme\n"
                  "list\n"
                  "tools\n"
                  "select jdoe.sales.acme\n"
                  "run &Show Selection\n"
                  "details jdoe.sales.acme\n"
                  "  set 1001 Team lead\n"
                  "  page Phone\n"
                  "  set 1101 Boss\n"
                  "  ok\n"),
              0)
        << output_.str();
    // Each line handled by the dialog echoes its verb and control or page, but not the text typed.
    EXPECT_EQ(output_.str(),
              "context sales.acme\n"
              "ann.sales.acme (User)\n"
              "jdoe.sales.acme (User)\n"
              "staff.sales.acme (Group)\n"
              "&Show Selection [grayed]\n"
              "selected 1\n"
              "ran &Show Selection\n"
              "set 1001\n"
              "page Phone\n"
              "set 1101\n"
              "saved jdoe.sales.acme (0)\n");
    // Index 3 of the log is where the Tools item's action records the selected object.
    EXPECT_EQ(log_->at(3), "action User jdoe.sales.acme");
    EXPECT_EQ(tree_.Text("jdoe.sales.acme", "Description"), "Team lead");
    EXPECT_EQ(tree_.Text("jdoe.sales.acme", "Title"), "Boss");
}

TEST_F(ScriptTest, ADamagedStoreIsNamedWhenTheDetailsOpen) {
    ASSERT_EQ(host_.Start(), 1);
    // The values are gone from the file; the object itself is still found.
    ASSERT_EQ(tree_.store().database().Exec("DROP TABLE object_values"), vpr::win::StoreFault::kNone);
    EXPECT_EQ(Run("details jdoe.sales.acme\n"), 1) << output_.str();
    EXPECT_EQ(output_.str(),
              "error: cannot show jdoe.sales.acme: the store file is damaged or not a tree store (-621)\n");
    // The failure happens before the module is asked about the object.
    EXPECT_EQ(std::count(log_->begin(), log_->end(), "0x103 jdoe.sales.acme"), 0);
}

TEST_F(ScriptTest, PicksTwoObjectsInABrowseAndCreatesAnObject) {
    ASSERT_EQ(host_.Start(), 1);
    // pick inside the details block arms the answer for the browser that press 1003 opens. create
    // runs after cancel, in the context set on the first line.
    EXPECT_EQ(Run("context sales.acme\n"
                  "details ann.sales.acme\n"
                  "  pick jdoe.sales.acme staff.sales.acme\n"
                  "  press 1003\n"
                  "  cancel\n"
                  "create User\n"),
              0)
        << output_.str();
    EXPECT_EQ(output_.str(),
              "context sales.acme\n"
              "picked 2\n"
              "pressed 1003\n"
              "closed ann.sales.acme\n"
              "created created.sales.acme\n"
              "create answered 0\n");
    EXPECT_EQ(LogFrom("chosen"), (std::vector<std::string>{"chosen jdoe.sales.acme (User)",
                                                           "chosen staff.sales.acme (Group)",
                                                           "browsed 0 ended in sales.acme", "0x111 ann.sales.acme",
                                                           "destroy 0", "0x102 sales.acme"}));
}

TEST_F(ScriptTest, PicksAFileOfANetworkVolume) {
    // A folder under the machine root stands for the SRV1/SYS volume through the machine fact set
    // below.
    std::string share = machine_.root() + "/server";
    std::filesystem::create_directories(share + "/APPS/WORD");
    std::ofstream(share + "/APPS/WORD/WORD.EXE") << "program";
    vpr::machine::Machine facts;
    std::string error;
    ASSERT_TRUE(vpr::machine::LoadMachine(machine_.root(), &facts, &error)) << error;
    ASSERT_TRUE(vpr::machine::SetMachineFact(&facts, "unc.\\\\SRV1\\SYS", share, &error)) << error;
    ASSERT_TRUE(facts.Save(&error) && vpr::machine::ReloadMachine(&error)) << error;
    // browseFiles lets the browser list files as well as objects.
    config_->browseFiles = true;
    ASSERT_EQ(host_.Start(), 1);
    EXPECT_EQ(Run("details jdoe.sales.acme\n"
                  "  pick SRV1/SYS:APPS\\WORD\\WORD.EXE\n"
                  "  press 1003\n"
                  "  pick SRV1/SYS:\n"
                  "  press 1003\n"
                  "  cancel\n"),
              0)
        << output_.str();
    // The second pick names only the volume, which is chosen from the top list, so that browse
    // ends at the top with an empty name.
    EXPECT_EQ(output_.str(), "picked 1\npressed 1003\npicked 1\npressed 1003\nclosed jdoe.sales.acme\n");
    EXPECT_EQ(LogFrom("chosen"), (std::vector<std::string>{"chosen SRV1/SYS:APPS\\WORD\\WORD.EXE (File)",
                                                           "browsed 0 ended in SRV1/SYS:APPS\\WORD",
                                                           "chosen SRV1/SYS: (Directory)", "browsed 0 ended in ",
                                                           "0x111 jdoe.sales.acme", "destroy 0"}));
}

TEST_F(ScriptTest, FailingCommandsAreReportedAndTheScriptGoesOn) {
    ASSERT_EQ(host_.Start(), 1);
    // Every failing line is reported and the script goes on, but one error is enough to make the
    // result 1.
    EXPECT_EQ(Run("run &Show Selection\n"
                  "context nowhere.acme\n"
                  "select nobody.sales.acme\n"
                  "frobnicate\n"
                  "details jdoe.sales.acme\n"
                  "  page 7\n"
                  "  set 4242 text\n"
                  "select jdoe.sales.acme\n"
                  "details jdoe.sales.acme\n"),
              1);
    std::string out = output_.str();
    // Directory statuses come with the words vprdir gives them.
    EXPECT_NE(out.find("error: no container nowhere.acme: no such object (-601)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("error: cannot select nobody.sales.acme: no such object (-601)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("error: Tools item &Show Selection is grayed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("error: unknown command: frobnicate\n"), std::string::npos) << out;
    EXPECT_NE(out.find("error: no page 7\n"), std::string::npos) << out;
    // Only this fragment is checked for the unknown control 4242.
    EXPECT_NE(out.find("no such control"), std::string::npos) << out;
    // The dialog took "select ..." as a command of its own and the last line
    // left it open: the script closes it.
    EXPECT_NE(out.find("error: not a command of dialog 1000 \"" + AdminHost::DetailsCaption("jdoe.sales.acme") +
                       "\": select jdoe.sales.acme\n"),
              std::string::npos)
        << out;
    // The session closes a dialog that is still open when the script ends, and reports it.
    EXPECT_NE(out.find("error: the script ended with dialog 1000 "), std::string::npos) << out;
    EXPECT_FALSE(host_.DetailsOpen());
}

// Each module listed says whether its InitSnapin answered, its file is
// missing, or its file is there and cannot be loaded, with the loader's reason.
TEST_F(ScriptTest, SaysWhyAListedModuleIsNotLoaded) {
    // A copy of a real module cut to 100 bytes exists but cannot load. GONE names a file that does
    // not exist.
    std::string broken = machine_.HostPath("C:\\BROKEN.DLL");
    std::filesystem::copy_file(vpr::testing::BuildBinFolder() + "/HOSTSNAP.DLL", broken);
    std::filesystem::resize_file(broken, 100);  // cut short inside its headers
    ASSERT_TRUE(WritePrivateProfileStringA("Snapin Modules", "BROKEN", "C:\\BROKEN.DLL", "kmadmin.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("Snapin Modules", "GONE", "C:\\GONE.DLL", "kmadmin.ini"));
    // The test never starts the host itself, so the module lines come from the session's start
    // hook.
    EXPECT_EQ(Run("context sales.acme\n"), 0) << output_.str();
    const std::string out = output_.str();
    // rfind with position 0 tests only for a prefix, because the loader's reason after the path
    // varies.
    EXPECT_EQ(out.rfind("module HOSTSNAP.DLL: InitSnapin answered 0\n"
                        "module C:\\BROKEN.DLL: cannot be loaded: " + broken + ": ", 0), 0u)
        << out;
    EXPECT_NE(out.find("\nmodule C:\\GONE.DLL: not found\ncontext sales.acme\n"), std::string::npos) << out;
}

// The program itself, as demo scripts run it.
TEST_F(ScriptTest, TheKmadminProgramRunsAScriptOnTheMachine) {
    std::string bin = vpr::testing::BuildBinFolder();
    std::string script = machine_.root() + "/script.txt";
    std::ofstream(script) << "select jdoe.sales.acme\nrun &Show Selection\n"
                             "details jdoe.sales.acme\nset 1001 From a script\nok\n";
    // 2>&1 folds the program's stderr into out, so a failed start would show up in the comparison.
    FILE* pipe = popen((bin + "/kmadmin " + script + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    // The script's dialog lines are not indented, yet the sheet still takes them and saves.
    EXPECT_EQ(out,
              "module HOSTSNAP.DLL: InitSnapin answered 0\n"
              "selected 1\n"
              "ran &Show Selection\n"
              "set 1001\n"
              "saved jdoe.sales.acme (0)\n");
    EXPECT_EQ(tree_.Text("jdoe.sales.acme", "Description"), "From a script");
}

}  // namespace
