// What the file layer writes lands where it checked, and what it keeps about
// folders answers for the folder at that name now: folders replaced while
// something holds them, folders swapped with links mid-operation, dangling
// links and target names at the host's limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vpr/testing/child_processes.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/win/handle_table.h"
#include "windows.h"

namespace fs = std::filesystem;
using vpr::testing::TempMachine;

namespace {

std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteHost(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The permission bits of a host file, in octal.
std::string ModeOf(const fs::path& path) {
    std::ostringstream text;
    text << std::oct << (static_cast<unsigned>(fs::status(path).permissions()) & 07777);
    return text.str();
}

// Every name below `folder`, links not followed.
std::vector<std::string> NamesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.push_back(fs::relative(it->path(), folder).string());
    return names;
}

// Names of temporary files below `folder`.
std::vector<std::string> TemporaryBelow(const fs::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : NamesBelow(folder))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
    return found;
}

class FilePlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        outside_ = fs::temp_directory_path() / ("vpr-place-outside-" + std::to_string(::getpid()));
        fs::remove_all(outside_);
        fs::create_directories(outside_);
    }
    void TearDown() override {
        fs::remove_all(outside_);
        EXPECT_EQ(vpr::win::HandleTable::Instance().Count(), handlesBefore_) << "a handle leaked";
    }

    fs::path Host(const std::string& windowsPath) { return machine_.HostPath(windowsPath); }

    TempMachine machine_;
    fs::path outside_;
    size_t handlesBefore_ = vpr::win::HandleTable::Instance().Count();
};

std::string GetIni(const char* file, const char* key) {
    char buffer[64];
    GetPrivateProfileStringA("Main", key, "default", buffer, sizeof buffer, file);
    return buffer;
}

// Program A keeps C:\APP (it has looked for names in it and read its ini
// file twice, so both are kept and watched) and holds it in one of several
// ways; then C:\APP is replaced. A's answers are those of the folder at
// that name now, and nothing lands outside.
TEST_F(FilePlaceTest, AKeptFolderAnswersOnlyWhileItIsTheFolderAtThatName) {
    enum class Holder { CurrentFolderIn, CurrentFolderBelow, FileOpen, Nothing };
    enum class Change { DeletedAndMadeAgain, ReplacedByALinkOut, RenamedAwayAndAnotherIn };
    const char* holderNames[] = {"current folder in it", "current folder below it", "a file in it open", "nothing"};
    const char* changeNames[] = {"deleted and made again", "replaced by a link out", "renamed away, another in"};
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    const fs::path app = Host("C:\\APP");
    for (Holder holder : {Holder::CurrentFolderIn, Holder::CurrentFolderBelow, Holder::FileOpen, Holder::Nothing}) {
        for (Change change : {Change::DeletedAndMadeAgain, Change::ReplacedByALinkOut,
                              Change::RenamedAwayAndAnotherIn}) {
            SCOPED_TRACE(std::string(holderNames[static_cast<int>(holder)]) + ", " +
                         changeNames[static_cast<int>(change)]);
            fs::remove_all(app);
            fs::remove_all(Host("C:\\OLD"));
            fs::remove_all(outside_);
            fs::create_directories(outside_);
            WriteHost(outside_ / "victim.txt", "outside");
            fs::create_directories(app / "SUB");
            WriteHost(app / "app.ini", "[Main]\r\nKey=old\r\n");
            WriteHost(app / "log.txt", "");
            // A keeps the folder's names and watches its ini file.
            EXPECT_EQ(GetFileAttributesA("C:\\APP\\NOTHERE.TXT"), INVALID_FILE_ATTRIBUTES);
            EXPECT_NE(GetFileAttributesA("C:\\APP\\LOG.TXT"), INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(GetIni("C:\\APP\\app.ini", "Key"), "old");
            EXPECT_EQ(GetIni("C:\\APP\\app.ini", "Key"), "old");
            HANDLE log = INVALID_HANDLE_VALUE;
            if (holder == Holder::CurrentFolderIn) {
                ASSERT_EQ(::chdir(app.c_str()), 0);
            } else if (holder == Holder::CurrentFolderBelow) {
                ASSERT_EQ(::chdir((app / "SUB").c_str()), 0);
            }
            if (holder == Holder::FileOpen) {
                log = CreateFileA("C:\\APP\\log.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                  FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(log, INVALID_HANDLE_VALUE);
            }
            // Program B (the host here) replaces the folder.
            if (change == Change::RenamedAwayAndAnotherIn) {
                fs::rename(app, Host("C:\\OLD"));
            } else {
                fs::remove_all(app);
            }
            if (change == Change::ReplacedByALinkOut) {
                fs::create_directory_symlink(outside_, app);
            } else {
                fs::path made = change == Change::DeletedAndMadeAgain ? app : Host("C:\\NEWAPP");
                fs::create_directories(made);
                WriteHost(made / "Config.TXT", "from B");
                WriteHost(made / "app.ini", "[Main]\r\nKey=new\r\n");
                if (made != app) fs::rename(made, app);
            }

            if (change == Change::ReplacedByALinkOut) {
                HANDLE h = CreateFileA("C:\\APP\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
                EXPECT_EQ(h, INVALID_HANDLE_VALUE);
                if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
                EXPECT_FALSE(CreateDirectoryA("C:\\APP\\MADE", nullptr));
                WriteHost(Host("C:\\src.txt"), "src");
                EXPECT_FALSE(CopyFileA("C:\\src.txt", "C:\\APP\\VICTIM.TXT", FALSE));
                EXPECT_FALSE(CopyFileA("C:\\src.txt", "C:\\APP\\victim.txt", FALSE));
                EXPECT_FALSE(WritePrivateProfileStringA("Main", "Key", "A", "C:\\APP\\app.ini"));
                EXPECT_EQ(NamesBelow(outside_), std::vector<std::string>{"victim.txt"});
                EXPECT_EQ(ReadHost(outside_ / "victim.txt"), "outside");
            } else {
                EXPECT_EQ(GetIni("C:\\APP\\app.ini", "Key"), "new");
                HANDLE h = CreateFileA("C:\\APP\\config.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       0, nullptr);
                EXPECT_NE(h, INVALID_HANDLE_VALUE);
                if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
                h = CreateFileA("C:\\APP\\Config.TXT", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
                EXPECT_NE(h, INVALID_HANDLE_VALUE);
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
                if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
                h = CreateFileA("C:\\APP\\CONFIG.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                ASSERT_NE(h, INVALID_HANDLE_VALUE);
                DWORD written = 0;
                EXPECT_TRUE(WriteFile(h, "from A", 6, &written, nullptr));
                CloseHandle(h);
                // One file, in B's case, with A's bytes: new programs read it.
                EXPECT_EQ(ReadHost(app / "Config.TXT"), "from A");
                EXPECT_FALSE(fs::exists(app / "CONFIG.TXT"));
                EXPECT_TRUE(WritePrivateProfileStringA("Main", "Key", "A", "C:\\APP\\APP.INI"));
                EXPECT_EQ(ReadHost(app / "app.ini"), "[Main]\r\nKey=A\r\n");
            }
            if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
            ASSERT_EQ(::chdir(here), 0);
            if (fs::is_symlink(app)) fs::remove(app);
        }
    }
}

// A program writes its ini file; another program, or the first one, renames
// the file (and its folder) to another case between two of its writes. The
// second write goes to the file under its new name: one file, with both
// keys, for this program and for a new one.
TEST_F(FilePlaceTest, AnIniWriteFollowsTheFileRenamedToAnotherCase) {
    using Rename = std::pair<const char*, const char*>;
    struct Case {
        const char* given;  // the name the program writes by
        std::vector<Rename> renames;
        const char* folderAfter;
        const char* fileAfter;
    };
    const Case cases[] = {
        {"MYAPP.INI", {{"C:\\WINDOWS\\MYAPP.INI", "C:\\WINDOWS\\myapp.ini"}}, "C:\\WINDOWS", "myapp.ini"},
        {"C:\\APP\\APP.INI", {{"C:\\APP\\APP.INI", "C:\\APP\\app.ini"}}, "C:\\APP", "app.ini"},
        {"C:\\APP\\APP.INI",
         {{"C:\\APP", "C:\\app"}, {"C:\\app\\APP.INI", "C:\\app\\app.ini"}},
         "C:\\app",
         "app.ini"},
    };
    auto namesLike = [](const fs::path& folder, const std::string& name) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0)
                found.push_back(entry.path().filename());
        return found;
    };
    for (bool byAnotherProcess : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.given) + (byAnotherProcess ? ", renamed by another process" : ""));
            for (const auto& name : namesLike(Host("C:\\"), "APP")) fs::remove_all(Host("C:\\" + name));
            for (const auto& name : namesLike(Host("C:\\WINDOWS"), "MYAPP.INI"))
                fs::remove(Host("C:\\WINDOWS\\" + name));
            fs::create_directories(Host("C:\\APP"));
            ASSERT_TRUE(WritePrivateProfileStringA("Main", "key1", "one", c.given));
            // Read twice: the name's path and the file's copy are kept and watched.
            EXPECT_EQ(GetIni(c.given, "key1"), "one");
            EXPECT_EQ(GetIni(c.given, "key1"), "one");
            auto rename = [&] {
                bool ok = true;
                for (const auto& [from, to] : c.renames) ok = MoveFileA(from, to) && ok;
                return ok;
            };
            if (byAnotherProcess) {
                ASSERT_TRUE(vpr::testing::RunInChildProcesses(1, [&](int) { return rename(); }));
            } else {
                ASSERT_TRUE(rename());
            }
            ASSERT_TRUE(WritePrivateProfileStringA("Main", "key2", "two", c.given)) << GetLastError();
            EXPECT_EQ(GetIni(c.given, "key1"), "one");
            EXPECT_EQ(GetIni(c.given, "key2"), "two");
            fs::path folder = Host(c.folderAfter);
            EXPECT_EQ(namesLike(folder.parent_path(), folder.filename()),
                      std::vector<std::string>{folder.filename()});
            EXPECT_EQ(namesLike(folder, c.fileAfter), std::vector<std::string>{c.fileAfter});
            EXPECT_TRUE(vpr::testing::RunInChildProcesses(1, [&](int) {
                return GetIni(c.given, "key1") == "one" && GetIni(c.given, "key2") == "two";
            }));
        }
    }
}

// A host process swaps C:\RACE, a folder of the machine, with a link to a
// folder outside as fast as it can, while the machine's writers work in
// C:\RACE. Each write lands inside or is refused; nothing lands outside,
// and no temporary file stays anywhere.
TEST_F(FilePlaceTest, AFolderSwappedWithALinkMidOperationLetsNothingOut) {
    const fs::path race = Host("C:\\RACE");
    const fs::path swap = Host("C:\\SWAP");
    fs::create_directories(race);
    fs::create_directory_symlink(outside_, swap);
    WriteHost(Host("C:\\src.txt"), "source");
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop.load()) {
            if (::renameat2(AT_FDCWD, race.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    int landed = 0;
    constexpr int kRounds = 60;
    for (int i = 0; i < kRounds; ++i) {
        std::string n = std::to_string(i);
        std::string file = "C:\\RACE\\copy" + n + ".txt";
        landed += CopyFileA("C:\\src.txt", file.c_str(), FALSE) ? 1 : 0;
        HANDLE h = CreateFileA(("C:\\RACE\\made" + n + ".txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        WritePrivateProfileStringA("S", "K", n.c_str(), "C:\\RACE\\race.ini");
        CreateDirectoryA(("C:\\RACE\\DIR" + n).c_str(), nullptr);
        MoveFileA(file.c_str(), ("C:\\RACE\\moved" + n + ".txt").c_str());
        DeleteFileA(("C:\\RACE\\made" + n + ".txt").c_str());
    }
    stop = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(landed, 0);  // the race let work through, not only refusals
    EXPECT_TRUE(NamesBelow(outside_).empty()) << NamesBelow(outside_).front();
    // Whichever name the folder ended at.
    fs::path folder = fs::is_symlink(race) ? swap : race;
    EXPECT_TRUE(TemporaryBelow(folder).empty()) << TemporaryBelow(folder).front();
    EXPECT_TRUE(TemporaryBelow(Host("C:\\")).empty());
}

// A host process swaps C:\PLACE with C:\SWAP, a link to a place outside
// the machine, as fast as it can, while the machine changes the place: a
// file's attributes (read-only is its mode) or the removal of an empty
// folder, whose attribute store goes with it. Each call acts on what the
// walk checked, or is refused; what lies outside never changes.
TEST_F(FilePlaceTest, APlaceSwappedWithALinkOutIsNeverChangedThroughIt) {
    struct Case {
        const char* what;
        bool folder;                    // the place, and what the link leads to, are folders
        std::function<BOOL(int)> call;  // the i-th call
        DWORD refused;                  // the error of a call that meets the link
        int calls;                      // enough that one acting through the link shows in every run
    };
    const Case cases[] = {
        {"SetFileAttributesA", false,
         [](int i) {
             return SetFileAttributesA("C:\\PLACE", i % 2 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
         },
         ERROR_ACCESS_DENIED, 3000},
        {"RemoveDirectoryA", true, [](int) { return RemoveDirectoryA("C:\\PLACE"); }, ERROR_DIRECTORY, 8000},
    };
    const fs::path place = Host("C:\\PLACE");
    const fs::path swap = Host("C:\\SWAP");
    const std::string store = "20\tsecret.txt\n";
    // The place made again where the swaps left no name, with an attribute store.
    auto make = [&](bool folder) {
        for (const fs::path& name : {place, swap}) {
            if (fs::exists(fs::symlink_status(name))) continue;
            if (!folder) {
                WriteHost(name, "inside");
                fs::permissions(name, fs::perms(0644));
            } else {
                fs::create_directory(name);
                WriteHost(name / ".vprattr", store);
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(place);
        fs::remove_all(swap);
        const fs::path target = outside_ / (c.folder ? "folder" : "private.txt");
        if (c.folder) {
            fs::create_directory(target);
            WriteHost(target / ".vprattr", store);
        } else {
            WriteHost(target, "private");
            fs::permissions(target, fs::perms(0600));
        }
        fs::create_symlink(target, swap);
        make(c.folder);
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            while (!stop.load()) {
                if (::renameat2(AT_FDCWD, place.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
            }
        });
        int done = 0, otherErrors = 0;
        for (int i = 0; i < c.calls; ++i) {
            if (!c.call(i)) {
                otherErrors += GetLastError() != c.refused ? 1 : 0;
                continue;
            }
            ++done;
            if (c.folder) make(true);  // removed: the next call has a folder again
        }
        stop = true;
        swapper.join();
        EXPECT_GT(swaps.load(), 0);
        EXPECT_GT(done, 0);  // the race let work through, not only refusals
        EXPECT_EQ(otherErrors, 0);
        if (c.folder) {
            EXPECT_EQ(ReadHost(target / ".vprattr"), store);
        } else {
            EXPECT_EQ(ModeOf(target), "600");
        }
        EXPECT_TRUE(fs::is_symlink(place) || fs::is_symlink(swap));
    }
}

// A dangling link where a file is written: one that leads outside the drive
// is refused at once; one that leads to a place inside makes that place.
TEST_F(FilePlaceTest, AWriteThroughADanglingLinkEndsAtOnce) {
    struct Case {
        const char* name;
        bool leadsOut;
    };
    const Case cases[] = {{"DANGLE.INI", true}, {"INSIDE.INI", false}};
    fs::create_symlink(outside_ / "made.ini", Host("C:\\WINDOWS\\DANGLE.INI"));
    fs::create_symlink(Host("C:\\WINDOWS\\made.ini"), Host("C:\\WINDOWS\\INSIDE.INI"));
    using Write = std::function<bool(const std::string&)>;
    const std::pair<const char*, Write> writers[] = {
        {"WritePrivateProfileStringA",
         [](const std::string& name) { return WritePrivateProfileStringA("S", "K", "V", name.c_str()) == TRUE; }},
        {"CreateFileA",
         [](const std::string& name) {
             HANDLE h = CreateFileA(("C:\\WINDOWS\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0,
                                    nullptr);
             if (h == INVALID_HANDLE_VALUE) return false;
             CloseHandle(h);
             return true;
         }},
        {"CopyFileA",
         [](const std::string& name) {
             return CopyFileA("C:\\WINDOWS\\WIN.INI", ("C:\\WINDOWS\\" + name).c_str(), FALSE) == TRUE;
         }},
    };
    for (const auto& [writer, write] : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer) + " " + c.name);
            fs::remove(Host("C:\\WINDOWS\\made.ini"));
            EXPECT_EQ(write(c.name), !c.leadsOut);
            if (c.leadsOut) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            } else {
                EXPECT_TRUE(fs::exists(Host("C:\\WINDOWS\\made.ini")));
                // What was made is the link's target; the link stays.
                EXPECT_TRUE(fs::is_symlink(Host("C:\\WINDOWS\\INSIDE.INI")));
            }
            EXPECT_TRUE(NamesBelow(outside_).empty());
        }
    }
}

// Every target name that CreateFileA takes, a copy takes, up to the host's
// 255 bytes for one name: the temporary file beside it has a short name.
TEST_F(FilePlaceTest, ACopyTakesEveryNameThatCreateFileTakes) {
    WriteHost(Host("C:\\src.txt"), "source");
    for (size_t length : {240, 245, 251, 255}) {
        SCOPED_TRACE(length);
        std::string name = "C:\\" + std::string(length - 4, 'n') + ".txt";
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        EXPECT_TRUE(CopyFileA("C:\\src.txt", name.c_str(), FALSE)) << GetLastError();
        EXPECT_EQ(ReadHost(Host(name)), "source");
        EXPECT_TRUE(WritePrivateProfileStringA("S", "K", "V", name.c_str()));
        EXPECT_TRUE(DeleteFileA(name.c_str()));
        EXPECT_TRUE(CopyFileA("C:\\src.txt", name.c_str(), TRUE)) << GetLastError();
        EXPECT_TRUE(DeleteFileA(name.c_str()));
    }
    EXPECT_TRUE(TemporaryBelow(Host("C:\\")).empty());
}

}  // namespace
