#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "vpr/testing/temp_machine.h"
#include "vpr/win/path.h"
#include "vpr/win/restart.h"
#include "windows.h"

namespace fs = std::filesystem;
using vpr::testing::TempMachine;

namespace {

// A machine with a second drive, a UNC share and a few files.
class PathTest : public ::testing::Test {
protected:
    explicit PathTest(unsigned codePage = 65001) : machine_(Options(codePage)) {
        root_ = machine_.root();
        fs::create_directories(root_ + "/d/Data");
        std::ofstream(root_ + "/d/Data/Report.TXT") << "r";
        fs::create_directories(root_ + "/apps/Tools");
        vpr::machine::Machine m = *machine_.machine();
        std::string error;
        EXPECT_TRUE(vpr::machine::SetMachineFact(&m, "unc.\\\\server\\apps", "apps", &error)) << error;
        EXPECT_TRUE(m.Save(&error)) << error;
        EXPECT_TRUE(vpr::machine::ReloadMachine(&error)) << error;
    }
    static vpr::machine::CreateOptions Options(unsigned codePage) {
        vpr::machine::CreateOptions options;
        options.codePage = codePage;
        options.drives = {{'D', "d"}};
        return options;
    }

    TempMachine machine_;
    std::string root_;
};

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Backslashes(std::string text) {
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

TEST_F(PathTest, WindowsNamesMapThroughTheDriveTable) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    struct Case {
        std::string name;
        std::string host;  // relative to the root, or absolute when it starts with "/"
        DWORD error;       // when the name cannot be resolved
    };
    const std::string longName(300, 'x');
    const Case cases[] = {
        {"C:\\WINDOWS\\WIN.INI", "c/WINDOWS/win.ini", 0},
        {"c:/windows/system", "c/WINDOWS/SYSTEM", 0},
        {"C:\\WINDOWS\\..\\windows\\.\\fonts\\", "c/WINDOWS/Fonts", 0},
        {"C:\\..\\..\\Windows", "c/WINDOWS", 0},
        {"C:\\WINDOWS\\win.ini. ", "c/WINDOWS/win.ini", 0},
        {"C:\\Windows\\NewFile.Txt", "c/WINDOWS/NewFile.Txt", 0},
        {"C:\\NoSuch\\Deeper\\x.txt", "c/NoSuch/Deeper/x.txt", 0},
        {"C:\\program files\\COMMON FILES\\A Long File Name With Spaces.document",
         "c/Program Files/Common Files/A Long File Name With Spaces.document", 0},
        {"C:\\", "c", 0},
        {"d:\\data\\report.txt", "d/Data/Report.TXT", 0},
        {"\\\\SERVER\\APPS\\tools", "apps/Tools", 0},
        {"//server/apps/TOOLS/new.txt", "apps/Tools/new.txt", 0},
        {"Z:" + Upper(Backslashes(root_)) + "\\C\\windows", "c/WINDOWS", 0},
        {"Z:\\", "/", 0},
        // Relative to the current directory C:\WINDOWS.
        {"system\\..\\WIN.INI", "c/WINDOWS/win.ini", 0},
        {"\\program files", "c/Program Files", 0},
        {"c:Fonts", "c/WINDOWS/Fonts", 0},
        {"D:data", "d/Data", 0},
        // A host path in the machine's folder, or of a place that exists on
        // the host, stays as it stands; any other is read as Windows reads
        // it, rooted on the current drive.
        {root_ + "/c/WINDOWS/new.ini", root_ + "/c/WINDOWS/new.ini", 0},
        {root_ + "/machine.ini", root_ + "/machine.ini", 0},
        {"/etc/hostname", "/etc/hostname", 0},
        {"/etc/no such folder/new.txt", "c/etc/no such folder/new.txt", 0},
        // Devices are no files, whatever their extension.
        {"C:\\NUL", "", ERROR_INVALID_NAME},
        {"con.txt", "", ERROR_INVALID_NAME},
        {"C:\\WINDOWS\\com1", "", ERROR_INVALID_NAME},
        {"C:\\Lpt9.log", "", ERROR_INVALID_NAME},
        {"C:\\AUX\\x.txt", "", ERROR_INVALID_NAME},
        {"C:\\console.txt", "c/console.txt", 0},
        {"C:\\COM10", "c/COM10", 0},
        {"\\\\other\\share\\x", "", ERROR_BAD_NETPATH},
        {"\\\\server", "", ERROR_INVALID_NAME},
        {"Q:\\x", "", ERROR_PATH_NOT_FOUND},
        {"C:\\a<b", "", ERROR_INVALID_NAME},
        {"C:\\WINDOWS\\what?.txt", "", ERROR_INVALID_NAME},
        {"C:\\" + longName, "", ERROR_FILENAME_EXCED_RANGE},
        {"", "", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        std::string host;
        SetLastError(0);
        bool ok = vpr::win::ResolveHostPath(c.name.c_str(), &host);
        if (c.error != 0) {
            EXPECT_FALSE(ok) << c.name << " gave " << host;
            EXPECT_EQ(GetLastError(), c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(ok) << c.name << " error " << GetLastError();
        std::string expected = c.host[0] == '/' ? c.host : root_ + "/" + c.host;
        EXPECT_EQ(host, expected) << c.name;
    }
}

// The drive table answers which drives exist and what kind each is; Z:, the
// host's file system, counts as a network drive.
TEST_F(PathTest, DrivesAndTheirKindsComeFromTheDriveTable) {
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 25));
    struct Case {
        const char* root;
        UINT kind;
    };
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED},         {"d:", DRIVE_FIXED},
        {"Z:\\", DRIVE_REMOTE},        {"\\\\server\\apps\\", DRIVE_REMOTE},
        {"\\\\SERVER\\APPS", DRIVE_REMOTE}, {"\\\\server\\none\\", DRIVE_NO_ROOT_DIR},
        {"E:\\", DRIVE_NO_ROOT_DIR},   {"C:\\WINDOWS", DRIVE_NO_ROOT_DIR},
        {"", DRIVE_NO_ROOT_DIR},       {nullptr, DRIVE_FIXED},  // the current drive: C:
    };
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.kind) << (c.root ? c.root : "(null)");

    // A drive whose folder went missing has no root.
    std::filesystem::remove_all(root_ + "/d");
    EXPECT_EQ(GetDriveTypeA("D:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
}

// A drive's or share's root, and the machine's own folder, is never removed
// or moved, however it is spelt (Windows names, host paths, through Z:),
// now or at the next start, and is no target to copy or move a file onto;
// nothing on the host changes.
TEST_F(PathTest, RootsAreNeverRemovedOrMovedHoweverTheyAreSpelt) {
    // D: and the share empty, so that only the rule keeps them; E:, a drive
    // outside the machine's folder, to take what would be moved; NT, which
    // has MoveFileExA.
    fs::remove_all(root_ + "/d/Data");
    fs::remove_all(root_ + "/apps/Tools");
    std::ofstream(root_ + "/d/.vprattr") << "2\tgone.txt\n";  // an empty folder's store, which stays
    const std::string e = fs::temp_directory_path() / ("vpr-roots-e-" + std::to_string(::getpid()));
    fs::remove_all(e);
    fs::create_directories(e);
    struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() { fs::remove_all(path); }
    } removeE{e};
    std::ofstream(e + "/src.txt") << "src";
    vpr::machine::Machine m = *machine_.machine();
    std::string error;
    ASSERT_TRUE(vpr::machine::SetMachineFact(&m, "drive.E", e, &error)) << error;
    ASSERT_TRUE(vpr::machine::SetMachineFact(&m, "platform", "nt4", &error)) << error;
    ASSERT_TRUE(m.Save(&error)) << error;
    ASSERT_TRUE(vpr::machine::ReloadMachine(&error)) << error;
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));

    const std::string z = "Z:" + Backslashes(root_);
    const std::string roots[] = {
        "D:\\", "D:/", "D:\\.", "d:\\Data\\..", "D:", root_ + "/d", root_ + "/d/", z + "\\d",
        "\\\\SERVER\\APPS\\", "\\\\server\\apps", root_ + "/apps",
        "C:\\", "C:\\WINDOWS\\..", root_ + "/c",
        root_, root_ + "/", z, z + "\\c\\..",
    };
    struct Call {
        const char* what;
        std::function<BOOL(const char*)> call;
        DWORD error;
    };
    const DWORD kDenied = ERROR_ACCESS_DENIED;
    const Call calls[] = {
        {"RemoveDirectoryA", [](const char* root) { return RemoveDirectoryA(root); }, kDenied},
        {"MoveFileA from", [](const char* root) { return MoveFileA(root, "E:\\MOVED"); }, kDenied},
        {"MoveFileExA from",
         [](const char* root) {
             return MoveFileExA(root, "E:\\MOVED", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
         },
         kDenied},
        {"DeleteFileA", [](const char* root) { return DeleteFileA(root); }, kDenied},
        {"CopyFileA onto", [](const char* root) { return CopyFileA("E:\\src.txt", root, FALSE); }, kDenied},
        {"MoveFileA onto", [](const char* root) { return MoveFileA("E:\\src.txt", root); }, ERROR_ALREADY_EXISTS},
        {"MoveFileExA onto",
         [](const char* root) {
             return MoveFileExA("E:\\src.txt", root, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
         },
         kDenied},
    };
    auto untouched = [&] {
        EXPECT_TRUE(fs::exists(root_ + "/d/.vprattr"));
        EXPECT_TRUE(fs::is_directory(root_ + "/apps"));
        EXPECT_TRUE(fs::is_directory(root_ + "/c/WINDOWS"));
        EXPECT_TRUE(fs::exists(root_ + "/machine.ini"));
        EXPECT_FALSE(fs::exists(e + "/MOVED"));
        EXPECT_TRUE(fs::exists(e + "/src.txt"));
    };
    for (const std::string& root : roots) {
        for (const Call& c : calls) {
            SCOPED_TRACE(std::string(c.what) + " " + root);
            SetLastError(0);
            EXPECT_FALSE(c.call(root.c_str()));
            EXPECT_EQ(GetLastError(), c.error);
            untouched();
            ASSERT_FALSE(HasFailure());  // what follows would meet a changed machine
        }
    }
    // Moves left for the next start are refused when it carries them out.
    for (const std::string& root : roots)
        EXPECT_TRUE(MoveFileExA(root.c_str(), "E:\\MOVED", MOVEFILE_DELAY_UNTIL_REBOOT)) << root;
    std::vector<vpr::win::RestartStep> steps;
    ASSERT_TRUE(vpr::win::RestartMachine(&steps, &error)) << error;
    ASSERT_EQ(steps.size(), std::size(roots));
    for (const auto& step : steps) EXPECT_EQ(step.error, kDenied) << vpr::win::DescribeRestartStep(step);
    untouched();

    // "D:" names D:'s current folder, the root only while that is current.
    fs::create_directories(root_ + "/d/Sub");
    std::ofstream(root_ + "/d/Sub/file.txt") << "f";
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\Sub"));
    EXPECT_FALSE(RemoveDirectoryA("D:"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
}

TEST_F(PathTest, HostPathsMapBackToWindowsNames) {
    struct Case {
        std::string host;
        std::string windows;
    };
    const Case cases[] = {
        {root_ + "/c/WINDOWS/win.ini", "C:\\WINDOWS\\win.ini"},
        {root_ + "/c", "C:\\"},
        {root_ + "/c/", "C:\\"},
        {root_ + "/d/Data/../Data", "D:\\Data"},
        {root_ + "/apps/Tools", "\\\\SERVER\\APPS\\Tools"},
        {"/usr/lib", "Z:\\usr\\lib"},
        {"/", "Z:\\"},
        {root_ + "/machine.ini", "Z:" + Backslashes(root_) + "\\machine.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(vpr::win::WindowsPathFromHost(c.host), c.windows) << c.host;
}

TEST_F(PathTest, FullPathNameAndCurrentDirectoryFollowWindowsBufferRules) {
    // The host's working folder lies outside the machine: a process starts
    // at the root of its system drive.
    char buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer, n), "C:\\");

    ASSERT_TRUE(SetCurrentDirectoryA("c:\\windows\\system\\"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 17u);
    EXPECT_STREQ(buffer, "C:\\windows\\system");
    char small[5] = "keep";
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), 18u);
    EXPECT_STREQ(small, "keep");

    LPSTR filePart = nullptr;
    EXPECT_EQ(GetFullPathNameA("..\\win.ini", sizeof buffer, buffer, &filePart), 18u);
    EXPECT_STREQ(buffer, "C:\\windows\\win.ini");
    EXPECT_STREQ(filePart, "win.ini");
    EXPECT_EQ(GetFullPathNameA("..\\win.ini", 18, buffer, &filePart), 19u);
    EXPECT_EQ(GetFullPathNameA("D:\\Data\\", sizeof buffer, buffer, &filePart), 8u);
    EXPECT_STREQ(buffer, "D:\\Data\\");
    EXPECT_EQ(filePart, nullptr);
    // The name need not exist: the full form is worked out without the disk.
    EXPECT_EQ(GetFullPathNameA("new\\.\\File.TXT", sizeof buffer, buffer, nullptr), 30u);
    EXPECT_STREQ(buffer, "C:\\windows\\system\\new\\File.TXT");

    EXPECT_FALSE(SetCurrentDirectoryA("C:\\WINDOWS\\win.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\Nowhere\\Deeper"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryA("Q:\\"));
    GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "C:\\windows\\system");
}

TEST_F(PathTest, ANewMachineStartsAgainAtTheRootOfItsSystemDrive) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    char buffer[MAX_PATH];
    {
        TempMachine other;
        GetCurrentDirectoryA(sizeof buffer, buffer);
        EXPECT_STREQ(buffer, "C:\\");
    }
}

// A name not found as written is looked for in another case among the names
// the folder is known to hold; every change to the folder, whoever makes it,
// shows at the next look-up, and so does a folder put in the place of one
// looked in before (itself or one above it).
TEST_F(PathTest, NamesInAnotherCaseFollowEveryChangeToTheFolder) {
    const std::string c = root_ + "/c";
    fs::create_directories(c + "/Idx");
    fs::create_directories(c + "/Top/Sub");
    std::ofstream(c + "/Idx/ReadMe.TXT") << "r";
    std::ofstream(c + "/Top/Sub/File.txt") << "f";
    auto run = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* name;
        const char* host;  // under the machine's C: folder
    };
    const Step steps[] = {
        {"as made", [] {}, "C:\\IDX\\readme.txt", "Idx/ReadMe.TXT"},
        {"a folder above, looked in", [] {}, "C:\\top\\sub\\FILE.TXT", "Top/Sub/File.txt"},
        {"the same name in another case made by another process",
         [&] { run("touch '" + c + "/Idx/README.txt'"); }, "C:\\Idx\\readme.txt", "Idx/README.txt"},
        {"that one removed", [&] { fs::remove(c + "/Idx/README.txt"); }, "C:\\Idx\\README.TXT", "Idx/ReadMe.TXT"},
        {"renamed", [&] { fs::rename(c + "/Idx/ReadMe.TXT", c + "/Idx/Notes.txt"); }, "C:\\Idx\\NOTES.TXT",
         "Idx/Notes.txt"},
        {"the old name is new", [] {}, "C:\\Idx\\readme.txt", "Idx/readme.txt"},
        {"the folder replaced",
         [&] {
             fs::rename(c + "/Idx", c + "/Old");
             fs::create_directories(c + "/Idx");
             std::ofstream(c + "/Idx/Other.txt") << "o";
         },
         "C:\\Idx\\notes.txt", "Idx/notes.txt"},
        {"names of the new folder", [] {}, "C:\\Idx\\OTHER.TXT", "Idx/Other.txt"},
        {"a name made as written by another process", [&] { run("touch '" + c + "/Idx/Made.txt'"); },
         "C:\\Idx\\Made.txt", "Idx/Made.txt"},
        {"that one removed by another process", [&] { run("rm '" + c + "/Idx/Made.txt'"); }, "C:\\Idx\\Made.txt",
         "Idx/Made.txt"},
        {"the folder above replaced by another process",
         [&] { run("mv '" + c + "/Top' '" + c + "/Top2' && mkdir -p '" + c + "/Top/Sub'"); }, "C:\\TOP\\SUB\\FILE.TXT",
         "Top/Sub/FILE.TXT"},
    };
    for (const Step& step : steps) {
        step.change();
        std::string host;
        ASSERT_TRUE(vpr::win::ResolveHostPath(step.name, &host)) << step.what << " " << GetLastError();
        EXPECT_EQ(host, c + "/" + step.host) << step.what;
        // A look-up of the plain name lists what opening it opens.
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(step.name, &data);
        bool exists = fs::exists(host);
        EXPECT_EQ(find != INVALID_HANDLE_VALUE, exists) << step.what;
        if (find != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(c + "/" + fs::path(step.host).parent_path().string() + "/" + data.cFileName, host) << step.what;
            FindClose(find);
        }
    }
}

// A folder whose names are kept answers for a name in it without a look at
// the folders on the way; once a link to a place off the drive takes its
// place, whoever puts it there, a change through it is refused again, while
// reading through it stays allowed.
TEST_F(PathTest, AKeptFolderReplacedByALinkOffTheDriveIsLookedAtAgain) {
    const std::string c = root_ + "/c";
    const std::string outside = root_ + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/Read.txt") << "r";
    auto byThisProcess = [&](const std::string& folder) {
        fs::rename(c + "/" + folder, c + "/" + folder + ".old");
        fs::create_directory_symlink(outside, c + "/" + folder);
    };
    auto byAnother = [&](const std::string& folder) {
        std::string command = "mv '" + c + "/" + folder + "' '" + c + "/" + folder + ".old' && ln -s '" + outside +
                              "' '" + c + "/" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    };
    const std::pair<const char*, std::function<void(const std::string&)>> replacements[] = {
        {"Mine", byThisProcess}, {"Theirs", byAnother}};
    for (const auto& [folder, replace] : replacements) {
        SCOPED_TRACE(folder);
        fs::create_directories(c + "/" + folder);
        std::ofstream(c + "/" + folder + "/Old.txt") << "o";
        std::string name = std::string("C:\\") + folder + "\\New.txt";
        vpr::win::ResolvedPath path;
        // A missing name: from here on the folder's names are kept, and they
        // answer for the next look-ups.
        ASSERT_TRUE(vpr::win::ResolvePath(name.c_str(), &path));
        for (int look = 0; look < 2; ++look) {
            ASSERT_TRUE(vpr::win::ResolvePath(name.c_str(), &path));
            EXPECT_TRUE(path.noLinks);
            EXPECT_FALSE(path.found);
        }
        ASSERT_TRUE(vpr::win::ResolvePath((std::string("C:\\") + folder + "\\Old.txt").c_str(), &path));
        EXPECT_TRUE(path.noLinks && path.found);
        replace(folder);
        SetLastError(0);
        vpr::win::PlaceToChange place;
        EXPECT_FALSE(place.Open(name.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        ASSERT_TRUE(vpr::win::ResolvePath(name.c_str(), &path));
        EXPECT_FALSE(path.noLinks);
        ASSERT_TRUE(vpr::win::ResolvePathToRead((std::string("C:\\") + folder + "\\Read.txt").c_str(), &path));
        EXPECT_TRUE(path.found);
        EXPECT_EQ(path.host, c + "/" + folder + "/Read.txt");
        EXPECT_FALSE(fs::exists(outside + "/New.txt"));
    }
}

class JapanesePathTest : public PathTest {
protected:
    JapanesePathTest() : PathTest(932) {}
};

TEST_F(JapanesePathTest, DoubleByteCharactersEndingInBackslashStayWhole) {
    // 0x95 0x5C is one character whose trail byte is '\'.
    std::string folder = "C:\\\x95\x5C";
    std::string host;
    ASSERT_TRUE(vpr::win::ResolveHostPath((folder + "\\a.txt").c_str(), &host));
    EXPECT_EQ(host, root_ + "/c/\x95\x5C/a.txt");
    char buffer[MAX_PATH];
    LPSTR filePart = nullptr;
    ASSERT_GT(GetFullPathNameA("C:\\\x95\x5C", sizeof buffer, buffer, &filePart), 0u);
    EXPECT_STREQ(filePart, "\x95\x5C");
    // Double-byte characters match only themselves; single bytes fold.
    EXPECT_TRUE(vpr::win::SameFileName("\x95\x5C" "abc", "\x95\x5C" "ABC"));
    EXPECT_FALSE(vpr::win::SameFileName("\x95\x5C", "\x95\x7C"));
}

TEST_F(JapanesePathTest, WildcardsStepWholeCharacters) {
    fs::create_directories(root_ + "/c/J");
    // 0x95 0x5C: one character whose trail byte is '\'.
    for (const char* name : {"\x95\x5C.txt", "\x95\x5C\x95\x5C.txt", "a.txt", "ab.txt"})
        std::ofstream(root_ + "/c/J/" + name) << "j";
    auto listing = [](const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return names;
        do names.push_back(data.cFileName);
        while (FindNextFileA(find, &data));
        FindClose(find);
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(listing("C:\\J\\?.txt"), (Names{"a.txt", "\x95\x5C.txt"}));
    EXPECT_EQ(listing("C:\\J\\??.TXT"), (Names{"a.txt", "ab.txt", "\x95\x5C.txt", "\x95\x5C\x95\x5C.txt"}));
    EXPECT_EQ(listing("C:\\J\\*\x95\x5C.TXT"), (Names{"\x95\x5C.txt", "\x95\x5C\x95\x5C.txt"}));
    EXPECT_EQ(listing("C:\\J\\\x95\x5C*"), (Names{"\x95\x5C.txt", "\x95\x5C\x95\x5C.txt"}));
    EXPECT_EQ(listing("C:\\J\\\x95\x5C.TXT"), (Names{"\x95\x5C.txt"}));
    EXPECT_EQ(listing("C:\\J\\\x95\x7C.txt"), Names{});
}

TEST(PathWithoutMachineTest, HostNamesPassAndOnlyZExists) {
    ASSERT_EQ(vpr::machine::CurrentMachine(), nullptr);
    std::string host;
    ASSERT_TRUE(vpr::win::ResolveHostPath("relative/Name.txt", &host));
    EXPECT_EQ(host, "relative/Name.txt");
    ASSERT_TRUE(vpr::win::ResolveHostPath("back\\slash", &host));
    EXPECT_EQ(host, "back\\slash");
    ASSERT_TRUE(vpr::win::ResolveHostPath("Z:\\ETC", &host));
    EXPECT_EQ(host, fs::exists("/ETC") ? "/ETC" : "/etc");
    EXPECT_FALSE(vpr::win::ResolveHostPath("C:\\WINDOWS", &host));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
