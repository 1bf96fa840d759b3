// Icons read from files: the test program's own icon groups, icon files,
// 16-bit and 32-bit Windows programs, and files that carry none or carry
// damaged ones.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icon_test_files.h"
#include "windows_programs.h"
#include "snapin/pages/icon_file.h"
#include "vpr/testing/temp_machine.h"
#include "vpr/win/module.h"
#include "vpr/win/resource_format.h"

using namespace icon_test;

namespace {

class IconFileTest : public ::testing::Test {
protected:
    // Writes a module file that carries the given resources.
    std::string WriteModule(const std::string& name, const std::vector<vpr::win::ResourceEntry>& entries) {
        // WriteModuleContainer is given the host path of a file that already exists; the seven
        // stub bytes are that file, and a zero return counts as success.
        std::string path = "C:\\" + name;
        WriteBytes(machine_, path, {0x7F, 'E', 'L', 'F', 1, 2, 3});
        EXPECT_EQ(vpr::win::WriteModuleContainer(machine_.HostPath(path), vpr::win::EncodeContainer(entries)), 0u);
        return path;
    }
    // The widths of the icons the browser lists for the file (0 for a group
    // that shows none).
    static std::vector<int> Listed(const std::string& file) {
        std::vector<int> widths;
        // IconSize measures each handle and then destroys it, so nothing leaks; a null handle adds
        // a 0 in its place.
        for (HICON icon : ExtractFileIcons(nullptr, file.c_str())) widths.push_back(IconSize(icon));
        return widths;
    }
    int Image(const std::string& file, int index, std::vector<uint8_t>* bytes) {
        // The buffer is zero-filled to kIconImageBufferSize before the call, then cut down to the
        // length BuildIconFileImage returns, so a return of 0 leaves the vector empty.
        bytes->assign(kIconImageBufferSize, 0);
        int length = BuildIconFileImage(nullptr, file.c_str(), index, bytes->data());
        bytes->resize(static_cast<size_t>(length));
        return length;
    }

    // Its files last as long as the fixture, so every test starts from a fresh machine.
    vpr::testing::TempMachine machine_;
};

TEST_F(IconFileTest, BuiltModuleListsItsGroupsAndHandsThemBackAsIconFiles) {
    std::string program = ProgramPath();
    IconResourceTable table;
    ASSERT_TRUE(FindIconResources(program.c_str(), &table));
    // The four images split as two in the first group and one in each of the others, so the first
    // group is the only one that gives a two-entry icon file.
    ASSERT_EQ(table.groups.size(), 3u);  // colours, 16x16 monochrome, 48x48
    ASSERT_EQ(table.images.size(), 4u);
    EXPECT_EQ(IconGroupCount(nullptr, program.c_str()), 3);
    // The third group lists as 0 because its only image is 48x48, which ExtractFileIcons does not
    // show.
    EXPECT_EQ(Listed(program), (std::vector<int>{32, 16, 0}));

    EXPECT_EQ(IconSize(ExtractIconFromFile(nullptr, program.c_str(), 0)), 32);
    EXPECT_EQ(IconSize(ExtractIconFromFile(nullptr, program.c_str(), 1)), 16);
    EXPECT_EQ(ExtractIconFromFile(nullptr, program.c_str(), 2), nullptr);  // 48x48 is no icon size
    // Index 3 is one past the last of the three groups.
    EXPECT_EQ(ExtractIconFromFile(nullptr, program.c_str(), 3), nullptr);

    std::vector<uint8_t> image;
    ASSERT_GT(Image(program, 0, &image), 0);
    // The icon file header is reserved 0, type 1, then the entry count: two, for the first group's
    // two images.
    ASSERT_EQ(U16(image, 0), 0);
    ASSERT_EQ(U16(image, 2), 1);
    ASSERT_EQ(U16(image, 4), 2);
    // Image data starts after the 6-byte header and two 16-byte entries, at 6 + 32 = 38.
    size_t offset = 6 + 2 * 16;
    for (int i = 0; i < 2; ++i) {
        const uint8_t* entry = image.data() + 6 + 16 * i;
        // This relies on table.images listing the first group's two images first and in the
        // group's order.
        const auto& source = table.images[static_cast<size_t>(i)].data;
        EXPECT_EQ(entry[0], i == 0 ? 32 : 16);
        EXPECT_EQ(entry[1], i == 0 ? 32 : 16);
        EXPECT_EQ(entry[2], 16);
        EXPECT_EQ(U16(image, 6 + 16 * i + 4), 0);  // planes and bit count are left 0
        EXPECT_EQ(U32(image, 6 + 16 * i + 8), source.size());
        // Offsets run on from 38: the second image starts at 38 plus the first image's length.
        EXPECT_EQ(U32(image, 6 + 16 * i + 12), offset);
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + static_cast<long>(offset),
                                       image.begin() + static_cast<long>(offset + source.size())),
                  source);
        offset += source.size();
    }
    // The file ends right after the last image, with no padding.
    EXPECT_EQ(image.size(), offset);
    // The group whose image cannot be shown is still handed back whole.
    ASSERT_GT(Image(program, 2, &image), 0);
    // The 48x48 group gives a one-entry file whose width byte is 48.
    EXPECT_EQ(U16(image, 4), 1);
    EXPECT_EQ(image[6], 48);
}

TEST_F(IconFileTest, IconFilesHoldOneIconAndAreHandedBackWhole) {
    std::vector<uint8_t> file = IcoFile({DibImage(32, 4), DibImage(16, 4)});
    // The test expects both an upper-case ".ICO" and a mixed-case ".Icon" suffix to count as icon
    // files.
    for (const char* name : {"C:\\APP.ICO", "C:\\app.Icon"}) {
        SCOPED_TRACE(name);
        WriteBytes(machine_, name, file);
        EXPECT_TRUE(IsIconFile(nullptr, name));
        EXPECT_EQ(IconGroupCount(nullptr, name), 1);
        // Only one group is counted, and the icon taken from it is the 32x32 image that comes
        // first.
        EXPECT_EQ(IconSize(ExtractIconFromFile(nullptr, name, 0)), 32);
        EXPECT_EQ(Listed(name), std::vector<int>{32});
        std::vector<uint8_t> image;
        // The returned length is the whole file, and the returned bytes match it byte for byte.
        EXPECT_EQ(Image(name, 0, &image), static_cast<int>(file.size()));
        EXPECT_EQ(image, file);
    }

    // 32768 bytes and more: the icon shows, no image is handed back.
    std::vector<uint8_t> big = IcoFile(std::vector<std::vector<uint8_t>>(6, DibImage(64, 8)));
    // Each 64x64 8-bit image is 40 + 1024 + 4096 + 512 = 5672 bytes. Six of them plus the 102-byte
    // header and entries make 34,134 bytes.
    ASSERT_GE(big.size(), 32768u);
    WriteBytes(machine_, "C:\\BIG.ICO", big);
    EXPECT_NE(ExtractIconFromFile(nullptr, "C:\\BIG.ICO", 0), nullptr);
    std::vector<uint8_t> image;
    EXPECT_EQ(Image("C:\\BIG.ICO", 0, &image), 0);

    // A cut icon file is not an icon file, and carries no resources either.
    WriteBytes(machine_, "C:\\CUT.ICO", std::vector<uint8_t>(file.begin(), file.begin() + 300));
    EXPECT_FALSE(IsIconFile(nullptr, "C:\\CUT.ICO"));
    EXPECT_EQ(IconGroupCount(nullptr, "C:\\CUT.ICO"), 0);
    EXPECT_EQ(ExtractIconFromFile(nullptr, "C:\\CUT.ICO", 0), nullptr);
    EXPECT_EQ(Image("C:\\CUT.ICO", 0, &image), 0);
    // Without a full stop a name is never an icon file.
    WriteBytes(machine_, "C:\\APPICO", file);
    EXPECT_FALSE(IsIconFile(nullptr, "C:\\APPICO"));
}

TEST_F(IconFileTest, FilesWithoutIconsOrWithDamagedOnesGiveNothing) {
    using vpr::win::ResourceEntry;
    using vpr::win::ResourceId;
    // Builds a raw group: a type, a claimed count, and `entries` copies of one 14-byte entry for a
    // 16x16 16-colour image. The entry's length field is 0 and it names image `imageId`.
    auto group = [](uint16_t type, uint16_t count, size_t entries, uint16_t imageId) {
        std::vector<uint8_t> g = {0, 0, static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                                  static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
        for (size_t i = 0; i < entries; ++i) {
            uint8_t e[14] = {16, 16, 16, 0, 1, 0, 4, 0, 0, 0, 0, 0, static_cast<uint8_t>(imageId),
                             static_cast<uint8_t>(imageId >> 8)};
            g.insert(g.end(), e, e + 14);
        }
        // Every group built here is group-icon resource 1, so a case holds at most one group
        // unless renamed.
        return ResourceEntry{ResourceId::Number(vpr::win::kResGroupIcon), ResourceId::Number(1), g};
    };
    // This is the only image in these modules, id 1; a group naming any other id finds nothing.
    ResourceEntry icon{ResourceId::Number(vpr::win::kResIcon), ResourceId::Number(1), DibImage(16, 4)};
    ResourceEntry strings{ResourceId::Number(vpr::win::kResString), ResourceId::Number(1),
                          vpr::win::EncodeStringBlock({"x"})};
    struct Case {
        const char* what;
        std::vector<ResourceEntry> entries;
        int groups;
        bool icon;
    };
    // In the last case the directory alone would be 6 + 65,535 × 16 = 1,048,566 bytes.
    const Case cases[] = {
        {"no icons", {strings}, 0, false},
        {"group of another type", {group(2, 1, 1, 1), icon}, 1, false},
        {"cut group table", {group(1, 3, 1, 1), icon}, 1, false},
        {"image missing", {group(1, 1, 1, 7), icon}, 1, false},
        // The icon shows; its directory alone would not fit an image.
        {"more entries than an image holds", {group(1, 0xFFFF, 0xFFFF, 1), icon}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same CASE.DLL, so no earlier case's resources remain.
        std::string file = WriteModule("CASE.DLL", c.entries);
        EXPECT_EQ(IconGroupCount(nullptr, file.c_str()), c.groups);
        EXPECT_EQ(IconSize(ExtractIconFromFile(nullptr, file.c_str(), 0)), c.icon ? 16 : 0);
        std::vector<uint8_t> image;
        // No case here yields an icon file image, not even the one whose icon shows.
        EXPECT_EQ(Image(file, 0, &image), 0);
    }

    // A plain file, a missing one, a module whose container is damaged.
    WriteBytes(machine_, "C:\\README.TXT", {'h', 'i'});
    EXPECT_EQ(IconGroupCount(nullptr, "C:\\README.TXT"), 0);
    EXPECT_EQ(IconGroupCount(nullptr, "C:\\MISSING.DLL"), 0);
    EXPECT_TRUE(Listed("C:\\MISSING.DLL").empty());
    // The test program is copied so that one byte of its attached container can be damaged without
    // touching the real file.
    std::vector<uint8_t> program = ReadBytes(ProgramPath());
    uint64_t containerAt = 0;
    // The 8 bytes that start 24 bytes before the end are read as a little-endian offset; the loop
    // goes from the highest byte down, shifting each one in.
    for (int i = 7; i >= 0; --i) containerAt = containerAt << 8 | program[program.size() - 24 + static_cast<size_t>(i)];
    // Inverting one byte 20 bytes into the container is enough for the lookup to reject it.
    program[containerAt + 20] ^= 0xFF;
    WriteBytes(machine_, "C:\\DAMAGED.EXE", program);
    IconResourceTable table;
    EXPECT_FALSE(FindIconResources("C:\\DAMAGED.EXE", &table));
    // A failed lookup leaves the table with no groups.
    EXPECT_TRUE(table.groups.empty());
    EXPECT_EQ(ExtractIconFromFile(nullptr, "C:\\DAMAGED.EXE", 0), nullptr);

    // Beyond 120 groups the rest are dropped.
    std::vector<ResourceEntry> many;
    // 130 groups named 1 to 130, all pointing to the same image 1.
    for (uint16_t i = 1; i <= 130; ++i) {
        ResourceEntry g = group(1, 1, 1, 1);
        g.name = ResourceId::Number(i);
        many.push_back(g);
    }
    many.push_back(icon);
    std::string file = WriteModule("MANY.DLL", many);
    EXPECT_EQ(IconGroupCount(nullptr, file.c_str()), 120);
    // Index 119 is the last group kept and still gives the 16x16 icon.
    EXPECT_EQ(IconSize(ExtractIconFromFile(nullptr, file.c_str(), 119)), 16);
}

TEST_F(IconFileTest, WindowsProgramsListTheirGroupsThroughTheirOwnTables) {
    const std::vector<uint8_t> colors32 = DibImage(32, 4), colors16 = DibImage(16, 4), mono16 = DibImage(16, 1);
    // Group 1 holds images 1 and 2 (32x32 and 16x16 at 4 bits); group 2 holds only image 3, the
    // monochrome 16x16.
    const std::vector<Resource> icons = IconResources({{{1, colors32}, {2, colors16}}, {{3, mono16}}});
    // Past the size that is read whole, the file is read piece by piece.
    std::vector<uint8_t> large = PeProgram(icons);
    // 8 << 20 | 1 is 8,388,609 bytes, one byte over 8 MiB, with zero padding after the program.
    large.resize(8 << 20 | 1);
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"a 32-bit program", PeProgram(icons)},
        {"a 32-bit program of over 8 MiB", large},
        {"a 64-bit program, whose optional header is longer", PeProgram(icons, true)},
        {"a 16-bit program, resources on 16-byte units", NeProgram(icons, 4)},
        {"a 16-bit program, resources on single bytes", NeProgram(icons, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(machine_, "C:\\PROGRAM.EXE", c.file);
        const char* name = "C:\\PROGRAM.EXE";
        EXPECT_EQ(IconGroupCount(nullptr, name), 2);
        EXPECT_EQ(IconSize(ExtractIconFromFile(nullptr, name, 0)), 32);
        EXPECT_EQ(IconSize(ExtractIconFromFile(nullptr, name, 1)), 16);
        // Index 2 is past the two groups.
        EXPECT_EQ(ExtractIconFromFile(nullptr, name, 2), nullptr);
        EXPECT_EQ(Listed(name), (std::vector<int>{32, 16}));
        // The first group handed back as an icon file: both images, each as
        // the program holds it (a 16-bit program's up to its next unit).
        std::vector<uint8_t> image;
        ASSERT_GT(Image(name, 0, &image), 0);
        ASSERT_EQ(U16(image, 4), 2);
        size_t offset = 6 + 2 * 16;
        for (const auto* source : {&colors32, &colors16}) {
            // The bool picks the entry: 6 for the 32x32 image, 22 for the 16x16 one.
            size_t entry = 6 + 16 * static_cast<size_t>(source == &colors16);
            size_t size = U32(image, entry + 8);
            // Byte 4 of a DibImage is the low byte of its width, which is what the entry's width
            // byte must hold.
            EXPECT_EQ(image[entry], (*source)[4]);
            EXPECT_EQ(U32(image, entry + 12), offset);
            // An image may be longer than its source: with shift 4, the 744-byte 32x32 image takes
            // 47 units, 752 bytes.
            ASSERT_GE(size, source->size());
            ASSERT_LE(offset + size, image.size());
            EXPECT_TRUE(std::equal(source->begin(), source->end(), image.begin() + static_cast<long>(offset)));
            offset += size;
        }
        EXPECT_EQ(image.size(), offset);
    }

    // An image in two languages: the one the directory lists first is used.
    std::vector<Resource> languages = IconResources({{{1, colors32}}});
    // Language 0x407 sorts before the default 0x409, so the directory lists this monochrome image
    // first.
    languages.push_back({kIconType, 1, DibImage(32, 1), 0x407});
    WriteBytes(machine_, "C:\\LANGS.DLL", PeProgram(languages));
    std::vector<uint8_t> image;
    ASSERT_GT(Image("C:\\LANGS.DLL", 0, &image), 0);
    // The file holds one entry, so the image starts at 6 + 16.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 6 + 16, image.end()), DibImage(32, 1));
}

TEST_F(IconFileTest, DamagedWindowsProgramsGiveWhatTheyHoldWhole) {
    const std::vector<Resource> icons = IconResources({{{1, DibImage(32, 4)}}});
    const std::vector<uint8_t> pe = PeProgram(icons), ne = NeProgram(icons, 4);
    auto changed = [](std::vector<uint8_t> file, size_t at, uint32_t value, int bytes) {
        PutAt(&file, at, value, bytes);
        return file;
    };
    auto cut = [](const std::vector<uint8_t>& file, size_t size) {
        return std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(size));
    };
    // Where the PE's section header and resource directory lie.
    const size_t peSection = 64 + 24 + 224, peRoot = 0x200;
    // The group resource (type 14) is placed after the icon (type 3), so it ends the file; its 20
    // bytes are counted back from the end.
    const size_t peGroupData = pe.size() - GroupOf({{1, DibImage(32, 4)}}).size();
    // NE offset 128+2+8+12+8 skips the shift, the icon type header with its one entry, and the
    // group type header, landing on the group's unit offset. PE peRoot+28 is the second root
    // entry's target, the group type directory.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        int groups;
    } cases[] = {
        {"the whole 32-bit program", pe, 1},
        {"the whole 16-bit program", ne, 1},
        {"no new header", changed(pe, 60, 0, 4), 0},
        {"a new header past the end", changed(pe, 60, 0x7FFFFFF0, 4), 0},
        {"neither NE nor PE", changed(pe, 64, 'L' | 'E' << 8, 2), 0},
        {"an NE resource table where the resident names are", changed(ne, 64 + 38, 64, 2), 0},
        {"an NE alignment shift past 16", changed(ne, 128, 40, 2), 0},
        {"an NE group past the end", changed(ne, 128 + 2 + 8 + 12 + 8, 0xFFFF, 2), 0},
        {"no .rsrc section", changed(pe, peSection, 'x', 1), 0},
        {"a section count past the headers", changed(pe, 64 + 6, 0xFFFF, 2), 1},
        {"a group claiming more entries than the file holds", changed(pe, peGroupData + 4, 0xFFFF, 2), 0},
        {"a type directory that is the root again", changed(pe, peRoot + 16 + 8 + 4, 0x80000000u, 4), 0},
        {"a cut resource directory", cut(pe, peRoot + 20), 0},
        {"a cut DOS header", cut(pe, 40), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(machine_, "C:\\CASE.EXE", c.file);
        EXPECT_EQ(IconGroupCount(nullptr, "C:\\CASE.EXE"), c.groups);
        // An icon is expected only where a group is still counted, and then it is the 32x32 image.
        EXPECT_EQ(IconSize(ExtractIconFromFile(nullptr, "C:\\CASE.EXE", 0)), c.groups ? 32 : 0);
    }
}

// Tables that point at each other as no compiler lays them out cost no more
// than the file's size: each directory is walked once, however many entries
// lead to it, a group that claims more than the file holds is never read,
// and the table keeps no more bytes than the file has.
TEST_F(IconFileTest, SharedDirectoriesCostWhatTheFileHolds) {
    // The first case has 232 × 232 = 53,824 paths from the group type through the shared language
    // directory to one group.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<int> listed;
    } cases[] = {
        {"53,824 paths to one group claiming 65,535 entries", SharedDirectoriesProgram(0xFFFF), {}},
        {"the same group claiming one entry", SharedDirectoriesProgram(1), {}},
        {"and 120 paths to a whole group", SharedDirectoriesProgram(0xFFFF, 120), std::vector<int>(120, 16)},
        // Kept 120 times, the group would be 120 times the file.
        {"120 paths to a whole group of 2,000 entries", SharedDirectoriesProgram(0xFFFF, 120, 2000), {16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The read callback counts its calls. It refuses any span past the end, testing offset
        // before size so the subtraction cannot wrap.
        size_t reads = 0;
        IconResourceTable table;
        ASSERT_TRUE(FindExecutableIcons(
            [&](uint32_t offset, uint8_t* out, size_t size) {
                ++reads;
                if (offset > c.file.size() || size > c.file.size() - offset) return false;
                std::memcpy(out, c.file.data() + offset, size);
                return true;
            },
            c.file.size(), &table));
        // Fewer read calls than file bytes shows that shared directories are not re-read once for
        // each path.
        EXPECT_LT(reads, c.file.size());
        size_t kept = 0;
        for (const auto& group : table.groups) kept += group.size();
        for (const auto& image : table.images) kept += image.data.size();
        // Group and image bytes kept in the table together stay within the file's size.
        EXPECT_LE(kept, c.file.size());

        WriteBytes(machine_, "C:\\CRAFTED.EXE", c.file);
        EXPECT_EQ(Listed("C:\\CRAFTED.EXE"), c.listed);
    }
}

TEST(ChooseIconFromGroup, PrefersTheDisplaysSizeAndColoursThenSteps) {
    struct Image {
        uint8_t width, height, colors;
    };
    // Entries get ids 1, 2, 3 in order, so `chosen` is the position from 1, and 0 means no image
    // was chosen.
    auto group = [](std::vector<Image> images) {
        std::vector<uint8_t> g = {0, 0, 1, 0, static_cast<uint8_t>(images.size()), 0};
        uint16_t id = 1;
        for (const Image& i : images) {
            uint8_t e[14] = {i.width, i.height, i.colors, 0, 1, 0, 4, 0, 0, 0, 0, 0, static_cast<uint8_t>(id++), 0};
            g.insert(g.end(), e, e + 14);
        }
        return g;
    };
    struct Case {
        const char* what;
        std::vector<Image> images;
        int width, height, colors;
        uint16_t chosen;
    };
    // A colours byte of 0 stands for 256. In "fewer colours first", at 32x32 with 256 colours, the
    // two-colour 32x32 image (id 2) wins over the 256-colour 16x16 one.
    const Case cases[] = {
        {"size and colours", {{32, 32, 16}, {32, 32, 0}}, 32, 32, 256, 2},
        {"fewer colours first", {{16, 16, 0}, {32, 32, 2}}, 32, 32, 256, 2},
        {"then 16x16", {{64, 64, 16}, {16, 16, 16}}, 32, 32, 256, 2},
        {"then 64x64", {{48, 48, 16}, {64, 64, 16}}, 32, 32, 256, 2},
        {"one image of a usual size", {{16, 16, 16}}, 32, 32, 256, 1},
        {"one 48x48 image", {{48, 48, 0}}, 32, 32, 256, 0},
        {"no match: the first when usual", {{64, 32, 16}, {48, 48, 0}}, 32, 32, 16, 1},
        {"no match: nothing else", {{48, 48, 0}, {48, 48, 16}}, 32, 32, 256, 0},
        {"display colours off the cycle", {{48, 48, 0}, {48, 48, 16}}, 32, 32, 32, 0},
        {"system size off the cycle", {{48, 48, 0}, {48, 48, 16}}, 48, 40, 256, 0},
        {"wider than 64", {{128, 32, 16}, {128, 32, 0}}, 128, 32, 256, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The group is rebuilt for each case, and the call returns the chosen entry's id.
        EXPECT_EQ(ChooseIconFromGroup(group(c.images), c.width, c.height, c.colors), c.chosen);
    }
    // The header's type is 2, so even a one-entry group gives 0.
    EXPECT_EQ(ChooseIconFromGroup({0, 0, 2, 0, 1, 0}, 32, 32, 256), 0);  // not an icon group
}

}  // namespace
