/*
 * Drives the shell link COM object through IShellLinkA and IPersistFile on a TempMachine, and
 * checks what it saves and loads against the ShellLink codec (ReadShellLinkFile,
 * WriteShellLinkFile, EncodeShellLink). The fixture initialises COM, creates one link object with
 * its IPersistFile for each test, and in teardown releases both, frees unused libraries and
 * expects no server to stay loaded. Each test writes .lnk files one way, through Save or straight
 * through the codec, and reads them back the other way.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "shlobj.h"
#include "vpr/com/shell_link_file.h"
#include "vpr/com/guid.h"
#include "vpr/com/servers.h"
#include "vpr/com/task_allocator.h"
#include "vpr/locale/locale.h"
#include "vpr/testing/temp_machine.h"

using namespace vpr::com;

namespace {

class ShellLinkObject : public ::testing::Test {
protected:
    void SetUp() override {
        // COM must be initialised before the object can be created.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link_)),
                  S_OK);
        ASSERT_EQ(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)), S_OK);
    }
    void TearDown() override {
        // Both pointers are released before CoFreeUnusedLibraries, so nothing holds the server;
        // the null checks cover a SetUp that stopped partway.
        if (file_) file_->Release();
        if (link_) link_->Release();
        CoFreeUnusedLibraries();
        EXPECT_TRUE(LoadedServers().empty());  // no object left: the module went
        CoUninitialize();
    }
    // IPersistFile::Load takes a wide path, so the narrow one is converted first.
    HRESULT Load(const std::string& path) { return file_->Load(vpr::locale::ToWide(path).c_str(), 0); }

    // The machine outlives TearDown, so the release calls still run against it.
    vpr::testing::TempMachine machine_;
    IShellLinkA* link_ = nullptr;
    IPersistFile* file_ = nullptr;
};

TEST_F(ShellLinkObject, SavesInThePublicFormatAndLoadsBack) {
    { std::ofstream(machine_.HostPath("C:\\WINDOWS\\NOTEPAD.EXE")) << "x"; }
    ASSERT_EQ(link_->SetPath("C:\\WINDOWS\\NOTEPAD.EXE"), S_OK);
    link_->SetArguments("readme.txt");
    link_->SetDescription("Edit the readme");
    link_->SetIconLocation("C:\\WINDOWS\\NOTEPAD.EXE", 2);
    // The setters mark the object dirty, so IsDirty returns S_OK.
    EXPECT_EQ(file_->IsDirty(), S_OK);
    ASSERT_EQ(file_->Save(u"C:\\WINDOWS\\Desktop\\Notes.lnk", TRUE), S_OK);

    ShellLink read;
    std::string error;
    ASSERT_TRUE(ReadShellLinkFile("C:\\WINDOWS\\Desktop\\Notes.lnk", &read, &error)) << error;
    EXPECT_EQ(ShellLinkTargetPath(read), "C:\\WINDOWS\\NOTEPAD.EXE");
    EXPECT_EQ(read.arguments, "readme.txt");
    EXPECT_EQ(read.iconIndex, 2);

    IShellLinkA* other = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&other)),
              S_OK);
    IPersistFile* otherFile = nullptr;
    other->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&otherFile));
    // The path differs only in case and still loads the file saved above.
    ASSERT_EQ(otherFile->Load(u"C:\\WINDOWS\\DESKTOP\\NOTES.LNK", 0), S_OK);
    // An 8-byte buffer holds 7 characters and the NUL.
    char text[8];
    EXPECT_EQ(other->GetDescription(text, sizeof(text)), S_OK);
    EXPECT_STREQ(text, "Edit th");  // cut to the buffer and terminated
    char path[MAX_PATH];
    EXPECT_EQ(other->GetPath(path, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_STREQ(path, "C:\\WINDOWS\\NOTEPAD.EXE");
    otherFile->Release();
    other->Release();
}

// However a shortcut to a file-system target is made, its file carries link
// information (the volume and the local base path) and the target's
// attributes, size and times; a shortcut into a name space has none.
TEST_F(ShellLinkObject, EveryWayToAPathTargetCarriesLinkInformationAndTheTargetsFacts) {
    const std::string target = "C:\\WINDOWS\\NOTEPAD.EXE";
    { std::ofstream(machine_.HostPath(target)) << "program"; }
    // The find data supplies the attributes and times the saved link must carry.
    WIN32_FIND_DATAA entry{};
    HANDLE find = FindFirstFileA(target.c_str(), &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    DWORD serial = 0;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    const IdListBytes targetList = *FileSystemIdList(target);
    constexpr GUID kNameSpace = {0x5B2D7E10, 0x4C3A, 0x11D0, {0x9E, 0x61, 0x00, 0xA0, 0xC9, 0xD4, 0xF2, 0x7B}};
    const IdListBytes nameSpaceList = NameSpaceIdList(kNameSpace);
    // Runs one setter on the fixture's link, then saves it to the shared path.
    auto saved = [this](const std::function<void()>& set) {
        set();
        EXPECT_EQ(file_->Save(u"C:\\WINDOWS\\Desktop\\Made.lnk", TRUE), S_OK);
    };
    struct Case {
        const char* what;
        std::function<void()> make;  // writes C:\WINDOWS\Desktop\Made.lnk
        bool toPath;
    } cases[] = {
        {"the codec from a path", [&] { std::string e; WriteShellLinkFile("C:\\WINDOWS\\Desktop\\Made.lnk", ShellLinkToPath("c:\\windows\\notepad.exe"), &e); }, true},
        {"the codec from a list", [&] { std::string e; WriteShellLinkFile("C:\\WINDOWS\\Desktop\\Made.lnk", ShellLinkToIdList(targetList), &e); }, true},
        {"SetPath", [&] { saved([&] { link_->SetPath(target.c_str()); }); }, true},
        {"SetIDList", [&] { saved([&] { link_->SetIDList(reinterpret_cast<LPCITEMIDLIST>(targetList.data())); }); }, true},
        {"SetIDList into a name space", [&] { saved([&] { link_->SetIDList(reinterpret_cast<LPCITEMIDLIST>(nameSpaceList.data())); }); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        ShellLink read;
        std::string error;
        ASSERT_TRUE(ReadShellLinkFile("C:\\WINDOWS\\Desktop\\Made.lnk", &read, &error)) << error;
        if (!c.toPath) {
            EXPECT_FALSE(read.linkInfo);
            EXPECT_EQ(read.fileAttributes, 0u);
            EXPECT_EQ(read.idList, nameSpaceList);
            continue;
        }
        EXPECT_EQ(read.idList, targetList);
        ASSERT_TRUE(read.linkInfo);
        EXPECT_EQ(read.linkInfo->localBasePath, target);
        EXPECT_EQ(read.linkInfo->driveType, static_cast<uint32_t>(DRIVE_FIXED));
        EXPECT_EQ(read.linkInfo->driveSerialNumber, serial);
        EXPECT_EQ(read.fileAttributes, entry.dwFileAttributes);
        // 7 is the length of "program".
        EXPECT_EQ(read.fileSize, 7u);
        auto time = [](const FILETIME& t) { return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
        EXPECT_EQ(read.writeTime, time(entry.ftLastWriteTime));
        EXPECT_EQ(read.creationTime, time(entry.ftCreationTime));
        EXPECT_EQ(read.accessTime, time(entry.ftLastAccessTime));
        // This guards against the write time and the expected time both being zero.
        EXPECT_NE(read.writeTime, 0u);
    }
}

// A list read from a file is handed out whole, with 16 zero bytes after its
// terminator; a file whose list is malformed is refused.
TEST_F(ShellLinkObject, GetIDListHandsOutCheckedListsOnly) {
    ShellLink link;
    link.idList = {4, 0, 'k', 0, 0, 0};  // one short item
    std::string error;
    ASSERT_TRUE(WriteShellLinkFile("C:\\WINDOWS\\Desktop\\short.lnk", link, &error));
    ASSERT_EQ(Load("C:\\WINDOWS\\Desktop\\short.lnk"), S_OK);
    // The baseline is taken after Load, so the object's own copy of the list is not counted.
    size_t before = LiveTaskBlocks();
    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(link_->GetIDList(&list), S_OK);
    IMalloc* malloc = nullptr;
    SHGetMalloc(&malloc);
    // The 6-byte list plus 16 zero bytes gives 22.
    EXPECT_EQ(malloc->GetSize(list), 6u + 16u);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(list);
    // Offsets 4 to 19 cover the terminator and the zero bytes after it.
    for (size_t i = 4; i < 20; ++i) EXPECT_EQ(bytes[i], 0) << i;
    malloc->Free(list);
    malloc->Release();
    EXPECT_EQ(LiveTaskBlocks(), before);

    std::vector<uint8_t> bytesOnDisk = EncodeShellLink(link);
    // A count of 1 is refused, as with the `one` case that CheckIdList rejects in the ID list
    // tests.
    bytesOnDisk[78] = 1;  // an item count of 1
    { std::ofstream(machine_.HostPath("C:\\WINDOWS\\Desktop\\bad.lnk"), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytesOnDisk.data()), bytesOnDisk.size()); }
    EXPECT_EQ(Load("C:\\WINDOWS\\Desktop\\bad.lnk"), E_FAIL);
    // A missing file fails with the same E_FAIL.
    EXPECT_EQ(Load("C:\\WINDOWS\\Desktop\\missing.lnk"), E_FAIL);
}

}  // namespace
