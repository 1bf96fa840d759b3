// vprlaunch as a person runs it: the library installed where the shell finds
// it, the user's folders, a launch and a refusal.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "workstation_fixture.h"
#include "vpr/testing/build_folder.h"
#include "vpr/testing/damaged_module.h"
#include "vpr/testing/kill_sweep.h"
#include "vpr/win/sqlite_database.h"

namespace vpr::launcher {
namespace {

// Runs vprlaunch with the arguments (or, with `prefix`, the whole command
// line after it); its exit code and what it printed.
int Launch(const std::string& arguments, std::string* output, const std::string& prefix = "") {
    std::string command =
        (prefix.empty() ? vpr::testing::BuildBinFolder() + "/vprlaunch " + arguments : prefix + arguments) + " 2>&1";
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
// one, with the reason: one cut short, one damaged where the host's loader
// would fault, in each way the test kit damages a module, and one of another
// release, which needs a symbol this platform lacks: that one is named as
// such, with the command that mends it.
TEST_F(VprlaunchTest, SaysWhyTheInstalledLibraryCannotBeLoaded) {
    std::string output;
    ASSERT_EQ(Launch("install", &output), 0) << output;
    const std::string installed = "C:\\WINDOWS\\SYSTEM32\\KmApp32.dll";
    std::string host = machine->HostPath(installed);
    std::string good = host + ".good";
    std::filesystem::copy_file(host, good);
    const std::string anotherRelease =
        " (a library of another release: vprlaunch install puts this release's in place)\n";
    auto expectRefused = [&](const std::string& what, bool ofAnotherRelease = false) {
        EXPECT_EQ(Launch("folders", &output), 1) << what;  // an exit, no signal
        EXPECT_EQ(output.rfind("vprlaunch: the launcher library at " + installed + " cannot be loaded: ", 0), 0u)
            << what << ": " << output;
        EXPECT_NE(output.find("KmApp32.dll: "), std::string::npos) << what << ": " << output;  // names the file
        EXPECT_EQ(output.find("not installed"), std::string::npos) << what << ": " << output;
        EXPECT_EQ(output.find(anotherRelease) != std::string::npos, ofAnotherRelease) << what << ": " << output;
    };
    std::filesystem::resize_file(host, 100);  // cut short inside its headers
    expectRefused("cut short");
    std::string error;
    for (vpr::testing::ModuleDamage damage : vpr::testing::kModuleDamages) {
        ASSERT_TRUE(vpr::testing::WriteDamagedModule(good, host, damage, &error)) << error;
        expectRefused("damage " + std::to_string(static_cast<int>(damage)));
    }
    ASSERT_TRUE(vpr::testing::WriteModuleNeedingSymbol(good, host, "DirSearch", "DirLookup", &error)) << error;
    expectRefused("another release", true);
    EXPECT_NE(output.find("KmApp32.dll: undefined symbol: DirLookup" + anotherRelease), std::string::npos) << output;
    ASSERT_EQ(Launch("install", &output), 0) << output;
    ASSERT_EQ(Launch("folders", &output), 0) << output;
    EXPECT_NE(output.find("Editor.acme"), std::string::npos) << output;
}

// A tree whose store cannot be read is named, in the directory's words,
// never taken for a user without applications or for an unknown user.
TEST_F(VprlaunchTest, AStoreThatCannotBeReadIsNamed) {
    std::string output;
    ASSERT_EQ(Launch("install", &output), 0) << output;
    // Everything in the file itself, none of it in the write-ahead log.
    ASSERT_EQ(tree.store().database().Exec("PRAGMA wal_checkpoint(TRUNCATE)"), win::StoreFault::kNone);
    const std::string path = tree.path();
    const std::string aside = path + ".aside";
    std::filesystem::copy_file(path, aside);
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string words;
    } cases[] = {
        {"bytes flipped",
         [&] {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.write("NOT A TREE STORE", 16);
         },
         "TEST_TREE: the store file is damaged or not a tree store (-621)"},
        {"missing", [&] { std::filesystem::remove(path); },
         "TEST_TREE: the store file is missing or cannot be opened (-620)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        EXPECT_EQ(Launch("folders", &output), 1);
        EXPECT_NE(output.find("vprlaunch: " + c.words + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("no applications"), std::string::npos) << output;
        EXPECT_EQ(Launch("login jdoe.sales.acme", &output), 1);
        EXPECT_EQ(output, "vprlaunch: " + c.words + "\n");
        std::filesystem::copy_file(aside, path, std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_EQ(Launch("folders", &output), 0) << output;
    EXPECT_NE(output.find("Editor.acme"), std::string::npos) << output;
}

// A listing that lacks an application the store could not give (a damaged
// value) shows the rest, names the failure and exits with 1; one that lacks a
// removed application is whole as far as anyone can tell, and exits with 0.
TEST_F(VprlaunchTest, FoldersNamesAnApplicationTheStoreCannotGive) {
    App("Sketch.acme");
    Associate("jdoe.sales.acme", "Sketch.acme", KMAPP_ASSOC_LAUNCHER);
    std::string output;
    ASSERT_EQ(Launch("install", &output), 0) << output;
    ASSERT_EQ(Launch("folders", &output), 0) << output;
    EXPECT_NE(output.find("Sketch.acme"), std::string::npos) << output;
    auto exec = [&](const std::string& sql) { return tree.store().database().Exec(sql.c_str()); };
    ASSERT_EQ(exec("DELETE FROM object_values WHERE attribute = 'App:Flags' AND object = (SELECT id FROM objects "
                   "WHERE folded = 'sketch'); INSERT INTO object_values(object, attribute, syntax, data) SELECT id, "
                   "'App:Flags', " + std::to_string(DIR_SYNTAX_INTEGER) + ", X'0102' FROM objects WHERE folded = "
                   "'sketch';"),
              win::StoreFault::kNone);
    EXPECT_EQ(Launch("folders", &output), 1);
    EXPECT_NE(output.find("Editor.acme  flags 0x1"), std::string::npos) << output;
    EXPECT_EQ(output.find("Sketch.acme"), std::string::npos) << output;
    EXPECT_NE(output.find("vprlaunch: TEST_TREE: applications left out of the list: a stored value is damaged "
                          "(-625)\n"),
              std::string::npos)
        << output;
    ASSERT_EQ(exec("DELETE FROM objects WHERE folded = 'sketch'"), win::StoreFault::kNone);
    EXPECT_EQ(Launch("folders", &output), 0);
    EXPECT_NE(output.find("Editor.acme  flags 0x1"), std::string::npos) << output;
    EXPECT_EQ(output.find("Sketch.acme"), std::string::npos) << output;
    EXPECT_EQ(output.find("vprlaunch:"), std::string::npos) << output;
}

// On a full disk (VPR_DISK_FULL: no byte left beneath a folder) the launcher
// says so, whether the registry that tells where the library lies (Windows 95
// keeps it there) or the tree's store cannot grow. The machine and the tree
// are made by the programs, so that no connection of this process keeps
// their files ready to be read.
TEST(VprlaunchDiskTest, AFullDiskIsNamed) {
    auto folder = std::filesystem::temp_directory_path() / ("vprlaunch-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "trees");
    const std::string machine = (folder / "machine").string(), store = (folder / "trees" / "acme.tree").string();
    const std::string bin = vpr::testing::BuildBinFolder() + "/";
    const std::string env = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" VPR_MACHINE='" + machine + "' ";
    auto run = [&](const std::string& command, std::string* output) {
        return Launch(command, output, env);
    };
    std::string output;
    for (const std::string& step :
         {bin + "vprmachine create '" + machine + "' --platform 95 --user jdoe", bin + "vprdir create '" + store +
          "' ACME admin.acme", bin + "vprdir add '" + store + "' acme Organization",
          bin + "vprdir add '" + store + "' jdoe.acme User", bin + "vprmachine set tree.ACME.store '" + store + "'",
          bin + "vprlaunch install", bin + "vprlaunch login jdoe.acme", bin + "vprlaunch folders"})
        ASSERT_EQ(run(step, &output), 0) << step << ": " << output;
    EXPECT_EQ(run("VPR_DISK_FULL='" + machine + "' " + bin + "vprlaunch folders", &output), 1);
    EXPECT_EQ(output, "vprlaunch: the launcher library cannot be found: the registry file " + machine +
                          "/registry.db cannot grow: the disk is full\n");
    for (const char* command : {"folders", "login jdoe.acme"}) {
        EXPECT_EQ(run("VPR_DISK_FULL='" + (folder / "trees").string() + "' " + bin + "vprlaunch " + command, &output), 1);
        EXPECT_NE(output.find("vprlaunch: ACME: the store cannot grow: the disk is full (-623)\n"), std::string::npos)
            << command << ": " << output;
    }
    ASSERT_EQ(run(bin + "vprlaunch folders", &output), 0) << output;
    std::filesystem::remove_all(folder);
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
