// The wizard end to end as scripts/imprx_walkthrough.sh drives it: the
// first run lets Windows shut down during setup, the machine restarts, the
// wizard started at log-on finishes the template. Then a run resumed by
// another copy of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vpr/testing/build_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// A fresh folder for one run, removed at the end.
class WorkFolder {
public:
    WorkFolder() : path_(fs::temp_directory_path() / "imprx-walk-XXXXXX") {
        if (::mkdtemp(path_.data()) == nullptr) path_.clear();
    }
    ~WorkFolder() {
        if (!path_.empty()) fs::remove_all(path_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The template of fake_setup as the wizard makes it: imprxcmd's, with the
// flags of an interrupted run and the pictured drive named as the wizard's
// drive picker gives it (in lower case).
std::string ExpectedWizardTemplate() {
    std::string expected = ReadText(std::string(SNAPSHOT_TEST_DATA) + "/fake_setup.qxt");
    const std::string flags = "Flag=Install Only\n";
    size_t at = expected.find(flags);
    if (at == std::string::npos) return "";
    expected.insert(at + flags.size(), "Flag=Always Reboot\n");
    for (const char* path : {"Target=C:\\FAKEAPP\\", "File=C:\\FAKEAPP\\", "File=C:\\autoexec.bat"}) {
        at = expected.find(path);
        if (at == std::string::npos) return "";
        expected[expected.find(':', at) - 1] = 'c';
    }
    return expected;
}

// The made template with the date and time of the expected one, which are
// the day's.
void TakeTheDayOf(const std::string& expected, std::string* made) {
    for (const char* section : {"[Application Date]\nValue=", "[Application Time]\nValue="}) {
        size_t at = made->find(section), want = expected.find(section);
        ASSERT_TRUE(at != std::string::npos && want != std::string::npos) << section << " in\n" << *made;
        at += std::strlen(section);
        want += std::strlen(section);
        made->replace(at, made->find('\n', at) - at, expected.substr(want, expected.find('\n', want) - want));
    }
}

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
    std::string expected = ExpectedWizardTemplate();
    ASSERT_FALSE(expected.empty());
    ASSERT_NO_FATAL_FAILURE(TakeTheDayOf(expected, &made));
    EXPECT_EQ(made, expected);
}

// The entries of a template text (blocks apart by an empty line) that name
// win.ini's start-up list, taken out of the text.
std::string TakeStartupEntries(std::string* text) {
    std::string taken, kept;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find("\n\n", start);
        end = end == std::string::npos ? text->size() : end + 2;
        std::string block = text->substr(start, end - start);
        (block.find("Section=windows\nIdentifier=load\n") != std::string::npos ? taken : kept) += block;
        start = end;
    }
    *text = kept;
    return taken;
}

// A run begun by one copy of the program and resumed by another (another
// build folder, the next release): the first picture holds the start-up
// entry of the copy that began, the second that of the copy that finished.
// Neither becomes an entry; a program the installer put into the list does,
// without them.
TEST(WalkThrough, ARunResumedByAnotherCopyOfTheProgramGivesNoStartupEntry) {
    struct Case {
        const char* name;
        const char* installerAdds;  // to the start-up list; null: nothing
        const char* startupEntries;
    };
    const Case cases[] = {
        {"the wizard alone in the list", nullptr, ""},
        {"a program the installer adds", "c:\\fakeapp\\tray.exe",
         "[INI Identifier Create]\nFlag=Write Always\nFile=%*WINDIR%\\win.ini\nSection=windows\nIdentifier=load\n"
         "Value=c:\\fakeapp\\tray.exe\n\n"},
    };
    const std::string bin = vpr::testing::BuildBinFolder();
    const std::string expected = ExpectedWizardTemplate();
    ASSERT_FALSE(expected.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFolder work;
        ASSERT_FALSE(work.path().empty());
        // The other copy: the program with the libraries and language files
        // it loads from its own folder.
        const std::string copy = work.path() + "/release2";
        fs::create_directories(copy);
        for (const auto& entry : fs::directory_iterator(bin)) {
            std::string name = entry.path().filename();
            if (name != "imprxe32" && name != "KMQMT32.DLL" && name != "NLS" && name.rfind("lib", 0) != 0) continue;
            std::error_code linked;
            fs::copy(entry.path(), copy + "/" + name, fs::copy_options::recursive | fs::copy_options::create_hard_links,
                     linked);
            if (linked) fs::copy(entry.path(), copy + "/" + name, fs::copy_options::recursive);
        }
        const std::string machine = work.path() + "/machine", log = work.path() + "/log.txt";
        const std::string env = "env -u VPR_UI_SCRIPT -u KMLANGUAGE VPR_MACHINE=" + machine + " ";
        auto run = [&](const std::string& command) {
            int status = std::system((env + command + " >>" + log + " 2>&1").c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        auto script = [&](const std::string& name, const std::string& text) {
            std::ofstream(work.path() + "/" + name) << text;
            return "VPR_UI_SCRIPT=" + work.path() + "/" + name + " ";
        };
        ASSERT_EQ(run(bin + "/vprmachine create " + machine), 0) << ReadText(log);
        ASSERT_EQ(run(bin + "/fake_setup prepare"), 0) << ReadText(log);
        std::string setup = "Z:" + bin + "\\fake_setup";
        std::replace(setup.begin(), setup.end(), '/', '\\');
        ASSERT_EQ(run(script("first.txt",
                             "wait\nclick btnNext\ntype edtDistName Fake App\ntype edtDistDesc The fake application\n"
                             "click btnNext\ntype edtTemplateFile C:\\OUT\\fakeapp\nleave edtTemplateFile\n"
                             "type edtNewFile C:\\OUT\\FILES\nanswer yes Directory\nanswer yes Directory\n"
                             "click btnNext\nclick btnNext\nclick btnNext\nexpect nbkMain RunInstall\nfile " +
                                 setup +
                                 "\nclick btnRunSetup\nwait\nexpect nbkMain Continue\n"
                                 "answer no Windows is about to shutdown\nshutdown\n") +
                      bin + "/imprxe32"),
                  0)
            << ReadText(log);
        std::string winIni = ReadText(machine + "/c/WINDOWS/win.ini");
        size_t load = winIni.find("\nload=");
        ASSERT_NE(load, std::string::npos) << winIni;
        std::string list = winIni.substr(load + 6, winIni.find_first_of("\r\n", load + 1) - load - 6);
        ASSERT_NE(list.find("imprxe32"), std::string::npos) << list;
        if (c.installerAdds != nullptr) {
            ASSERT_EQ(run(bin + "/vprmachine ini win.ini windows load '" + list + "," + c.installerAdds + "'"), 0)
                << ReadText(log);
        }
        ASSERT_EQ(run(bin + "/vprmachine reboot"), 0) << ReadText(log);
        ASSERT_EQ(run(script("second.txt",
                             "answer yes Imprix has detected partial completion\nwait\nexpect nbkMain TargetDirectory\n"
                             "type edtInstallDirectory C:\\Program Files\\Fake App\nclick btnNext\n"
                             "expect nbkMain Finished\nclick btnExit\n") +
                      copy + "/imprxe32"),
                  0)
            << ReadText(log);
        ASSERT_EQ(run("env -u VPR_MACHINE " + bin + "/qmtdump " + machine + "/c/OUT/fakeapp.qmt " + work.path() +
                      "/fakeapp.qxt"),
                  0)
            << ReadText(log);
        EXPECT_EQ(ReadText(log).find("error:"), std::string::npos) << ReadText(log);
        std::string made = ReadText(work.path() + "/fakeapp.qxt");
        EXPECT_EQ(TakeStartupEntries(&made), c.startupEntries);
        ASSERT_NO_FATAL_FAILURE(TakeTheDayOf(expected, &made));
        EXPECT_EQ(made, expected);
    }
}

}  // namespace
