// imprxcmd on a fresh machine: its command line, and the whole road from the
// first picture through an installer run to the template that qmtdump prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "imprx_command.h"
#include "qmtdump/dump_tool.h"
#include "vpr/testing/kill_sweep.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/win/clock.h"
#include "vpr/win/file_fault.h"
#include "vpr/win/path.h"
#include "windows.h"

namespace {

namespace fs = std::filesystem;

std::string ReadHostFile(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class ImprxcmdTest : public ::testing::Test {
protected:
    explicit ImprxcmdTest(vpr::machine::Platform platform = vpr::machine::Platform::Win95) : machine_(platform) {}

    // Runs imprxcmd in this process; what it prints is kept in out_ and err_.
    int Imprxcmd(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "imprxcmd");
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        int code = ImprxCommand(out, err).Run(static_cast<int>(argv.size()), argv.data());
        out_ = Drain(out);
        err_ = Drain(err);
        return code;
    }

    // Runs the installer fixture, built beside this test program, as a
    // program of the machine.
    int FakeSetup(const std::string& argument = "") {
        fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        std::string command = (bin / "fake_setup").string() + " " + argument;
        return WEXITSTATUS(std::system(command.c_str()));
    }

    // The installer's run between the two pictures.
    void RecordFakeSetup() {
        ASSERT_EQ(FakeSetup("prepare"), 0);
        ASSERT_EQ(Imprxcmd({"before"}), 0) << err_;
        ASSERT_EQ(FakeSetup(), 0);
        ASSERT_EQ(Imprxcmd({"after"}), 0) << err_;
    }

    // `make` on a fixed clock: the template holds the date and the time of
    // day (2001-01-01 12:00 UTC).
    int MakeAtNoon(const std::vector<std::string>& arguments) {
        std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        auto clock = std::make_shared<vpr::win::ManualClock>();
        clock->SetUnixMs(978350400000LL);
        vpr::win::SetClock(clock);
        std::vector<std::string> command{"make"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        int made = Imprxcmd(command);
        vpr::win::SetClock(nullptr);
        zone.empty() ? ::unsetenv("TZ") : ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
        return made;
    }

    // The template as qmtdump prints it.
    std::string Dump(const std::string& windowsPath) {
        std::string qmt = Host(windowsPath), qxt = qmt + ".qxt";
        char* dump[] = {const_cast<char*>("qmtdump"), qmt.data(), qxt.data()};
        FILE* console = std::tmpfile();
        EXPECT_EQ(DumpTool(console).Run(3, dump), 0);
        std::fclose(console);
        return ReadHostFile(qxt);
    }

    std::string Host(const std::string& windowsPath) {
        std::string host;
        EXPECT_TRUE(vpr::win::ResolveHostPath(windowsPath.c_str(), &host));
        return host;
    }

    static std::string Drain(FILE* file) {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
        return text;
    }

    vpr::testing::TempMachine machine_;
    std::string out_, err_;
};

TEST_F(ImprxcmdTest, CommandLinesItRefuses) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* says;
    } cases[] = {
        {{}, 2, "no command"},
        {{"snap"}, 2, "unknown command snap"},
        {{"before", "extra"}, 2, "before takes 0 argument(s)"},
        {{"after", "--drive", "D:"}, 2, "an option that after does not take"},
        {{"before", "--drive", "D"}, 2, "--drive takes a drive such as D:"},
        {{"make", "C:\\t.qmt", "C:\\F"}, 2, "make needs --name NAME"},
        {{"make", "C:\\t.qmt", "C:\\F", "--name", "App 1.0"}, 2,
         "Error Invalid Name!  The Object Name cannot contain the '+ . =' characters"},
        {{"print", "C:\\nothing.txt"}, 1, "cannot open C:\\nothing.txt"},
        {{"after"}, 1, "there is no first picture in C:\\imprix.dir (run imprxcmd before)"},
        {{"make", "C:\\t.qmt", "C:\\F", "--name", "App"}, 1,
         "there are no pictures in C:\\imprix.dir (run imprxcmd before, the installer and imprxcmd after, then make)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Imprxcmd(c.arguments), c.code) << c.says;
        EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
    }
    EXPECT_EQ(Imprxcmd({"--help"}), 0);
    EXPECT_NE(out_.find("usage: imprxcmd"), std::string::npos);
}

// A drive of the scope that the machine does not map is refused with one
// line and exit code 1 before anything is pictured: the earlier pictures
// stay whole, and make still gives their template.
TEST_F(ImprxcmdTest, ADriveTheMachineDoesNotMapIsRefusedAndThePicturesStay) {
    auto mapD = [this](bool mapped) {
        vpr::machine::Machine facts = *machine_.machine();
        fs::create_directories(machine_.root() + "/d");
        if (mapped) facts.drives['D'] = machine_.root() + "/d";
        else facts.drives.erase('D');
        std::string error;
        ASSERT_TRUE(facts.Save(&error)) << error;
        ASSERT_TRUE(vpr::machine::ReloadMachine(&error)) << error;
    };
    ASSERT_NO_FATAL_FAILURE(mapD(true));
    ASSERT_EQ(Imprxcmd({"before", "--drive", "D:"}), 0) << err_;
    std::ofstream(Host("C:\\added.txt")) << "added";
    ASSERT_EQ(Imprxcmd({"after"}), 0) << err_;
    auto pictures = [this] {
        return ReadHostFile(Host("C:\\imprix.dir\\before\\files.txt")) + "|" +
               ReadHostFile(Host("C:\\imprix.dir\\after\\files.txt")) + "|" +
               ReadHostFile(Host("C:\\imprix.dir\\imprxdef.ini"));
    };
    const std::string taken = pictures();
    ASSERT_NE(taken.find("D:"), std::string::npos);

    struct Case {
        std::vector<std::string> arguments;
        bool dMapped;
        const char* says;
    } cases[] = {
        {{"before", "--drive", "Q:"}, true, "imprxcmd: drive Q: is not mapped: nothing was pictured\n"},
        {{"before", "--drive", "q:", "--drive", "R:"}, true,
         "imprxcmd: drives q:, R: are not mapped: nothing was pictured\n"},
        {{"--boot", "Q", "before"}, true, "imprxcmd: drive Q: is not mapped: nothing was pictured\n"},
        // D: of the first picture went away before the second.
        {{"after"}, false, "imprxcmd: drive D: is not mapped: nothing was pictured\n"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(mapD(c.dMapped));
        EXPECT_EQ(Imprxcmd(c.arguments), 1) << c.says;
        EXPECT_EQ(err_, c.says);
        EXPECT_TRUE(pictures() == taken) << c.says << ": the pictures changed";
    }
    ASSERT_EQ(Imprxcmd({"make", "C:\\OUT\\t.qmt", "C:\\OUT\\FILES", "--name", "App"}), 0) << err_;
    EXPECT_NE(Dump("C:\\OUT\\t.qmt").find("Target=C:\\added.txt"), std::string::npos);
}

TEST_F(ImprxcmdTest, TheSecondPictureKeepsTheFirstOnesFastScan) {
    ASSERT_EQ(Imprxcmd({"before"}), 0) << err_;
    EXPECT_EQ(Imprxcmd({"after", "--fast"}), 2);
    EXPECT_NE(err_.find("--fast: the first picture was taken without it"), std::string::npos) << err_;
    ASSERT_EQ(Imprxcmd({"before", "--fast"}), 0) << err_;
    ASSERT_EQ(Imprxcmd({"after"}), 0) << err_;
    ASSERT_EQ(Imprxcmd({"print", "C:\\imprix.dir\\after\\registry.txt"}), 0) << err_;
    EXPECT_EQ(out_.find("HKEY_LOCAL_MACHINE"), std::string::npos);
    EXPECT_NE(out_.find("key\tHKEY_CURRENT_USER\\Software\n"), std::string::npos) << out_;
}

TEST_F(ImprxcmdTest, PrintShowsOneLineARecord) {
    ASSERT_EQ(Imprxcmd({"before", "--exclude-dir", "C:\\WINDOWS"}), 0) << err_;
    ASSERT_EQ(Imprxcmd({"print", "C:\\imprix.dir\\before\\files.txt"}), 0) << err_;
    std::string expectedStart = "header\t<Windows 32-bit Picture>\ndirectory\tC:\nfile\tAUTOEXEC.BAT\t";
    EXPECT_EQ(out_.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(out_.find("directory\tC:\\WINDOWS\n"), std::string::npos);
    // A damaged picture prints what it can and the place it stops.
    std::ofstream(Host("C:\\damaged.bin"), std::ios::binary) << ReadHostFile(Host("C:\\imprix.dir\\before\\files.txt")) << "\x02\x00\x00\x00\xFF";
    EXPECT_EQ(Imprxcmd({"print", "C:\\damaged.bin"}), 1);
    EXPECT_NE(out_.find("error\tdamaged record at offset "), std::string::npos) << out_;
}

const std::vector<std::string> kFakeAppMake = {"C:\\OUT\\fakeapp.qmt", "C:\\OUT\\FILES", "--name", "Fake App",
                                               "--caption", "The fake application", "--target",
                                               "C:\\Program Files\\Fake App"};

// A folder that cannot take the copies stops make: exit 1, no template, the
// pictures kept; once there is room make gives the whole template.
TEST_F(ImprxcmdTest, AFullFolderStopsMakeWhichGivesTheWholeTemplateOnceThereIsRoom) {
    ASSERT_NO_FATAL_FAILURE(RecordFakeSetup());
    fs::create_directories(Host("C:\\OUT\\FILES"));
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\OUT\\FILES", vpr::win::FileFault::DiskFull, 8));
    EXPECT_EQ(MakeAtNoon(kFakeAppMake), 1);
    vpr::win::ClearFileFaults();
    EXPECT_EQ(err_,
              "imprxcmd: cannot write C:\\OUT\\FILES\\1.fil (the disk is full)\n"
              "imprxcmd: the template was not made; the pictures stay in C:\\imprix.dir: mend what is told above "
              "(free space, another folder) and run imprxcmd make again\n");
    EXPECT_FALSE(fs::exists(Host("C:\\OUT\\fakeapp.qmt")));
    EXPECT_TRUE(fs::exists(Host("C:\\imprix.dir\\after\\files.txt")));

    ASSERT_EQ(MakeAtNoon(kFakeAppMake), 0) << err_;
    EXPECT_EQ(Dump("C:\\OUT\\fakeapp.qmt"), ReadHostFile(std::string(SNAPSHOT_TEST_DATA) + "/fake_setup.qxt"));
}

// A file that cannot be read is left out of the template and filedef.txt,
// and named, with why, and counted.
TEST_F(ImprxcmdTest, AnUnreadableFileIsLeftOutAndNamed) {
    ASSERT_NO_FATAL_FAILURE(RecordFakeSetup());
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\FAKEAPP\\fake.dat", vpr::win::FileFault::Unreadable));
    EXPECT_EQ(MakeAtNoon(kFakeAppMake), 0);
    vpr::win::ClearFileFaults();
    EXPECT_EQ(err_,
              "imprxcmd: cannot read C:\\FAKEAPP\\fake.dat (access is denied)\n"
              "imprxcmd: Left out, not copied: C:\\FAKEAPP\\fake.dat\n"
              "imprxcmd: 1 left out of the template\n");
    std::string whole = ReadHostFile(std::string(SNAPSHOT_TEST_DATA) + "/fake_setup.qxt");
    const std::string entry =
        "[File Copy]\nFlag=Update Create\nSource=%SOURCE_PATH%\\4.fil\nTarget=C:\\FAKEAPP\\fake.dat\n\n";
    ASSERT_NE(whole.find(entry), std::string::npos);
    EXPECT_EQ(Dump("C:\\OUT\\fakeapp.qmt"), whole.erase(whole.find(entry), entry.size()));
    EXPECT_EQ(ReadHostFile(Host("C:\\OUT\\FILES\\filedef.txt")).find("fake.dat"), std::string::npos);
}

// Host names no Windows path can hold are named on standard error without
// --verbose, by each picture that leaves them out and again, once each, by
// make, with their count; the exit code stays 0 and the rest of the
// template is whole. --verbose names each once too.
TEST_F(ImprxcmdTest, NamesNoWindowsPathCanHoldAreNamedWithoutVerbose) {
    const std::string glob = "imprxcmd: Left out, not a Windows file name: C:\\glob*mango.txt\n";
    const std::string odd = "imprxcmd: Left out, not a Windows file name: C:\\FAKEAPP\\odd^Idir\n";
    ASSERT_EQ(FakeSetup("prepare"), 0);
    std::ofstream(Host("C:\\") + "/glob*mango.txt") << "x";
    ASSERT_EQ(Imprxcmd({"before"}), 0) << err_;
    EXPECT_EQ(err_, glob + "imprxcmd: 1 left out of the picture\n");
    ASSERT_EQ(FakeSetup(), 0);
    fs::create_directories(Host("C:\\FAKEAPP") + "/odd\tdir");
    ASSERT_EQ(Imprxcmd({"after", "--verbose"}), 0) << err_;
    for (const std::string& line : {glob, odd}) {
        size_t at = err_.find(line);
        EXPECT_NE(at, std::string::npos) << err_;
        EXPECT_EQ(err_.find(line, at + 1), std::string::npos) << err_;
    }
    ASSERT_EQ(Imprxcmd({"after"}), 0) << err_;
    EXPECT_EQ(err_, glob + odd + "imprxcmd: 2 left out of the picture\n");
    ASSERT_EQ(MakeAtNoon(kFakeAppMake), 0) << err_;
    EXPECT_EQ(err_, glob + odd + "imprxcmd: 2 left out of the template\n");
    EXPECT_EQ(Dump("C:\\OUT\\fakeapp.qmt"), ReadHostFile(std::string(SNAPSHOT_TEST_DATA) + "/fake_setup.qxt"));
}

// Pictures, copies and templates written through host links planted in the
// machine that lead out of it: nothing outside changes.
TEST_F(ImprxcmdTest, NothingLandsOutsideTheMachineThroughAHostLink) {
    const fs::path outside = machine_.root() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    fs::create_directory_symlink(outside, Host("C:\\LINK"));
    ASSERT_EQ(Imprxcmd({"before"}), 0) << err_;
    std::ofstream(Host("C:\\added.txt")) << "added";
    ASSERT_EQ(Imprxcmd({"after"}), 0) << err_;
    EXPECT_NE(Imprxcmd({"make", "C:\\LINK\\t.qmt", "C:\\LINK\\FILES", "--name", "App"}), 0);
    fs::remove_all(Host("C:\\imprix.dir"));
    fs::create_directory_symlink(outside, Host("C:\\imprix.dir"));
    Imprxcmd({"before"});
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(outside)) left.insert(entry.path().filename());
    EXPECT_EQ(left, std::set<std::string>{"keep.txt"});
    EXPECT_EQ(ReadHostFile((outside / "keep.txt").string()), "keep");
    fs::remove_all(outside);
}

// The road a person walks: before, the installer, after, make.
class WalkThroughTest : public ImprxcmdTest, public ::testing::WithParamInterface<vpr::machine::Platform> {
protected:
    WalkThroughTest() : ImprxcmdTest(GetParam()) {}
};

TEST_P(WalkThroughTest, TemplateShowsEveryChangeOfTheInstaller) {
    ASSERT_NO_FATAL_FAILURE(RecordFakeSetup());

    ASSERT_EQ(MakeAtNoon(kFakeAppMake), 0) << err_;
    EXPECT_EQ(Dump("C:\\OUT\\fakeapp.qmt"), ReadHostFile(std::string(SNAPSHOT_TEST_DATA) + "/fake_setup.qxt"));

    // Each copy equals its source, as filedef.txt lists them.
    std::istringstream definitions(ReadHostFile(Host("C:\\OUT\\FILES\\filedef.txt")));
    int copies = 0;
    for (std::string line; std::getline(definitions, line); ++copies) {
        line.pop_back();  // CR
        size_t equals = line.find('=');
        EXPECT_EQ(line.substr(0, equals), std::to_string(copies + 1) + ".fil");
        EXPECT_EQ(ReadHostFile(Host("C:\\OUT\\FILES\\" + line.substr(0, equals))),
                  ReadHostFile(Host(line.substr(equals + 1))))
            << line;
    }
    EXPECT_EQ(copies, 7);
    EXPECT_FALSE(fs::exists(Host("C:\\imprix.dir")));

    // A second run into the same folder starts again at 1.fil.
    ASSERT_EQ(Imprxcmd({"before"}), 0) << err_;
    std::ofstream(Host("C:\\FAKEAPP\\added.txt")) << "added";
    ASSERT_EQ(Imprxcmd({"after"}), 0) << err_;
    ASSERT_EQ(Imprxcmd({"make", "C:\\OUT\\fakeapp.qmt", "C:\\OUT\\FILES", "--name", "Fake App"}), 0) << err_;
    EXPECT_EQ(ReadHostFile(Host("C:\\OUT\\FILES\\filedef.txt")), "1.fil=C:\\FAKEAPP\\added.txt\r\n");
}

// imprxcmd make killed before each rename and each delete of its run (the
// last step puts the template in place): the old template or the new one.
TEST_P(WalkThroughTest, MakeKilledAtAnyStepLeavesTheOldTemplateOrTheNew) {
    ASSERT_EQ(FakeSetup("prepare"), 0);
    ASSERT_EQ(Imprxcmd({"before"}), 0) << err_;
    ASSERT_EQ(FakeSetup(), 0);
    ASSERT_EQ(Imprxcmd({"after"}), 0) << err_;
    // The pictures, which a finished run removes, are put back for each run.
    const std::string pictures = Host("C:\\imprix.dir"), kept = machine_.root() + "/pictures";
    fs::copy(pictures, kept, fs::copy_options::recursive);
    fs::create_directories(Host("C:\\OUT"));
    const std::string target = Host("C:\\OUT\\fakeapp.qmt"), old = "an older template";
    std::vector<std::string> argv = {fs::read_symlink("/proc/self/exe").parent_path().string() + "/imprxcmd",
                                     "make", "C:\\OUT\\fakeapp.qmt", "C:\\OUT\\FILES", "--name", "Fake App"};
    auto restorePictures = [&] {
        fs::remove_all(pictures);
        fs::copy(kept, pictures, fs::copy_options::recursive);
    };
    for (const char* kind : {"rename", "delete"}) {
        restorePictures();
        std::ofstream(target, std::ios::binary) << old;
        std::vector<std::string> found;
        vpr::testing::SweepKills(argv, kind, [&](int) {
            found.push_back(ReadHostFile(target));
            restorePictures();
        });
        ASSERT_FALSE(found.empty());
        const std::string fresh = found.back();  // the run that finished
        EXPECT_NE(fresh, old) << kind;
        for (size_t step = 0; step + 1 < found.size(); ++step)
            EXPECT_TRUE(found[step] == old || found[step].size() == fresh.size())
                << kind << " step " << step + 1 << ": " << found[step].size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Platforms, WalkThroughTest,
                         ::testing::Values(vpr::machine::Platform::Win95, vpr::machine::Platform::NT4),
                         [](const auto& info) {
                             return info.param == vpr::machine::Platform::Win95 ? std::string("Windows95")
                                                                                : std::string("NT4");
                         });

}  // namespace
