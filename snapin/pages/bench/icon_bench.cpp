// The icon browser's listing of crafted programs, whose resource tables
// point at each other as no compiler lays them out, against its listing of
// a well-formed program of 120 groups, each with its own image:
//  - a 4,302-byte program whose 53,824 paths through shared directories
//    lead to one group claiming 65,535 entries it does not hold;
//  - the same with 120 paths to a whole group, which it lists;
//  - a 1 MB program of 65,280 paths through distinct directories;
//  - a 1 MB group, which the file holds, named 120 times.
// The goal is the administrator's: any file up to 1 MB lists in under a
// second. Run by hand from a release tree (scripts/bench.sh).
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "icon_test_files.h"
#include "snapin/pages/icon_file.h"
#include "vpr/testing/bench.h"
#include "vpr/testing/temp_machine.h"
#include "windows_programs.h"

using namespace icon_test;
using vpr::testing::BenchWork;

namespace {

// 255 directories of 256 languages each, every one naming a 6-byte group
// that claims 65,535 entries, padded to 1 MB: the most paths the walk takes.
std::vector<uint8_t> DistinctDirectoriesProgram() {
    constexpr size_t kNames = 255, kLanguages = 256;
    constexpr uint32_t kSub = ResourceSection::kSubdirectory;
    ResourceSection s;
    uint32_t root = s.Directory(1), names = s.Directory(kNames), claiming = s.Place(16);
    s.Entry(root, 0, kGroupType, kSub | names);
    for (size_t i = 0; i < kNames; ++i) {
        uint32_t languages = s.Directory(kLanguages);
        s.Entry(names, i, static_cast<uint32_t>(i + 1), kSub | languages);
        for (size_t j = 0; j < kLanguages; ++j) s.Entry(languages, j, static_cast<uint32_t>(0x400 + j), claiming);
    }
    s.Place(1000000 - kPeRaw - s.Place(0) - 6);
    s.Data(GroupHeader(0xFFFF), claiming);
    return s.Program();
}

// The browser's listing of the file, `times` over, which must show
// `groups` icons.
BenchWork Listing(const std::string& file, size_t groups, size_t times) {
    return {times, [file, groups, times] {
                for (size_t i = 0; i < times; ++i) {
                    std::vector<HICON> icons = ExtractFileIcons(nullptr, file.c_str());
                    size_t shown = 0;
                    for (HICON icon : icons) shown += DestroyIcon(icon) ? 1 : 0;
                    if (icons.size() != groups || shown != groups)
                        throw std::runtime_error(file + " lists " + std::to_string(icons.size()) + " groups, " +
                                                 std::to_string(shown) + " with icons");
                }
            }};
}

}  // namespace

int main() {
    vpr::testing::PrintBenchHeader("icon_bench: the icon browser's listing of crafted programs");
    vpr::testing::TempMachine machine;
    std::vector<std::vector<std::pair<uint16_t, std::vector<uint8_t>>>> groups;
    for (uint16_t id = 1; id <= 120; ++id) groups.push_back({{id, DibImage(16, 1)}});
    WriteBytes(machine, "C:\\WELL.EXE", PeProgram(IconResources(groups)));
    const BenchWork wellFormed = Listing("C:\\WELL.EXE", 120, 20);

    const struct {
        std::string what;
        std::vector<uint8_t> file;
        size_t groups;
    } crafted[] = {
        {"53,824 paths", SharedDirectoriesProgram(0xFFFF), 0},
        {"and 120 whole groups", SharedDirectoriesProgram(0xFFFF, 120), 120},
        {"65,280 paths", DistinctDirectoriesProgram(), 0},
        // The table keeps no more bytes than the file has: the group once.
        {"a group named 120 times", SharedDirectoriesProgram(0xFFFF, 120, 0xFFFF), 1},
    };
    for (const auto& c : crafted) {
        WriteBytes(machine, "C:\\CRAFTED.EXE", c.file);
        vpr::testing::CompareBench("icons " + std::to_string(c.file.size()) + " B, " + c.what,
                                   Listing("C:\\CRAFTED.EXE", c.groups, 20), wellFormed, "ours >= 1/s");
    }
    return 0;
}
