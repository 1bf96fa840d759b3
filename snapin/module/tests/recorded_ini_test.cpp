// An installer's ini changes from recording to a workstation: imprxcmd
// records an installer that changes, adds and removes ini values; the
// administrator makes an application object of the template with the creation
// wizard and associates jdoe with it on the Associations page; vprlaunch, as
// jdoe, distributes it to the workstation, which still holds the old values
// and ends with exactly the installer's.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

// The ini file before and after the installer: a changed value, one added,
// one removed, a removed and an added section, and a value of win.ini
// replaced as the walk-through's installer replaces it.
const char kBefore[] = "[Big]\r\nline=xxx\r\ngone=old\r\nkept=1\r\n[Old]\r\na=1\r\n";
const char kAfter[] = "[Big]\r\nline=short\r\nkept=1\r\nfresh=new\r\n[New]\r\nb=2\r\n";
const char kWinBefore[] = "[Desktop]\r\nWallpaper=(None)\r\n";
const char kWinAfter[] = "[Desktop]\r\nWallpaper=fakeapp.bmp\r\n";

class RecordedIniTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        InstallForSales();
    }

    void Write(const std::string& windowsFile, const std::string& text) {
        std::ofstream(machine_.root() + "/c/WINDOWS/" + windowsFile, std::ios::binary) << text;
    }

    // A program of the build, run in the machine's folder: its exit code;
    // program_ holds what it printed.
    int Program(const std::string& commandLine) {
        std::string command = "cd " + machine_.root() + " && " + Bin() + "/" + commandLine + " 2>&1";
        program_.clear();
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        char chunk[512];
        while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) program_.append(chunk, n);
        int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every section of an ini file of the Windows folder as the profile calls
    // read it: "[section] key=value", sorted.
    static std::vector<std::string> Lines(const std::string& file) {
        std::vector<std::string> lines;
        char sections[4096] = {}, keys[4096] = {};
        GetPrivateProfileSectionNamesA(sections, sizeof sections, file.c_str());
        for (const char* section = sections; *section; section += std::strlen(section) + 1) {
            GetPrivateProfileSectionA(section, keys, sizeof keys, file.c_str());
            for (const char* key = keys; *key; key += std::strlen(key) + 1)
                lines.push_back(std::string("[") + section + "] " + key);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::string program_;
};

TEST_F(RecordedIniTest, TheWorkstationEndsWithTheInstallersValues) {
    Write("APP.INI", kAfter);
    Write("WIN.INI", kWinAfter);
    const std::vector<std::string> installed = Lines("APP.INI"), winInstalled = Lines("WIN.INI");

    Write("APP.INI", kBefore);
    Write("WIN.INI", kWinBefore);
    ASSERT_EQ(Program("imprxcmd before"), 0) << program_;
    Write("APP.INI", kAfter);  // the installer
    Write("WIN.INI", kWinAfter);
    ASSERT_EQ(Program("imprxcmd after"), 0) << program_;
    ASSERT_EQ(Program("imprxcmd make 'C:\\PUBLIC\\VPRLIB\\QMTFILES\\INIAPP.QMT' 'C:\\OUT\\FILES' --name IniApp"), 0)
        << program_;

    EXPECT_EQ(Run(CreateFromTemplate("IniApp", "INIAPP") +
                  "details INIAPP.sales.acme\n"
                  "  page Associations\n"
                  "  pick jdoe.sales.acme\n"
                  "  press 4400\n"
                  "  ok\n"),
              0)
        << output_;
    EXPECT_NE(output_.find("saved INIAPP.sales.acme (0)"), std::string::npos) << output_;

    // The workstation holds the old values; jdoe runs the application.
    Write("APP.INI", kBefore);
    Write("WIN.INI", kWinBefore);
    ASSERT_EQ(Program("vprlaunch install"), 0) << program_;
    tree_.LogIn("jdoe.sales.acme");
    ASSERT_EQ(Program("vprlaunch run INIAPP.sales.acme"), 0) << program_;
    EXPECT_EQ(Lines("APP.INI"), installed);
    EXPECT_EQ(Lines("WIN.INI"), winInstalled);
}

}  // namespace
