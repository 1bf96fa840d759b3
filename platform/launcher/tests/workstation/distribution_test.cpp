// What a launch distributes: files and directories, INI, registry and text
// file settings, each entry kind and flag against the machine's real state.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "vpr/com/shell_link_file.h"
#include "vpr/win/clock.h"
#include "vpr/win/file_fault.h"
#include "vpr/win/restart.h"
#include "workstation_fixture.h"

namespace fs = std::filesystem;

namespace vpr::launcher {
namespace {

// What the status callback saw, in order.
struct Seen {
    // status is the callback's code; position and total count entries of that kind for path and
    // item records, and stay 0 for replace questions.
    DWORD status;
    std::string text;
    DWORD position, total;
};
// Filled by Collect in callback order and cleared in SetUp, so a test sees every report from its
// own launches unless it clears the vector between runs.
std::vector<Seen> g_seen;
KmappReplaceStatus g_replace;  // its path is only good during the call
// Keeps the last question's path as text so tests can check it after the launch has returned.
std::string g_replacePath;
// The answer Collect gives to every replace question; SetUp resets it to replace so a test that
// sets skip does not affect the next test.
DWORD g_answer = KMAPP_ANSWER_REPLACE;

// The status callback handed to Process. Each status comes with its own record type, so the record
// is cast according to the status, and only replace questions get a non-zero answer.
DWORD Collect(DWORD status, void* record) {
    switch (status) {
        case KMAPP_STATUS_REPLACE_FILE:
            g_replace = *static_cast<KmappReplaceStatus*>(record);
            // Copied into a string during the call; the copy in g_replace keeps only the pointer.
            g_replacePath = g_replace.path;
            g_seen.push_back({status, g_replacePath, 0, 0});
            return g_answer;
        case KMAPP_STATUS_DIR_MADE:
        case KMAPP_STATUS_DIR_REMOVED:
        case KMAPP_STATUS_FILE_DELETED: {
            auto* path = static_cast<KmappPathStatus*>(record);
            g_seen.push_back({status, path->path, path->position, path->total});
            return 0;
        }
        // Every other status is read as an item record with text, position and total, so a status
        // with a different record type needs its own case above.
        default: {
            auto* item = static_cast<KmappItemStatus*>(record);
            g_seen.push_back({status, item->text, item->position, item->total});
            return 0;
        }
    }
}

class DistributionTest : public WorkstationTest {
protected:
    // Each test starts with one application associated with the user for the launcher, flagged as
    // the comment below says, and a three-byte source file on the server.
    void SetUp() override {
        WorkstationTest::SetUp();
        g_seen.clear();
        g_answer = KMAPP_ANSWER_REPLACE;
        App("Tool.acme");
        Associate("jdoe.sales.acme", "Tool.acme", KMAPP_ASSOC_LAUNCHER);
        // Distributed at every launch, and nothing to start.
        tree.Set("Tool.acme", "App:Flags", {std::to_string(0x1000 | 0x80)});
        WriteFile("\\\\SERVER\\APPS\\NEW.TXT", "new");
    }

    // Replaces the application's App:Copy Files template with whatever write puts into the
    // template handle.
    void Files(const std::function<void(HFILE)>& write) { SetTemplate("Tool.acme", "App:Copy Files", write); }
    // Launches with Collect as the callback and returns only the result code; tests that need the
    // detail or the buffer call Process themselves.
    DWORD Run() { return Process("Tool.acme", "", &Collect).result; }

    // Moves the host copy's write time relative to now: negative seconds make the file older than
    // the source written in SetUp, positive ones newer.
    void SetWriteTime(const std::string& windowsPath, int64_t secondsFromNow) {
        fs::last_write_time(machine->HostPath(windowsPath),
                            fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
    }

    std::string RegistryText(HKEY root, const char* key, const char* name, DWORD* type = nullptr) {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return "<no key>";
        char data[256] = {};
        DWORD size = sizeof data, got = 0;
        LONG result = RegQueryValueExA(opened, name, nullptr, &got, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(opened);
        if (type) *type = got;
        // The query sets size to the number of bytes stored, so the string holds exactly those,
        // for example 4 bytes for a DWORD.
        return result == ERROR_SUCCESS ? std::string(data, size) : "<none>";
    }

    std::string Ini(const char* section, const char* key) {
        char value[256];
        GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, "C:\\APP.INI");
        return value;
    }
};

TEST_F(DistributionTest, CopyModesAgainstAnAbsentAnOlderAndANewerTarget) {
    // The enumerators index copied[], so their order must stay absent, older, newer.
    enum Target { kAbsent, kOlder, kNewer };
    // Each row gives a copy mode and whether it copies over each target state; for example 0x10
    // copies only over an older target, and 0x8 over an absent or older one.
    struct Case {
        DWORD mode;
        bool copied[3];  // absent, older, newer
    } cases[] = {
        {0x1, {true, true, true}},   {0x2, {false, true, true}},  {0x4, {true, false, false}},
        {0x8, {true, true, false}},  {0x10, {false, true, false}},
    };
    for (const Case& c : cases) {
        for (Target target : {kAbsent, kOlder, kNewer}) {
            // Each round removes the target, then, unless it should stay absent, recreates it
            // holding "old" with its write time moved an hour back or forward.
            DeleteFileA("C:\\APP\\NEW.TXT");
            if (target != kAbsent) {
                WriteFile("C:\\APP\\NEW.TXT", "old");
                SetWriteTime("C:\\APP\\NEW.TXT", target == kOlder ? -3600 : 3600);
            }
            Files([&](HFILE f) { kmapptWriteFileEntry(f, 1, c.mode, "\\\\SERVER\\APPS\\NEW.TXT", "C:\\APP\\NEW.TXT"); });
            ASSERT_EQ(Run(), 0u) << "mode " << c.mode << " target " << target;
            // A copy leaves the source's "new"; otherwise an absent target stays absent, read here
            // as empty, and an existing one keeps "old".
            std::string expected = c.copied[target] ? "new" : (target == kAbsent ? "" : "old");
            EXPECT_EQ(Exists("C:\\APP\\NEW.TXT") ? ReadFile("C:\\APP\\NEW.TXT") : "", expected)
                << "mode " << c.mode << " target " << target;
        }
    }
}

// A source that is not there, or is a folder, fails the launch under the
// source's name in every copy mode, and makes no folder for the target.
TEST_F(DistributionTest, AMissingSourceFailsUnderItsNameAndMakesNoFolder) {
    // A folder at the source path must fail in the same way as a missing file.
    CreateDirectoryA("\\\\SERVER\\APPS\\FOLDER", nullptr);
    for (const char* source : {"\\\\SERVER\\APPS\\GONE.TXT", "\\\\SERVER\\APPS\\NOWHERE\\GONE.TXT",
                               "\\\\SERVER\\APPS\\FOLDER"}) {
        for (DWORD mode : {0x1u, 0x8u}) {
            // The target lies two levels below a folder that does not exist, so any folder made
            // before the source is checked would show.
            Files([&](HFILE f) { kmapptWriteFileEntry(f, 1, mode, source, "C:\\NEWDIR\\SUB\\NEW.TXT"); });
            Result result = Process("Tool.acme");
            EXPECT_EQ(result.result, static_cast<DWORD>(KMAPP_LAUNCH_COPY_FAILED)) << source << " mode " << mode;
            EXPECT_EQ(result.detail, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << source << " mode " << mode;
            // The buffer carries the source path exactly as the template gives it.
            EXPECT_EQ(result.buffer, source) << "mode " << mode;
            EXPECT_FALSE(Exists("C:\\NEWDIR")) << source << " mode " << mode;
        }
    }
}

// A drive too full for the new file: the launch fails with the disk's
// error and the workstation keeps its old file whole.
TEST_F(DistributionTest, AFullDriveFailsTheLaunchAndKeepsTheOldFile) {
    // Sized so the 100 KiB limit set on the folder leaves room for the 50 KiB old file but not for
    // the 200 KiB new one.
    const std::string fresh(200 * 1024, 'n'), old(50 * 1024, 'o');
    WriteFile("\\\\SERVER\\APPS\\BIG.DAT", fresh);
    WriteFile("C:\\APP\\BIG.DAT", old);
    Files([](HFILE f) { kmapptWriteFileEntry(f, 1, 0x1, "\\\\SERVER\\APPS\\BIG.DAT", "C:\\APP\\BIG.DAT"); });
    // The condition is set on the target's folder and cleared right after the launch, so it cannot
    // touch later file checks.
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\APP", vpr::win::FileFault::DiskFull, 100 * 1024));
    Result result = Process("Tool.acme");
    vpr::win::ClearFileFaults();
    EXPECT_EQ(result.result, static_cast<DWORD>(KMAPP_LAUNCH_COPY_FAILED));
    EXPECT_EQ(result.detail, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(ReadFile("C:\\APP\\BIG.DAT"), old);
    // Any name other than the kept file and .vprattr fails the check, which catches a partial copy
    // left behind under another name.
    for (const auto& entry : fs::directory_iterator(machine->HostPath("C:\\APP")))  // no temporary file stays
        EXPECT_TRUE(entry.path().filename() == "BIG.DAT" || entry.path().filename() == ".vprattr") << entry.path();
}

// A template, which travels from administrators to every workstation, whose
// entries name places outside the machine: through Z:, through a host link
// planted in the machine, or as host paths and relative names (both read on
// the machine). Whatever each entry family does, nothing outside changes.
TEST_F(DistributionTest, NoEntryOfATemplateChangesAnythingOutsideTheMachine) {
    // mkdtemp replaces the XXXXXX in place and makes a fresh directory on the host, outside the
    // machine.
    std::string pattern = (fs::temp_directory_path() / "vpr-outside-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path outside = pattern;
    // The outside directory holds one empty folder and one file, so a delete, an overwrite or an
    // addition each shows in the listing or in the file's content.
    fs::create_directory(outside / "emptydir");
    std::ofstream(outside / "keep.txt") << "keep";
    // The link inside the machine's C: points at the outside directory, so any path through
    // C:\\LINK leads outside.
    fs::create_directory_symlink(outside, machine->HostPath("C:\\LINK"));
    // Builds a Z: path to the same directory by turning the host path's slashes into backslashes.
    std::string z = "Z:" + outside.string();
    for (char& c : z) c = c == '/' ? '\\' : c;
    // Every family is emptied before each entry, so only the entry under test acts during the
    // launch.
    const char* families[] = {"App:Copy Files", "App:INI Settings", "App:Text Files", "App:Program Groups"};
    // Between them the entries copy a file in, overwrite keep.txt, delete it, make a folder,
    // remove emptydir, write an INI file, append a line and write a shortcut.
    struct Entry {
        const char* family;
        std::function<void(HFILE, const std::string&)> write;
    } entries[] = {
        {"App:Copy Files", [](HFILE f, const std::string& t) {
             kmapptWriteFileEntry(f, 1, 0x1, "\\\\SERVER\\APPS\\NEW.TXT", (t + "\\copied.txt").c_str()); }},
        {"App:Copy Files", [](HFILE f, const std::string& t) {
             kmapptWriteFileEntry(f, 1, 0x1, "\\\\SERVER\\APPS\\NEW.TXT", (t + "\\keep.txt").c_str()); }},
        {"App:Copy Files", [](HFILE f, const std::string& t) { kmapptWriteFileEntry(f, 2, 0, (t + "\\keep.txt").c_str(), ""); }},
        {"App:Copy Files", [](HFILE f, const std::string& t) { kmapptWriteDirEntry(f, 1, 0, (t + "\\made").c_str()); }},
        {"App:Copy Files", [](HFILE f, const std::string& t) { kmapptWriteDirEntry(f, 2, 0, (t + "\\emptydir").c_str()); }},
        {"App:INI Settings", [](HFILE f, const std::string& t) {
             kmapptWriteIdentEntry(f, 1, 0, (t + "\\made.ini").c_str(), "S", "K", "V"); }},
        {"App:Text Files", [](HFILE f, const std::string& t) {
             kmapptWriteTextAddEntry(f, 1, (t + "\\keep.txt").c_str(), "added"); }},
        {"App:Program Groups", [](HFILE f, const std::string& t) {
             kmapptWriteUserIconEntry(f, 3, (t + "\\made.lnk").c_str(), "", "C:\\APPS\\TOOL.EXE", "", "", "", 0, 0, 0, 0); }},
    };
    // The targets are the Z: path, the planted link, the raw host path and a relative path that
    // climbs seven levels.
    for (const std::string& target : {z, std::string("C:\\LINK"), outside.string(), std::string("..\\..\\..\\..\\..\\..\\..")}) {
        for (const Entry& entry : entries) {
            for (const char* family : families) SetTemplate("Tool.acme", family, [](HFILE) {});
            SetTemplate("Tool.acme", entry.family, [&](HFILE f) { entry.write(f, target); });
            // Whether the launch succeeds is not checked; only what is left outside counts.
            Run();
            std::set<std::string> left;
            for (const auto& found : fs::directory_iterator(outside)) left.insert(found.path().filename());
            EXPECT_EQ(left, (std::set<std::string>{"emptydir", "keep.txt"})) << target;
            // Read through the link as well, so an overwrite of keep.txt shows even when the
            // directory listing is unchanged.
            EXPECT_EQ(ReadFile("C:\\LINK\\keep.txt"), "keep") << target;
        }
    }
    // fs::remove deletes the link itself, not what it points to, and remove_all then deletes the
    // outside directory with its contents.
    fs::remove(machine->HostPath("C:\\LINK"));
    fs::remove_all(outside);
}

TEST_F(DistributionTest, AskingGivesBothFilesTimesAndSizesAndFollowsTheAnswer) {
    WriteFile("C:\\APP\\NEW.TXT", "older!");
    // Mode 0x20 asks through the callback before it replaces an existing target.
    Files([](HFILE f) { kmapptWriteFileEntry(f, 1, 0x20, "\\\\SERVER\\APPS\\NEW.TXT", "C:\\APP\\NEW.TXT"); });
    // Skip comes first, so the target must keep its six bytes.
    g_answer = KMAPP_ANSWER_SKIP;
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(ReadFile("C:\\APP\\NEW.TXT"), "older!");
    EXPECT_EQ(g_replacePath, "C:\\APP\\NEW.TXT");
    EXPECT_EQ(g_replace.sourceSize, 3u);  // file 2: the source
    EXPECT_EQ(g_replace.targetSize, 6u);  // file 1: the existing target
    // Both files were written during this test, so each reported year must equal the current local
    // year; the month is only checked to be set.
    std::tm now{};
    vpr::win::ToLocalTime(vpr::win::CurrentTime(), &now);
    EXPECT_EQ(g_replace.targetYear, now.tm_year + 1900);
    EXPECT_EQ(g_replace.sourceYear, now.tm_year + 1900);
    EXPECT_GE(g_replace.sourceMonth, 1);
    // The same template with the answer set to replace now copies the three-byte source over the
    // target.
    g_answer = KMAPP_ANSWER_REPLACE;
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(ReadFile("C:\\APP\\NEW.TXT"), "new");
    // An absent target is copied without a question.
    DeleteFileA("C:\\APP\\NEW.TXT");
    // Cleared so that only this run's reports are searched for a question.
    g_seen.clear();
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(ReadFile("C:\\APP\\NEW.TXT"), "new");
    for (const Seen& seen : g_seen) EXPECT_NE(seen.status, KMAPP_STATUS_REPLACE_FILE);
}

TEST_F(DistributionTest, SharedFilesAreCountedAndGoWithTheirLastUser) {
    const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    // Mode 0x201 adds 0x200 to the always-copy mode 0x1, and this test shows it counts the target
    // in SharedDLLs: two launches give a count of 2.
    Files([](HFILE f) { kmapptWriteFileEntry(f, 1, 0x201, "\\\\SERVER\\APPS\\NEW.TXT", "C:\\APP\\SHARED.DLL"); });
    ASSERT_EQ(Run(), 0u);
    ASSERT_EQ(Run(), 0u);
    DWORD type = 0;
    // The count is stored as a little-endian REG_DWORD, so 2 reads back as the four bytes 02 00 00
    // 00.
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, key, "C:\\APP\\SHARED.DLL", &type), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(type, DWORD{REG_DWORD});
    // A delete entry for a shared file lowers the count first: at 1 the file stays, and the next
    // launch takes it to zero and removes both the file and the value.
    Files([](HFILE f) { kmapptWriteFileEntry(f, 2, 0x200, "C:\\APP\\SHARED.DLL", ""); });
    ASSERT_EQ(Run(), 0u);
    EXPECT_TRUE(Exists("C:\\APP\\SHARED.DLL"));
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, key, "C:\\APP\\SHARED.DLL"), std::string("\x01\0\0\0", 4));
    ASSERT_EQ(Run(), 0u);
    EXPECT_FALSE(Exists("C:\\APP\\SHARED.DLL"));
    EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, key, "C:\\APP\\SHARED.DLL"), "<none>");
}

TEST_F(DistributionTest, DirectoriesAndFilesReportTheirPositionsPerKind) {
    WriteFile("C:\\FULL\\KEEP.TXT", "x");
    WriteFile("C:\\OLD.TXT", "x");
    Files([](HFILE f) {
        // Two directory entries and two file entries: each kind numbers its own entries, so the
        // made folder and the copied file both report 1 of 2.
        kmapptWriteDirEntry(f, 1, 0, "C:\\APP\\SUB\\DEEP");
        // %*WINDIR% expands to the machine's Windows folder, C:\\WINDOWS here, and the copy is
        // reported under the expanded path.
        kmapptWriteFileEntry(f, 1, 0x1, "\\\\SERVER\\APPS\\NEW.TXT", "%*WINDIR%\\NEW.TXT");
        kmapptWriteDirEntry(f, 2, 0, "C:\\FULL");  // not empty: stays
        kmapptWriteFileEntry(f, 2, 0, "C:\\OLD.TXT", "");
    });
    ASSERT_EQ(Run(), 0u);
    EXPECT_TRUE(Exists("C:\\APP\\SUB\\DEEP"));
    EXPECT_TRUE(Exists("C:\\FULL\\KEEP.TXT"));
    EXPECT_EQ(ReadFile("C:\\WINDOWS\\NEW.TXT"), "new");
    EXPECT_FALSE(Exists("C:\\OLD.TXT"));
    // Only three reports: the directory delete whose folder is not empty produces none.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].status, KMAPP_STATUS_DIR_MADE);
    EXPECT_EQ(g_seen[0].position, 1u);
    EXPECT_EQ(g_seen[0].total, 2u);
    EXPECT_EQ(g_seen[1].status, KMAPP_STATUS_FILE_COPIED);
    EXPECT_EQ(g_seen[1].text, "C:\\WINDOWS\\NEW.TXT");
    EXPECT_EQ(g_seen[1].position, 1u);
    EXPECT_EQ(g_seen[1].total, 2u);
    EXPECT_EQ(g_seen[2].status, KMAPP_STATUS_FILE_DELETED);
    // The file delete is the second file entry, so it reports position 2.
    EXPECT_EQ(g_seen[2].position, 2u);
    // An empty directory goes.
    DeleteFileA("C:\\FULL\\KEEP.TXT");
    g_seen.clear();
    // With the folder now empty, the same directory delete removes it.
    ASSERT_EQ(Run(), 0u);
    EXPECT_FALSE(Exists("C:\\FULL"));
}

TEST_F(DistributionTest, MacrosOfTheApplicationExpandIntoEveryText) {
    SetTemplate("Tool.acme", "App:Macros", [](HFILE f) {
        kmapptWriteMacroEntry(f, 1, "SOURCE_PATH", "\\\\SERVER\\APPS");
        // TARGET_PATH refers to APPDIR, which is written after it, and still expands fully to
        // C:\\WINDOWS\\TOOL.
        kmapptWriteMacroEntry(f, 1, "TARGET_PATH", "%*WINDIR%\\%APPDIR%");
        kmapptWriteMacroEntry(f, 1, "APPDIR", "TOOL");
    });
    Files([](HFILE f) {
        kmapptWriteFileEntry(f, 1, 0x1, "%SOURCE_PATH%\\NEW.TXT", "%TARGET_PATH%\\NEW.TXT");
    });
    SetTemplate("Tool.acme", "App:INI Settings", [](HFILE f) {
        // An unknown name and a lone percent sign stay as written, so the value becomes
        // "C:\\WINDOWS\\TOOL %UNKNOWN% 100%".
        kmapptWriteIdentEntry(f, 1, 0x1, "C:\\APP.INI", "Paths", "Home", "%TARGET_PATH% %UNKNOWN% 100%");
    });
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(ReadFile("C:\\WINDOWS\\TOOL\\NEW.TXT"), "new");
    EXPECT_EQ(Ini("Paths", "Home"), "C:\\WINDOWS\\TOOL %UNKNOWN% 100%");
}

// Macro names as a table: a later macro of the same name in any case
// replaces the earlier one (the workstation's folders included), percent
// signs around a name are dropped, and an unknown name stays as written.
TEST_F(DistributionTest, AMacroNameMatchesInAnyCaseAndTheLaterValueWins) {
    // In the first row DIR=B replaces Dir=A, so "%dir% %OTHER%" gives "B C"; in the third, a macro
    // named *WINDIR set to X takes the place of the workstation's folder.
    struct Case {
        std::vector<std::pair<std::string, std::string>> macros;
        const char* text;
        const char* expanded;
    } cases[] = {
        {{{"Dir", "A"}, {"DIR", "B"}, {"Other", "C"}}, "%dir% %OTHER%", "B C"},
        {{{"%Wrapped%", "W"}}, "%wrapped%", "W"},
        {{{"*WINDIR", "X"}}, "%*windir%\\SUB", "X\\SUB"},
        {{{"Known", "K"}}, "%NOPE% %known%", "%NOPE% K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both templates are written again for every row, so no macro from an earlier row remains.
        SetTemplate("Tool.acme", "App:Macros", [&](HFILE f) {
            for (const auto& [name, value] : c.macros) kmapptWriteMacroEntry(f, 1, name.c_str(), value.c_str());
        });
        SetTemplate("Tool.acme", "App:INI Settings", [&](HFILE f) {
            kmapptWriteIdentEntry(f, 1, 0x1, "C:\\APP.INI", "Paths", "Home", c.text);
        });
        ASSERT_EQ(Run(), 0u);
        EXPECT_EQ(Ini("Paths", "Home"), c.expanded);
    }
}

// A recorded change of a value is a create of the new value and a delete of
// the old one: the delete takes the identifier only while it holds the old value.
TEST_F(DistributionTest, AnIdentifierDeleteWithAValueRemovesOnlyThatValue) {
    struct Case {
        const char* held;     // the line on the workstation
        const char* deleted;  // the value the delete carries
        const char* left;     // the identifier's value afterwards
    } cases[] = {
        {"Line=xxx", "xxx", "<none>"},
        {"Line=XxX", "xXx", "<none>"},          // case does not count
        {"Line=  xxx  ", " xxx\t", "<none>"},  // nor blanks around the value
        {"Line=\"xxx\"", "xxx", "<none>"},     // the value as the ini calls read it
        {"Line=xxx", "\"xxx\"", "<none>"},
        {"Line=short", "xxx", "short"},
        {"Line=xxx yyy", "xxx", "xxx yyy"},
        {"Line=xxx", "", "<none>"},             // no value: whatever it holds
        {"Other=1", "xxx", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " less " + c.deleted);
        // Each case writes the file afresh, with Kept after the line under test to show that the
        // delete touches nothing else.
        WriteFile("C:\\APP.INI", std::string("[Big]\r\n") + c.held + "\r\nKept=1\r\n");
        SetTemplate("Tool.acme", "App:INI Settings", [&](HFILE f) {
            // The delete carries the row's value; for example "xxx" against "Line=xxx yyy" does
            // not match, so the line stays.
            kmapptWriteIdentEntry(f, 2, 0, "C:\\APP.INI", "Big", "Line", c.deleted);
        });
        ASSERT_EQ(Run(), 0u);
        EXPECT_EQ(Ini("Big", "Line"), c.left);
        EXPECT_EQ(Ini("Big", "Kept"), "1");
    }
}

TEST_F(DistributionTest, IniFlagsCreateReplaceAddAndDelete) {
    // Main starts with four keys and Old with one, so each flag has something to create, replace,
    // extend or remove.
    WriteFile("C:\\APP.INI", "[Main]\r\nKept=old\r\nReplaced=old\r\nList=a b\r\nGone=x\r\n[Old]\r\nA=1\r\n");
    SetTemplate("Tool.acme", "App:INI Settings", [](HFILE f) {
        kmapptWriteIdentEntry(f, 1, 0x4, "C:\\APP.INI", "Main", "Kept", "new");       // only if absent
        kmapptWriteIdentEntry(f, 1, 0x4, "C:\\APP.INI", "Main", "Fresh", "new");
        kmapptWriteIdentEntry(f, 1, 0x2, "C:\\APP.INI", "Main", "Replaced", "new");   // only if present
        kmapptWriteIdentEntry(f, 1, 0x2, "C:\\APP.INI", "Main", "NotThere", "new");
        kmapptWriteIdentEntry(f, 1, 0x40, "C:\\APP.INI", "Main", "List", "c");        // added to the value
        kmapptWriteIdentEntry(f, 1, 0x40, "C:\\APP.INI", "Main", "List", "a");        // already in it
        kmapptWriteIdentEntry(f, 2, 0, "C:\\APP.INI", "Main", "Gone", "");
        // Removes the whole Old section, so its key A reads as missing.
        kmapptWriteSectionEntry(f, 1, "C:\\APP.INI", "Old");
    });
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(Ini("Main", "Kept"), "old");
    EXPECT_EQ(Ini("Main", "Fresh"), "new");
    EXPECT_EQ(Ini("Main", "Replaced"), "new");
    EXPECT_EQ(Ini("Main", "NotThere"), "<none>");
    EXPECT_EQ(Ini("Main", "List"), "a b c");
    EXPECT_EQ(Ini("Main", "Gone"), "<none>");
    EXPECT_EQ(Ini("Old", "A"), "<none>");
    // Eight entries were written and the last report is the INI status at 8 of 8, so every entry
    // counts, including those that changed nothing.
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().status, KMAPP_STATUS_INI);
    EXPECT_EQ(g_seen.back().position, 8u);
    EXPECT_EQ(g_seen.back().total, 8u);
}

TEST_F(DistributionTest, RegistryFlagsTypesAndDeletes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tool", &key), ERROR_SUCCESS);
    // The sizes include the terminator: 4 for "old", 2 for "x".
    RegSetValueExA(key, "Kept", 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 4);
    RegSetValueExA(key, "Gone", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tool\\Old\\Child", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    SetTemplate("Tool.acme", "App:Registry Settings", [](HFILE f) {
        const BYTE number[4] = {0x2A, 0, 0, 0};
        // Flag 0x4, as in the INI test, writes only when the value is absent, so Kept keeps "old".
        kmapptWriteValueEntry(f, 1, 0x4, "HKEY_CURRENT_USER\\Software\\Tool", "Kept", 2, 4,
                              reinterpret_cast<const BYTE*>("new"));
        // The text is expanded before it is stored: the nine bytes of %*WINDIR% become C:\\WINDOWS
        // with its terminator, 11 bytes.
        kmapptWriteValueEntry(f, 1, 0x1, "HKEY_CURRENT_USER\\Software\\Tool", "Dir", 2, 9,
                              reinterpret_cast<const BYTE*>("%*WINDIR%"));
        kmapptWriteValueEntry(f, 1, 0x1, "HKEY_CURRENT_USER\\Software\\Tool", "Count", 3, 4, number);
        // "(Default)" stands for the key's unnamed value, read back with an empty name; its five
        // bytes include the terminator, and it is stored as REG_SZ.
        kmapptWriteValueEntry(f, 1, 0x1, "HKEY_CURRENT_USER\\Software\\Tool", "(Default)", 4, 5,
                              reinterpret_cast<const BYTE*>("text"));
        kmapptWriteValueEntry(f, 2, 0, "HKEY_CURRENT_USER\\Software\\Tool", "Gone", 0, 0, nullptr);
        kmapptWriteKeyEntry(f, 1, 0, "HKEY_CURRENT_USER\\Software\\Tool\\Empty");
        // Deleting Old also takes its child key; the check below only tries to open Old.
        kmapptWriteKeyEntry(f, 2, 0, "HKEY_CURRENT_USER\\Software\\Tool\\Old");
    });
    ASSERT_EQ(Run(), 0u);
    DWORD type = 0;
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Tool", "Kept"), std::string("old\0", 4));
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Tool", "Dir", &type), std::string("C:\\WINDOWS\0", 11));
    EXPECT_EQ(type, DWORD{REG_SZ});
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Tool", "Count", &type), std::string("\x2A\0\0\0", 4));
    EXPECT_EQ(type, DWORD{REG_DWORD});
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Tool", "", &type), std::string("text\0", 5));
    EXPECT_EQ(type, DWORD{REG_SZ});
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Tool", "Gone"), "<none>");
    EXPECT_NE(RegistryText(HKEY_CURRENT_USER, "Software\\Tool\\Empty", "x"), "<no key>");
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Tool\\Old", "x"), "<no key>");
    // A default value whose data is no terminated text is written as bytes.
    SetTemplate("Tool.acme", "App:Registry Settings", [](HFILE f) {
        // Four bytes leave out the terminator, so the same text is stored as REG_BINARY and reads
        // back without a null.
        kmapptWriteValueEntry(f, 1, 0x1, "HKEY_CURRENT_USER\\Software\\Tool", "(Default)", 4, 4,
                              reinterpret_cast<const BYTE*>("text"));
    });
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Tool", "", &type), "text");
    EXPECT_EQ(type, DWORD{REG_BINARY});
}

TEST_F(DistributionTest, TextFilesGainLinesAndLoseOrChangeWhatIsFound) {
    // The file starts with four lines for the entries below to add to, remove and change.
    WriteFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nSET TEMP=C:\\TEMP\r\nREM old tool\r\nPATH C:\\DOS;C:\\OLD\r\n");
    SetTemplate("Tool.acme", "App:Text Files", [](HFILE f) {
        // The expected result puts the kind-1 line first and the kind-2 line last, and "@ECHO
        // OFF", already present, is not added a second time.
        kmapptWriteTextAddEntry(f, 1, "C:\\AUTOEXEC.BAT", "REM first");
        kmapptWriteTextAddEntry(f, 2, "C:\\AUTOEXEC.BAT", "SET TOOL=%*WINDIR%");
        kmapptWriteTextAddEntry(f, 2, "C:\\AUTOEXEC.BAT", "@ECHO OFF");  // there already
        // With flag 0x80 a whole line is matched: an empty replacement removes "REM old tool", and
        // a non-empty one replaces the SET TEMP line.
        kmapptWriteTextFindEntry(f, 2, 0x80, "C:\\AUTOEXEC.BAT", "REM old tool", "");
        // With 0x100 only the found text changes within its line: C:\\OLD becomes C:\\NEW and
        // "C:\\DOS;" is dropped, leaving "PATH C:\\NEW".
        kmapptWriteTextFindEntry(f, 1, 0x100, "C:\\AUTOEXEC.BAT", "C:\\OLD", "C:\\NEW");
        kmapptWriteTextFindEntry(f, 1, 0x80, "C:\\AUTOEXEC.BAT", "SET TEMP=C:\\TEMP", "SET TEMP=C:\\TMP");
        kmapptWriteTextFindEntry(f, 2, 0x100, "C:\\AUTOEXEC.BAT", "C:\\DOS;", "");
    });
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(ReadFile("C:\\AUTOEXEC.BAT"),
              "REM first\r\n@ECHO OFF\r\nSET TEMP=C:\\TMP\r\nPATH C:\\NEW\r\nSET TOOL=C:\\WINDOWS\r\n");
}

// The shortcut file at `path` as "program|arguments|description|icon,index|dir|show".
std::string Shortcut(const std::string& path) {
    vpr::com::ShellLink link;
    std::string error;
    if (!vpr::com::ReadShellLinkFile(path, &link, &error)) return "<" + error + ">";
    return vpr::com::ShellLinkTargetPath(link) + "|" + link.arguments.value_or("") + "|" + link.name.value_or("") +
           "|" + link.iconLocation.value_or("") + "," + std::to_string(link.iconIndex) + "|" +
           link.workingDirectory.value_or("") + "|" + std::to_string(link.showCommand);
}

TEST_F(DistributionTest, GroupsItemsAndShortcutsBecomeFoldersAndShortcutFiles) {
    const std::string programs = "C:\\WINDOWS\\Profiles\\jdoe\\Start Menu\\Programs";
    // The Programs folder starts with shortcuts to remove, a non-shortcut file that keeps its
    // group's folder, and a stale shortcut inside the group that is recreated.
    WriteFile(programs + "\\Old Group\\Old.lnk", "whatever");
    WriteFile(programs + "\\Old Group\\notes.txt", "kept");
    WriteFile(programs + "\\Gone\\Gone.lnk", "whatever");
    WriteFile(programs + "\\Tools\\Stale.lnk", "whatever");
    SetTemplate("Tool.acme", "App:Program Groups", [](HFILE f) {
        kmapptWritePMGroupEntry(f, 1, "Tools");
        kmapptWritePMGroupEntry(f, 2, "Old Group");  // its shortcuts go, the other file keeps it
        kmapptWritePMGroupEntry(f, 2, "Gone");
        // A group item: group, title, program, arguments, icon file, working directory and four
        // numbers; the icon index 2 is kept, and a show command of 0 comes out as 1.
        kmapptWriteUserIconEntry(f, 1, "Tools", "Tool", "%*WINDIR%\\TOOL.EXE", "", "C:\\ICONS\\T.ICO", "C:\\WORK",
                                 0, 2, 0, 0);
        kmapptWriteUserIconEntry(f, 2, "Tools", "Stale", "", "", "", "", 0, 0, 0, 0);
        // A shortcut at an explicit path on the desktop, whose show command 3 is kept as given.
        kmapptWriteUserIconEntry(f, 3, "%*WINDESKTOP%\\Tool.lnk", "The tool", "C:\\APPS\\TOOL.EXE", "/fast", "", "",
                                 0, 0, 3, 0);
        // A relative shortcut path lands under the user's Programs folder, and its missing folders
        // are made.
        kmapptWriteUserIconEntry(f, 3, "Nested\\Deep\\Tool.lnk", "", "C:\\APPS\\TOOL.EXE", "", "", "", 0, 0, 0, 0);
        kmapptWriteUserIconEntry(f, 4, "%*WINDESKTOP%\\Missing.lnk", "", "", "", "", "", 0, 0, 0, 0);
    });
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(Shortcut(programs + "\\Tools\\Tool.lnk"), "C:\\WINDOWS\\TOOL.EXE|||C:\\ICONS\\T.ICO,2|C:\\WORK|1");
    EXPECT_FALSE(Exists(programs + "\\Tools\\Stale.lnk"));
    EXPECT_FALSE(Exists(programs + "\\Old Group\\Old.lnk"));
    EXPECT_EQ(ReadFile(programs + "\\Old Group\\notes.txt"), "kept");
    // Gone held only a shortcut, so removing its group removes the folder too.
    EXPECT_FALSE(Exists(programs + "\\Gone"));
    EXPECT_EQ(Shortcut("C:\\WINDOWS\\Profiles\\jdoe\\Desktop\\Tool.lnk"), "C:\\APPS\\TOOL.EXE|/fast|The tool|,0||3");
    EXPECT_EQ(Shortcut(programs + "\\Nested\\Deep\\Tool.lnk"), "C:\\APPS\\TOOL.EXE|||,0||1");
}

TEST_F(DistributionTest, AShortcutTheSnapshotRecordedComesBackAsItWas) {
    // The snapshot writes a shortcut as: link path, description, program,
    // arguments, icon file, working directory; icon index and show command.
    vpr::com::ShellLink original = vpr::com::ShellLinkToPath("C:\\APPS\\TOOL.EXE");
    original.name = "The tool";
    original.arguments = "-x \"a b\"";
    original.iconLocation = "C:\\APPS\\TOOL.EXE";
    original.iconIndex = 4;
    original.workingDirectory = "C:\\APPS";
    original.showCommand = 7;
    const std::string path = "C:\\WINDOWS\\Profiles\\jdoe\\Start Menu\\Programs\\Tool\\Tool.lnk";
    std::string error;
    // A shortcut written directly from the same fields is the reference for the one the launch
    // writes.
    ASSERT_TRUE(vpr::com::WriteShellLinkFile("C:\\ORIGINAL.LNK", original, &error)) << error;
    const std::string before = Shortcut("C:\\ORIGINAL.LNK");
    SetTemplate("Tool.acme", "App:Program Groups", [&](HFILE f) {
        // %*STARTMENU% expands to the user's Start Menu, so this writes to path, with icon index 4
        // and show command 7 passed as the snapshot records them.
        kmapptWriteUserIconEntry(f, 3, "%*STARTMENU%\\Programs\\Tool\\Tool.lnk", original.name->c_str(), "C:\\APPS\\TOOL.EXE",
                                 original.arguments->c_str(), original.iconLocation->c_str(),
                                 original.workingDirectory->c_str(), 0, 4, 7, 0);
    });
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(Shortcut(path), before);
}

// Group items and shortcuts, the snapshot's included, carry link information
// (the volume and the local base path) and the target's attributes, size and
// times, so that any reader of shortcuts finds the program.
TEST_F(DistributionTest, ShortcutsCarryLinkInformationAndTheTargetsFacts) {
    // The target exists, so its attributes, nine-byte size and write time can be carried into both
    // shortcuts.
    WriteFile("C:\\APPS\\TOOL.EXE", "a program");
    SetTemplate("Tool.acme", "App:Program Groups", [](HFILE f) {
        kmapptWritePMGroupEntry(f, 1, "Tools");
        kmapptWriteUserIconEntry(f, 1, "Tools", "Tool", "C:\\APPS\\TOOL.EXE", "", "", "", 0, 0, 0, 0);
        kmapptWriteUserIconEntry(f, 3, "%*WINDESKTOP%\\Tool.lnk", "The tool", "C:\\APPS\\TOOL.EXE", "", "", "", 0, 0, 0, 0);
    });
    ASSERT_EQ(Run(), 0u);
    WIN32_FIND_DATAA entry{};
    // The facts to compare are read from the target after the launch.
    HANDLE find = FindFirstFileA("C:\\APPS\\TOOL.EXE", &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    DWORD serial = 0;
    // Only the volume serial is asked for; the link information must carry it.
    ASSERT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    for (const char* path : {"C:\\WINDOWS\\Profiles\\jdoe\\Start Menu\\Programs\\Tools\\Tool.lnk",
                             "C:\\WINDOWS\\Profiles\\jdoe\\Desktop\\Tool.lnk"}) {
        SCOPED_TRACE(path);
        vpr::com::ShellLink link;
        std::string error;
        ASSERT_TRUE(vpr::com::ReadShellLinkFile(path, &link, &error)) << error;
        ASSERT_TRUE(link.linkInfo);
        EXPECT_EQ(link.linkInfo->localBasePath, "C:\\APPS\\TOOL.EXE");
        EXPECT_EQ(link.linkInfo->driveSerialNumber, serial);
        EXPECT_EQ(link.idList, vpr::com::FileSystemIdList("C:\\APPS\\TOOL.EXE"));
        EXPECT_EQ(link.fileAttributes, entry.dwFileAttributes);
        EXPECT_EQ(link.fileSize, 9u);
        // The FILETIME halves are joined into one 64-bit count, the high part shifted up by 32
        // bits.
        EXPECT_EQ(link.writeTime, static_cast<uint64_t>(entry.ftLastWriteTime.dwHighDateTime) << 32 |
                                      entry.ftLastWriteTime.dwLowDateTime);
    }
}

TEST_F(DistributionTest, AShortcutThatCannotBeWrittenFailsTheLaunchNamingIt) {
    // A file stands where the shortcut's folder must go, so neither the folder nor the shortcut
    // can be made.
    WriteFile("C:\\BLOCK", "a file where the folder should be");
    SetTemplate("Tool.acme", "App:Program Groups", [](HFILE f) {
        kmapptWriteUserIconEntry(f, 3, "C:\\BLOCK\\Tool.lnk", "", "C:\\APPS\\TOOL.EXE", "", "", "", 0, 0, 0, 0);
    });
    Result result = Process("Tool.acme", "", &Collect);
    EXPECT_EQ(result.result, KMAPP_LAUNCH_GROUP_FAILED);
    // The buffer carries the shortcut path as the template gives it.
    EXPECT_EQ(result.buffer, "C:\\BLOCK\\Tool.lnk");
}

TEST_F(DistributionTest, ADistributedProgramRunsFromItsNewPlace) {
    // Without 0x80, which the fixture sets alongside 0x1000, the program is started after
    // distribution.
    tree.Set("Tool.acme", "App:Flags", {std::to_string(0x1000)});
    // The path uses the same macro as the copy's target, so the program is started from its
    // expanded new place.
    tree.Set("Tool.acme", "App:Path", {"%*WINDIR%\\TOOL\\Tool.SH"});
    Files([](HFILE f) {
        kmapptWriteFileEntry(f, 1, 0x8, "\\\\SERVER\\APPS\\Tool.SH", "%*WINDIR%\\TOOL\\Tool.SH");
    });
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(Starts(), std::vector<std::string>{"C:\\WINDOWS\\TOOL\\Tool.SH"});
}

TEST_F(DistributionTest, ASecondLaunchDistributesOnlyAfterVerifyOrANewVersion) {
    // Only 0x80 is left, so distribution is not forced on every launch and depends on the
    // installed record and the version.
    tree.Set("Tool.acme", "App:Flags", {std::to_string(0x80)});
    tree.Set("Tool.acme", "App:Version String", {"1.0"});
    Files([](HFILE f) { kmapptWriteFileEntry(f, 1, 0x1, "\\\\SERVER\\APPS\\NEW.TXT", "C:\\APP\\NEW.TXT"); });
    ASSERT_EQ(Run(), 0u);
    // The user's folders supply the application's context and GUID, which identify its installed
    // record.
    KmappFolder* folders = KMAPPGetFoldersEx(context, nullptr, 1, KMAPP_ASSOC_ALL, 15);
    ASSERT_NE(folders, nullptr);
    const KmappApplication* tool = folders->applications;
    EXPECT_STREQ(tool->context, "acme");
    EXPECT_EQ(KMAPPIsInstalled(tree.name().c_str(), tool->context, tool->guid), 1);
    // The installation is recorded under the tree's name and also under the personal node.
    EXPECT_EQ(KMAPPIsInstalled(KMAPP_PERSONAL_NODE, tool->context, tool->guid), 1);
    DeleteFileA("C:\\APP\\NEW.TXT");
    ASSERT_EQ(Run(), 0u);
    EXPECT_FALSE(Exists("C:\\APP\\NEW.TXT"));  // installed already
    tree.Set("Tool.acme", "App:Version String", {"1.1"});
    ASSERT_EQ(Run(), 0u);
    EXPECT_TRUE(Exists("C:\\APP\\NEW.TXT"));   // a new version
    DeleteFileA("C:\\APP\\NEW.TXT");
    // Marking not installed for the tree clears its record, so the next launch distributes again
    // although the version has not changed.
    EXPECT_EQ(KMAPPMarkNotInstalled(tree.name().c_str(), tool->context), 0);  // Verify
    EXPECT_EQ(KMAPPIsInstalled(tree.name().c_str(), tool->context, tool->guid), 0);
    ASSERT_EQ(Run(), 0u);
    EXPECT_TRUE(Exists("C:\\APP\\NEW.TXT"));
    // Freed only at the end because tool points into the folder list.
    KMAPPFreeGetFoldersEx(folders);
}

// Runs the restart tests once for each platform; the constructor sets the platform, so it is in
// place before SetUp runs.
class RestartTest : public DistributionTest, public ::testing::WithParamInterface<vpr::machine::Platform> {
protected:
    RestartTest() { platform_ = GetParam(); }
    // Conditions are cleared here too, so an assertion that ends a test before its own clear
    // cannot leave the file busy for the next test.
    void TearDown() override {
        vpr::win::ClearFileFaults();
        DistributionTest::TearDown();
    }
};

TEST_P(RestartTest, AFileInUseIsReplacedAtRestartAndTheProgramWaits) {
    tree.Set("Tool.acme", "App:Flags", {"0"});
    WriteFile("C:\\APP\\BUSY.DLL", "old");
    Files([](HFILE f) { kmapptWriteFileEntry(f, 1, 0x1, "\\\\SERVER\\APPS\\NEW.TXT", "C:\\APP\\BUSY.DLL"); });
    SetTemplate("Tool.acme", "App:INI Settings",
                [](HFILE f) { kmapptWriteIdentEntry(f, 1, 0x1, "C:\\APP.INI", "Main", "After", "yes"); });
    // Marks the target busy so the copy cannot replace it during the launch.
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\APP\\BUSY.DLL", vpr::win::FileFault::Busy));
    Result result = Process("Tool.acme");
    vpr::win::ClearFileFaults();
    EXPECT_EQ(result.result, KMAPP_LAUNCH_RESTART);
    EXPECT_EQ(Ini("Main", "After"), "yes");  // every entry still ran
    EXPECT_TRUE(Starts().empty());
    EXPECT_EQ(ReadFile("C:\\APP\\BUSY.DLL"), "old");
    KmappFolder* folders = KMAPPGetFoldersEx(context, nullptr, 1, KMAPP_ASSOC_ALL, 15);
    ASSERT_NE(folders, nullptr);
    KmappApplication* tool = folders->applications;
    EXPECT_EQ(KMAPPIsInstalled(tree.name().c_str(), tool->context, tool->guid), 1);
    // The shell records the failure; the installation stays recorded.
    EXPECT_EQ(KMAPPRecordLaunch(tool, 0), 0);
    EXPECT_EQ(KMAPPIsInstalled(tree.name().c_str(), tool->context, tool->guid), 1);
    KMAPPFreeGetFoldersEx(folders);

    std::vector<vpr::win::RestartStep> steps;
    std::string error;
    // The simulated restart carries out the pending replacement.
    ASSERT_TRUE(vpr::win::RestartMachine(&steps, &error)) << error;
    EXPECT_EQ(ReadFile("C:\\APP\\BUSY.DLL"), "new");
    // The next launch starts the program.
    EXPECT_EQ(Process("Tool.acme").result, 0u);
    EXPECT_EQ(Starts().size(), 1u);
}

TEST_P(RestartTest, AlwaysRebootGivesTheRestartAfterADistributionAndNeverRebootStarts) {
    // With 0x200 alone the first launch distributes and asks for a restart; the second finds the
    // application installed and starts it.
    tree.Set("Tool.acme", "App:Flags", {std::to_string(0x200)});
    EXPECT_EQ(Process("Tool.acme").result, KMAPP_LAUNCH_RESTART);
    EXPECT_EQ(Process("Tool.acme").result, 0u);  // installed: it starts
    EXPECT_EQ(Starts().size(), 1u);
    // Adding 0x1000 distributes on every launch, so each launch asks for the restart again.
    tree.Set("Tool.acme", "App:Flags", {std::to_string(0x200 | 0x1000)});
    EXPECT_EQ(Process("Tool.acme").result, KMAPP_LAUNCH_RESTART);
    WriteFile("C:\\APP\\BUSY.DLL", "old");
    Files([](HFILE f) { kmapptWriteFileEntry(f, 1, 0x1, "\\\\SERVER\\APPS\\NEW.TXT", "C:\\APP\\BUSY.DLL"); });
    // 0x800 with forced distribution: even with the target busy the launch returns 0 and starts
    // the program, the second start in this test.
    tree.Set("Tool.acme", "App:Flags", {std::to_string(0x800 | 0x1000)});
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\APP\\BUSY.DLL", vpr::win::FileFault::Busy));
    EXPECT_EQ(Process("Tool.acme").result, 0u);
    EXPECT_EQ(Starts().size(), 2u);
}

// The name generator gives each instance a readable suffix, NT or Win95.
INSTANTIATE_TEST_SUITE_P(Platforms, RestartTest,
                         ::testing::Values(vpr::machine::Platform::Win95, vpr::machine::Platform::NT4),
                         [](const auto& info) { return info.param == vpr::machine::Platform::NT4 ? "NT" : "Win95"; });

}  // namespace
}  // namespace vpr::launcher
