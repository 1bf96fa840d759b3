/*
 * Tests the machine library and the vprmachine command built beside it. The library tests create a
 * machine folder from CreateOptions, load it back with LoadMachine, change facts, save
 * machine.ini, switch the process-wide current machine and record journal lines, some of them from
 * several processes at once. The command tests go through MachineCommandTest::Run, which runs the
 * binary through the shell and captures stdout and stderr in one file. Every test gets a fresh
 * temporary folder in SetUp, and TearDown removes it. Some tests set VPR_MACHINE or VPR_DISK_FULL,
 * which every later child process inherits, so each test unsets them before the runs that must not
 * see them.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "vpr/machine/machine.h"
#include "vpr/testing/build_folder.h"
#include "vpr/testing/kill_sweep.h"

namespace fs = std::filesystem;
using vpr::machine::CreateMachine;
using vpr::machine::CreateOptions;
using vpr::machine::LoadMachine;
using vpr::machine::Machine;
using vpr::machine::Platform;
using namespace std::string_literals;

namespace {

// Only the platform and the user are set; every other field keeps the default that CreateOptions
// gives it.
CreateOptions Options(Platform platform, const std::string& user) {
    CreateOptions options;
    options.platform = platform;
    options.userName = user;
    return options;
}

class MachineTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer. If it fails,
    // the fatal assertion keeps the test body from running.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vpr-machine-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // This also removes the command tests' out.txt and err.txt, which are written into the same
    // folder.
    void TearDown() override { fs::remove_all(dir_); }

    // The root is always dir_/m, so a second call in one test names the same folder. EXPECT is
    // used because a function that returns a value cannot hold a fatal ASSERT; a failed creation
    // is recorded and the root is still returned.
    std::string Create(const CreateOptions& options = {}) {
        std::string root = (dir_ / "m").string();
        std::string error;
        EXPECT_TRUE(CreateMachine(root, options, &error)) << error;
        return root;
    }

    fs::path dir_;
};

// The file is read in binary, so CRLF line ends are compared byte for byte. A missing file leaves
// the stream failed and gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A default Windows 95 machine: build 950, code page 65001 and C:\WINDOWS. DriveFolder takes
// either letter case, Z: maps to the host root "/", and a letter that is not mapped gives an empty
// string.
TEST_F(MachineTest, NewWindows95MachineHasItsFoldersFilesAndFacts) {
    CreateOptions options = Options(Platform::Win95, "alice");
    options.computerName = "DESK7";
    std::string root = Create(options);
    Machine m;
    std::string error;
    ASSERT_TRUE(LoadMachine(root, &m, &error)) << error;
    EXPECT_EQ(m.platform, Platform::Win95);
    EXPECT_EQ(m.buildNumber, 950);
    EXPECT_EQ(m.userName, "alice");
    EXPECT_EQ(m.computerName, "DESK7");
    EXPECT_EQ(m.codePage, 65001u);
    EXPECT_EQ(m.windowsDirectory, "C:\\WINDOWS");
    EXPECT_EQ(m.SystemDirectory(), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(m.DesktopDirectory(), "C:\\WINDOWS\\Desktop");
    EXPECT_EQ(m.ProgramsDirectory(), "C:\\WINDOWS\\Start Menu\\Programs");
    EXPECT_EQ(m.DriveFolder('c'), root + "/c");
    EXPECT_EQ(m.DriveFolder('Z'), "/");
    EXPECT_EQ(m.DriveFolder('D'), "");
    EXPECT_EQ(m.RegistryFile(), root + "/registry.db");
    for (const char* folder : {"c/WINDOWS/SYSTEM", "c/WINDOWS/Desktop", "c/WINDOWS/Start Menu/Programs/StartUp",
                               "c/WINDOWS/TEMP", "c/Program Files"})
        EXPECT_TRUE(fs::is_directory(fs::path(root) / folder)) << folder;
    std::string winIni = ReadAll(fs::path(root) / "c/WINDOWS/win.ini");
    // rfind with position 0 only matches at the start, so this checks that win.ini opens with the
    // [windows] section and its empty load= and run= lines.
    EXPECT_EQ(winIni.rfind("[windows]\r\nload=\r\nrun=\r\n", 0), 0u);
    // MAPI=0 is expected because these options leave mapi at its default. The NT test sets it and
    // expects MAPI=1.
    EXPECT_NE(winIni.find("\r\n[MAIL]\r\nMAPI=0\r\n"), std::string::npos);
    EXPECT_NE(winIni.find("\r\n[Desktop]\r\n"), std::string::npos);
}

// On NT the system folder is SYSTEM32 in place of SYSTEM, and per-user folders live under
// Profiles\<user>, next to an All Users profile.
TEST_F(MachineTest, NewNtMachineHasSystem32AndAProfileFolder) {
    CreateOptions options = Options(Platform::NT4, "bob");
    options.mapi = true;
    std::string root = Create(options);
    Machine m;
    std::string error;
    ASSERT_TRUE(LoadMachine(root, &m, &error)) << error;
    EXPECT_EQ(m.platform, Platform::NT4);
    EXPECT_EQ(m.buildNumber, 1381);
    EXPECT_EQ(m.servicePack, "Service Pack 3");
    EXPECT_EQ(m.SystemDirectory(), "C:\\WINDOWS\\SYSTEM32");
    EXPECT_EQ(m.StartMenuDirectory(), "C:\\WINDOWS\\Profiles\\bob\\Start Menu");
    EXPECT_EQ(m.TempDirectory(), "C:\\TEMP");
    EXPECT_TRUE(fs::is_directory(fs::path(root) / "c/WINDOWS/SYSTEM32"));
    // Only the platform's own system folder is made, so SYSTEM must be absent here.
    EXPECT_FALSE(fs::exists(fs::path(root) / "c/WINDOWS/SYSTEM"));
    EXPECT_TRUE(fs::is_directory(fs::path(root) / "c/WINDOWS/Profiles/bob/Desktop"));
    EXPECT_TRUE(fs::is_directory(fs::path(root) / "c/WINDOWS/Profiles/All Users/Start Menu/Programs"));
    EXPECT_NE(ReadAll(fs::path(root) / "c/WINDOWS/win.ini").find("[MAIL]\r\nMAPI=1\r\n"), std::string::npos);
}

// A drive given a relative folder ("d") is resolved under the machine root. An absolute host
// folder ("S" at dir_/share) is kept as given. Letters are matched in either case.
TEST_F(MachineTest, ExtraDrivesInsideAndOutsideTheMachine) {
    fs::create_directories(dir_ / "share");
    CreateOptions options;
    options.drives = {{'d', "d"}, {'S', (dir_ / "share").string()}};
    std::string root = Create(options);
    Machine m;
    std::string error;
    ASSERT_TRUE(LoadMachine(root, &m, &error)) << error;
    EXPECT_EQ(m.DriveFolder('D'), root + "/d");
    EXPECT_TRUE(fs::is_directory(root + "/d"));
    EXPECT_EQ(m.DriveFolder('S'), (dir_ / "share").string());
    // Drives inside the machine are kept relative, so the folder can move.
    EXPECT_NE(ReadAll(root + "/machine.ini").find("D=d\n"), std::string::npos);
    // After the whole folder moves, reloading resolves both C: and the relative D: under the new
    // root, because machine.ini does not hold the old absolute path.
    fs::rename(root, dir_ / "moved");
    ASSERT_TRUE(LoadMachine((dir_ / "moved").string(), &m, &error)) << error;
    EXPECT_EQ(m.DriveFolder('C'), (dir_ / "moved/c").string());
}

// Each case changes one field of the default options and names a piece of the message it must
// produce. Every case reuses the same folder "bad", which must be absent or empty afterwards.
TEST_F(MachineTest, CreationRefusesBadOptionsAndFoldersInUse) {
    std::string error;
    struct Case {
        void (*change)(CreateOptions*);
        const char* message;
    };
    const Case cases[] = {
        {[](CreateOptions* o) { o->codePage = 437; }, "code page 437"},
        {[](CreateOptions* o) { o->userName = "a\\b"; }, "cannot name a folder"},
        {[](CreateOptions* o) { o->computerName = "A-NAME-FAR-TOO-LONG"; }, "1 to 15"},
        {[](CreateOptions* o) { o->drives = {{'Z', "z"}}; }, "Z: is always"},
        {[](CreateOptions* o) { o->drives = {{'D', "/no/such/folder/anywhere"}}; }, "/no/such/folder/anywhere"},
    };
    for (const auto& c : cases) {
        CreateOptions options;
        c.change(&options);
        error.clear();
        EXPECT_FALSE(CreateMachine((dir_ / "bad").string(), options, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Nothing is left half made.
        EXPECT_TRUE(!fs::exists(dir_ / "bad") || fs::is_empty(dir_ / "bad"));
    }
    // A folder holding a file of the user's is refused, and the file keeps its content.
    fs::create_directories(dir_ / "busy");
    std::ofstream(dir_ / "busy/keep.txt") << "mine";
    EXPECT_FALSE(CreateMachine((dir_ / "busy").string(), {}, &error));
    EXPECT_NE(error.find("not empty"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(dir_ / "busy/keep.txt"), "mine");
    // A file of any size is named as a file, and kept.
    for (const char* content : {"", "mine"}) {
        // ofstream truncates by default, so the second pass replaces the file's content. The empty
        // case shows that even a zero-byte file is reported as a file, not taken as a place to
        // build in.
        std::ofstream(dir_ / "plain.txt") << content;
        EXPECT_FALSE(CreateMachine((dir_ / "plain.txt").string(), {}, &error));
        EXPECT_EQ(error, (dir_ / "plain.txt").string() + " is a file, not a folder");
        EXPECT_EQ(ReadAll(dir_ / "plain.txt"), content);
    }
    // The second CreateMachine call on a root that already holds a machine is refused with its own
    // message.
    std::string root = Create();
    EXPECT_FALSE(CreateMachine(root, {}, &error));
    EXPECT_NE(error.find("holds a machine already"), std::string::npos) << error;
}

// g_seedFails makes TestSeeder refuse. g_seededRoot keeps the root of the last machine a seeder
// was called with.
bool g_seedFails = false;
std::string g_seededRoot;
// On refusal the seeder writes its message to *error, and the test expects CreateMachine to pass
// that text back unchanged.
bool TestSeeder(const Machine& machine, std::string* error) {
    g_seededRoot = machine.root;
    if (g_seedFails) *error = "seed refused";
    return !g_seedFails;
}

// Seeders are registered process-wide and stay registered for later tests in this run. For that
// reason g_seedFails is put back to false right after the failing creation, before any other
// machine is made.
TEST_F(MachineTest, SeedersRunOnceForEachNewMachine) {
    vpr::machine::AddMachineSeeder(TestSeeder);
    vpr::machine::AddMachineSeeder(TestSeeder);
    std::string root = Create();
    EXPECT_EQ(g_seededRoot, root);
    g_seedFails = true;
    std::string error;
    EXPECT_FALSE(CreateMachine((dir_ / "second").string(), {}, &error));
    g_seedFails = false;
    EXPECT_EQ(error, "seed refused");
    // The failed creation leaves the folder "second" in place but empty, so a refusing seeder
    // leaves nothing half made.
    EXPECT_TRUE(fs::is_empty(dir_ / "second"));
}

TEST_F(MachineTest, DamagedMachineIniGivesAClearError) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Each message only has to appear inside the error, and every error must also name
    // machine.ini. The last case passes an explicit length of 22 so the string keeps the NUL byte:
    // 10 bytes for "[Machine]\n", 11 for "Platform=95", then the NUL. The newline after it falls
    // outside that length.
    const Case cases[] = {
        {"", "no [Machine] section"},
        {"[Machine]\nPlatform=98\n", "line 2: [Machine] Platform=98: platform must be 95 or nt4"},
        {"[Machine]\nthis line has no equals sign\n", "line 2: expected key=value"},
        {"Platform=95\n[Machine]\n", "line 1: key=value before any [section]"},
        {"[Machine\nPlatform=95\n", "line 1: a section header needs a closing ]"},
        {"[Machine]\nCodePage=437\n", "code page must be 65001, 1252 or 932"},
        {"[Machine]\nVersion=4.x\n", "version must be major.minor.build"},
        {"[Machine]\nSafeMode=yes\n", "safe mode must be 0 or 1"},
        {"[Machine]\nWindowsDirectory=WINDOWS\n", "full Windows path"},
        {"[Machine]\n[Drives]\nCD=/tmp\n", "a drive is one letter"},
        {"[Machine]\n[UNC]\n\\\\server=/tmp\n", "\\\\SERVER\\SHARE"},
        {"[Machine]\n[Screen]\nIcon=-3\n", "from 1 to 65535"},
        {"[Machine]\nColour=blue\n", "unknown key"},
        {std::string("[Machine]\nPlatform=95\0\n", 22), "not a text file"},
    };
    std::string root = (dir_ / "damaged").string();
    fs::create_directories(root);
    for (const auto& c : cases) {
        {
            // Binary mode with trunc replaces the whole file for each case without any line-end
            // conversion. The inner block closes the stream before LoadMachine reads the file.
            std::ofstream out(root + "/machine.ini", std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        Machine m;
        std::string error;
        EXPECT_FALSE(LoadMachine(root, &m, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("machine.ini"), std::string::npos) << error;
    }
    Machine m;
    std::string error;
    // A folder that does not exist gives a read error, not a parse error.
    EXPECT_FALSE(LoadMachine((dir_ / "nothing").string(), &m, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// UseMachine, ReloadMachine and CurrentMachine act on state shared by the whole process. The test
// ends with UseMachine("") so that no current machine is left behind for later tests.
TEST_F(MachineTest, CurrentMachineSwitchesAndReportsABrokenOne) {
    std::string root = Create();
    std::string error;
    // The generation counter is read before switching, so the check can show it grew after
    // UseMachine.
    unsigned long before = vpr::machine::MachineGeneration();
    ASSERT_TRUE(vpr::machine::UseMachine(root, &error)) << error;
    EXPECT_GT(vpr::machine::MachineGeneration(), before);
    ASSERT_NE(vpr::machine::CurrentMachine(), nullptr);
    EXPECT_EQ(vpr::machine::CurrentMachine()->root, root);

    // A change on disk shows after a reload.
    Machine m = *vpr::machine::CurrentMachine();
    // m is a copy, so changing and saving it touches only the disk. The current machine keeps the
    // default user "USER" until ReloadMachine reads the file again.
    ASSERT_TRUE(vpr::machine::SetMachineFact(&m, "user", "carol", &error)) << error;
    ASSERT_TRUE(m.Save(&error)) << error;
    EXPECT_EQ(vpr::machine::CurrentMachine()->userName, "USER");
    ASSERT_TRUE(vpr::machine::ReloadMachine(&error)) << error;
    EXPECT_EQ(vpr::machine::CurrentMachine()->userName, "carol");

    // An appended line with no '=' breaks the file. The failed reload then clears the current
    // machine, but MachineExpected and CurrentMachineError still report which one was wanted and
    // why it failed.
    std::ofstream(root + "/machine.ini", std::ios::app) << "garbage\n";
    EXPECT_FALSE(vpr::machine::ReloadMachine(&error));
    EXPECT_EQ(vpr::machine::CurrentMachine(), nullptr);
    EXPECT_TRUE(vpr::machine::MachineExpected());
    EXPECT_NE(vpr::machine::CurrentMachineError().find("expected key=value"), std::string::npos);

    // An empty root succeeds and means no machine: nothing is current, none is expected and the
    // error text is empty.
    ASSERT_TRUE(vpr::machine::UseMachine("", &error));
    EXPECT_EQ(vpr::machine::CurrentMachine(), nullptr);
    EXPECT_FALSE(vpr::machine::MachineExpected());
    EXPECT_EQ(vpr::machine::CurrentMachineError(), "");
}

TEST_F(MachineTest, SetChangesFactsAndRefusesBadOnes) {
    std::string root = Create();
    Machine m;
    std::string error;
    ASSERT_TRUE(LoadMachine(root, &m, &error)) << error;
    struct Case {
        const char* key;
        const char* value;
    };
    // Fact keys are lower-case words, or dotted forms for one entry: screen.<field>,
    // drive.<letter>, unc.<share>, and tree.<name>.<field>, where a tree is made the first time
    // one of its fields is set. All of them are applied in order to the same Machine.
    const Case good[] = {{"platform", "nt4"}, {"codepage", "932"},   {"safemode", "1"},
                         {"screen.icon", "48"}, {"drive.D", "d"},     {"unc.\\\\srv\\apps", "/srv"},
                         {"tree.ACME.store", "acme.db"}, {"tree.ACME.authenticated", "1"},
                         {"computer", "BOX"}};
    for (const auto& c : good) EXPECT_TRUE(vpr::machine::SetMachineFact(&m, c.key, c.value, &error)) << c.key << error;
    // Refused: an unknown platform, an unknown code page, a two-letter drive, an unknown key and
    // an unknown screen field. None of these may change m before the save below.
    const Case bad[] = {{"platform", "me"}, {"codepage", "850"}, {"drive.ZZ", "/x"}, {"colour", "red"},
                        {"screen.depth", "8"}};
    for (const auto& c : bad) EXPECT_FALSE(vpr::machine::SetMachineFact(&m, c.key, c.value, &error)) << c.key;
    ASSERT_TRUE(m.Save(&error)) << error;

    Machine back;
    ASSERT_TRUE(LoadMachine(root, &back, &error)) << error;
    EXPECT_EQ(back.platform, Platform::NT4);
    // Setting the platform alone also moved the build to NT's 1381.
    EXPECT_EQ(back.buildNumber, 1381);  // a platform change brings its version
    EXPECT_EQ(back.codePage, 932u);
    EXPECT_TRUE(back.safeMode);
    EXPECT_EQ(back.screen.icon, 48);
    EXPECT_EQ(back.DriveFolder('d'), root + "/d");
    // The share was set as \\srv\apps and is read back in upper case, so look-ups must use the
    // upper-case form.
    EXPECT_EQ(back.uncShares.at("\\\\SRV\\APPS"), "/srv");
    EXPECT_EQ(back.computerName, "BOX");
    ASSERT_EQ(back.trees.size(), 1u);
    // The tree's store file was given as a relative name and loads as a path under the machine
    // root.
    EXPECT_EQ(back.trees[0].storeFile, root + "/acme.db");
    EXPECT_TRUE(back.trees[0].authenticated);

    // An empty value removes the drive mapping, so DriveFolder then gives an empty string.
    ASSERT_TRUE(vpr::machine::SetMachineFact(&back, "drive.d", "", &error));
    EXPECT_EQ(back.DriveFolder('D'), "");
}

// A machine with the default settings is saved with the keys of the format
// before Z: became read-only, which the tools of that release read; a
// writable Z: adds its key, and taking it back removes the key again.
TEST_F(MachineTest, DefaultSettingsSaveOnlyTheEarlierFormatsKeys) {
    std::string root = Create();
    // The file is parsed into "Section.Key" names. A line longer than one character that starts
    // with '[' sets the section to the text up to ']'; any other line with '=' adds the text
    // before the '='. For example, "[Drives]" then "C=c" gives "Drives.C".
    auto keys = [&] {
        std::set<std::string> found;
        std::istringstream in(ReadAll(fs::path(root) / "machine.ini"));
        std::string section;
        for (std::string line; std::getline(in, line);) {
            size_t eq = line.find('=');
            if (line.size() > 1 && line.front() == '[')
                section = line.substr(1, line.find(']') - 1);
            else if (eq != std::string::npos)
                found.insert(section + "." + line.substr(0, eq));
        }
        return found;
    };
    // These 15 keys are the whole expected set for a default machine; any extra key written at
    // creation or on save fails the comparison.
    const std::set<std::string> earlier = {
        "Machine.Platform",    "Machine.Version",   "Machine.ServicePack",      "Machine.CodePage",
        "Machine.ComputerName", "Machine.UserName", "Machine.SafeMode",         "Machine.WindowsDirectory",
        "Drives.Z",            "Drives.C",          "Screen.Width",             "Screen.Height",
        "Screen.Icon",         "Screen.SmallIcon",  "Screen.MenuCheck"};
    Machine m;
    std::string error;
    ASSERT_TRUE(LoadMachine(root, &m, &error)) << error;
    EXPECT_EQ(keys(), earlier);
    // Loading and saving again must not add keys for settings that still have their default
    // values.
    ASSERT_TRUE(m.Save(&error)) << error;
    EXPECT_EQ(keys(), earlier);

    ASSERT_TRUE(vpr::machine::SetMachineFact(&m, "hostwritable", "1", &error)) << error;
    ASSERT_TRUE(m.Save(&error)) << error;
    std::set<std::string> writable = earlier;
    writable.insert("Machine.HostDriveWritable");
    EXPECT_EQ(keys(), writable);
    Machine back;
    ASSERT_TRUE(LoadMachine(root, &back, &error)) << error;
    EXPECT_TRUE(back.hostDriveWritable);

    ASSERT_TRUE(vpr::machine::SetMachineFact(&back, "hostwritable", "0", &error)) << error;
    ASSERT_TRUE(back.Save(&error)) << error;
    EXPECT_EQ(keys(), earlier);
    ASSERT_TRUE(LoadMachine(root, &back, &error)) << error;
    EXPECT_FALSE(back.hostDriveWritable);
}

// Several processes append to one journal file, and every line must read back whole and in the
// right form.
TEST_F(MachineTest, JournalKeepsLinesWholeAcrossProcesses) {
    std::string root = Create();
    Machine m;
    std::string error;
    ASSERT_TRUE(LoadMachine(root, &m, &error)) << error;
    // The tab, newline and backslash must all come back unchanged from ReadJournal, so Record has
    // to store them in a form that keeps one entry on one line.
    ASSERT_TRUE(m.Record("note", "tab\there, line\nend, back\\slash", &error)) << error;
    // Four children write 50 lines each, so 200 lines plus the first note give the 201 entries
    // counted below. Every line is 300 bytes of a single letter.
    constexpr int kChildren = 4, kLines = 50;
    for (int c = 0; c < kChildren; ++c) {
        // Each child inherits m from the fork and ends with _exit, which skips atexit handlers and
        // stdio flushing, so the child neither runs the test framework's shutdown nor writes the
        // parent's buffered output a second time.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kLines; ++i)
                if (!m.Record("child" + std::to_string(c), std::string(300, static_cast<char>('a' + c)))) ::_exit(1);
            ::_exit(0);
        }
    }
    // wait takes the children in whatever order they end. Each status must show a normal exit with
    // code 0, meaning every Record call in that child succeeded.
    for (int c = 0; c < kChildren; ++c) {
        int status = 0;
        ::wait(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto entries = m.ReadJournal();
    ASSERT_EQ(entries.size(), 1u + kChildren * kLines);
    EXPECT_EQ(entries[0], (Machine::JournalEntry{"note", "tab\there, line\nend, back\\slash"}));
    for (size_t i = 1; i < entries.size(); ++i) {
        // The kind is "child" followed by one digit, at index 5. The text must be 300 copies of
        // the matching letter, so two lines from different children that got mixed would fail
        // here.
        ASSERT_EQ(entries[i].kind.rfind("child", 0), 0u);
        char letter = static_cast<char>('a' + (entries[i].kind[5] - '0'));
        EXPECT_EQ(entries[i].text, std::string(300, letter));
    }
}

// The command line, run as a user would.
class MachineCommandTest : public MachineTest {
protected:
    // Arguments are pasted into a shell command, which is why tests wrap Windows paths in single
    // quotes to keep their backslashes and spaces. stdout and stderr both go to out.txt, which is
    // overwritten on every call. The result is the exit code, or -1 if the process did not exit
    // normally.
    int Run(const std::string& args, std::string* out = nullptr) {
        std::string command = vpr::testing::BuildBinFolder() + "/vprmachine " + args + " >" +
                              (dir_ / "out.txt").string() + " 2>&1";
        int status = std::system(command.c_str());
        if (out) *out = ReadAll(dir_ / "out.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(MachineCommandTest, CreateShowSet) {
    std::string root = (dir_ / "cmd").string();
    std::string out;
    // Creation takes the platform, user, computer name and code page as flags, and show prints
    // each fact as key=value on its own line.
    ASSERT_EQ(Run("create " + root + " --platform nt4 --user dave --computer PC1 --codepage 1252", &out), 0) << out;
    ASSERT_EQ(Run("set --machine " + root + " safemode 1", &out), 0) << out;
    ASSERT_EQ(Run("show --machine " + root, &out), 0) << out;
    for (const char* line : {"platform=nt4\n", "version=4.0.1381\n", "user=dave\n", "computer=PC1\n",
                             "codepage=1252\n", "safemode=1\n", "system=C:\\WINDOWS\\SYSTEM32\n", "drive.Z=/\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    EXPECT_NE(out.find("drive.C=" + root + "/c\n"), std::string::npos) << out;
    ::setenv("VPR_MACHINE", root.c_str(), 1);
    EXPECT_EQ(Run("show", &out), 0) << out;
    ::unsetenv("VPR_MACHINE");
    EXPECT_NE(out.find("user=dave\n"), std::string::npos) << out;
}

// Usage mistakes end with exit code 2 and failures of the work itself with 1, each with a message
// that names the problem.
TEST_F(MachineCommandTest, ErrorsExitNonZeroWithAMessage) {
    std::string root = (dir_ / "cmd").string();
    ASSERT_EQ(Run("create " + root), 0);
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    // VPR_MACHINE is removed before the loop so that a bare "show" has no machine to find. The
    // last reg case shows that a missing key is reported before the missing export folder is.
    const Case cases[] = {
        {"", 2, "no command"},
        {"frobnicate", 2, "unknown command frobnicate"},
        {"create", 2, "create needs a folder"},
        {"create " + root + "2 --platform 98", 2, "--platform takes 95 or nt4"},
        {"create " + root, 1, "holds a machine already"},
        {"show", 2, "no machine"},
        {"show --machine " + (dir_ / "none").string(), 1, "cannot read"},
        {"set --machine " + root + " codepage 850", 1, "code page must be"},
        {"set --machine " + root + " user", 2, "set takes KEY VALUE"},
        {"reboot --machine " + root + " now", 2, "reboot takes no argument now"},
        {"reg --machine " + root + " export " + (dir_ / "none" / "x.reg").string(), 1,
         "x.reg: No such file or directory"},
        // The export's file is opened with its first text: a missing key is told first.
        {"reg --machine " + root + " export 'HKEY_LOCAL_MACHINE\\Missing' " + (dir_ / "none" / "x.reg").string(), 1,
         "no key HKEY_LOCAL_MACHINE\\Missing"},
    };
    ::unsetenv("VPR_MACHINE");
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Run(c.args, &out), c.code) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
    }
    // What is printed must arrive: a full disk behind the output is an error.
    std::string command = vpr::testing::BuildBinFolder() + "/vprmachine show --machine " + root + " >/dev/full 2>" +
                          (dir_ / "err.txt").string();
    // stdout goes to /dev/full and stderr to a separate file, so a failed write of the output must
    // turn into exit code 1 and a message on stderr.
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(ReadAll(dir_ / "err.txt").find("cannot write the standard output: No space left on device"),
              std::string::npos);
}

// The help names every command the program takes.
TEST_F(MachineCommandTest, HelpNamesEveryCommand) {
    std::string help;
    ASSERT_EQ(Run("--help", &help), 0);
    // Each command must appear in the help text on a line that starts with two spaces. Each is
    // then run against a folder that does not exist; its exit code is ignored, and only "unknown
    // command" must not appear.
    for (const char* command : {"create", "show", "set", "reg", "copy", "mkdir", "ini", "reboot", "logon"}) {
        EXPECT_NE(help.find(std::string("\n  ") + command + " "), std::string::npos) << command << " in\n" << help;
        std::string out;
        Run(std::string(command) + " --machine " + (dir_ / "none").string(), &out);
        EXPECT_EQ(out.find("unknown command"), std::string::npos) << command << ": " << out;
    }
}

// A log-on starts the "load" and "run" programs of win.ini, each a command
// line of a comma-separated list; --wait reports how each ended.
TEST_F(MachineCommandTest, LogonStartsTheLoadAndRunPrograms) {
    std::string root = (dir_ / "cmd").string();
    ASSERT_EQ(Run("create " + root), 0);
    fs::create_directories(root + "/c/TOOLS");
    std::string mark = root + "/c/TOOLS/mark.sh";
    // The script writes VPR_MACHINE into <first argument>.done next to itself and exits with its
    // second argument. This shows which entries ran, and on which machine.
    std::ofstream(mark) << "#!/bin/sh\necho \"$VPR_MACHINE\" > \"$(dirname \"$0\")/$1.done\"\nexit $2\n";
    // owner_all gives the owner execute permission, so the shell can run the script.
    fs::permissions(mark, fs::perms::owner_all);
    std::string out;
    // The load list has a leading space and an empty entry between two commas. The second entry
    // names MARK.SH in upper case and must still reach mark.sh on the host, since two.done is
    // checked below.
    ASSERT_EQ(Run("ini --machine " + root + " win.ini windows load ' C:\\TOOLS\\mark.sh one 0 ,,C:\\TOOLS\\MARK.SH two 0'",
                  &out), 0) << out;
    // The run list adds an entry that exits with code 3 and a program that does not exist.
    ASSERT_EQ(Run("ini --machine " + root + " win.ini windows run 'C:\\TOOLS\\mark.sh three 3,C:\\NONE\\missing.exe'",
                  &out), 0) << out;
    ::unsetenv("VPR_MACHINE");
    // With --wait, the exit code is 1 after an entry exited with 3 and another could not start.
    // The output reports each program as started, ended with its exit code, or not startable.
    EXPECT_EQ(Run("logon --machine " + root + " --wait", &out), 1) << out;
    for (const char* line : {"started: C:\\TOOLS\\mark.sh one 0\n", "started: C:\\TOOLS\\MARK.SH two 0\n",
                             "ended: C:\\TOOLS\\mark.sh three 3 (exit code 3)\n",
                             "ended: C:\\TOOLS\\mark.sh one 0 (exit code 0)\n",
                             "cannot start C:\\NONE\\missing.exe"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    // Each ran on the machine.
    for (const char* name : {"one", "two", "three"})
        EXPECT_EQ(ReadAll(root + "/c/TOOLS/" + name + ".done"), root + "\n") << name;

    // Nothing to start is no failure.
    ASSERT_EQ(Run("ini --machine " + root + " win.ini windows load ''", &out), 0) << out;
    // With both lists empty, logon has nothing to start and exits 0.
    ASSERT_EQ(Run("ini --machine " + root + " win.ini windows run ''", &out), 0) << out;
    EXPECT_EQ(Run("logon --machine " + root, &out), 0) << out;
    // logon takes no positional argument, so "now" is a usage error with exit code 2.
    EXPECT_EQ(Run("logon --machine " + root + " now", &out), 2) << out;
}

// What an install script does: a file put in a machine's folder, a folder
// made, an ini value set among other lines; a second run changes nothing.
TEST_F(MachineCommandTest, CopyMkdirAndIniInstallOnceAndKeepTheRest) {
    std::string root = (dir_ / "cmd").string();
    ASSERT_EQ(Run("create " + root), 0);
    std::ofstream(dir_ / "MODULE.DLL") << "module bytes";
    // The ini file already holds another section with CRLF line ends, and that section must
    // survive the install unchanged.
    std::ofstream(root + "/c/WINDOWS/kmadmin.ini") << "[Other]\r\nkeep=this\r\n";
    std::string out;
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Run("copy --machine " + root + " " + (dir_ / "MODULE.DLL").string() + " 'C:\\PUBLIC\\WIN32\\MODULE.DLL'",
                      &out),
                  0)
            << out;
        ASSERT_EQ(Run("mkdir --machine " + root + " 'C:\\PUBLIC\\VPRLIB\\QMTFILES'", &out), 0) << out;
        // The double quotes keep the section name "Snapin Modules" as a single shell argument.
        ASSERT_EQ(Run("ini --machine " + root + " kmadmin.ini \"Snapin Modules\" MODULE 'C:\\PUBLIC\\WIN32\\MODULE.DLL'",
                      &out),
                  0)
            << out;
        if (run == 0) {
            // The second run must leave both files exactly as they are.
            fs::last_write_time(root + "/c/PUBLIC/WIN32/MODULE.DLL", fs::file_time_type{});
            fs::last_write_time(root + "/c/WINDOWS/kmadmin.ini", fs::file_time_type{});
        }
    }
    EXPECT_EQ(ReadAll(root + "/c/PUBLIC/WIN32/MODULE.DLL"), "module bytes");
    EXPECT_TRUE(fs::is_directory(root + "/c/PUBLIC/VPRLIB/QMTFILES"));
    // The new section is appended after the existing lines, using the same CRLF line ends.
    EXPECT_EQ(ReadAll(root + "/c/WINDOWS/kmadmin.ini"),
              "[Other]\r\nkeep=this\r\n[Snapin Modules]\r\nMODULE=C:\\PUBLIC\\WIN32\\MODULE.DLL\r\n");
    EXPECT_EQ(fs::last_write_time(root + "/c/PUBLIC/WIN32/MODULE.DLL"), fs::file_time_type{});
    EXPECT_EQ(fs::last_write_time(root + "/c/WINDOWS/kmadmin.ini"), fs::file_time_type{});
    // A source file that does not exist fails with a "cannot read" message.
    EXPECT_NE(Run("copy --machine " + root + " " + (dir_ / "missing").string() + " 'C:\\X'", &out), 0);
    EXPECT_NE(out.find("cannot read"), std::string::npos) << out;
}

// A full disk under the machine's drive (a program started with the
// platform's full-disk variable): the command says so and leaves every file
// as it was, a new one not made at all.
TEST_F(MachineCommandTest, CopyAndIniOnAFullDiskSayItAndChangeNothing) {
    // VPR_DISK_FULL names a host folder where writes fail as a full disk, and the command must
    // report that as error 112 with exit code 1.
    std::string root = (dir_ / "cmd").string();
    ASSERT_EQ(Run("create " + root), 0);
    std::ofstream(dir_ / "NEW.DAT") << "new bytes";
    fs::create_directories(root + "/c/FULL");
    std::ofstream(root + "/c/FULL/OLD.DAT") << "old bytes";
    std::ofstream(root + "/c/FULL/OLD.INI") << "[A]\r\nx=1\r\n";
    // A null before means the target must not exist afterwards. A non-null before is the exact
    // content the target must still hold.
    struct Case {
        std::string args;
        const char* file;        // host path under the machine's c folder
        const char* before;      // null: absent
    } cases[] = {
        {"copy " + (dir_ / "NEW.DAT").string() + " 'C:\\FULL\\NEW.DAT'", "FULL/NEW.DAT", nullptr},
        {"copy " + (dir_ / "NEW.DAT").string() + " 'C:\\FULL\\OLD.DAT'", "FULL/OLD.DAT", "old bytes"},
        {"ini 'C:\\FULL\\NEW.INI' Section key value", "FULL/NEW.INI", nullptr},
        {"ini 'C:\\FULL\\OLD.INI' A y 2", "FULL/OLD.INI", "[A]\r\nx=1\r\n"},
    };
    ::setenv("VPR_DISK_FULL", (root + "/c/FULL").c_str(), 1);
    for (const Case& c : cases) {
        std::string out;
        // --machine is appended after the case's own arguments, so the option is accepted after
        // the positional arguments too.
        EXPECT_EQ(Run(c.args + " --machine " + root, &out), 1) << c.args;
        EXPECT_NE(out.find("the disk is full (error 112)"), std::string::npos) << c.args << "\n" << out;
        std::string host = root + "/c/" + c.file;
        EXPECT_EQ(fs::exists(host), c.before != nullptr) << c.args;
        if (c.before) { EXPECT_EQ(ReadAll(host), c.before) << c.args; }
    }
    ::unsetenv("VPR_DISK_FULL");
    // Only the two old files may remain, which also rules out any leftover temporary file from the
    // failed writes.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(root + "/c/FULL")) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"OLD.DAT", "OLD.INI"}));
}

// vprmachine copy killed before each of its writes and before its rename:
// the target is the old file or the new one, never a cut one.
TEST_F(MachineCommandTest, ACopyKilledAtAnyStepLeavesTheOldFileOrTheNew) {
    std::string root = (dir_ / "cmd").string();
    ASSERT_EQ(Run("create " + root), 0);
    // The new content is 300 KiB and the old 100 KiB, so a cut-off copy shows up as a size that
    // matches neither.
    const std::string fresh(300 * 1024, 'n'), old(100 * 1024, 'o');
    std::ofstream(dir_ / "NEW.DAT") << fresh;
    std::string target = root + "/c/BIG.DAT";
    std::vector<std::string> argv = {vpr::testing::BuildBinFolder() + "/vprmachine", "copy", "--machine", root,
                                     (dir_ / "NEW.DAT").string(), "C:\\BIG.DAT"};
    for (const char* kind : {"write", "rename"}) {
        std::ofstream(target) << old;
        // SweepKills runs the command once for each step of the given kind, then calls back with
        // the step number. At step 0 the target must already hold the new content; at every other
        // step it must hold the old or the new content whole.
        int killed = vpr::testing::SweepKills(argv, kind, [&](int step) {
            std::string now = ReadAll(target);
            EXPECT_TRUE(step == 0 ? now == fresh : now == old || now == fresh)
                << kind << " step " << step << ": " << now.size() << " bytes";
        });
        // At least one run must actually have been killed, or the sweep would have checked
        // nothing.
        EXPECT_GT(killed, 0) << kind;
    }
}

// Names aimed outside the machine, by every way the commands take in: Z:
// (read-only unless the machine says otherwise), host paths and relative
// names (read on the machine), and a host link planted in the machine that
// leads out. Nothing outside changes; a machine that makes Z: writable
// lets the copy through.
TEST_F(MachineCommandTest, NothingTheCommandsDoLandsOutsideTheMachine) {
    std::string root = (dir_ / "cmd").string();
    ASSERT_EQ(Run("create " + root), 0);
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    // C:\LINK is a host link from inside the machine to the outside folder.
    fs::create_directory_symlink(outside, root + "/c/LINK");
    // Dangling links: one leading out, one to a place inside that the write makes.
    fs::create_symlink(outside / "dangle.ini", root + "/c/WINDOWS/DANGLE.INI");
    fs::create_symlink(root + "/c/WINDOWS/made.ini", root + "/c/WINDOWS/INSIDE.INI");
    std::ofstream(dir_ / "hi.txt") << "hi";
    std::ofstream(root + "/c/src.txt") << "src";
    // The host path becomes a Z: name with backslashes; for example "/tmp/t/outside" turns into
    // "Z:\tmp\t\outside".
    std::string z = "Z:" + outside.string();
    for (char& c : z) c = c == '/' ? '\\' : c;
    const std::string hi = (dir_ / "hi.txt").string();
    // Every case tries to reach outside: through Z:, through a host path, through a relative name
    // climbing with ..\, through the LINK folder, or through the dangling links.
    const std::string cases[] = {
        "copy " + hi + " '" + z + "\\copied.txt'",
        "copy " + hi + " '" + z + "\\keep.txt'",
        "copy " + hi + " " + (outside / "copied.txt").string(),
        "copy " + hi + " '..\\..\\..\\..\\..\\..\\..\\copied.txt'",
        "copy " + hi + " 'C:\\LINK\\copied.txt'",
        "copy " + hi + " 'C:\\LINK\\keep.txt'",
        "mkdir '" + z + "\\made'",
        "mkdir 'C:\\LINK\\made'",
        "ini '" + z + "\\made.ini' S K V",
        "ini 'C:\\LINK\\made.ini' S K V",
        "ini 'C:\\LINK\\keep.txt' S K V",
        "ini DANGLE.INI S K V",
        "copy " + hi + " 'C:\\WINDOWS\\DANGLE.INI'",
    };
    // The exit codes are ignored; only what the runs changed on disk is checked afterwards.
    for (const std::string& args : cases) {
        std::string out;
        Run(args + " --machine " + root, &out);
    }
    // Deletes and moves a restart carries out.
    std::ofstream(root + "/c/WINDOWS/WININIT.INI", std::ios::binary)
        << "[rename]\r\nNUL=" << z << "\\keep.txt\r\nNUL=C:\\LINK\\keep.txt\r\nC:\\LINK\\moved.txt=C:\\src.txt\r\n"
        << z << "\\moved.txt=C:\\src.txt\r\n";
    std::string out;
    // The restart is expected to exit 1, with none of the deletes or moves in WININIT.INI reaching
    // outside the machine.
    EXPECT_EQ(Run("reboot --machine " + root, &out), 1) << out;
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(outside)) left.insert(entry.path().filename());
    EXPECT_EQ(left, std::set<std::string>{"keep.txt"});
    EXPECT_EQ(ReadAll(outside / "keep.txt"), "keep");
    // The relative name climbed no higher than the machine's C: root, so the copy landed at
    // c/copied.txt.
    EXPECT_EQ(ReadAll(root + "/c/copied.txt"), "hi");  // the relative name, from the machine's C: root
    // src.txt is still in place, so neither move away from it was carried out.
    EXPECT_EQ(ReadAll(root + "/c/src.txt"), "src");
    ASSERT_EQ(Run("ini --machine " + root + " INSIDE.INI S K V", &out), 0) << out;
    EXPECT_EQ(ReadAll(root + "/c/WINDOWS/made.ini"), "[S]\r\nK=V\r\n");

    // Made writable, Z: takes what it is given.
    ASSERT_EQ(Run("set --machine " + root + " hostwritable 1", &out), 0) << out;
    ASSERT_EQ(Run("copy --machine " + root + " " + hi + " '" + z + "\\copied.txt'", &out), 0) << out;
    EXPECT_EQ(ReadAll(outside / "copied.txt"), "hi");
}

TEST_F(MachineCommandTest, RegExportAndImport) {
    std::string root = (dir_ / "cmd").string();
    std::string out;
    ASSERT_EQ(Run("create " + root + " --user erin"), 0);
    std::string file = (dir_ / "user.reg").string();
    ASSERT_EQ(Run("reg --machine " + root + " export 'HKEY_CURRENT_USER\\Software' " + file, &out), 0) << out;
    std::string text = ReadAll(file);
    // The export starts with REGEDIT4, a blank line and the key header, all with CRLF line ends.
    // Backslashes inside string values are doubled.
    EXPECT_EQ(text.rfind("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\"Desktop\"=\"C:\\\\WINDOWS\\\\Desktop\"\r\n"), std::string::npos) << text;

    // The import adds a new key with a dword value.
    std::ofstream(dir_ / "add.reg", std::ios::binary) << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Added]\r\n\"n\"=dword:00000005\r\n";
    ASSERT_EQ(Run("reg --machine " + root + " import " + (dir_ / "add.reg").string(), &out), 0) << out;
    // Without a key name the export covers the whole registry, so the imported key must appear in
    // it.
    ASSERT_EQ(Run("reg --machine " + root + " export " + file, &out), 0) << out;
    EXPECT_NE(ReadAll(file).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Added]\r\n\"n\"=dword:00000005\r\n"), std::string::npos);

    // A value line before any key header is refused, with the message giving its line number.
    std::ofstream(dir_ / "bad.reg", std::ios::binary) << "REGEDIT4\r\n\"n\"=dword:1\r\n";
    EXPECT_EQ(Run("reg --machine " + root + " import " + (dir_ / "bad.reg").string(), &out), 1);
    EXPECT_NE(out.find("line 2: a value outside a key"), std::string::npos) << out;

    // A damaged registry file is reported and left as it is.
    fs::remove(root + "/registry.db-wal");
    // The -wal and -shm files beside the registry are removed, so the damaged main file is the
    // only thing left to read.
    fs::remove(root + "/registry.db-shm");
    // 5000 bytes of 'x' stand in place of the registry file. The export must report it as damaged
    // and leave those bytes exactly as they are.
    std::ofstream(root + "/registry.db", std::ios::binary) << std::string(5000, 'x');
    EXPECT_EQ(Run("reg --machine " + root + " export " + file, &out), 1);
    EXPECT_NE(out.find("registry.db is damaged"), std::string::npos) << out;
    EXPECT_EQ(ReadAll(fs::path(root) / "registry.db"), std::string(5000, 'x'));
}

// Pending file operations as each platform keeps them, carried out by a restart.
TEST_F(MachineCommandTest, RebootCarriesOutPendingFileOperations) {
    std::string out;
    // NT: the registry list, here as another program would have left it.
    std::string nt = (dir_ / "nt").string();
    ASSERT_EQ(Run("create " + nt + " --platform nt4"), 0);
    fs::create_directories(nt + "/c/D");
    std::ofstream(nt + "/c/D/A.TMP") << "new";
    std::ofstream(nt + "/c/D/A.DLL") << "old";
    // The s suffix keeps the embedded NULs. Entries come in pairs of NUL-ended strings: a source,
    // then its target. A "!" before the target makes the move replace an existing file, and an
    // empty target means delete. A final NUL ends the list.
    std::string list = "\\??\\C:\\D\\A.TMP\0!\\??\\C:\\D\\A.DLL\0\\??\\C:\\D\\MISSING\0\0\0"s;
    std::string hex;
    // Each byte becomes two hex digits, separated by commas, as a hex(7) value in a .reg file
    // expects.
    for (unsigned char c : list) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", c);
        hex += (hex.empty() ? "" : ",") + std::string(byte);
    }
    std::ofstream(dir_ / "pending.reg", std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager]\r\n"
        << "\"PendingFileRenameOperations\"=hex(7):" << hex << "\r\n";
    ASSERT_EQ(Run("reg --machine " + nt + " import " + (dir_ / "pending.reg").string(), &out), 0) << out;

    // One of the two operations fails because the file to delete is missing, so the restart exits
    // 1. It still carries out the move and records both results in the journal.
    EXPECT_EQ(Run("reboot --machine " + nt, &out), 1) << out;  // one operation failed
    for (const char* line : {"move C:\\D\\A.TMP -> C:\\D\\A.DLL (replacing)\n",
                             "vprmachine: delete C:\\D\\MISSING: failed, the file does not exist\n",
                             "restarted: 2 pending file operations, 1 failed\n", "the journal keeps them"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    EXPECT_EQ(ReadAll(nt + "/c/D/A.DLL"), "new");
    EXPECT_FALSE(fs::exists(nt + "/c/D/A.TMP"));
    std::string journal = ReadAll(nt + "/journal.txt");
    // Backslashes in journal text are doubled, and a tab separates the kind from the text.
    EXPECT_NE(journal.find("restart-file\tdelete C:\\\\D\\\\MISSING: failed, the file does not exist\n"),
              std::string::npos) << journal;
    EXPECT_NE(journal.find("restart\t2 pending file operations, 1 failed\n"), std::string::npos) << journal;
    // The list was used up.
    EXPECT_EQ(Run("reboot --machine " + nt, &out), 0) << out;
    EXPECT_NE(out.find("restarted: 0 pending file operations, 0 failed\n"), std::string::npos) << out;

    // 95: WININIT.INI, which ends up as WININIT.BAK.
    std::string w95 = (dir_ / "95").string();
    ASSERT_EQ(Run("create " + w95), 0);
    fs::create_directories(w95 + "/c/D");
    std::ofstream(w95 + "/c/D/OLD.DLL") << "old";
    std::ofstream(w95 + "/c/D/OLD.TMP") << "new";
    // In the [rename] section, NUL=path deletes that path and dest=src moves src to dest. The
    // lines are carried out in the order they are written.
    std::string wininit = "[rename]\r\nNUL=C:\\D\\OLD.DLL\r\nC:\\D\\OLD.DLL=C:\\D\\OLD.TMP\r\n";
    std::ofstream(w95 + "/c/WINDOWS/WININIT.INI", std::ios::binary) << wininit;
    EXPECT_EQ(Run("reboot --machine " + w95, &out), 0) << out;
    EXPECT_NE(out.find("delete C:\\D\\OLD.DLL\nmove C:\\D\\OLD.TMP -> C:\\D\\OLD.DLL (replacing)\n"),
              std::string::npos) << out;
    EXPECT_EQ(ReadAll(w95 + "/c/D/OLD.DLL"), "new");
    EXPECT_FALSE(fs::exists(w95 + "/c/WINDOWS/WININIT.INI"));
    // After the restart, WININIT.INI is gone and its unchanged text is kept as WININIT.BAK.
    EXPECT_EQ(ReadAll(w95 + "/c/WINDOWS/WININIT.BAK"), wininit);
}

}  // namespace
