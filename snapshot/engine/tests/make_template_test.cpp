// Making the template: one table of before/after changes, each checked on
// the entries read back from the template; the run's own rules (logs, copy
// numbers, failures, the work directory).
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine_fixture.h"
#include "message_probe.h"
#include "snapshot/engine/definitions.h"
#include "snapshot/engine/engine_resource.h"
#include "snapshot/engine/engine_ui.h"
#include "snapshot/engine/imprx_exports.h"
#include "snapshot/engine/work_directory.h"
#include "template_reading.h"
#include "vpr/user/message_box.h"
#include "vpr/win/clock.h"
#include "vpr/win/file_fault.h"

namespace snapshot::testing {
namespace {

// The template each change test makes; several tests write an "old template" here first to check
// it survives a failed run.
constexpr const char* kTemplate = "C:\\OUT\\app.qmt";
// The new-files folder given to IMPRXMakeTemplate; the numbered copies N.fil and filedef.txt land
// here.
constexpr const char* kNewFiles = "C:\\OUT\\FILES";
// Under HKEY_LOCAL_MACHINE; its values are paths with usage counts, and the shared-DLL entries
// (1.1|520, 1.2|520) come from changes to them.
constexpr const char* kSharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Global because IMPRXPROGRESS is a plain function pointer with no context; the fixture
// constructor clears it for each test.
std::vector<std::string> g_progress;
void Progress(LPCSTR text) { g_progress.push_back(text); }

// Gives the four data bytes of a REG_DWORD; Dword(2) shows up in an expected entry as "02000000
// (4)".
std::string Dword(uint32_t value) { return IntBytes(value); }

// Sets win.ini's [windows] load list, the start-up list the wizard keeps its own entry in.
void SetStartupLoad(const char* list) { WritePrivateProfileStringA("windows", "load", list, "win.ini"); }

class MakeTemplateTest : public EngineTest {
protected:
    // The distribution name and description set here come back as the 7.1 and 7.2 base lines;
    // default exclusions for drive C fill lists_, which Before() saves.
    explicit MakeTemplateTest(const vpr::machine::CreateOptions& options = {}) : EngineTest(options) {
        StartEngineOrFail();
        Settings().distName = "App";
        Settings().distDesc = "The App";
        SetDefaultExclusions('C', 'C', &lists_);
        MakeDirectory(kNewFiles);
        g_progress.clear();
    }

    // Starts from a clean work directory, saves lists_ as the definitions and takes the phase 0
    // picture, so any edit to lists_ must come before this call.
    void Before() {
        IMPRXDeleteHiddenDir('C');
        IMPRXCreateBeforeDir('C');
        std::string error;
        ASSERT_TRUE(SaveDefinitions('C', lists_, &error)) << error;
        ASSERT_EQ(IMPRXTakePicture('C', DefaultsFile('C').c_str(), 0, Progress), 0);
    }

    // The phase 1 picture uses the definitions saved by Before(); in phase 1 the picture run also
    // finds new ini files and reuses the fast-scan setting recorded in phase 0.
    void After() {
        IMPRXCreateAfterDir('C');
        ASSERT_EQ(IMPRXTakePicture('C', DefaultsFile('C').c_str(), 1, Progress), 0);
    }

    LONG Make() { return IMPRXMakeTemplate('C', kTemplate, kNewFiles, Progress); }

    // The entries past the base values and the source macro.
    std::vector<std::string> Entries() {
        // Everything up to and including the SOURCE_PATH line is base values; a TARGET_PATH line
        // comes after it, so it shows up among the entries.
        std::vector<std::string> lines = TemplateLines(kTemplate);
        auto first = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return line.rfind("10.1|SOURCE_PATH|", 0) == 0; });
        // Without a SOURCE_PATH line the whole template is returned, so a test then sees the base
        // lines too.
        if (first == lines.end()) return lines;
        return std::vector<std::string>(first + 1, lines.end());
    }

    DefinitionLists lists_;
};

// ---- one table of changes ----

class ChangeTest;

struct Change {
    const char* name;
    std::function<void(ChangeTest&)> before;  // the machine before the first picture
    std::function<void(ChangeTest&)> change;  // what setup does
    // Compared with operator==, so an extra, missing or reordered entry fails the test.
    std::vector<std::string> expected;              // exactly these entries, in this order
    // Empty means no progress check; otherwise the text must appear among the reports in
    // g_progress.
    std::string progress = "";                      // a progress report the run gives
};

// Lets gtest print a parameter by its name rather than dumping its bytes.
void PrintTo(const Change& change, std::ostream* os) { *os << change.name; }

class ChangeTest : public MakeTemplateTest, public ::testing::WithParamInterface<Change> {
public:
    void Write(const std::string& path, const std::string& content) { WriteFile(path, content); }
    void Remove(const std::string& path) { EXPECT_TRUE(DeleteFileA(path.c_str())) << path; }
    void Value(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data) {
        SetRegistryValue(root, key, name, type, data);
    }
    void NoValue(HKEY root, const std::string& key, const std::string& name) { DeleteRegistryValue(root, key, name); }
    DefinitionLists& lists() { return lists_; }
    // The person took the row out of the list.
    static void Drop(std::vector<std::string>* list, const std::string& row) {
        // Compares with strcasecmp, so "C:\imprix.dir" also drops a row written with different
        // case, and every matching row goes.
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const std::string& r) { return strcasecmp(r.c_str(), row.c_str()) == 0; }),
                    list->end());
    }
};

// Every row runs through GivesItsEntries: its before hook, the first picture, its change, the
// second picture, then the template's entries.
const Change kChanges[] = {
    {"NewDirectoryWithFiles", nullptr,
     [](ChangeTest& t) {
         // A new directory gives its own entry first, then one copy per file, numbered 1 and 2 in
         // name order.
         t.Write("C:\\NEWAPP\\a.txt", "a");
         t.Write("C:\\NEWAPP\\b.dat", "bb");
     },
     {"2.1|1|C:\\NEWAPP", "1.1|8|%SOURCE_PATH%\\1.fil|C:\\NEWAPP\\a.txt",
      "1.1|8|%SOURCE_PATH%\\2.fil|C:\\NEWAPP\\b.dat"}},
    {"RemovedDirectory", [](ChangeTest& t) { t.Write("C:\\OLD\\x.dat", "x"); },
     [](ChangeTest& t) {
         // The file goes before the directory because RemoveDirectoryA removes only an empty
         // directory; a deleted file's entry ends with an empty field.
         t.Remove("C:\\OLD\\x.dat");
         RemoveDirectoryA("C:\\OLD");
     },
     {"2.2|1|C:\\OLD", "1.2|8|C:\\OLD\\x.dat|"}},
    {"ChangedAndDeletedFiles",
     [](ChangeTest& t) {
         t.Write("C:\\APP\\keep.dat", "1");
         t.Write("C:\\APP\\gone.dat", "1");
     },
     [](ChangeTest& t) {
         // keep.dat only changes size ("1" to "22") and is copied as 1.fil; gone.dat gives a
         // delete entry.
         t.Write("C:\\APP\\keep.dat", "22");
         t.Remove("C:\\APP\\gone.dat");
     },
     {"1.1|8|%SOURCE_PATH%\\1.fil|C:\\APP\\keep.dat", "1.2|8|C:\\APP\\gone.dat|"}},
    // A directory lists "_" before the letters (folded to lower case); the
    // files are matched and given their entries in upper-case order, where
    // "_" comes after them.
    {"FilesComeInTheOrderOfTheirUpperCaseNames",
     [](ChangeTest& t) {
         // Ac.dat is never changed and gets no entry; in upper case "AB" sorts before "A_" because
         // 'B' (0x42) is below '_' (0x5F).
         for (const char* name : {"a_b.dat", "ab.dat", "Ac.dat", "zz.dat"})
             t.Write(std::string("C:\\APP\\") + name, "1");
     },
     [](ChangeTest& t) {
         t.Write("C:\\APP\\a_b.dat", "22");
         t.Write("C:\\APP\\ab.dat", "22");
         t.Write("C:\\APP\\a_a.dat", "new");
         t.Remove("C:\\APP\\zz.dat");
     },
     {"1.1|8|%SOURCE_PATH%\\1.fil|C:\\APP\\ab.dat", "1.1|8|%SOURCE_PATH%\\2.fil|C:\\APP\\a_a.dat",
      "1.1|8|%SOURCE_PATH%\\3.fil|C:\\APP\\a_b.dat", "1.2|8|C:\\APP\\zz.dat|"}},
    {"ChangedWinIniKeyGivesIdentifiersNotACopy", nullptr,
     [](ChangeTest&) { WritePrivateProfileStringA("windows", "Beep", "no", "win.ini"); },
     {"3.1|1|%*WINDIR%\\win.ini|windows|Beep|no", "3.2|1|%*WINDIR%\\win.ini|windows|Beep|yes"}},
    // The wizard keeps itself in win.ini's start-up list while a run spans a
    // restart, under the path of the copy that ran: a run resumed by another
    // copy finds another path there. Neither is the installer's; what the
    // installer put into the list is, and a "load" elsewhere is no wizard's.
    {"TheWizardsStartupEntryOfAnotherCopyIsNoEntry",
     [](ChangeTest&) { SetStartupLoad("c:\\tools\\a.exe,z:\\build1\\bin\\imprxe32"); },
     [](ChangeTest&) {
         // The wizard's path changes from build1 to release2 and neither path is an entry; only
         // the "load" key in [Other] is.
         SetStartupLoad("c:\\tools\\a.exe,z:\\release2\\imprxe32");
         WritePrivateProfileStringA("Other", "load", "z:\\release2\\imprxe32", "win.ini");
     },
     {"3.1|1|%*WINDIR%\\win.ini|Other|load|z:\\release2\\imprxe32"}},
    {"AnInstallersStartupProgramIsAnEntryWithoutTheWizard",
     [](ChangeTest&) { SetStartupLoad("z:\\build1\\bin\\imprxe32"); },
     [](ChangeTest&) { SetStartupLoad("c:\\fakeapp\\tray.exe,z:\\release2\\imprxe32"); },
     {"3.1|1|%*WINDIR%\\win.ini|windows|load|c:\\fakeapp\\tray.exe"}},
    {"AnInstallerTakingAProgramOutOfTheStartupList",
     [](ChangeTest&) { SetStartupLoad("c:\\old\\a.exe,c:\\b.exe,z:\\build1\\bin\\imprxe32"); },
     [](ChangeTest&) { SetStartupLoad("c:\\b.exe,z:\\release2\\imprxe32"); },
     {"3.1|1|%*WINDIR%\\win.ini|windows|load|c:\\b.exe",
      "3.2|1|%*WINDIR%\\win.ini|windows|load|c:\\old\\a.exe,c:\\b.exe"}},
    {"NewIniFileIsCopiedButGetsOnlyIdentifiers", nullptr,
     [](ChangeTest& t) { t.Write("C:\\WINDOWS\\app.ini", "; comment\r\n[Main]\r\nPath=C:\\WINDOWS\\app\r\n\r\n"
                                 "[Other]\r\nx=1\r\n"); },
     {"3.1|1|%*WINDIR%\\app.ini|Main|Path|%*WINDIR%\\app", "3.1|1|%*WINDIR%\\app.ini|Other|x|1"}},
    {"IniSectionRemovedAndAdded",
     [](ChangeTest& t) { t.Write("C:\\APP\\app.ini", "[Old]\r\na=1\r\n[Same]\r\nk=v\r\n"); },
     [](ChangeTest& t) { t.Write("C:\\APP\\app.ini", "[Same]\r\nk=v\r\nn=2\r\n[New]\r\nb=2\r\n"); },
     {"4.1|C:\\APP\\app.ini|Old", "3.1|1|C:\\APP\\app.ini|New|b|2", "3.1|1|C:\\APP\\app.ini|Same|n|2"}},
    {"RegistryKeysAndValues",
     [](ChangeTest& t) {
         t.Value(HKEY_CURRENT_USER, "Software\\Vendor", "changed", REG_DWORD, Dword(1));
         t.Value(HKEY_CURRENT_USER, "Software\\Vendor", "gone", REG_SZ, std::string("x\0", 2));
         t.Value(HKEY_CURRENT_USER, "Software\\Vendor\\Old", "v", REG_SZ, std::string("x\0", 2));
     },
     [](ChangeTest& t) {
         t.Value(HKEY_CURRENT_USER, "Software\\Vendor", "changed", REG_DWORD, Dword(2));
         t.NoValue(HKEY_CURRENT_USER, "Software\\Vendor", "gone");
         t.NoValue(HKEY_CURRENT_USER, "Software\\Vendor\\Old", "v");
         HKEY vendor;
         RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Vendor", &vendor);
         RegDeleteKeyA(vendor, "Old");
         RegCloseKey(vendor);
         // The 19 bytes include the terminating NUL; the default value's path comes back as
         // "%*WINDIR%\app.exe (18)", while the REG_EXPAND_SZ value stays as the hex of all 11
         // bytes.
         t.Value(HKEY_CURRENT_USER, "Software\\Vendor\\App", "", REG_SZ, std::string("C:\\WINDOWS\\app.exe\0", 19));
         t.Value(HKEY_CURRENT_USER, "Software\\Vendor\\App", "Bin", REG_BINARY, "\x01\x02");
         t.Value(HKEY_CURRENT_USER, "Software\\Vendor\\App", "Expand", REG_EXPAND_SZ,
                 std::string("C:\\WINDOWS\0", 11));
     },
     {"6.2|1|HKEY_CURRENT_USER\\Software\\Vendor\\Old", "6.1|1|HKEY_CURRENT_USER\\Software\\Vendor\\App",
      "5.1|1|4|HKEY_CURRENT_USER\\Software\\Vendor\\App||%*WINDIR%\\app.exe (18)",
      "5.1|1|1|HKEY_CURRENT_USER\\Software\\Vendor\\App|Bin|0102 (2)",
      "5.1|1|6|HKEY_CURRENT_USER\\Software\\Vendor\\App|Expand|433A5C57494E444F575300 (11)",
      "5.1|1|3|HKEY_CURRENT_USER\\Software\\Vendor|changed|02000000 (4)",
      "5.2|1|0|HKEY_CURRENT_USER\\Software\\Vendor|gone| (0)"}},
    {"ShortStringsGetMacrosLongOnesStayRaw", nullptr,
     [](ChangeTest& t) {
         t.Value(HKEY_CURRENT_USER, "Software\\S", "short", REG_SZ, std::string("C:\\WINDOWS\\notepad.exe\0", 23));
         // 11 + 233 characters plus the NUL make the 245 bytes shown; this long value keeps
         // "C:\WINDOWS" as it is, while the 22-character short one gets %*WINDIR%.
         t.Value(HKEY_CURRENT_USER, "Software\\S", "long", REG_SZ, "C:\\WINDOWS\\" + std::string(233, 'x') + '\0');
     },
     {"6.1|1|HKEY_CURRENT_USER\\Software\\S",
      "5.1|1|2|HKEY_CURRENT_USER\\Software\\S|long|C:\\WINDOWS\\" + std::string(233, 'x') + " (245)",
      "5.1|1|2|HKEY_CURRENT_USER\\Software\\S|short|%*WINDIR%\\notepad.exe (22)"}},
    {"SharedDllNewInNewDirectoryIsCopiedOnce", nullptr,
     [](ChangeTest& t) {
         t.Write("C:\\SHARED\\lib.dll", "lib");
         // The file and its SharedDLLs value are new together: one copy entry with the path in
         // upper case, and no second copy for the shared value.
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SHARED\\lib.dll", REG_DWORD, Dword(1));
     },
     {"2.1|1|C:\\SHARED", "1.1|520|%SOURCE_PATH%\\1.fil|C:\\SHARED\\LIB.DLL"}},
    {"SharedDllCountsRaisedFallenRemovedAndOffTheDrives",
     [](ChangeTest& t) {
         t.Write("C:\\SYS\\up.dll", "u");
         t.Write("C:\\SYS\\down.dll", "d");
         t.Write("C:\\SYS\\short.dll", "s");
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SYS\\up.dll", REG_DWORD, Dword(1));
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SYS\\down.dll", REG_DWORD, Dword(3));
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SYS\\short.dll", REG_DWORD, Dword(2));
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SYS\\gone.dll", REG_DWORD, Dword(1));
     },
     [](ChangeTest& t) {
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SYS\\up.dll", REG_DWORD, Dword(2));
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SYS\\down.dll", REG_DWORD, Dword(2));
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SYS\\short.dll", REG_BINARY, "\x05");  // count 0
         t.NoValue(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\SYS\\gone.dll");
         // A path on drive D gets no entry; up's rise from 1 to 2 gives a copy, and down, short
         // and gone all give the same shared-delete form.
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "D:\\OTHER\\x.dll", REG_DWORD, Dword(1));
     },
     {"1.1|520|%SOURCE_PATH%\\1.fil|C:\\SYS\\UP.DLL", "1.2|520|C:\\SYS\\DOWN.DLL|",
      "1.2|520|C:\\SYS\\SHORT.DLL|", "1.2|520|C:\\SYS\\GONE.DLL|"}},
    {"SharedDllInRemovedDirectoryGetsOnlyTheSharedDelete",
     [](ChangeTest& t) {
         t.Write("C:\\GONE\\lib.dll", "lib");
         t.Value(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\GONE\\lib.dll", REG_DWORD, Dword(1));
     },
     [](ChangeTest& t) {
         t.Remove("C:\\GONE\\lib.dll");
         RemoveDirectoryA("C:\\GONE");
         // The removed directory's entry and one shared delete are all that show; the plain
         // file-delete entry does not appear.
         t.NoValue(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\GONE\\lib.dll");
     },
     {"2.2|1|C:\\GONE", "1.2|520|C:\\GONE\\LIB.DLL|"}},
    {"TextFilesFindThenAddInTheFilesOrder",
     [](ChangeTest& t) {
         t.Write("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nSET TEMP=C:\\WINDOWS\\TEMP\r\nREM old\r\n");
         // The listed file never exists, so the picture passes over it; config.sys, listed after
         // it, is still compared.
         AddSorted(&t.lists().textFiles, "C:\\b_missing.txt");
     },
     [](ChangeTest& t) {
         t.Write("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nSET TEMP=C:\\WINDOWS\\TEMP\r\nZZZ last\r\nAAA first\r\nZZZ last\r\n");
         // The expected entries list the removed "REM old" first, then the added lines in file
         // order, with "ZZZ last" only once although the new file has it twice.
         t.Write("C:\\CONFIG.SYS", "FILES=40\r\n");
     },
     // A missing listed file is passed over; config.sys behind it is still compared.
     {"12.2|128|C:\\autoexec.bat|REM old|", "11.2|C:\\autoexec.bat|ZZZ last", "11.2|C:\\autoexec.bat|AAA first",
      "12.2|128|C:\\config.sys|FILES=60|", "11.2|C:\\config.sys|FILES=40"}},
    {"HugeMultiStringGetsNoEntry", nullptr,
     [](ChangeTest& t) {
         // 0x8001 is 32769 bytes; the value gets no entry and a left-out progress report, while
         // the 3-byte "a\0\0" is shown in hex as 610000 (3).
         t.Value(HKEY_CURRENT_USER, "Software\\M", "big", REG_MULTI_SZ, std::string(0x8001, 'm'));
         t.Value(HKEY_CURRENT_USER, "Software\\M", "small", REG_MULTI_SZ, std::string("a\0\0", 3));
     },
     {"6.1|1|HKEY_CURRENT_USER\\Software\\M", "5.1|1|9|HKEY_CURRENT_USER\\Software\\M|small|610000 (3)"},
     "Left out, too large to picture: HKEY_CURRENT_USER\\Software\\M\\big"},
    {"ShortStringGrownByAMacroIsWrittenWhole", nullptr,
     [](ChangeTest& t) {
         Settings().installDirectory = "C:\\A";
         t.Value(HKEY_CURRENT_USER, "Software\\G", "v", REG_SZ, "C:\\A\\" + std::string(236, 'g') + '\0');
     },
     {"10.1|TARGET_PATH|C:\\A", "6.1|1|HKEY_CURRENT_USER\\Software\\G",
      "5.1|1|2|HKEY_CURRENT_USER\\Software\\G|v|%TARGET_PATH%\\" + std::string(236, 'g') + " (251)"}},
    // A run stopped while the template was made left its outputs behind,
    // and the person took the work directory and the status file out of the
    // scope: none of the tool's own files becomes an entry.
    {"TheToolsOwnFilesAreNoEntries",
     [](ChangeTest& t) {
         // With these rows dropped, the scope lists no longer keep out the work directory or the
         // status file.
         ChangeTest::Drop(&t.lists().excludeDirectories, "C:\\imprix.dir");
         ChangeTest::Drop(&t.lists().excludeFiles, "imxstat.ini");
     },
     [](ChangeTest& t) {
         // Writes the status file in the middle of the run; the template, the file beside it and
         // the new-files outputs look like leftovers of a stopped run, and only 12.fil.txt is
         // expected as an entry.
         WritePrivateProfileStringA(kStatusSection, kStatusKey, "7", kStatusFile);
         t.Write(kTemplate, "QMT FILE");
         t.Write(vpr::win::WrittenBeside(kTemplate), "QMT FILE");
         t.Write("C:\\OUT\\FILES\\1.fil", "a copy");
         t.Write("C:\\OUT\\FILES\\filedef.txt", "1.fil=C:\\x\r\n");
         t.Write("C:\\OUT\\FILES\\12.fil.txt", "the installer's");
     },
     {"1.1|8|%SOURCE_PATH%\\1.fil|C:\\OUT\\FILES\\12.fil.txt"}},
};

// The order matters: the before hook may edit lists_, which Before() saves only then.
TEST_P(ChangeTest, GivesItsEntries) {
    const Change& c = GetParam();
    if (c.before) c.before(*this);
    Before();
    c.change(*this);
    After();
    ASSERT_EQ(Make(), 0);
    EXPECT_EQ(Entries(), c.expected);
    if (!c.progress.empty()) {
        EXPECT_NE(std::find(g_progress.begin(), g_progress.end(), c.progress), g_progress.end()) << c.progress;
    }
}

// gtest builds test names from these, so each Change name must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, ChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// ---- the run itself ----

TEST_F(MakeTemplateTest, BaseValuesComeFromTheClockAndTheSettings) {
    // 2001-01-01 13:00 local time (the test's zone is UTC).
    std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // A manual clock replaces the real one, so the date base line is fixed; SetClock(nullptr)
    // later puts the real one back.
    auto clock = std::make_shared<vpr::win::ManualClock>();
    // 978307200000 ms is 2001-01-01 00:00 UTC; 13 * 3600 * 1000 adds 13 hours.
    clock->SetUnixMs(978307200000LL + 13 * 3600 * 1000);
    vpr::win::SetClock(clock);
    Settings().runInterrupted = true;
    Settings().installDirectory = "C:\\APP";
    Before();
    After();
    ASSERT_EQ(Make(), 0);
    std::vector<std::string> lines = TemplateLines(kTemplate);
    vpr::win::SetClock(nullptr);
    zone.empty() ? ::unsetenv("TZ") : ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
    // With nothing changed between the pictures the template is just these base lines, and
    // TARGET_PATH takes installDirectory.
    EXPECT_EQ(lines, (std::vector<std::string>{"8.2|36892", "8.1|1", "7.1|App", "7.2|The App", "8.3|640",
                                               "10.1|SOURCE_PATH|C:\\OUT\\FILES", "10.1|TARGET_PATH|C:\\APP"}));
}

TEST_F(MakeTemplateTest, CopiesAreListedTheWorkDirectoryGoesAndARerunStartsAtOne) {
    Before();
    WriteFile("C:\\NEWAPP\\a.txt", "alpha");
    WriteFile("C:\\NEWAPP\\b.txt", "beta");
    After();
    ASSERT_EQ(Make(), 0);
    // filedef.txt maps each copy number to its source, one CRLF-ended line per copy, in the same
    // order as the copy entries.
    EXPECT_EQ(ReadFile("C:\\OUT\\FILES\\filedef.txt"), "1.fil=C:\\NEWAPP\\a.txt\r\n2.fil=C:\\NEWAPP\\b.txt\r\n");
    EXPECT_EQ(ReadFile("C:\\OUT\\FILES\\1.fil"), "alpha");
    EXPECT_EQ(ReadFile("C:\\OUT\\FILES\\2.fil"), "beta");
    // A finished run removes the work directory and the file written beside the template.
    EXPECT_FALSE(Exists(WorkDirectory('C')));
    EXPECT_FALSE(Exists(vpr::win::WrittenBeside(kTemplate)));

    Before();
    WriteFile("C:\\NEWAPP\\c.txt", "gamma");
    After();
    ASSERT_EQ(Make(), 0);
    // The second run rewrites filedef.txt instead of appending to it, and numbering starts again
    // at 1.
    EXPECT_EQ(ReadFile("C:\\OUT\\FILES\\filedef.txt"), "1.fil=C:\\NEWAPP\\c.txt\r\n");
    EXPECT_EQ(ReadFile("C:\\OUT\\FILES\\1.fil"), "gamma");
}

TEST_F(MakeTemplateTest, LogsOfAnEarlierRunLeaveNoTrace) {
    Before();
    WritePrivateProfileStringA("windows", "Beep", "no", "win.ini");
    After();
    // Left by an earlier run that did not finish.
    WriteFile(WorkDirectory('C') + "\\filshnew.txt", "C:\\STALE\\old.dll\r\n");
    // Written after the pictures and just before Make, so only the logs written while the template
    // is being made may count.
    WriteFile(WorkDirectory('C') + "\\filshdel.txt", "C:\\STALE\\gone.dll\r\n");
    WriteFile(WorkDirectory('C') + "\\inimod.txt", "C:\\WINDOWS\\WIN.INI\r\n");
    ASSERT_EQ(Make(), 0);
    // The file pass lists win.ini again: it is still compared once.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"3.1|1|%*WINDIR%\\WIN.INI|windows|Beep|no",
                                                   "3.2|1|%*WINDIR%\\WIN.INI|windows|Beep|yes"}));
}

// C:\MISSING does not exist, so the template cannot be created.
TEST_F(MakeTemplateTest, TemplateThatCannotBeMadeShows46AndKeepsTheWorkDirectory) {
    Before();
    After();
    std::string caption;
    // The handler records the box's caption and clicks OK, so the run can go on and return -1.
    driver_.OnMessageBox("Error creating the template file.", [&](const vpr::user::ModalElement& box) {
        caption = box.caption;
        vpr::user::ui::Click(box.window, IDOK);
    });
    EXPECT_EQ(IMPRXMakeTemplate('C', "C:\\MISSING\\app.qmt", kNewFiles, nullptr), -1);
    EXPECT_EQ(caption, "Invalid file name");
    // failureShown records that the person already saw a box for this failure.
    EXPECT_TRUE(Settings().failureShown);
    // The pictures stay so the person can try the template again without new pictures.
    EXPECT_TRUE(Exists(PictureDirectory('C', 1) + "\\files.txt"));
}

TEST_F(MakeTemplateTest, MissingPictureGivesMinusOneWithoutABox) {
    Before();
    // Set beforehand to check that a failure that shows no box clears it.
    Settings().failureShown = true;  // left from an earlier run
    // Without After() there is no phase 1 picture, so Make fails before it writes a template.
    EXPECT_EQ(Make(), -1);
    EXPECT_FALSE(Exists(kTemplate));
    EXPECT_TRUE(driver_.Seen().empty());
    EXPECT_FALSE(Settings().failureShown);
}

// The template, filedef.txt and the logs are written in large pieces: a
// write the disk refuses shows when what was gathered is written, after
// every entry was taken, and fails the step all the same. The old template
// stays whole and the pictures stay for another try.
TEST_F(MakeTemplateTest, AWriteRefusedWhenTheGatheredEntriesGoOutFailsTheStep) {
    // bytesLeft lets this many bytes reach the faulted file or folder before the disk reports
    // full.
    struct Case {
        const char* written;  // what the disk refuses
        std::string fault;    // the file or folder that is full
        uint64_t bytesLeft;
    };
    const Case cases[] = {
        {"the template past its signature", "C:\\OUT", 8},
        {"filedef.txt", "C:\\NF\\filedef.txt", 0},
        {"filshnew.txt", WorkDirectory('C') + "\\filshnew.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        WriteFile(kTemplate, "old template");
        MakeDirectory("C:\\NF");
        Before();
        WriteFile("C:\\NEWAPP\\a.txt", "alpha");
        // Twenty values and a shared-DLL entry give the template, filedef.txt and filshnew.txt
        // something to write.
        for (int i = 0; i < 20; ++i)
            SetRegistryValue(HKEY_CURRENT_USER, "Software\\Many", "v" + std::to_string(i), REG_SZ, "x");
        // Set after Before() so a.txt is new in the second picture; it is deleted at the end of
        // each case so the next case's first picture does not already hold it.
        SetRegistryValue(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\NEWAPP\\a.txt", REG_DWORD, Dword(1));
        After();
        ASSERT_TRUE(vpr::win::InjectFileFault(c.fault.c_str(), vpr::win::FileFault::DiskFull, c.bytesLeft));
        EXPECT_EQ(IMPRXMakeTemplate('C', kTemplate, "C:\\NF", nullptr), -1);
        // Faults are cleared before the checks, so the reads below see the real disk.
        vpr::win::ClearFileFaults();
        EXPECT_EQ(ReadFile(kTemplate), "old template");
        EXPECT_FALSE(Exists(vpr::win::WrittenBeside(kTemplate)));
        EXPECT_TRUE(Exists(PictureDirectory('C', 0) + "\\files.txt"));
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\NEWAPP\\a.txt");
    }
}

// A copy blocked by a folder of its name: the dialog asks, Retry tries
// again, Ignore leaves the file out of the template and filedef.txt, and the
// progress says so. The next copy takes the next number.
TEST_F(MakeTemplateTest, AnIgnoredCopyIsAskedForAndLeftOut) {
    // A folder named 1.fil takes the first copy's destination, so copying a.txt there fails.
    MakeDirectory("C:\\OUT\\FILES\\1.fil");
    Before();
    WriteFile("C:\\NEWAPP\\a.txt", "alpha");
    WriteFile("C:\\NEWAPP\\b.txt", "beta");
    After();
    std::vector<std::string> asked;
    // Two handlers are queued: the first dialog gets Retry and the second Ignore, and both must
    // show the same text.
    for (int button : {IDRETRY, IDIGNORE})
        driver_.OnDialog(IDD_IMPRX_COPY_ERROR, [&asked, button](const vpr::user::ModalElement& dialog) {
            asked.push_back(dialog.text);
            vpr::user::ui::Click(dialog.window, button);
        });
    ASSERT_EQ(Make(), 0);
    const std::string text =
        "File Copy Error!  Source File = C:\\NEWAPP\\a.txt. Destination File = C:\\OUT\\FILES\\1.fil. "
        "Press Ignore to skip, or Retry to copy the file again.";
    EXPECT_EQ(asked, (std::vector<std::string>{text, text}));
    // a.txt gets no copy entry and b.txt is numbered 2, so the ignored copy still used up number
    // 1.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"2.1|1|C:\\NEWAPP", "1.1|8|%SOURCE_PATH%\\2.fil|C:\\NEWAPP\\b.txt"}));
    EXPECT_EQ(ReadFile("C:\\OUT\\FILES\\filedef.txt"), "2.fil=C:\\NEWAPP\\b.txt\r\n");
    EXPECT_NE(std::find(g_progress.begin(), g_progress.end(), "Left out, not copied: C:\\NEWAPP\\a.txt"),
              g_progress.end());
}

// What the pictures left out is told again when the template is made, once
// each however many pictures left it out; a program's leftOut hears every
// such text in place of the progress. The rest of the template is whole.
TEST_F(MakeTemplateTest, WhatThePicturesLeftOutIsToldAgainOnce) {
    std::vector<std::string> told;
    // With leftOut set, left-out texts go there and not to the progress callback, as the check at
    // the end shows.
    Settings().leftOut = [&told](const std::string& text) { told.push_back(text); };
    // Written through the host path because '*' cannot be in a Windows name; both pictures see it,
    // so it is told twice while the pictures are taken.
    std::ofstream(HostPath("C:\\") + "/glob*mango.txt") << "x";
    Before();
    WriteFile("C:\\NEWAPP\\a.txt", "alpha");
    // Made after the first picture, so only the second picture leaves it out.
    std::filesystem::create_directories(HostPath("C:\\NEWAPP") + "/odd\tdir");
    After();
    const std::string glob = "Left out, not a Windows file name: C:\\glob*mango.txt";
    // The tab in the name is shown as ^I.
    const std::string odd = "Left out, not a Windows file name: C:\\NEWAPP\\odd^Idir";
    EXPECT_EQ(told, (std::vector<std::string>{glob, glob, odd}));
    told.clear();
    ASSERT_EQ(Make(), 0);
    // Making the template tells each left-out text once, in picture order, even though the glob
    // file was left out twice.
    EXPECT_EQ(told, (std::vector<std::string>{glob, odd}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"2.1|1|C:\\NEWAPP", "1.1|8|%SOURCE_PATH%\\1.fil|C:\\NEWAPP\\a.txt"}));
    for (const std::string& text : g_progress) EXPECT_EQ(text.find("Left out"), std::string::npos) << text;
}

// Texts whose module lacks the dialog: the person is told, not answered for.
TEST_F(MakeTemplateTest, ACopyErrorDialogMissingFromTheTextsIsTold) {
    MakeDirectory("C:\\OUT\\FILES\\1.fil");
    Before();
    WriteFile("C:\\NEWAPP\\a.txt", "alpha");
    After();
    // This module's texts lack the copy-error dialog, so the failing copy cannot show it.
    Settings().resourceModule = GetModuleHandleA("KMQMT32.DLL");
    ASSERT_NE(Settings().resourceModule, nullptr);
    bool told = false;
    driver_.OnMessageBox("Resource 1000 not found", [&](const vpr::user::ModalElement& box) {
        told = true;
        vpr::user::ui::Click(box.window, IDOK);
    });
    ASSERT_EQ(Make(), 0);
    EXPECT_TRUE(told);
    // The run still succeeds: the new directory gets its entry, but a.txt gets no copy entry.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"2.1|1|C:\\NEWAPP"}));
}

// A program with nobody at the machine stops on a copy it cannot write: no
// template, the old one whole, the pictures kept for the next try.
TEST_F(MakeTemplateTest, ACopyThatStopsTheRunKeepsThePicturesAndTheOldTemplate) {
    WriteFile(kTemplate, "old template");
    Before();
    WriteFile("C:\\NEWAPP\\a.txt", "alpha");
    After();
    std::vector<CopyFailure> failures;
    // Stands for a program with nobody at the machine: every copy failure answers kStop, and each
    // call is recorded.
    Settings().copyFailed = [&](const CopyFailure& failure) {
        failures.push_back(failure);
        return CopyAnswer::kStop;
    };
    // Only 2 bytes fit in the new-files folder, so the 5-byte copy of a.txt fails with a full
    // disk.
    ASSERT_TRUE(vpr::win::InjectFileFault(kNewFiles, vpr::win::FileFault::DiskFull, 2));
    EXPECT_EQ(Make(), -1);
    vpr::win::ClearFileFaults();
    // Stop ends the run at the first failure, so there is exactly one.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].source, "C:\\NEWAPP\\a.txt");
    EXPECT_EQ(failures[0].destination, "C:\\OUT\\FILES\\1.fil");
    EXPECT_EQ(failures[0].error, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(ReadFile(kTemplate), "old template");
    EXPECT_FALSE(Exists(vpr::win::WrittenBeside(kTemplate)));
    EXPECT_TRUE(Exists(PictureDirectory('C', 1) + "\\files.txt"));
}

// A window message posted as the file pass begins is handled while it runs,
// before the ini pass: the program stays responsive and sees a cancel.
TEST_F(MakeTemplateTest, MessagesAreHandledDuringTheFilePass) {
    // Static because the progress lambda below must be captureless to convert to an IMPRXPROGRESS
    // function pointer.
    static std::string comparingFiles, comparingIniFiles;
    comparingFiles = LoadResString(kStrComparingFiles);
    comparingIniFiles = LoadResString(kStrComparingIniFiles);
    // The probe's check stays true until the ini-pass progress text has been reported.
    MessageProbe probe([] {
        return std::find(g_progress.begin(), g_progress.end(), comparingIniFiles) == g_progress.end();
    });
    ASSERT_TRUE(probe.made());
    Before();
    WriteFile("C:\\NEWAPP\\a.txt", "alpha");
    After();
    LONG made = IMPRXMakeTemplate('C', kTemplate, kNewFiles, [](LPCSTR text) {
        Progress(text);
        // The message is posted when the file-pass progress text arrives, so handling it early
        // shows the file pass gives messages a turn.
        if (text == comparingFiles) MessageProbe::Post();
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(probe.handled(), 1);
    EXPECT_EQ(probe.handledEarly(), 1);  // before the ini pass
}

TEST_F(MakeTemplateTest, ProgramManagerKeysAreLeftOutOnNT3) {
    // Makes the run behave as on NT 3.
    Settings().platformCode = kPlatformNT3;
    Before();
    const std::string manager = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Program Manager";
    // The UNICODE Program Groups value gets no entry.
    SetRegistryValue(HKEY_CURRENT_USER, "UNICODE Program Groups\\Main", "x", REG_BINARY, "\x01");
    SetRegistryValue(HKEY_CURRENT_USER, manager + "\\Settings", "Window", REG_SZ, std::string("1 2\0", 4));
    SetRegistryValue(HKEY_CURRENT_USER, "Software\\App", "v", REG_SZ, std::string("x\0", 2));
    After();
    ASSERT_EQ(Make(), 0);
    const std::string hkcu = "6.1|1|HKEY_CURRENT_USER\\";
    // The Program Manager keys are listed as new keys, but Settings' Window value gets no value
    // entry; only Software\App's value does.
    EXPECT_EQ(Entries(), (std::vector<std::string>{
                             hkcu + "Software\\App", "5.1|1|2|HKEY_CURRENT_USER\\Software\\App|v|x (2)",
                             hkcu + "Software\\Microsoft\\Windows NT", hkcu + "Software\\Microsoft\\Windows NT\\CurrentVersion",
                             hkcu + manager, hkcu + manager + "\\Settings"}));
}

}  // namespace
}  // namespace snapshot::testing
