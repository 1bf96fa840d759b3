/*
 * Tests the COM and shell layer of the emulated machine: GUID text and byte forms, the task
 * allocator's block count, item ID lists built from name spaces and file-system paths, special
 * folders on each platform, and change notifications. Most tests first create a TempMachine so
 * that paths such as C:\WINDOWS resolve to host files. The helpers SetWriteTime, DriveRoot,
 * EntryItem, OldItem and ListOf build the expected item bytes by hand. Those bytes are compared
 * with what FileSystemIdList produces and fed to PathFromIdList, IdListText and the comparison
 * functions. Lists are held as IdListBytes and reinterpreted as LPCITEMIDLIST wherever a shell
 * call wants a pointer.
 */
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <ctime>
#include <fstream>

#include "shlobj.h"
#include "vpr/com/change_notify.h"
#include "vpr/com/guid.h"
#include "vpr/com/id_list.h"
#include "vpr/com/special_folders.h"
#include "vpr/com/task_allocator.h"
#include "vpr/testing/temp_machine.h"

using namespace vpr::com;

namespace {

// One GUID shared by every test here; its braced text also appears literally in the junction names
// and expected list texts below, so changing it means changing those strings too.
constexpr GUID kNameSpace = {0x5B2D7E10, 0x4C3A, 0x11D0, {0x9E, 0x61, 0x00, 0xA0, 0xC9, 0xD4, 0xF2, 0x7B}};

TEST(Guids, TextAndBytesFollowTheStandardLayout) {
    // GuidText writes upper-case hex in braces, while ParseGuid below accepts the same GUID in
    // lower case.
    EXPECT_EQ(GuidText(kNameSpace), "{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}");
    EXPECT_EQ(ParseGuid("{5b2d7e10-4c3a-11d0-9e61-00a0c9d4f27b}"), std::optional<GUID>(kNameSpace));
    // Refused because the last group is one hex digit short.
    EXPECT_FALSE(ParseGuid("{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27}"));
    // Refused because it has no braces and carries two extra digits.
    EXPECT_FALSE(ParseGuid("5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B12"));
    uint8_t bytes[16];
    GuidToBytes(kNameSpace, bytes);
    // The first three fields are stored low byte first (5B2D7E10 becomes 10 7E 2D 5B), and the
    // last eight bytes are kept in order.
    const uint8_t expected[16] = {0x10, 0x7E, 0x2D, 0x5B, 0x3A, 0x4C, 0xD0, 0x11,
                                  0x9E, 0x61, 0x00, 0xA0, 0xC9, 0xD4, 0xF2, 0x7B};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
    EXPECT_EQ(GuidFromBytes(bytes), kNameSpace);
    OLECHAR text[39];
    // The returned count includes the terminating NUL: 38 characters of braced text plus one gives
    // 39.
    EXPECT_EQ(StringFromGUID2(kNameSpace, text, 39), 39);
    CLSID back{};
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, kNameSpace);
}

TEST(TaskAllocator, CountsLiveBlocksAndKnowsTheirSizes) {
    // Counts are taken relative to this baseline because other code may already hold live blocks.
    size_t before = LiveTaskBlocks();
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    void* a = malloc->Alloc(10);
    // Blocks from CoTaskMemAlloc and from the IMalloc share one count, so both raise it.
    void* b = CoTaskMemAlloc(3);
    EXPECT_EQ(LiveTaskBlocks(), before + 2);
    EXPECT_EQ(malloc->GetSize(a), 10u);
    EXPECT_EQ(malloc->DidAlloc(b), 1);
    int foreign = 0;
    // A stack address the allocator never handed out gives 0.
    EXPECT_EQ(malloc->DidAlloc(&foreign), 0);
    // Realloc may move the block, so the pointer is replaced; GetSize then reports the new size.
    a = malloc->Realloc(a, 100);
    EXPECT_EQ(malloc->GetSize(a), 100u);
    malloc->Free(a);
    CoTaskMemFree(b);
    // Freeing null is accepted and leaves the count unchanged.
    CoTaskMemFree(nullptr);
    EXPECT_EQ(LiveTaskBlocks(), before);
    malloc->Release();
}

TEST(IdLists, CheckRefusesBadCountsAndFindsTheEnd) {
    // One 4-byte item, then the 2-byte terminator, then a stray byte; the result of 6 (4 + 2)
    // stops at the terminator.
    const uint8_t good[] = {4, 0, 'a', 0, 0, 0, 0xEE};
    EXPECT_EQ(CheckIdList(good, sizeof(good)), 6u);
    // A count of 1 is smaller than the 2-byte count field itself, so the list is refused.
    const uint8_t one[] = {1, 0, 0, 0};
    EXPECT_EQ(CheckIdList(one, sizeof(one)), 0u);
    // A count of 9 runs past the 6 bytes given.
    const uint8_t past[] = {9, 0, 'a', 0, 0, 0};
    EXPECT_EQ(CheckIdList(past, sizeof(past)), 0u);
    // The item fits, but no zero terminator follows it.
    const uint8_t unterminated[] = {4, 0, 'a', 0};
    EXPECT_EQ(CheckIdList(unterminated, sizeof(unterminated)), 0u);
    EXPECT_EQ(CheckIdList(good, 0), 0u);
}

TEST(IdLists, NameSpaceAndFileSystemItemsAsPathsAndText) {
    vpr::testing::TempMachine machine;
    IdListBytes root = NameSpaceIdList(kNameSpace);
    // One 20-byte item (count 0x14) plus the 2-byte terminator gives 22.
    ASSERT_EQ(root.size(), 22u);
    EXPECT_EQ(root[0], 0x14);
    EXPECT_EQ(root[2], 0x1F);
    EXPECT_EQ(NameSpaceItemClass(reinterpret_cast<LPCITEMIDLIST>(root.data())), std::optional<CLSID>(kNameSpace));
    // The key item's 10 bytes hold its count and the name bytes; the tab byte in the name shows up
    // in the expected text as a backslash followed by t.
    const uint8_t key[] = {10, 0, 'P', 'e', 'r', 's', '\t', 'G', 'a', 0};
    IdListBytes keyList(key, key + sizeof(key));
    // The appended terminator makes keyList a complete one-item list of 12 bytes.
    keyList.insert(keyList.end(), {0, 0});
    IdListBytes both = ConcatIdLists(root, keyList);
    // Concatenation drops the first list's terminator: 22 + 12 - 2 = 32.
    EXPECT_EQ(both.size(), 22u + 12u - 2u);
    auto text = [](const IdListBytes& list) { return IdListText(reinterpret_cast<LPCITEMIDLIST>(list.data())); };
    EXPECT_EQ(text(both), "::{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}\\Pers\\tGa");
    EXPECT_EQ(text({0, 0}), "desktop");
    EXPECT_EQ(text({4, 0, 0, 0, 5, 0, 'a', 'b', 0, 0, 0}), "\\ab");  // a first item without text
    // A list that starts in a name space has no file-system path.
    EXPECT_FALSE(PathFromIdList(reinterpret_cast<LPCITEMIDLIST>(both.data())));

    auto desktop = FileSystemIdList("C:\\WINDOWS\\Desktop");
    ASSERT_TRUE(desktop);
    // The three items are the drive root, WINDOWS and Desktop.
    EXPECT_EQ(IdListItems(reinterpret_cast<LPCITEMIDLIST>(desktop->data())).size(), 3u);
    EXPECT_EQ(PathFromIdList(reinterpret_cast<LPCITEMIDLIST>(desktop->data())), "C:\\WINDOWS\\Desktop");
    // A junction directory leads into the name space: what follows is its items.
    auto junction = FileSystemIdList("C:\\WINDOWS\\Start Menu\\Apps.{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}");
    ASSERT_TRUE(junction);
    // The junction's file-system items come first as a path, and the name-space item follows as
    // text after it.
    EXPECT_EQ(text(ConcatIdLists(*junction, keyList)),
              "C:\\WINDOWS\\Start Menu\\Apps.{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}\\Pers\\tGa");
    // Only absolute paths give a list.
    EXPECT_FALSE(FileSystemIdList("relative\\name"));
}

// A host file's last write set to `when`; the DOS date and time of that
// moment in local time, from the host's own calendar.
std::pair<uint16_t, uint16_t> SetWriteTime(const std::string& hostPath, time_t when) {
    // utimes sets both the access and the modification time to `when`.
    timeval times[2] = {{when, 0}, {when, 0}};
    EXPECT_EQ(utimes(hostPath.c_str(), times), 0) << hostPath;
    tm local{};
    localtime_r(&when, &local);
    // DOS date packs years since 1980, month 1 to 12 and day into 7, 4 and 5 bits; DOS time packs
    // hours, minutes and seconds halved, so a local 14:30:41 becomes 14<<11 | 30<<5 | 20 = 29652.
    return {static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
            static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2)};
}

// The drive root "C:\\" as the documented layout lays it out: its name at
// offset 3, 25 bytes.
IdListBytes DriveRoot() {
    // The count byte in the head is 25 as well; every byte after "C:\" stays zero.
    IdListBytes item(25, 0);
    const uint8_t head[] = {25, 0, 0x2F, 'C', ':', '\\'};
    std::copy(std::begin(head), std::end(head), item.begin());
    return item;
}

// A folder or file item as the documented layout lays it out.
IdListBytes EntryItem(uint8_t kind, uint32_t size, std::pair<uint16_t, uint16_t> stamp, uint16_t attributes,
                      const std::string& name) {
    // Layout: a 2-byte count filled in last, the kind, a zero, a 4-byte size low byte first, then
    // the date, time and attributes, so the name starts at offset 14.
    IdListBytes item = {0, 0, kind, 0};
    for (int i = 0; i < 4; ++i) item.push_back(static_cast<uint8_t>(size >> (8 * i)));
    for (uint16_t v : {stamp.first, stamp.second, attributes}) {
        item.push_back(static_cast<uint8_t>(v));
        item.push_back(static_cast<uint8_t>(v >> 8));
    }
    item.insert(item.end(), name.begin(), name.end());
    item.push_back(0);
    // The name and its NUL are padded to an even length: "AB.TXT" gives 14 + 6 + 1 = 21, padded to
    // 22, while "NOTEPAD.EXE" gives 26 and needs no pad.
    if (item.size() % 2) item.push_back(0);
    // The count includes its own two bytes.
    item[0] = static_cast<uint8_t>(item.size());
    return item;
}

TEST(IdLists, FileSystemItemsFollowTheDocumentedLayout) {
    vpr::testing::TempMachine machine;
    { std::ofstream(machine.HostPath("C:\\WINDOWS\\NOTEPAD.EXE")) << "program"; }
    { std::ofstream(machine.HostPath("C:\\WINDOWS\\AB.TXT")) << "ab"; }
    // The folder's own time is set too, because the WINDOWS item carries it.
    const auto windows = SetWriteTime(machine.HostPath("C:\\WINDOWS"), 981173106);  // early February 2001
    const auto notepad = SetWriteTime(machine.HostPath("C:\\WINDOWS\\NOTEPAD.EXE"), 1000000000);
    const auto ab = SetWriteTime(machine.HostPath("C:\\WINDOWS\\AB.TXT"), 1000000001);
    // Attributes are cut to 16 bits because the item stores only two bytes of them.
    const uint16_t folder = static_cast<uint16_t>(GetFileAttributesA("C:\\WINDOWS"));
    const uint16_t file = static_cast<uint16_t>(GetFileAttributesA("C:\\WINDOWS\\NOTEPAD.EXE"));
    ASSERT_TRUE(folder & FILE_ATTRIBUTE_DIRECTORY);
    struct Case {
        const char* what;
        const char* path;
        size_t index;  // of the item checked
        IdListBytes item;
    } cases[] = {
        {"drive root: its name at offset 3, 25 bytes", "C:\\WINDOWS\\NOTEPAD.EXE", 0, DriveRoot()},
        {"folder", "C:\\WINDOWS\\NOTEPAD.EXE", 1, EntryItem(0x31, 0, windows, folder, "WINDOWS")},
        {"file, its name ending on an even count", "C:\\WINDOWS\\NOTEPAD.EXE", 2,
         EntryItem(0x32, 7, notepad, file, "NOTEPAD.EXE")},
        {"file, its name padded to an even count", "C:\\WINDOWS\\AB.TXT", 2, EntryItem(0x32, 2, ab, file, "AB.TXT")},
        {"missing file: no size, time or attributes", "C:\\WINDOWS\\NEW.TXT", 2,
         EntryItem(0x32, 0, {0, 0}, 0, "NEW.TXT")},
        {"missing folder before the last name", "C:\\NEW\\A.TXT", 1, EntryItem(0x31, 0, {0, 0}, 0, "NEW")},
        {"long name kept as it is", "C:\\WINDOWS\\Start Menu.{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}", 2,
         EntryItem(0x32, 0, {0, 0}, 0, "Start Menu.{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = FileSystemIdList(c.path);
        ASSERT_TRUE(list);
        auto items = IdListItems(reinterpret_cast<LPCITEMIDLIST>(list->data()));
        ASSERT_GT(items.size(), c.index);
        const uint8_t* item = reinterpret_cast<const uint8_t*>(items[c.index]);
        // Each item must match byte for byte, stamps and padding included.
        EXPECT_EQ(IdListBytes(item, item + items[c.index]->mkid.cb), c.item);
        // Every path, even one whose file or folder does not exist, must round-trip through the
        // list unchanged.
        EXPECT_EQ(PathFromIdList(reinterpret_cast<LPCITEMIDLIST>(list->data())), c.path);
    }
}

// The items are concatenated, then the 2-byte zero terminator is appended.
IdListBytes ListOf(std::initializer_list<IdListBytes> items) {
    IdListBytes list;
    for (const IdListBytes& item : items) list.insert(list.end(), item.begin(), item.end());
    list.push_back(0);
    list.push_back(0);
    return list;
}

// An item in the layout lists were first written in: u8 0 at offset 3, the
// name at offset 4, zero bytes up to at least 20 bytes.
IdListBytes OldItem(uint8_t kind, const std::string& name) {
    // The size is the larger of 20 and count field, kind bytes, name and NUL; "C:\" gives 4 + 3 +
    // 1 = 8 and is raised to 20, and the 43-character junction name gives 48.
    IdListBytes item(std::max<size_t>(20, 4 + name.size() + 1), 0);
    item[0] = static_cast<uint8_t>(item.size());
    item[2] = kind;
    std::copy(name.begin(), name.end(), item.begin() + 4);
    return item;
}

TEST(IdLists, OldListsAndOtherWritersItemsRead) {
    const std::string junction = "Apps.{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}";
    // The explicit stamp and attribute values matter only as bytes that reading must skip.
    IdListBytes withExtension = EntryItem(0x32, 7, {0x2A21, 0x0000}, 0x20, "NOTEPAD.EXE");
    // A later writer's extension data after the name.
    withExtension.insert(withExtension.end(), {8, 0, 4, 0, 0xEF, 0xBE, 1, 2});
    // The count is raised by the 8 extension bytes so that they lie inside the item.
    withExtension[0] = static_cast<uint8_t>(withExtension.size());
    IdListBytes unterminated = EntryItem(0x32, 0, {0, 0}, 0, "AB.TXT");
    // Removing the pad byte leaves 21 bytes that end in the name's NUL; overwriting that NUL with
    // 'X' leaves a name with no terminator inside the item.
    unterminated.pop_back();
    unterminated.back() = 'X';
    unterminated[0] = static_cast<uint8_t>(unterminated.size());
    struct Case {
        const char* what;
        IdListBytes list;
        std::optional<std::string> path;
    } cases[] = {
        {"old layout", ListOf({OldItem(0x2F, "C:\\"), OldItem(0x31, "WINDOWS"), OldItem(0x32, "NOTEPAD.EXE")}),
         "C:\\WINDOWS\\NOTEPAD.EXE"},
        {"old layout, names past offset 14",
         ListOf({OldItem(0x2F, "C:\\"), OldItem(0x31, "Start Menu"), OldItem(0x31, junction)}),
         "C:\\Start Menu\\" + junction},
        {"old and documented items mixed",
         ListOf({OldItem(0x2F, "C:\\"), EntryItem(0x31, 0, {0, 0}, 0x10, "WINDOWS"), OldItem(0x32, "A.TXT")}),
         "C:\\WINDOWS\\A.TXT"},
        {"extension data after the name",
         ListOf({DriveRoot(), withExtension}),
         "C:\\NOTEPAD.EXE"},
        {"a name without its NUL", ListOf({OldItem(0x2F, "C:\\"), unterminated}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = reinterpret_cast<LPCITEMIDLIST>(c.list.data());
        // A list the reader cannot follow gives no path.
        EXPECT_EQ(PathFromIdList(list), c.path);
        // For a file-system list the text is the same as the path.
        if (c.path) { EXPECT_EQ(IdListText(list), *c.path); }
    }
}

// Lists are compared as the shell compares them: file-system items by name
// without regard to case, whatever size, time or layout they carry; items
// past a junction into a name space byte for byte.
TEST(IdLists, SameListsAndPrefixesFollowNamesNotTheDisksFacts) {
    const std::string junction = "Apps.{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}";
    // These two lists differ only in their date/time stamps and the case of the name.
    const IdListBytes windows = ListOf({DriveRoot(), EntryItem(0x31, 0, {0x2A21, 0x1000}, 0x10, "WINDOWS")});
    const IdListBytes windowsLater = ListOf({DriveRoot(), EntryItem(0x31, 0, {0x2A22, 0x2000}, 0x10, "windows")});
    const IdListBytes windowsOld = ListOf({OldItem(0x2F, "C:\\"), OldItem(0x31, "WINDOWS")});
    const IdListBytes desktop = ListOf({DriveRoot(), EntryItem(0x31, 0, {0x2A22, 0x2000}, 0x10, "WINDOWS"),
                                        EntryItem(0x31, 0, {0x2A22, 0x2000}, 0x10, "Desktop")});
    const IdListBytes system = ListOf({DriveRoot(), EntryItem(0x31, 0, {0, 0}, 0x10, "WINDOWS"),
                                       EntryItem(0x31, 0, {0, 0}, 0x10, "SYSTEM")});
    // The items after the junction differ only in their stamps, so comparing them as bytes tells
    // them apart.
    auto intoNameSpace = [&](const std::string& name, std::pair<uint16_t, uint16_t> stamp) {
        return ListOf({DriveRoot(), EntryItem(0x31, 0, {0, 0}, 0x10, junction), EntryItem(0x31, 0, stamp, 0, name)});
    };
    struct Case {
        const char* what;
        IdListBytes list, other;
        bool same;
        bool startsWith;  // list starts with other
    } cases[] = {
        {"a folder whose time changed, named in another case", windows, windowsLater, true, true},
        {"the old layout and the documented one", windowsOld, windows, true, true},
        {"a folder below", desktop, windowsOld, false, true},
        {"a folder above", windows, desktop, false, false},
        {"a sibling", system, desktop, false, false},
        {"the desktop begins every list", desktop, {0, 0}, false, true},
        {"a name space's items compare as bytes", intoNameSpace("a", {0, 0}), intoNameSpace("a", {1, 0}), false, false},
        {"a name space's same items", intoNameSpace("a", {1, 0}), intoNameSpace("a", {1, 0}), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both argument orders are checked, so SameIdList must be symmetric.
        EXPECT_EQ(SameIdList(c.list, c.other), c.same);
        EXPECT_EQ(SameIdList(c.other, c.list), c.same);
        // The empty list {0, 0} counts as a prefix of every list.
        EXPECT_EQ(IdListStartsWith(c.list, c.other), c.startsWith);
    }
}

TEST(SpecialFolders, ListsAndPathsOnBothPlatforms) {
    struct Case {
        vpr::machine::Platform platform;
        int csidl;
        const char* path;  // nullptr: the machine has no such folder
    };
    const Case cases[] = {
        {vpr::machine::Platform::Win95, CSIDL_DESKTOPDIRECTORY, "C:\\WINDOWS\\Desktop"},
        {vpr::machine::Platform::Win95, CSIDL_STARTMENU, "C:\\WINDOWS\\Start Menu"},
        {vpr::machine::Platform::Win95, CSIDL_PROGRAMS, "C:\\WINDOWS\\Start Menu\\Programs"},
        {vpr::machine::Platform::Win95, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr},
        {vpr::machine::Platform::NT4, CSIDL_DESKTOPDIRECTORY, "C:\\WINDOWS\\Profiles\\USER\\Desktop"},
        {vpr::machine::Platform::NT4, CSIDL_COMMON_DESKTOPDIRECTORY, "C:\\WINDOWS\\Profiles\\All Users\\Desktop"},
        {vpr::machine::Platform::NT4, CSIDL_COMMON_STARTMENU, "C:\\WINDOWS\\Profiles\\All Users\\Start Menu"},
        {vpr::machine::Platform::NT4, CSIDL_COMMON_PROGRAMS, "C:\\WINDOWS\\Profiles\\All Users\\Start Menu\\Programs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        // Each case gets a fresh machine of its own platform.
        vpr::testing::TempMachine machine(c.platform);
        size_t before = LiveTaskBlocks();
        LPITEMIDLIST list = nullptr;
        HRESULT hr = SHGetSpecialFolderLocation(nullptr, c.csidl, &list);
        if (!c.path) {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        char path[MAX_PATH];
        EXPECT_TRUE(SHGetPathFromIDListA(list, path));
        EXPECT_STREQ(path, c.path);
        // Freeing the returned list brings the count back to the baseline, so the list comes from
        // the task allocator.
        CoTaskMemFree(list);
        EXPECT_EQ(LiveTaskBlocks(), before);
    }
}

TEST(SpecialFolders, TheDesktopIsTheEmptyListAndANameSpaceHasNoPath) {
    vpr::testing::TempMachine machine;
    LPITEMIDLIST desktop = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop), S_OK);
    // A zero count in the first item means the empty list.
    EXPECT_EQ(desktop->mkid.cb, 0);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(desktop, path));
    // The empty list resolves to the Win95 desktop directory.
    EXPECT_STREQ(path, "C:\\WINDOWS\\Desktop");
    CoTaskMemFree(desktop);
    IdListBytes root = NameSpaceIdList(kNameSpace);
    EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(root.data()), path));
    // On failure the buffer is left holding an empty string.
    EXPECT_STREQ(path, "");
}

TEST(ChangeNotify, RecordedInTheJournalAndHandedOn) {
    vpr::testing::TempMachine machine;
    std::vector<ChangeNotification> seen;
    // Each notification is copied into `seen` until the handler is cleared.
    SetChangeNotificationHandler([&](const ChangeNotification& n) { seen.push_back(n); });
    IdListBytes root = NameSpaceIdList(kNameSpace);
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATH | SHCNF_FLUSH, "C:\\WINDOWS\\Desktop", nullptr);
    // The list is given as bytes, and its journal entry uses the list's text form.
    SHChangeNotify(SHCNE_RMDIR, SHCNF_IDLIST, root.data(), nullptr);
    SHChangeNotify(SHCNE_RENAMEFOLDER, SHCNF_PATH, "C:\\A", "C:\\B");
    SetChangeNotificationHandler(nullptr);
    // With no handler set, this event reaches only the journal, so the journal holds four entries
    // and `seen` holds three.
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATH, "C:\\C", nullptr);

    std::vector<std::string> journal;
    for (const auto& entry : machine.machine()->ReadJournal()) {
        if (entry.kind == "notify") journal.push_back(entry.text);
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"UPDATEDIR C:\\WINDOWS\\Desktop",
                                                 "RMDIR ::{5B2D7E10-4C3A-11D0-9E61-00A0C9D4F27B}",
                                                 "RENAMEFOLDER C:\\A -> C:\\B", "CREATE C:\\C"}));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].paths);
    // A path notification also carries the path converted to a list.
    EXPECT_EQ(seen[0].list1, *FileSystemIdList("C:\\WINDOWS\\Desktop"));
    EXPECT_EQ(seen[1].list1, root);
    EXPECT_EQ(seen[2].text2, "C:\\B");
}

}  // namespace
