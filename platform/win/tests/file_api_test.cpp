// The CreateFile family, listings, attributes and file operations by name,
// on a temporary machine.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vpr/machine/atomic_file.h"
#include "vpr/testing/child_processes.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/win/file_fault.h"
#include "vpr/win/handle_table.h"
#include "windows.h"

namespace fs = std::filesystem;
using vpr::testing::TempMachine;

namespace {

// File handles close like _l* handles (one table).
void Close(HANDLE h) { EXPECT_EQ(_lclose(static_cast<HFILE>(vpr::win::ValueFromHandle(h))), 0); }

// The fixture gives each test its own TempMachine, so C: paths resolve to fresh host folders. It
// also checks at teardown that the handle table has the same number of entries as at setup. Every
// test must therefore close every handle it opens, including through _lclose for HFILEs.
class FileApiTest : public ::testing::Test {
protected:
    void SetUp() override { handlesBefore_ = vpr::win::HandleTable::Instance().Count(); }
    // Injected faults are cleared before the handle count is compared, so that a test which fails
    // midway does not pass its faults on to the next test.
    void TearDown() override {
        vpr::win::ClearFileFaults();
        EXPECT_EQ(vpr::win::HandleTable::Instance().Count(), handlesBefore_) << "a handle leaked";
    }

    // This maps a Windows-style path on the temporary machine to its host file path. Test setup
    // and checks can then use std::filesystem directly, bypassing the API under test.
    std::string Host(const std::string& windowsPath) { return machine_.HostPath(windowsPath); }
    // This writes straight to the host file, so the file carries no attributes of its own, and the
    // tests expect plain ARCHIVE when they read them back.
    void Write(const std::string& windowsPath, const std::string& text) {
        std::ofstream(Host(windowsPath), std::ios::binary) << text;
    }
    // This reads the whole host file as bytes through the stream buffer, with no newline
    // translation, so the result can be compared exactly with what was written.
    std::string Read(const std::string& windowsPath) {
        std::ifstream in(Host(windowsPath), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempMachine machine_;
    // This is the handle-table size taken in SetUp, the baseline against which TearDown detects
    // leaks.
    size_t handlesBefore_ = 0;
};

// Each case starts from a clean slate: the file is removed and, when the case asks for it,
// recreated with "old". The case then checks three things: whether the open succeeds, what last
// error it leaves, and what the file holds after the handle closes. For example, CREATE_ALWAYS
// over an existing file succeeds, reports ERROR_ALREADY_EXISTS and leaves the file empty, while
// OPEN_ALWAYS in the same state keeps "old".
TEST_F(FileApiTest, DispositionsCreateOpenAndTruncateAsWindowsDoes) {
    struct Case {
        bool exists;
        DWORD disposition;
        bool opens;
        DWORD lastError;
        const char* contentsAfter;  // null: no file
    };
    const Case cases[] = {
        {false, CREATE_NEW, true, ERROR_SUCCESS, ""},
        {true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        const char* name = "C:\\Case File.Dat";
        std::error_code ec;
        // The error_code overload is used because on the first pass, and after the failing
        // OPEN_EXISTING and TRUNCATE_EXISTING cases, there is no file to remove.
        fs::remove(Host(name), ec);
        if (c.exists) Write(name, "old");
        // A value no call would set is planted first. The cases that expect ERROR_SUCCESS
        // therefore prove that CreateFileA cleared the last error itself rather than leaving an
        // older one in place.
        SetLastError(12345);
        HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        SCOPED_TRACE(testing::Message() << "exists " << c.exists << " disposition " << c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.lastError);
        if (h != INVALID_HANDLE_VALUE) Close(h);
        if (c.contentsAfter) {
            // The contents are read through the host path, after the handle is closed, so they
            // reflect what reached the disk.
            EXPECT_EQ(Read(name), c.contentsAfter);
        } else {
            // A null contentsAfter means the failed open must not have created the file as a side
            // effect.
            EXPECT_FALSE(fs::exists(Host(name)));
        }
    }
    // A missing folder on the way is a missing path.
    EXPECT_EQ(CreateFileA("C:\\No Folder\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder does not open as a file.
    EXPECT_EQ(CreateFileA("C:\\WINDOWS", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Threads (and processes) open the same new names at once with OPEN_ALWAYS
// or CREATE_ALWAYS, while others may delete them: every call gets a handle
// (or, sharing nothing, a sharing violation), and its last error says
// whether the file was there. With nothing deleted, each name is made once
// and stays, and an OPEN_ALWAYS that found the file leaves the maker's
// attributes as they were.
TEST_F(FileApiTest, OpenAlwaysAndCreateAlwaysGiveEveryCallerAHandle) {
    // All three share flags are included so that concurrent opens never conflict. In the share-all
    // cases, any failed open therefore counts as an error.
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    struct Case {
        DWORD disposition;
        int processes;
        bool deletes;  // every other caller deletes each name after its call
        DWORD share;
    };
    const Case cases[] = {
        {OPEN_ALWAYS, 1, false, kShareAll}, {CREATE_ALWAYS, 1, false, kShareAll},
        {OPEN_ALWAYS, 1, true, kShareAll},  {CREATE_ALWAYS, 1, true, kShareAll},
        {OPEN_ALWAYS, 2, false, kShareAll}, {CREATE_ALWAYS, 2, false, kShareAll},
        {OPEN_ALWAYS, 1, false, 0},         {CREATE_ALWAYS, 1, false, 0},
    };
    // The eight callers are split evenly across the processes. With two processes, each runs four
    // threads with indexes 0–3 and 4–7.
    constexpr int kCallers = 8;
    constexpr int kNames = 100;
    // Counted in memory the child processes share with this one.
    struct Counts {
        // The atomics live in an anonymous MAP_SHARED mapping. Increments made in forked children
        // land in the same memory the parent reads after they exit, which a normal heap object
        // would not allow.
        std::atomic<int> failed, wrongError;
        std::atomic<int> made[kNames];
        // This records the attributes of the caller whose open reported ERROR_SUCCESS, meaning the
        // caller that created the file. It is later compared with what the file actually carries.
        std::atomic<DWORD> madeWith[kNames];
    };
    void* memory = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    // The Counts is built in place in the mapped memory. Value-initialisation zeroes all of the
    // atomics before the first case runs, and the mapping is only unmapped after the matching
    // explicit destructor call at the end.
    auto* counts = new (memory) Counts{};
    auto name = [](int n) { return "C:\\race " + std::to_string(n) + ".txt"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << ", processes " << c.processes
                                        << ", deletes " << c.deletes << ", share " << c.share);
        // Every name is removed and its creation count zeroed before each case, so that
        // OPEN_ALWAYS and CREATE_ALWAYS in the next case really race to create the file.
        for (int n = 0; n < kNames; ++n) {
            std::error_code ec;
            fs::remove(Host(name(n)), ec);
            counts->made[n] = 0;
        }
        counts->failed = 0;
        counts->wrongError = 0;
        auto caller = [&](int index) {
            // Odd-indexed callers ask for HIDDEN and even-indexed ones for no attributes. This way
            // the surviving attributes show which caller's create won.
            DWORD attributes = index % 2 ? FILE_ATTRIBUTE_HIDDEN : 0;
            for (int n = 0; n < kNames; ++n) {
                HANDLE h = CreateFileA(name(n).c_str(), GENERIC_READ | GENERIC_WRITE, c.share, nullptr,
                                       c.disposition, attributes, nullptr);
                DWORD error = GetLastError();
                if (h == INVALID_HANDLE_VALUE) {
                    // When nothing is shared, a sharing violation is the one acceptable failure,
                    // since another caller may hold the file open. Every other failed open is
                    // counted.
                    if (c.share != 0 || error != ERROR_SHARING_VIOLATION) ++counts->failed;
                    continue;
                }
                // ERROR_SUCCESS from these dispositions means the call created the file, and
                // ERROR_ALREADY_EXISTS means it found the file. Any other value is counted as
                // wrong.
                if (error == ERROR_SUCCESS) {
                    ++counts->made[n];
                    counts->madeWith[n] = attributes;
                } else if (error != ERROR_ALREADY_EXISTS) {
                    ++counts->wrongError;
                }
                CloseHandle(h);
                // In the delete cases, only odd-indexed callers delete. Even-indexed callers keep
                // racing against the file vanishing and being created again.
                if (c.deletes && index % 2) DeleteFileA(name(n).c_str());
            }
        };
        auto callers = [&](int process) {
            std::vector<std::thread> threads;
            // Integer division assumes kCallers divides evenly by the process count. For 8 callers
            // this holds for 1 and 2 processes.
            int each = kCallers / c.processes;
            for (int t = 0; t < each; ++t) threads.emplace_back(caller, process * each + t);
            for (auto& thread : threads) thread.join();
            // The lambda returns true because it is also passed to RunInChildProcesses, which
            // takes a result from each child.
            return true;
        };
        if (c.processes == 1) {
            callers(0);
        } else {
            // With several processes, the callers run in forked children that share the Counts
            // mapping. With one process, they run as threads in this process.
            ASSERT_TRUE(vpr::testing::RunInChildProcesses(c.processes, callers));
        }
        EXPECT_EQ(counts->failed.load(), 0);
        EXPECT_EQ(counts->wrongError.load(), 0);
        // With deletes, a name may be created many times or may end up absent, so only the failure
        // counters are checked.
        if (c.deletes) continue;
        for (int n = 0; n < kNames; ++n) {
            // Sharing nothing, the one that made the file may lose it to a
            // caller that opened it meanwhile.
            if (c.share == 0) {
                ASSERT_LE(counts->made[n].load(), 1) << name(n);
            } else {
                ASSERT_EQ(counts->made[n].load(), 1) << name(n);
            }
            ASSERT_TRUE(fs::exists(Host(name(n)))) << name(n);
            // Only OPEN_ALWAYS with sharing keeps the creator's attributes. CREATE_ALWAYS lets
            // later callers overwrite them, and with share 0 the creation count may read 0, which
            // leaves madeWith unset.
            if (c.disposition == OPEN_ALWAYS && c.share != 0) {
                // The file reports its creator's attributes with ARCHIVE added. For an odd-indexed
                // creator that is HIDDEN | ARCHIVE; for an even one it is ARCHIVE alone.
                ASSERT_EQ(GetFileAttributesA(name(n).c_str()), counts->madeWith[n] | FILE_ATTRIBUTE_ARCHIVE)
                    << name(n);
            }
        }
    }
    // Because the object was placement-new'd into mapped memory, it is destroyed explicitly and
    // the mapping is released with munmap rather than delete.
    counts->~Counts();
    ::munmap(memory, sizeof(Counts));
}

// The test drives one read-write handle through writes, reads, seeks, size queries and the 16-bit
// calls. It then checks that a closed handle and a write-only handle both refuse reads.
TEST_F(FileApiTest, ReadWriteSeekAndSizeOnOneHandle) {
    HANDLE h = CreateFileA("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // A zero-byte WriteFile writes nothing and cuts nothing.
    ASSERT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    // The pointer stays at 4 after this zero-length write, so the following read starts at byte 4
    // and returns "456789".
    ASSERT_TRUE(WriteFile(h, "", 0, &done, nullptr));
    // The high half is preset to a nonzero value, so that the check below proves GetFileSize wrote
    // the zero.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "456789");
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 0u);
    // The move counts from the end of the 10-byte file: 10 − 3 = 7.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    LONG highMove = -1;  // with the high half, the distance is 64 bits wide
    // With the high half set to −1, the 64-bit distance is −1, so the pointer moves from 7 to 6.
    // The high half of the new position, zero, is written back.
    EXPECT_EQ(SetFilePointer(h, -1, &highMove, FILE_CURRENT), 6u);
    EXPECT_EQ(highMove, 0);
    // A move from 6 by −20 would land at −14. The call fails, and the pointer is left where it
    // was.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // The same handle serves the 16-bit calls.
    HFILE asHfile = static_cast<HFILE>(vpr::win::ValueFromHandle(h));
    // Seeking back to 0 through the HFILE moves the same pointer that the Win32 calls use, so
    // _lread returns the first three bytes.
    EXPECT_EQ(_llseek(asHfile, 0, FILE_BEGIN), 0);
    EXPECT_EQ(_lread(asHfile, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "012");
    Close(h);
    // Once closed, the handle value is no longer in the table, so it is rejected as invalid rather
    // than treated as a closed file.
    EXPECT_FALSE(ReadFile(h, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    h = CreateFileA("C:\\data.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The handle was opened with GENERIC_WRITE only, so reading is an access error even though the
    // file exists and has data.
    EXPECT_FALSE(ReadFile(h, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    Close(h);
}

// A read stops at the end the file has then; the next one sees what another
// writer added since, through the handle's buffer or past it.
TEST_F(FileApiTest, AReadAtTheEndSeesWhatWasAddedSince) {
    Write("C:\\grow.txt", "0123456789");
    // Write sharing is granted here so that the host-side appends below are consistent with
    // another writer being allowed. Those appends go through std::ofstream and not through the
    // API.
    HANDLE h = CreateFileA("C:\\grow.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto append = [&](const char* text) { std::ofstream(Host("C:\\grow.txt"), std::ios::app) << text; };
    // The 128 KiB buffer is far larger than the file, so the first read hits the end. Any
    // read-ahead buffering the handle does must not keep it from seeing the later appends.
    std::vector<char> large(128 * 1024);
    char small[4];
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(h, large.data(), static_cast<DWORD>(large.size()), &done, nullptr));
    EXPECT_EQ(std::string(large.data(), done), "0123456789");
    append("abcdef");
    // Four of the six appended bytes come back, and the next read returns the remaining "ef". A
    // read therefore picks up the new end without the pointer being reset.
    ASSERT_TRUE(ReadFile(h, small, sizeof small, &done, nullptr));
    EXPECT_EQ(std::string(small, done), "abcd");
    ASSERT_TRUE(ReadFile(h, large.data(), static_cast<DWORD>(large.size()), &done, nullptr));
    EXPECT_EQ(std::string(large.data(), done), "ef");
    append("gh");
    ASSERT_TRUE(ReadFile(h, small, sizeof small, &done, nullptr));
    EXPECT_EQ(std::string(small, done), "gh");
    // The last read finds nothing new, so it succeeds with zero bytes instead of failing.
    ASSERT_TRUE(ReadFile(h, small, sizeof small, &done, nullptr));
    EXPECT_EQ(done, 0u);
    Close(h);
}

// The first handle is opened with one access and share mode, and a second open of the same file is
// then tried. The second succeeds only if each handle's access is allowed by the other's share
// mode.
TEST_F(FileApiTest, SharingModesBetweenHandlesOfOneProcess) {
    Write("C:\\shared.txt", "x");
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    };
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    // Example: in {W, SR, R, SR, false}, the second open shares read only, but the first handle
    // already writes, so it fails. In {0, 0, R | W, 0, true}, the first handle has no access, so
    // it conflicts with nothing.
    const Case cases[] = {
        {R, SR, R, SR, true},           {R, SR, W, SR | SW, false},  {R, 0, R, SR | SW, false},
        {W, SR, R, SR | SW, true},      {W, SR, R, SR, false},       {R | W, SR | SW, R | W, SR | SW, true},
        {R, SR | SW, W, SR, true},      {W, SR | SW, R, SR, false},  {0, 0, R | W, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then "
                                        << c.secondAccess << "/" << c.secondShare);
        HANDLE first = CreateFileA("C:\\shared.txt", c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second =
            CreateFileA("c:\\SHARED.TXT", c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second != INVALID_HANDLE_VALUE) {
            Close(second);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        Close(first);
    }
    // An open file cannot be deleted or moved; closed, it can.
    HFILE f = _lopen("C:\\shared.txt", OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lopen("C:\\shared.txt", OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA("C:\\shared.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA("C:\\shared.txt", "C:\\moved.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_TRUE(DeleteFileA("C:\\shared.txt"));
}

// Attributes are set by a forked child and read back by the parent. This shows they are stored
// beside the file on disk, not kept in the memory of the process that set them.
TEST_F(FileApiTest, AttributesLiveBesideTheFileAndSurviveOtherProcesses) {
    Write("C:\\WINDOWS\\secret.dat", "s");
    fs::create_directories(Host("C:\\WINDOWS\\Hidden Folder"));
    // A file written straight on the host reports only ARCHIVE, and a folder only DIRECTORY. The
    // uppercase lookup finds the lowercase file.
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\SECRET.DAT"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\hidden folder"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Another process sets them...
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, only the exit status carries the result. _exit skips gtest teardown and static
    // destructors in the forked copy of the process.
    if (pid == 0) {
        bool ok = SetFileAttributesA("C:\\WINDOWS\\secret.dat",
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY) &&
                  SetFileAttributesA("C:\\WINDOWS\\Hidden Folder", FILE_ATTRIBUTE_HIDDEN);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // ...and this one reads them back; read-only is the host mode.
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\secret.dat"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\Hidden Folder"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
    // READONLY is stored as the host file's mode. Owner write permission is removed rather than
    // recorded in the attribute store.
    EXPECT_EQ(fs::status(Host("C:\\WINDOWS\\secret.dat")).permissions() & fs::perms::owner_write, fs::perms::none);

    // Read-only refuses writers and deletion, whoever runs the test.
    EXPECT_EQ(CreateFileA("C:\\WINDOWS\\secret.dat", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA("C:\\WINDOWS\\secret.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Attributes move and copy with the file.
    ASSERT_TRUE(MoveFileA("C:\\WINDOWS\\secret.dat", "C:\\moved.dat"));
    EXPECT_EQ(GetFileAttributesA("C:\\moved.dat"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
    // With TRUE (fail if exists), the copy only succeeds because copy.dat does not exist yet. The
    // copy carries all three attributes over from its source.
    ASSERT_TRUE(CopyFileA("C:\\moved.dat", "C:\\copy.dat", TRUE));
    EXPECT_EQ(GetFileAttributesA("C:\\copy.dat"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
    // Normal clears everything; a deleted file's attributes go with it.
    ASSERT_TRUE(SetFileAttributesA("C:\\copy.dat", FILE_ATTRIBUTE_NORMAL));
    // Setting NORMAL clears every other bit, and the file then reports NORMAL alone rather than
    // zero.
    EXPECT_EQ(GetFileAttributesA("C:\\copy.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(SetFileAttributesA("C:\\moved.dat", FILE_ATTRIBUTE_HIDDEN));
    // The file is deleted while HIDDEN is set. A new file written under the same name afterwards
    // must not inherit that stale entry.
    ASSERT_TRUE(DeleteFileA("C:\\moved.dat"));
    Write("C:\\moved.dat", "new");
    EXPECT_EQ(GetFileAttributesA("C:\\moved.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // A new file can be made hidden at once.
    HFILE f = _lcreat("C:\\made hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(GetFileAttributesA("C:\\made hidden.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

// This collects the names that FindFirstFileA and FindNextFileA return for a pattern, as a set so
// that order does not matter. When nothing matches, it stores the error through the pointer, if
// one was given, and returns an empty set.
std::set<std::string> Listing(const char* pattern, DWORD* error = nullptr) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return names;
    }
    do names.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    // The loop must end because the entries ran out, not because of some other error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
}

// The expected name sets show that matching ignores case and follows the Windows reading of
// patterns. "*." matches names without an extension, "readme.*" matches the extension-less
// "readme", and "?" may match no character before a dot, so "a?.*" includes "a.txt".
TEST_F(FileApiTest, WildcardsMatchAsWindowsReadsThem) {
    const std::string folder = "C:\\List";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const char* files[] = {"readme", "a.txt", "b.TXT", "ab.lnk", "c.tx", "long file name.document"};
    for (const char* f : files) Write(folder + "\\" + f, "12345");
    ASSERT_TRUE(CreateDirectoryA((folder + "\\Apps.{5B2D7E10-4C3A-11d0-9E61-00A0C9D4F27B}").c_str(), nullptr));
    // Setting an attribute creates a store file in the folder. It is left out of `all`, so every
    // listing must hide it.
    ASSERT_TRUE(SetFileAttributesA((folder + "\\a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));  // makes a store file

    using Names = std::set<std::string>;
    const Names all = {".", "..", "readme", "a.txt", "b.TXT", "ab.lnk", "c.tx", "long file name.document",
                       "Apps.{5B2D7E10-4C3A-11d0-9E61-00A0C9D4F27B}"};
    struct Case {
        const char* mask;
        Names names;
    };
    const Case cases[] = {
        {"*.*", all},
        {"*", all},
        {"*.TXT", {"a.txt", "b.TXT"}},
        {"?.txt", {"a.txt", "b.TXT"}},
        {"a?.*", {"a.txt", "ab.lnk"}},
        {"*.", {".", "..", "readme"}},
        {"*.tx", {"c.tx"}},
        {"readme.*", {"readme"}},
        {"LONG*", {"long file name.document"}},
        {"*.{5B2D7E10-4C3A-11d0-9E61-00A0C9D4F27B}", {"Apps.{5B2D7E10-4C3A-11d0-9E61-00A0C9D4F27B}"}},
    };
    // The set comparison checks both that every expected name appears and that nothing extra does,
    // such as the attribute store.
    for (const auto& c : cases) EXPECT_EQ(Listing((folder + "\\" + c.mask).c_str()), c.names) << c.mask;

    DWORD error = 0;
    // A folder that exists but has no match gives ERROR_FILE_NOT_FOUND. A missing folder gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_TRUE(Listing((folder + "\\nothing*").c_str(), &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(Listing("C:\\No Such Folder\\*.*", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A drive's root has no "." and "..".
    Names root = Listing("C:\\*.*");
    EXPECT_EQ(root.count("."), 0u);
    EXPECT_EQ(root.count("WINDOWS"), 1u);
    // Relative to the current directory.
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    // The bare pattern is resolved against the current directory set just above.
    EXPECT_EQ(Listing("*.lnk"), Names{"ab.lnk"});
}

// The test stamps a known size, attributes and host modification time on a file. It then checks
// how a find entry reports them, and how the time converts to a local DOS date and time.
TEST_F(FileApiTest, ListingGivesAttributesSizesAndDosLocalTimes) {
    Write("C:\\WINDOWS\\stamp.txt", std::string(1234, 'x'));
    ASSERT_TRUE(SetFileAttributesA("C:\\WINDOWS\\stamp.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // 2001-02-03 04:05:06 UTC.
    struct timespec times[2] = {{981173106, 0}, {981173106, 0}};
    // The last argument of 0 makes utimensat set both the access and the modification time to the
    // given instant.
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("C:\\WINDOWS\\stamp.txt").c_str(), times, 0), 0);

    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("C:\\windows\\STAMP.TXT", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(find));
    // The lookup is by a name in different case, but the entry gives the name as stored.
    EXPECT_STREQ(data.cFileName, "stamp.txt");
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(data.nFileSizeLow, 1234u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // 100-ns steps since 1601.
    uint64_t steps = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                     data.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts 100 ns steps from 1601. The test adds the Unix seconds, times 10^7, to the
    // constant for where 1970 falls on that scale.
    EXPECT_EQ(steps, 116444736000000000ULL + 981173106ULL * 10000000ULL);

    // Five hours west of UTC: the local time is the evening before.
    std::string oldTz = std::getenv("TZ") ? std::getenv("TZ") : "";
    bool hadTz = std::getenv("TZ") != nullptr;
    ::setenv("TZ", "UTC+5", 1);
    ::tzset();
    FILETIME local;
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToLocalFileTime(&data.ftLastWriteTime, &local));
    ASSERT_TRUE(FileTimeToDosDateTime(&local, &date, &time));
    // TZ is restored before any expectation runs, so a failed check does not leave the changed
    // zone behind for later tests.
    hadTz ? ::setenv("TZ", oldTz.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
    // DOS dates count years from 1980 in bits 9 and up, then the month and the day. So 2001 − 1980
    // = 21, month 2, day 2: the date 04:05 UTC falls on when shifted five hours back.
    EXPECT_EQ(date, (21 << 9) | (2 << 5) | 2);       // 2001-02-02
    // DOS times hold the hour in bits 11 and up and the minute in bits 5 and up. Seconds are
    // stored halved, so 6 becomes 3.
    EXPECT_EQ(time, (23 << 11) | (5 << 5) | (6 / 2));  // 23:05:06
    // DOS dates cover 1980 to 2107 only.
    FILETIME early = {0, 0};
    // A FILETIME of zero is 1601, before the DOS range begins, so the conversion reports failure.
    EXPECT_FALSE(FileTimeToDosDateTime(&early, &date, &time));

    // A folder lists with its attribute and no size.
    ASSERT_TRUE(SetFileAttributesA("C:\\WINDOWS\\SYSTEM", FILE_ATTRIBUTE_HIDDEN));
    find = FindFirstFileA("C:\\WINDOWS\\SYS*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(find));
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(data.nFileSizeLow, 0u);
}

// Entries of a listing in the order it gives them, with their sizes.
std::vector<std::pair<std::string, DWORD>> OrderedListing(const std::string& pattern, DWORD* error) {
    std::vector<std::pair<std::string, DWORD>> entries;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    *error = find == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (find == INVALID_HANDLE_VALUE) return entries;
    do entries.emplace_back(data.cFileName, data.nFileSizeLow);
    while (FindNextFileA(find, &data));
    EXPECT_TRUE(FindClose(find));
    return entries;
}

// A bare name, with no wildcard, is looked up and the listing compared with what opening the same
// name opens. Where host names differ only by case, the first entry must be the file CreateFileA
// opens, with the same size.
TEST_F(FileApiTest, APlainNameFindsTheFileThatOpeningTheNameOpens) {
    const std::string folder = "C:\\Big";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string host = Host(folder);
    // 500 extra files make the folder large enough that a bare name has to be matched by name
    // among many entries, such as F499.DAT.
    for (int i = 0; i < 500; ++i) std::ofstream(host + "/F" + std::to_string(i) + ".DAT") << "x";
    std::ofstream(host + "/readme.txt") << "0123456789";
    ASSERT_TRUE(SetFileAttributesA((folder + "\\readme.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Two host files whose names differ only by case.
    std::ofstream(host + "/Both.txt") << "1";
    std::ofstream(host + "/BOTH.TXT") << "22";
    ASSERT_TRUE(CreateDirectoryA((folder + "\\Sub").c_str(), nullptr));
    // One file under two names that differ only by case, as a host that
    // folds case itself shows every name.
    std::ofstream(host + "/link.txt") << "333";
    fs::create_hard_link(host + "/link.txt", host + "/LINK.TXT");
    // "Up" points back to the parent and "Gone" points at nothing. The cases below expect neither
    // to be found.
    fs::create_directory_symlink("..", host + "/Up");
    fs::create_symlink(host + "/nothing", host + "/Gone");

    using Entries = std::vector<std::pair<std::string, DWORD>>;
    struct Case {
        const char* name;
        Entries entries;  // empty: not found
    };
    const Case cases[] = {
        {"readme.txt", {{"readme.txt", 10}}},
        {"README.TXT", {{"readme.txt", 10}}},
        {"F499.dat", {{"F499.DAT", 1}}},
        {"Sub", {{"Sub", 0}}},
        // The name as it stands wins; in a third case both are there, the
        // first being the one that opening the name opens.
        {"Both.txt", {{"Both.txt", 1}}},
        {"BOTH.TXT", {{"BOTH.TXT", 2}}},
        {"both.txt", {{"BOTH.TXT", 2}, {"Both.txt", 1}}},
        {"link.txt", {{"LINK.TXT", 3}, {"link.txt", 3}}},
        // A link back up the path, a dangling link, the attribute store.
        {"Up", {}},
        {"Gone", {}},
        {".vprattr", {}},
        {".VPRATTR", {}},
        {"missing.txt", {}},
    };
    for (const Case& c : cases) {
        std::string path = folder + "\\" + c.name;
        DWORD error = 0;
        EXPECT_EQ(OrderedListing(path, &error), c.entries) << c.name;
        EXPECT_EQ(error, c.entries.empty() ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : ERROR_SUCCESS) << c.name;
        // Folders are not opened here, since CreateFileA refuses a folder as a file. Names not
        // found have nothing to open.
        if (c.entries.empty() || c.entries[0].first == "Sub") continue;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.name;
        // The opened file's size must equal the size of the first listed entry. This ties the
        // listing order to what opening the name resolves to.
        EXPECT_EQ(GetFileSize(file, nullptr), c.entries[0].second) << c.name;
        Close(file);
    }

    WIN32_FIND_DATAA data;
    // The attribute comes from the store whichever case the name is given in.
    for (const char* name : {"readme.txt", "README.TXT"}) {
        HANDLE find = FindFirstFileA((folder + "\\" + name).c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(FindClose(find));
        EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN)) << name;
    }
    HANDLE find = FindFirstFileA((folder + "\\sub").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(find));
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// Counts every entry of a tree the way a scanner walks it.
int Walk(const std::string& folder, int depth = 0) {
    if (depth > 20) return 1000000;  // would never end
    int count = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        ++count;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) count += Walk(folder + "\\" + name, depth + 1);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return count;
}

// Links pointing to the parent, to the folder itself, or to an ancestor are hidden from listings.
// A link to a folder outside the tree is shown and walked, and a dangling link is hidden.
TEST_F(FileApiTest, SymbolicLinksNeverMakeAWalkGoRound) {
    fs::create_directories(Host("C:\\Tree\\Inner\\Deep"));
    fs::create_directories(Host("C:\\Elsewhere\\Leaf"));
    fs::create_directory_symlink("..", Host("C:\\Tree\\Inner\\Up"));
    fs::create_directory_symlink(".", Host("C:\\Tree\\Self"));
    fs::create_directory_symlink(Host("C:\\Tree"), Host("C:\\Tree\\Inner\\Deep\\Root"));
    fs::create_directory_symlink(Host("C:\\Elsewhere"), Host("C:\\Tree\\Other"));
    fs::create_symlink(Host("C:\\nothing"), Host("C:\\Tree\\Dangling"));
    // Inner, Deep, Other (a link to a folder outside), Leaf beneath it.
    EXPECT_EQ(Walk("C:\\Tree"), 4);
    EXPECT_EQ(Listing("C:\\Tree\\*"), (std::set<std::string>{".", "..", "Inner", "Other"}));
}

// A change that a host link would carry off its drive is refused, whether
// the link is the file itself or a folder on the way; links that stay on
// the drive are followed.
TEST_F(FileApiTest, LinksLeadingOffTheDriveRefuseChanges) {
    // The folder outside the drive is named after the process id, so parallel test runs do not
    // share it. It is removed at the end.
    fs::path outside = fs::temp_directory_path() / ("vpr-outside-" + std::to_string(::getpid()));
    fs::create_directories(outside / "Sub");
    std::ofstream(outside / "file.txt") << "outside";
    fs::create_directories(Host("C:\\Inside\\Sub"));
    Write("C:\\Inside\\file.txt", "inside");
    fs::create_directory_symlink(outside, Host("C:\\Out"));
    fs::create_symlink(outside / "file.txt", Host("C:\\OutFile.txt"));
    fs::create_directory_symlink(Host("C:\\Inside"), Host("C:\\In"));
    fs::create_symlink(Host("C:\\Inside\\file.txt"), Host("C:\\InFile.txt"));
    Write("C:\\source.txt", "s");
    struct Case {
        const char* target;
        bool allowed;
    };
    // Out and OutFile lead to the folder outside the drive. In and InFile lead back into the
    // drive's own Inside folder, so copies through them are allowed.
    const Case cases[] = {
        {"C:\\Out\\copy.txt", false},      {"C:\\Out\\Sub\\copy.txt", false}, {"C:\\OutFile.txt", false},
        {"C:\\In\\copy.txt", true},        {"C:\\In\\Sub\\copy.txt", true},   {"C:\\InFile.txt", true},
        {"C:\\Inside\\Sub\\copy2.txt", true},
        // The links named in another case.
        {"C:\\OUT\\copy.txt", false},   {"c:\\outfile.txt", false},      {"C:\\IN\\copy3.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(CopyFileA("C:\\source.txt", c.target, FALSE), c.allowed ? TRUE : FALSE);
        if (!c.allowed) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
    }
    // Besides the error codes, the folder outside must be untouched: no copy appeared there, and
    // the linked outside file keeps its contents.
    EXPECT_FALSE(fs::exists(outside / "copy.txt"));
    EXPECT_FALSE(fs::exists(outside / "Sub" / "copy.txt"));
    EXPECT_EQ(Read("C:\\OutFile.txt"), "outside");
    // Copies through allowed links land in Inside, so reading them back by their real or linked
    // paths gives the source contents.
    EXPECT_EQ(Read("C:\\In\\copy.txt"), "s");
    EXPECT_EQ(Read("C:\\Inside\\Sub\\copy.txt"), "s");
    EXPECT_EQ(Read("C:\\InFile.txt"), "s");
    fs::remove_all(outside);
}

// Folders are made and removed using names in different case. The tests check the error each wrong
// use gives, and that the folder can be removed once it is truly empty.
TEST_F(FileApiTest, FoldersAreMadeAndRemovedAsOnWindows) {
    EXPECT_TRUE(CreateDirectoryA("C:\\New Folder", nullptr));
    // The name differs only by case, so it counts as existing.
    EXPECT_FALSE(CreateDirectoryA("c:\\new folder", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA("C:\\Missing\\Child", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    Write("C:\\New Folder\\file.txt", "f");
    // The hidden attribute adds an attribute store to the folder. Once file.txt is deleted, that
    // store must not stop RemoveDirectoryA.
    ASSERT_TRUE(SetFileAttributesA("C:\\New Folder\\file.txt", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder\\file.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(DeleteFileA("C:\\New Folder"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(DeleteFileA("C:\\New Folder\\FILE.TXT"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\NEW FOLDER"));
    EXPECT_FALSE(fs::exists(Host("C:\\New Folder")));
    // Once removed, the folder is gone, so a second removal fails as not found.
    EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileApiTest, MoveAndCopyRespectExistingTargets) {
    Write("C:\\one.txt", "one");
    Write("C:\\two.txt", "two");
    // The target differs only by case from an existing different file, so the move is refused and
    // two.txt keeps its contents.
    EXPECT_FALSE(MoveFileA("C:\\one.txt", "C:\\TWO.TXT"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Read("C:\\two.txt"), "two");
    EXPECT_FALSE(MoveFileA("C:\\none.txt", "C:\\three.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A change of case only renames the file itself.
    ASSERT_TRUE(MoveFileA("C:\\one.txt", "C:\\ONE.TXT"));
    EXPECT_TRUE(fs::exists(Host("C:\\ONE.TXT")));
    EXPECT_FALSE(fs::exists(Host("C:\\one.txt")));
    // Folders move too.
    ASSERT_TRUE(MoveFileA("C:\\Program Files", "C:\\Programs"));
    EXPECT_TRUE(fs::is_directory(Host("C:\\Programs\\Common Files")));

    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // A known modification time is set on the source so that the copy below can be checked to keep
    // it.
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("C:\\ONE.TXT").c_str(), times, 0), 0);
    // With TRUE (fail if exists), the copy refuses the existing target and leaves it unchanged.
    EXPECT_FALSE(CopyFileA("C:\\one.txt", "C:\\two.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Read("C:\\two.txt"), "two");
    ASSERT_TRUE(CopyFileA("C:\\one.txt", "C:\\two.txt", FALSE));
    EXPECT_EQ(Read("C:\\two.txt"), "one");
    EXPECT_EQ(fs::last_write_time(Host("C:\\two.txt")), fs::last_write_time(Host("C:\\ONE.TXT")));
    ASSERT_TRUE(SetFileAttributesA("C:\\two.txt", FILE_ATTRIBUTE_READONLY));
    // A read-only target refuses a copy that would overwrite it.
    EXPECT_FALSE(CopyFileA("C:\\one.txt", "C:\\two.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CopyFileA("C:\\missing.txt", "C:\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A file written whole reaches the disk before ReplaceFileWhole puts it over
// an old file, so that a crash cannot leave a cut file where a good one was;
// under a new name it is not waited for, and a plain move never flushes.
TEST_F(FileApiTest, AWholeFileReplacingAnOldOneIsFlushedFirst) {
    // This test builds a second machine of its own, since MoveFileExA is used on that platform.
    // All paths below resolve through `nt`, not the fixture's machine.
    vpr::testing::TempMachine nt(vpr::machine::Platform::NT4);  // for MoveFileExA
    auto host = [&](const char* name) { return nt.HostPath(name); };
    struct Case {
        const char* what;
        bool targetThere;
        std::function<BOOL(const char*, const char*)> replace;
        uint64_t flushes;
    };
    // Only ReplaceFileWhole over an existing target flushes, and exactly once. The other three
    // cases expect no flush.
    const Case cases[] = {
        {"ReplaceFileWhole over an old file", true, vpr::win::ReplaceFileWhole, 1},
        {"ReplaceFileWhole under a new name", false, vpr::win::ReplaceFileWhole, 0},
        {"MoveFileA under a new name", false, MoveFileA, 0},
        {"MoveFileExA over an old file", true,
         [](const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(host("C:\\T.DAT"), ec);
        std::ofstream(host("C:\\W.TMP"), std::ios::binary) << "new";
        if (c.targetThere) std::ofstream(host("C:\\T.DAT"), std::ios::binary) << "old";
        // Flushes are counted as the difference in a global counter around the single call, so
        // flushes made earlier do not matter.
        uint64_t before = vpr::machine::FlushesMade();
        ASSERT_TRUE(c.replace("C:\\W.TMP", "C:\\T.DAT")) << GetLastError();
        EXPECT_EQ(vpr::machine::FlushesMade() - before, c.flushes);
        std::ifstream in(host("C:\\T.DAT"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
        // Every variant moves the temporary file away, so W.TMP is gone whichever way it was
        // placed.
        EXPECT_FALSE(fs::exists(host("C:\\W.TMP")));
    }
}

// A copy is written beside its target and renamed over it once whole: one
// that cannot finish leaves the target exactly as it was and no other file.
TEST_F(FileApiTest, ACopyThatCannotFinishLeavesTheTargetAsItWas) {
    // The 200 KiB source is copied onto a folder whose free room is limited by an injected fault,
    // or onto a target held open. Afterwards the target must be either the full source or exactly
    // what it was before, and no partial file may be left.
    const std::string source(200 * 1024, 'n');  // several chunks
    struct Case {
        const char* what;
        const char* old;  // null: no target before
        uint64_t bytesLeft;
        bool holdTarget;
        DWORD error;  // ERROR_SUCCESS: copied
    } cases[] = {
        {"new file, full disk", nullptr, 0, false, ERROR_DISK_FULL},
        {"new file, half the room", nullptr, 100 * 1024, false, ERROR_DISK_FULL},
        {"old file, full disk", "old", 0, false, ERROR_DISK_FULL},
        {"old file, room for all but a byte", "old", 200 * 1024 - 1, false, ERROR_DISK_FULL},
        {"old file held open", "old", 1 << 20, true, ERROR_SHARING_VIOLATION},
        {"old file, room enough", "old", 200 * 1024, false, ERROR_SUCCESS},
        {"new file, room enough", nullptr, 200 * 1024, false, ERROR_SUCCESS},
    };
    Write("C:\\BIG.DAT", source);
    fs::create_directories(Host("C:\\Disk"));
    for (const Case& c : cases) {
        vpr::win::ClearFileFaults();
        fs::remove(Host("C:\\Disk\\BIG.DAT"));
        if (c.old) Write("C:\\Disk\\BIG.DAT", c.old);
        // The fault is set again on each pass after ClearFileFaults, so every case starts with
        // only its own free room.
        ASSERT_TRUE(vpr::win::InjectFileFault("C:\\Disk", vpr::win::FileFault::DiskFull, c.bytesLeft));
        HANDLE held = c.holdTarget ? CreateFileA("C:\\Disk\\BIG.DAT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                   : INVALID_HANDLE_VALUE;
        BOOL copied = CopyFileA("C:\\BIG.DAT", "C:\\Disk\\BIG.DAT", FALSE);
        DWORD error = copied ? ERROR_SUCCESS : GetLastError();
        if (held != INVALID_HANDLE_VALUE) Close(held);
        EXPECT_EQ(error, c.error) << c.what;
        // A failed copy must leave the old contents, or nothing when there was no target. A
        // successful one must leave the full source.
        std::string expected = c.error == ERROR_SUCCESS ? source : c.old ? c.old : "";
        EXPECT_EQ(fs::exists(Host("C:\\Disk\\BIG.DAT")) ? Read("C:\\Disk\\BIG.DAT") : "", expected) << c.what;
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(Host("C:\\Disk"))) left.insert(entry.path().filename());
        // The attribute store may sit in the folder and is not counted as a leftover. Any other
        // name besides BIG.DAT would be a temporary file that was not cleaned up.
        left.erase(".vprattr");
        EXPECT_EQ(left, (c.old || c.error == ERROR_SUCCESS ? std::set<std::string>{"BIG.DAT"} : std::set<std::string>{}))
            << c.what;
    }
}

TEST_F(FileApiTest, TempFilesAreMadeWithFreeNumbers) {
    char path[MAX_PATH];
    DWORD n = GetTempPathA(sizeof path, path);
    EXPECT_STREQ(path, "C:\\WINDOWS\\TEMP\\");
    // The 16 characters of "C:\WINDOWS\TEMP\" are returned without the terminator. When the buffer
    // is too small, as with 5, the size needed including the terminator is returned: 17.
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(GetTempPathA(5, path), 17u);

    char first[MAX_PATH], second[MAX_PATH];
    // The prefix is cut to "Vpr". The folder is given once without and once with a trailing
    // backslash, and both forms must work.
    UINT a = GetTempFileNameA("C:\\WINDOWS\\TEMP", "VprExp32.dll", 0, first);
    // With unique 0, a free number is chosen and the file is created. Two calls therefore give
    // different names, and both files exist.
    UINT b = GetTempFileNameA("C:\\WINDOWS\\TEMP\\", "Vpr", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(std::string(first).rfind("C:\\WINDOWS\\TEMP\\Vpr", 0), 0u) << first;
    EXPECT_EQ(std::string(first).substr(std::string(first).size() - 4), ".TMP");
    EXPECT_TRUE(fs::is_regular_file(Host(first)));
    // A number given is only formed into a name: the prefix cut to three
    // characters, the number in hexadecimal without leading zeros.
    struct Case {
        const char* prefix;
        UINT unique;
        const char* name;
    } cases[] = {
        {"abc", 1, "C:\\WINDOWS\\TEMP\\abc1.TMP"},
        {"abcdef", 2, "C:\\WINDOWS\\TEMP\\abc2.TMP"},
        {"ab", 0x1A, "C:\\WINDOWS\\TEMP\\ab1A.TMP"},
        {"", 0x12AB, "C:\\WINDOWS\\TEMP\\12AB.TMP"},
        {"abc", 0x123456, "C:\\WINDOWS\\TEMP\\abc3456.TMP"},
    };
    for (const Case& c : cases) {
        // Only the low 16 bits are used. 0x123456 becomes 0x3456, which is both the return value
        // and the digits in the name.
        EXPECT_EQ(GetTempFileNameA("C:\\WINDOWS\\TEMP", c.prefix, c.unique, first), c.unique & 0xFFFF) << c.name;
        EXPECT_STREQ(first, c.name);
        // A nonzero number only forms the name: no file is created.
        EXPECT_FALSE(fs::exists(Host(first)));
    }
    // A temp folder that does not exist gives ERROR_DIRECTORY rather than a path error.
    EXPECT_EQ(GetTempFileNameA("C:\\Nowhere", "abc", 0, first), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(FileApiTest, SearchPathAndOpenFileFindBareNames) {
    Write("C:\\WINDOWS\\SYSTEM\\SrChX32.dll", "dll");
    char found[MAX_PATH];
    LPSTR part = nullptr;
    DWORD n = SearchPathA(nullptr, "srchx32.dll", nullptr, sizeof found, found, &part);
    // The folder where it was found and the name as asked for.
    EXPECT_EQ(n, 29u);
    EXPECT_STREQ(found, "C:\\WINDOWS\\SYSTEM\\srchx32.dll");
    EXPECT_STREQ(part, "srchx32.dll");
    // The extension is added to the bare name. The buffer of 3 is too small, so the length needed
    // including the terminator is returned: 29 + 1 = 30.
    EXPECT_EQ(SearchPathA(nullptr, "srchx32", ".dll", 3, found, nullptr), 30u);
    EXPECT_GT(SearchPathA("C:\\Elsewhere;C:\\WINDOWS\\SYSTEM", "SRCHX32.DLL", nullptr, sizeof found, found, nullptr),
              0u);
    // The file lies in C:\WINDOWS\SYSTEM, not directly in C:\WINDOWS, and only the folder given is
    // searched.
    EXPECT_EQ(SearchPathA("C:\\WINDOWS", "SRCHX32.DLL", nullptr, sizeof found, found, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    OFSTRUCT record;
    // OF_EXIST returns 1 and fills the full path that the bare name resolved to, without keeping a
    // handle open.
    EXPECT_EQ(OpenFile("win.ini", &record, OF_EXIST), 1);
    EXPECT_STREQ(record.szPathName, "C:\\WINDOWS\\win.ini");
    EXPECT_EQ(OpenFile("C:\\WINDOWS\\nothing.ini", &record, OF_EXIST), HFILE_ERROR);
    // On failure, OpenFile reports the reason in the record's nErrCode.
    EXPECT_EQ(record.nErrCode, ERROR_FILE_NOT_FOUND);
    HFILE made = OpenFile("C:\\made.txt", &record, OF_CREATE | OF_WRITE);
    ASSERT_NE(made, HFILE_ERROR);
    EXPECT_EQ(_lwrite(made, "abc", 3), 3u);
    EXPECT_EQ(_lclose(made), 0);
    EXPECT_STREQ(record.szPathName, "C:\\made.txt");
    HFILE opened = OpenFile("C:\\MADE.TXT", &record, OF_READ);
    ASSERT_NE(opened, HFILE_ERROR);
    EXPECT_EQ(_lclose(opened), 0);
    // OF_DELETE removes the file by name and returns 1 when it succeeds.
    EXPECT_EQ(OpenFile("C:\\made.txt", &record, OF_DELETE), 1);
    EXPECT_FALSE(fs::exists(Host("C:\\made.txt")));
}

TEST_F(FileApiTest, VolumesKeepCaseWithoutTellingIt) {
    // The label buffer is prefilled with "x", so an empty result shows the call wrote an empty
    // label rather than leaving the buffer alone.
    char name[32] = "x", system[32] = "";
    DWORD serial = 0, longest = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", name, sizeof name, &serial, &longest, &flags, system, sizeof system));
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(system, "FAT");
    EXPECT_EQ(longest, 255u);
    EXPECT_EQ(flags & FS_CASE_IS_PRESERVED, static_cast<DWORD>(FS_CASE_IS_PRESERVED));
    EXPECT_EQ(flags & FS_CASE_SENSITIVE, 0u);
    DWORD again = 0;
    // The drive letter is given in lowercase, and all optional outputs are null. The serial must
    // be stable across calls.
    ASSERT_TRUE(GetVolumeInformationA("c:\\", nullptr, 0, &again, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(again, serial);
    // A drive letter the machine does not have fails.
    EXPECT_FALSE(GetVolumeInformationA("Q:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
}

// Each injected fault is tied to a path and makes calls on that path fail with the Windows error a
// troubled disk would give. ClearFileFaults at the end restores normal behaviour.
TEST_F(FileApiTest, InjectedFaultsLookLikeATroubledDisk) {
    fs::create_directories(Host("C:\\Locked"));
    Write("C:\\Locked\\inside.txt", "i");
    Write("C:\\busy.txt", "b");
    // The fault is registered under an uppercase path, yet applies to C:\Locked and everything
    // inside it.
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\LOCKED", vpr::win::FileFault::Unreadable));
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\busy.txt", vpr::win::FileFault::Busy));
    DWORD error = 0;
    EXPECT_TRUE(Listing("C:\\Locked\\*.*", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(_lopen("C:\\Locked\\inside.txt", OF_READ), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(_lopen("C:\\busy.txt", OF_READ), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA("C:\\busy.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // A busy target also blocks a copy onto it, not only opens and deletes.
    EXPECT_FALSE(CopyFileA("C:\\WINDOWS\\win.ini", "C:\\busy.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // A disk with ten bytes left takes ten bytes and no more.
    fs::create_directories(Host("C:\\Full"));
    ASSERT_TRUE(vpr::win::InjectFileFault("C:\\Full", vpr::win::FileFault::DiskFull, 10));
    HANDLE h = CreateFileA("C:\\Full\\out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    // Of the 20 bytes, only the 10 that fit are written. The call then fails, and `done` reports
    // the partial count.
    EXPECT_FALSE(WriteFile(h, "0123456789ABCDEFGHIJ", 20, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(done, 10u);
    // Overwriting what is there needs no room.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    // Overwriting the first five bytes does not grow the file, so it succeeds on the full disk and
    // leaves "abcde56789".
    EXPECT_TRUE(WriteFile(h, "abcde", 5, &done, nullptr));
    Close(h);
    EXPECT_EQ(Read("C:\\Full\\out.bin"), "abcde56789");
    // A copy that does not fit leaves nothing behind.
    EXPECT_FALSE(CopyFileA("C:\\WINDOWS\\win.ini", "C:\\Full\\win.ini", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_FALSE(fs::exists(Host("C:\\Full\\win.ini")));

    vpr::win::ClearFileFaults();
    // After clearing, the once-unreadable folder lists normally again.
    EXPECT_EQ(Listing("C:\\Locked\\*.txt"), std::set<std::string>{"inside.txt"});
}

}  // namespace
