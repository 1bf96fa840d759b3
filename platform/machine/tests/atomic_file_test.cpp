// Outputs written whole or not at all, and the journal's lines kept whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "vpr/machine/atomic_file.h"
#include "vpr/machine/machine.h"

namespace fs = std::filesystem;
using vpr::machine::AtomicFile;
using vpr::machine::WriteFileAtomically;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A disk with `left` bytes free for every file written through the helper.
uint64_t g_left = 0;
uint64_t LimitedDisk(const std::string&, uint64_t bytes) {
    uint64_t fits = bytes < g_left ? bytes : g_left;
    g_left -= fits;
    return fits;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vpr-atomic-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        vpr::machine::SetWriteLimit(nullptr);
        fs::remove_all(dir_);
    }
    void FullDiskAfter(uint64_t bytes) {
        g_left = bytes;
        vpr::machine::SetWriteLimit(&LimitedDisk);
    }
    // Names in the folder, so that a left-over temporary file shows.
    std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTheFileWholeAndKeepsItsMode) {
    fs::path file = dir_ / "out.txt";
    std::ofstream(file) << "old content";
    ::chmod(file.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file.string(), "new", &error)) << error;
    EXPECT_EQ(ReadAll(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"out.txt"});

    // A file dropped before its commit changes nothing.
    {
        AtomicFile dropped(file.string());
        ASSERT_TRUE(dropped.Open() && dropped.Write("never"));
    }
    EXPECT_EQ(ReadAll(file), "new");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"out.txt"});

    // Through a link the file it names is replaced, and the link stays.
    fs::create_symlink(file, dir_ / "link.txt");
    ASSERT_TRUE(WriteFileAtomically((dir_ / "link.txt").string(), "via link", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(ReadAll(file), "via link");
}

// A caller that has looked at the target itself hands over what it found:
// an existing file is replaced keeping its mode, an absent one is made, and
// a name that is not absolute is refused.
TEST_F(AtomicFileTest, OpenLookedUsesTheTargetAsTheCallerFoundIt) {
    fs::path existing = dir_ / "old.txt", absent = dir_ / "new.txt";
    std::ofstream(existing) << "old content";
    ::chmod(existing.c_str(), 0640);
    struct stat st {};
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    mode_t mask = ::umask(0);
    ::umask(mask);
    struct Case {
        fs::path path;
        const struct stat* target;
        mode_t mode;
    } cases[] = {{existing, &st, 0640}, {absent, nullptr, static_cast<mode_t>(0666 & ~mask)}};
    for (const Case& c : cases) {
        AtomicFile file(c.path.string());
        ASSERT_TRUE(file.OpenLooked(c.target) && file.Write("new") && file.Commit()) << file.ErrorText();
        EXPECT_EQ(ReadAll(c.path), "new") << c.path;
        struct stat after {};
        ASSERT_EQ(::stat(c.path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.path;
    }
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"new.txt", "old.txt"}));
    AtomicFile relative("relative.txt");
    EXPECT_FALSE(relative.OpenLooked(nullptr));
    EXPECT_EQ(relative.error(), EINVAL);
}

// Any name the host takes for the target, up to its 255 bytes, takes a
// whole-file write: the temporary file beside it has a short name of its own.
TEST_F(AtomicFileTest, TargetsUpToTheHostsLongestNameAreWritten) {
    for (size_t length : {200, 244, 245, 252, 255}) {
        SCOPED_TRACE(length);
        fs::path file = dir_ / std::string(length, 'n');
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(file.string(), "new", &error)) << error;
        ASSERT_TRUE(WriteFileAtomically(file.string(), "again", &error)) << error;
        EXPECT_EQ(ReadAll(file), "again");
        EXPECT_EQ(Names(dir_), std::vector<std::string>{file.filename().string()});
        fs::remove(file);
    }
}

// Given its folder as a descriptor, the file is written and renamed in that
// folder, wherever the folder's path leads by the time it commits; a link in
// the target's place is refused, not followed.
TEST_F(AtomicFileTest, InAFolderHeldOpenTheWriteStaysInThatFolder) {
    fs::create_directories(dir_ / "held");
    fs::create_directories(dir_ / "elsewhere");
    int folder = ::open((dir_ / "held").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    {
        AtomicFile file(folder, "out.txt", (dir_ / "held" / "out.txt").string());
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("held"));
        // The folder's path now leads elsewhere.
        fs::rename(dir_ / "held", dir_ / "moved");
        fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "held");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadAll(dir_ / "moved" / "out.txt"), "held");
    EXPECT_EQ(Names(dir_ / "moved"), std::vector<std::string>{"out.txt"});
    EXPECT_TRUE(Names(dir_ / "elsewhere").empty());
    fs::create_symlink(dir_ / "elsewhere" / "target.txt", dir_ / "moved" / "link.txt");
    AtomicFile file(folder, "link.txt", (dir_ / "moved" / "link.txt").string());
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.error(), EACCES);
    EXPECT_TRUE(Names(dir_ / "elsewhere").empty());
    EXPECT_EQ(Names(dir_ / "moved"), (std::vector<std::string>{"link.txt", "out.txt"}));
    ::close(folder);
}

TEST_F(AtomicFileTest, AFailureLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::string old = "the old file, whole";
    const std::string text(5000, 'x');
    struct Case {
        const char* what;
        std::function<bool(const std::string& path, std::string* error)> write;
    } cases[] = {
        {"whole content", [&](const std::string& path, std::string* error) {
             return WriteFileAtomically(path, text, error);
         }},
        {"in pieces", [&](const std::string& path, std::string* error) {
             AtomicFile file(path);
             bool ok = file.Open();
             for (size_t at = 0; ok && at < text.size(); at += 700) ok = file.Write(text.substr(at, 700));
             ok = ok && file.Commit();
             *error = file.ErrorText();
             return ok;
         }},
    };
    for (const Case& c : cases) {
        for (uint64_t room : {uint64_t{0}, uint64_t{1}, uint64_t{4096}, text.size() - 1}) {
            fs::path file = dir_ / "out.txt";
            std::ofstream(file, std::ios::trunc) << old;
            FullDiskAfter(room);
            std::string error;
            EXPECT_FALSE(c.write(file.string(), &error)) << c.what << " " << room;
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << c.what << ": " << error;
            EXPECT_EQ(ReadAll(file), old) << c.what << " " << room;
            EXPECT_EQ(Names(dir_), std::vector<std::string>{"out.txt"}) << c.what << " " << room;
            vpr::machine::SetWriteLimit(nullptr);
        }
    }
}

TEST_F(AtomicFileTest, RefusalsAndDevices) {
    std::string error;
    // No folder, a folder in the way, a file the user may not write.
    EXPECT_FALSE(WriteFileAtomically((dir_ / "none" / "x").string(), "x", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    fs::create_directories(dir_ / "folder");
    EXPECT_FALSE(WriteFileAtomically((dir_ / "folder").string(), "x", &error));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    // A device is written in place, never replaced.
    EXPECT_TRUE(WriteFileAtomically("/dev/null", "gone", &error)) << error;
    EXPECT_FALSE(WriteFileAtomically("/dev/full", "never", &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(AtomicFileTest, MachineOutputsUnderAFullDisk) {
    std::string root = (dir_ / "m").string();
    std::string error;
    ASSERT_TRUE(vpr::machine::CreateMachine(root, {}, &error)) << error;
    vpr::machine::Machine m;
    ASSERT_TRUE(vpr::machine::LoadMachine(root, &m, &error)) << error;
    ASSERT_TRUE(m.Record("first", "line", &error)) << error;
    std::string ini = ReadAll(m.IniFile());
    std::string journal = ReadAll(m.JournalFile());

    // machine.ini: the facts are saved whole or the old file stays.
    m.computerName = "RENAMED";
    FullDiskAfter(20);
    EXPECT_FALSE(m.Save(&error));
    EXPECT_NE(error.find("machine.ini"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(m.IniFile()), ini);

    // The journal: a line that does not fit is taken back out.
    FullDiskAfter(3);
    EXPECT_FALSE(m.Record("second", "a line longer than what fits", &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(m.JournalFile()), journal);
    vpr::machine::SetWriteLimit(nullptr);
    ASSERT_TRUE(m.Record("third", "fits", &error)) << error;
    EXPECT_EQ(m.ReadJournal().size(), 2u);

    // A new machine that cannot be written whole leaves nothing behind.
    FullDiskAfter(100);
    EXPECT_FALSE(vpr::machine::CreateMachine((dir_ / "n").string(), {}, &error));
    EXPECT_TRUE(fs::is_empty(dir_ / "n"));
}

}  // namespace
