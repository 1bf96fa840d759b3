// Taking a picture of a small machine: record order, exclusions, ini and
// text file copies, the registry, fast scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine_fixture.h"
#include "message_probe.h"
#include "vpr/com/shell_link_file.h"
#include "picture/exclusions.h"
#include "snapshot/engine/picture_text.h"
#include "snapshot/engine/definitions.h"
#include "snapshot/engine/imprx_exports.h"
#include "snapshot/engine/work_directory.h"

namespace snapshot::testing {
namespace {

// The records of a picture without the header, file lines without their
// time and value lines without their data.
std::vector<std::string> PictureRecords(const std::string& path) {
    std::vector<std::string> lines, records;
    PictureText(path, &lines);
    for (const auto& line : lines) {
        // Each record keeps its first few tab-separated fields: three for a file line (kind, name,
        // size), four for a value line (kind, name, type, size), and all of any other line, since
        // 99 tabs are never found and the end becomes npos. For example, in "file\ta.txt\t5\t…"
        // the tabs sit at 4, 10 and 12, so the record is cut at 12 and reads "file\ta.txt\t5".
        size_t fields = line.rfind("file\t", 0) == 0 ? 3 : line.rfind("value\t", 0) == 0 ? 4 : 99;
        size_t end = 0;
        // The first search starts at 0 and each later one starts one past the previous tab. If a
        // line has fewer tabs than asked for, end reaches npos and substr keeps the whole line.
        for (size_t i = 0; i < fields && end != std::string::npos; ++i) end = line.find('\t', end + (i ? 1 : 0));
        // Header lines are dropped after the cut, so tests compare only the records that follow
        // the header.
        if (line.rfind("header\t", 0) != 0) records.push_back(line.substr(0, end));
    }
    return records;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    // Returns lines.size() when the line is absent, so callers ASSERT_LT on the index before using
    // it.
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(ExclusionsTest, PatternsAndDirectories) {
    Exclusions exclusions({"*.swp", "*.log", "ntuser.dat.log", "*.html", "pagefile.sys"},
                          {"C:\\WINDOWS\\recent"});
    struct Case {
        const char* name;
        bool excluded;
    } cases[] = {
        {"386spart.swp", true},    {"386SPART.SWP", true},   {"ntuser.dat.log", true},
        {"other.dat.log", false},  // the three characters after the first dot are "dat"
        {"a.log", true},           {"page.html", false},     // "*.html" never matches a name with a dot
        {"PAGEFILE.SYS", true},    {"swp", false},           {"*.swp", true},
    };
    for (const auto& c : cases) EXPECT_EQ(exclusions.IsExcludedFile(c.name), c.excluded) << c.name;
    // A directory exclusion matches its own path regardless of case, but a longer path beneath it
    // does not match.
    EXPECT_TRUE(exclusions.IsExcludedDir("C:\\WINDOWS\\RECENT"));
    EXPECT_FALSE(exclusions.IsExcludedDir("C:\\WINDOWS\\RECENT\\SUB"));
    // As these cases show, the ini test looks at what follows the first dot, ignoring case. A name
    // without a dot never counts.
    EXPECT_TRUE(IsIniFileName("a.ini"));
    EXPECT_TRUE(IsIniFileName("a.INI.bak"));
    EXPECT_FALSE(IsIniFileName("a.b.ini"));
    EXPECT_FALSE(IsIniFileName("ini"));
}

class TakePictureTest : public EngineTest {
protected:
    TakePictureTest() {
        // The tree holds one case of each kind. a.txt is hidden, 386spart.swp falls to a default
        // pattern, app.ini is excluded by name yet is still an ini file, and Recent is an excluded
        // directory.
        WriteFile("C:\\APP\\a.txt", "alpha");
        WriteFile("C:\\APP\\386spart.swp", "swap");
        WriteFile("C:\\APP\\SUB\\b.dat", "bravo!");
        WriteFile("C:\\APP\\app.ini", "[s]\nk=v\n");
        SetFileAttributesA("C:\\APP\\a.txt", FILE_ATTRIBUTE_HIDDEN);  // the platform keeps this beside the file
        WriteFile("C:\\WINDOWS\\Recent\\doc.lnk", "x");
        SetDefaultExclusions('C', 'C', &lists_);
        // AddSorted keeps the lists in order. "C:\b_missing.txt" sorts between autoexec.bat and
        // config.sys, which makes it row 1 of the text files in TextFilesKeepTheirRowNumbers.
        AddSorted(&lists_.excludeFiles, "app.ini");
        AddSorted(&lists_.textFiles, "C:\\b_missing.txt");
    }

    // Phase 0 clears the hidden directory, makes the before directory and saves the definitions.
    // Phase 1 only makes the after directory, so the second picture runs on the definitions saved
    // by the first. The return value is the picture's files.txt records.
    std::vector<std::string> Take(long phase) {
        if (phase == 0) {
            IMPRXDeleteHiddenDir('C');
            IMPRXCreateBeforeDir('C');
            std::string error;
            EXPECT_TRUE(SaveDefinitions('C', lists_, &error)) << error;
        } else {
            IMPRXCreateAfterDir('C');
        }
        EXPECT_EQ(IMPRXTakePicture('C', DefaultsFile('C').c_str(), phase, progress_), 0);
        return PictureRecords(PictureDirectory('C', phase) + "\\files.txt");
    }

    DefinitionLists lists_;
    // Null means no progress callback. Tests that watch progress set this before calling Take.
    IMPRXPROGRESS progress_ = nullptr;
};

// IMPRXPROGRESS takes only the text, so a plain function has to collect it into a global. Tests
// clear the global before use.
std::vector<std::string> g_progress;
void Progress(LPCSTR text) { g_progress.push_back(text); }

TEST_F(TakePictureTest, FilesInWalkOrderWithExclusions) {
    std::vector<std::string> files = Take(0);
    ASSERT_FALSE(files.empty());
    // The walk begins at the root of the drive, so its directory record comes first.
    EXPECT_EQ(files[0], "directory\tC:");
    size_t app = IndexOf(files, "directory\tC:\\APP");
    ASSERT_LT(app, files.size());
    // The directory's own files follow it directly, its subdirectories after them.
    EXPECT_EQ(files[app + 1], "file\ta.txt\t5");
    EXPECT_EQ(files[app + 2], "directory\tC:\\APP\\SUB");
    EXPECT_EQ(files[app + 3], "file\tb.dat\t6");
    // The size fields match the content lengths written in the fixture. For example, "swap" is 4
    // bytes and "[s]\nk=v\n" is 8.
    EXPECT_FALSE(Has(files, "file\t386spart.swp\t4"));
    EXPECT_FALSE(Has(files, "file\tapp.ini\t8"));  // excluded by name ...
    EXPECT_FALSE(Has(files, "directory\tC:\\WINDOWS\\Recent"));
    EXPECT_FALSE(Has(files, "directory\tC:\\imprix.dir"));
    EXPECT_TRUE(std::none_of(files.begin(), files.end(),
                             [](const std::string& line) { return line.find(".vprattr") != std::string::npos; }));
    EXPECT_TRUE(std::none_of(files.begin(), files.end(),
                             [](const std::string& line) { return line.rfind("error", 0) == 0; }));

    // ... but an ini file still gets its line and its copy.
    std::string before = PictureDirectory('C', 0);
    std::string iniList = ReadFile(before + "\\inifiles.txt");
    EXPECT_NE(iniList.find("C:\\APP\\app.ini=0.ini\r\n"), std::string::npos) << iniList;
    EXPECT_NE(iniList.find("C:\\WINDOWS\\win.ini=2.ini\r\n"), std::string::npos) << iniList;
    EXPECT_EQ(iniList.find("imxstat.ini"), std::string::npos) << iniList;  // the tool's own
    // The copy has LF line ends turned into CRLF: "[s]\nk=v\n" becomes "[s]\r\nk=v\r\n".
    EXPECT_EQ(ReadFile(before + "\\0.ini"), "[s]\r\nk=v\r\n");
}

TEST_F(TakePictureTest, ProgramGroupsArePicturedItemByItemFromTheGroupList) {
    StartEngineOrFail();
    CreateDirectoryA("C:\\WINDOWS\\Start Menu\\Programs\\Tools", nullptr);
    vpr::com::ShellLink link = vpr::com::ShellLinkToPath("C:\\APP\\a.txt");
    link.arguments = "-v";
    link.iconIndex = 2;
    std::string error;
    ASSERT_TRUE(vpr::com::WriteShellLinkFile("C:\\WINDOWS\\Start Menu\\Programs\\Tools\\Edit.lnk", link, &error))
        << error;
    Take(0);
    std::vector<std::string> lines;
    ASSERT_TRUE(PictureText(PictureDirectory('C', 0) + "\\groups.bin", &lines));
    // The item record holds the group folder name, the target, the arguments "-v", the shortcut's
    // file name without ".lnk", and the icon index 2 set above.
    EXPECT_EQ(lines, (std::vector<std::string>{"header\t<Windows 32-bit Picture>",
                                               "item\tTools\tC:\\APP\\a.txt\t-v\tEdit\t\t2\t\t1"}));
}

// Host names that no Windows path can hold are left out, and the progress
// names them (a control character in caret notation, so that each stays one
// line), as does the picture's list of what it left out; the rest of their
// folder is pictured.
TEST_F(TakePictureTest, NamesNoWindowsPathCanHoldAreLeftOutAndTold) {
    const std::string app = HostPath("C:\\APP");
    for (const char* name : {"tab\there.txt", "back\\slash.txt", "star*.txt", "what?.txt"})
        std::ofstream(app + "/" + name) << "x";
    std::filesystem::create_directories(app + "/odd\tdir");
    std::ofstream(app + "/odd\tdir/in.txt") << "x";
    g_progress.clear();
    progress_ = Progress;
    std::vector<std::string> files = Take(0);
    size_t at = IndexOf(files, "directory\tC:\\APP");
    // Four records starting at the APP directory are read below, so at+3 must be in range.
    ASSERT_LT(at + 3, files.size());
    // None of the odd names shows up in APP's run of records. Because "odd\tdir" is not pictured,
    // SUB still follows a.txt directly.
    EXPECT_EQ(std::vector<std::string>(files.begin() + at, files.begin() + at + 4),
              (std::vector<std::string>{"directory\tC:\\APP", "file\ta.txt\t5", "directory\tC:\\APP\\SUB",
                                        "file\tb.dat\t6"}));
    const std::string list = ReadFile(PictureDirectory('C', 0) + "\\" + kLeftOutFile);
    // The tab in two of the names appears as "^I". Backslash, star and question mark appear
    // unchanged.
    for (const char* name : {"tab^Ihere.txt", "back\\slash.txt", "star*.txt", "what?.txt", "odd^Idir"}) {
        std::string told = "Left out, not a Windows file name: C:\\APP\\" + std::string(name);
        EXPECT_NE(std::find(g_progress.begin(), g_progress.end(), told), g_progress.end()) << told;
        EXPECT_NE(list.find(told + "\r\n"), std::string::npos) << list;
    }
    // There are exactly five lines, one per name left out. in.txt inside the left-out directory
    // gets no line of its own.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 5) << list;
}

// A window message posted as the program groups are pictured is handled
// while they are, before the registry is pictured.
TEST_F(TakePictureTest, MessagesAreHandledWhileGroupItemsArePictured) {
    StartEngineOrFail();
    CreateDirectoryA("C:\\WINDOWS\\Start Menu\\Programs\\Tools", nullptr);
    std::string error;
    ASSERT_TRUE(vpr::com::WriteShellLinkFile("C:\\WINDOWS\\Start Menu\\Programs\\Tools\\Edit.lnk",
                                             vpr::com::ShellLinkToPath("C:\\APP\\a.txt"), &error))
        << error;
    // The predicate holds only while registry.txt is still absent. handledEarly therefore counts
    // messages handled before the registry picture is written.
    MessageProbe probe([] {
        return GetFileAttributesA((PictureDirectory('C', 0) + "\\registry.txt").c_str()) == INVALID_FILE_ATTRIBUTES;
    });
    ASSERT_TRUE(probe.made());
    // A captureless lambda converts to the plain function pointer. It posts one message when the
    // group stage reports progress.
    progress_ = [](LPCSTR text) {
        if (std::string(text) == "Looking at icon groups...") MessageProbe::Post();
    };
    Take(0);
    EXPECT_EQ(probe.handled(), 1);
    EXPECT_EQ(probe.handledEarly(), 1);  // before the registry's picture
}

TEST_F(TakePictureTest, TextFilesKeepTheirRowNumbers) {
    Take(0);
    std::string before = PictureDirectory('C', 0);
    // Rows: autoexec.bat 0, b_missing.txt 1 (missing: no line), config.sys 2.
    EXPECT_EQ(ReadFile(before + "\\textcomp.txt"), "C:\\autoexec.bat=text0.txt\r\nC:\\config.sys=text2.txt\r\n");
    EXPECT_EQ(ReadFile(before + "\\text2.txt"), ReadFile("C:\\CONFIG.SYS"));
    EXPECT_FALSE(Exists(before + "\\text1.txt"));
}

TEST_F(TakePictureTest, RegistryKeysAfterTheirDescendantsValuesAfterTheirKey) {
    std::string big(300, 'b');
    // The string data includes its terminating NUL, so the leaf value's size is 2, and "default\0"
    // below has size 8.
    SetRegistryValue(HKEY_CURRENT_USER, "Software\\Test\\Child", "leaf", REG_SZ, std::string("x\0", 2));
    SetRegistryValue(HKEY_CURRENT_USER, "Software\\Test", "big", REG_BINARY, big);
    SetRegistryValue(HKEY_CURRENT_USER, "Software\\Test", "", REG_SZ, std::string("default\0", 8));
    // At 0x8001 (32769) bytes, this value is recorded below with size 0 and no data.
    std::string multi(0x8001, 'm');
    SetRegistryValue(HKEY_CURRENT_USER, "Software\\Test", "multi", REG_MULTI_SZ, multi);
    Take(0);
    std::vector<std::string> registry = PictureRecords(PictureDirectory('C', 0) + "\\registry.txt");
    size_t child = IndexOf(registry, "key\tHKEY_CURRENT_USER\\Software\\Test\\Child");
    size_t test = IndexOf(registry, "key\tHKEY_CURRENT_USER\\Software\\Test");
    size_t software = IndexOf(registry, "key\tHKEY_CURRENT_USER\\Software");
    ASSERT_LT(software, registry.size());
    // Keys are written after their descendants, so Child precedes Test, which precedes Software.
    EXPECT_LT(child, test);
    EXPECT_LT(test, software);
    // The type fields are the Windows constants REG_SZ 1, REG_BINARY 3 and REG_MULTI_SZ 7. Under a
    // key, the values are expected in name order ("", big, multi), not in the order they were set.
    EXPECT_EQ(registry[child + 1], "value\tleaf\t1\t2");
    EXPECT_EQ(registry[test + 1], "value\t\t1\t8");  // the default value has an empty name
    EXPECT_EQ(registry[test + 2], "value\tbig\t3\t300");
    EXPECT_EQ(registry[test + 3], "value\tmulti\t7\t0");  // too large: pictured without data
    EXPECT_TRUE(Has(registry, "key\tHKEY_LOCAL_MACHINE\\SOFTWARE"));
}

TEST_F(TakePictureTest, FastScanOfTheFirstPictureHoldsForTheSecond) {
    // With fast scan on, no HKEY_LOCAL_MACHINE key is pictured, while HKEY_CURRENT_USER\Software
    // is.
    Settings().fastScan = true;
    Take(0);
    std::vector<std::string> before = PictureRecords(PictureDirectory('C', 0) + "\\registry.txt");
    EXPECT_TRUE(Has(before, "key\tHKEY_CURRENT_USER\\Software"));
    EXPECT_TRUE(std::none_of(before.begin(), before.end(), [](const std::string& line) {
        return line.find("HKEY_LOCAL_MACHINE") != std::string::npos;
    }));
    // The second picture follows the first, whatever the setting says now.
    Settings().fastScan = false;
    // Phase 1 reuses the definitions saved by phase 0 (see Take), and those carry the fast scan
    // choice.
    Take(1);
    std::vector<std::string> after = PictureRecords(PictureDirectory('C', 1) + "\\registry.txt");
    EXPECT_EQ(after, before);
}

TEST_F(TakePictureTest, IniFileMadeBySetupIsComparedAgainstAnEmptyOne) {
    Take(0);
    // This ini file appears only between the two pictures.
    WriteFile("C:\\WINDOWS\\new.ini", "[n]\r\na=1\r\n");
    Take(1);
    std::string before = PictureDirectory('C', 0);
    // The second picture records an empty before copy for the new ini file in the before
    // directory, lists it in inifiles.txt, and names the file in the work directory's inimod.txt.
    EXPECT_TRUE(Exists(before + "\\new1.ini"));
    EXPECT_EQ(ReadFile(before + "\\new1.ini"), "");
    std::string list = ReadFile(before + "\\inifiles.txt");
    EXPECT_NE(list.find("C:\\WINDOWS\\new.ini=new1.ini\r\n"), std::string::npos) << list;
    EXPECT_EQ(ReadFile(WorkDirectory('C') + "\\inimod.txt"), "C:\\WINDOWS\\new.ini\r\n");
}

}  // namespace
}  // namespace snapshot::testing
