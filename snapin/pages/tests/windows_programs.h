// Small Windows programs made on the spot for the icon tests: a 16-bit (NE)
// or 32-bit (PE) file that carries nothing but the resources given, laid out
// as those formats lay them out (a DOS header pointing at the new header,
// the NE resource table with its alignment shift, the PE ".rsrc" section
// with its three-level directory).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "icon_test_files.h"

namespace icon_test {

constexpr uint16_t kIconType = 3;
constexpr uint16_t kGroupType = 14;

struct Resource {
    uint16_t type = 0;
    uint16_t id = 0;
    std::vector<uint8_t> data;
    uint16_t language = 0x409;  // PE only
};

inline void PutAt(std::vector<uint8_t>* b, size_t at, uint32_t value, int bytes) {
    if (b->size() < at + static_cast<size_t>(bytes)) b->resize(at + static_cast<size_t>(bytes));
    for (int i = 0; i < bytes; ++i) (*b)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// An icon group naming the images by id (each square, as DibImage makes them).
inline std::vector<uint8_t> GroupOf(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& images) {
    std::vector<uint8_t> b;
    Put(&b, 0, 2);
    Put(&b, 1, 2);
    Put(&b, static_cast<uint32_t>(images.size()), 2);
    for (const auto& [id, image] : images) {
        PutImageEntry(&b, image);
        Put(&b, id, 2);
    }
    return b;
}

// The icon resources of groups of images: the images as type 3 under their
// ids, each group as type 14 under ids from 1.
inline std::vector<Resource> IconResources(
    const std::vector<std::vector<std::pair<uint16_t, std::vector<uint8_t>>>>& groups) {
    std::vector<Resource> resources;
    uint16_t groupId = 1;
    for (const auto& group : groups) {
        for (const auto& [id, image] : group) resources.push_back({kIconType, id, image});
        resources.push_back({kGroupType, groupId++, GroupOf(group)});
    }
    return resources;
}

// The DOS header every such program starts with: "MZ" and where the new
// header lies.
inline std::vector<uint8_t> DosHeader(uint32_t newHeader) {
    std::vector<uint8_t> b(64, 0);
    b[0] = 'M';
    b[1] = 'Z';
    PutAt(&b, 60, newHeader, 4);
    return b;
}

// A 16-bit program: offsets and lengths in the resource table count units
// of 1 << shift bytes, and each resource starts on such a unit.
inline std::vector<uint8_t> NeProgram(const std::vector<Resource>& resources, unsigned shift) {
    std::vector<uint8_t> b = DosHeader(64);
    PutAt(&b, 64, 'N' | 'E' << 8, 2);
    std::map<uint16_t, std::vector<const Resource*>> byType;
    for (const Resource& r : resources) byType[r.type].push_back(&r);
    size_t tableSize = 2 + 2;  // the shift and the closing type 0
    for (const auto& [type, list] : byType) tableSize += 8 + 12 * list.size();
    PutAt(&b, 64 + 36, 64, 2);                                     // the resource table, after the header
    PutAt(&b, 64 + 38, static_cast<uint32_t>(64 + tableSize), 2);  // the resident names, after it
    size_t unit = size_t{1} << shift;
    size_t data = (128 + tableSize + unit - 1) / unit * unit;
    size_t at = 128;
    PutAt(&b, at, shift, 2);
    at += 2;
    for (const auto& [type, list] : byType) {
        PutAt(&b, at, 0x8000u | type, 2);
        PutAt(&b, at + 2, static_cast<uint32_t>(list.size()), 2);
        at += 8;
        for (const Resource* r : list) {
            size_t units = (r->data.size() + unit - 1) / unit;
            PutAt(&b, at, static_cast<uint32_t>(data / unit), 2);
            PutAt(&b, at + 2, static_cast<uint32_t>(units), 2);
            PutAt(&b, at + 4, 0x1030, 2);  // moveable, pure
            PutAt(&b, at + 6, 0x8000u | r->id, 2);
            at += 12;
            b.resize(std::max(b.size(), data));
            b.insert(b.begin() + static_cast<long>(data), r->data.begin(), r->data.end());
            b.resize(data + units * unit);
            data += units * unit;
        }
    }
    PutAt(&b, at, 0, 2);
    return b;
}

// Where a made 32-bit program keeps its one section, ".rsrc": in the file
// and in memory.
constexpr uint32_t kPeRaw = 0x200, kPeVirtual = 0x3000;

// A 32-bit program (with wide, a 64-bit one, whose optional header is
// longer) whose one section, ".rsrc", holds the bytes given.
inline std::vector<uint8_t> PeWithResourceSection(const std::vector<uint8_t>& s, bool wide = false) {
    const uint16_t optionalSize = wide ? 240 : 224;
    std::vector<uint8_t> b = DosHeader(64);
    PutAt(&b, 64, 0x00004550, 4);                // "PE\0\0"
    PutAt(&b, 64 + 4, wide ? 0x8664 : 0x14C, 2);  // machine
    PutAt(&b, 64 + 6, 1, 2);                      // one section
    PutAt(&b, 64 + 20, optionalSize, 2);
    PutAt(&b, 64 + 24, wide ? 0x20B : 0x10B, 2);  // the optional header's magic
    size_t section = 64 + 24 + optionalSize;
    std::vector<uint8_t> header(40, 0);
    std::copy_n(".rsrc", 5, header.begin());
    PutAt(&header, 8, static_cast<uint32_t>(s.size()), 4);
    PutAt(&header, 12, kPeVirtual, 4);
    PutAt(&header, 16, static_cast<uint32_t>(s.size()), 4);
    PutAt(&header, 20, kPeRaw, 4);
    b.resize(section);
    b.insert(b.end(), header.begin(), header.end());
    b.resize(kPeRaw);
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// A 32-bit program (with wide, a 64-bit one) whose ".rsrc" section holds the
// resource directory: types, then ids, then languages, each level sorted.
inline std::vector<uint8_t> PeProgram(const std::vector<Resource>& resources, bool wide = false) {
    std::map<uint16_t, std::map<uint16_t, std::map<uint16_t, const Resource*>>> tree;
    for (const Resource& r : resources) tree[r.type][r.id][r.language] = &r;
    // Where each part of the section goes: directories, data entries, data.
    auto directorySize = [](size_t entries) { return 16 + 8 * entries; };
    size_t directories = directorySize(tree.size()), dataEntries = 0;
    for (const auto& [type, ids] : tree) {
        directories += directorySize(ids.size());
        for (const auto& [id, languages] : ids) {
            directories += directorySize(languages.size());
            dataEntries += 16 * languages.size();
        }
    }
    std::vector<uint8_t> s(directories + dataEntries, 0);
    size_t nextDirectory = 0, nextEntry = directories;
    auto directory = [&](size_t count) {
        size_t at = nextDirectory;
        PutAt(&s, at + 14, static_cast<uint32_t>(count), 2);  // entries by id
        nextDirectory += directorySize(count);
        return at;
    };
    size_t root = directory(tree.size()), i = 0;
    for (const auto& [type, ids] : tree) {
        size_t typeDirectory = directory(ids.size());
        PutAt(&s, root + 16 + 8 * i, type, 4);
        PutAt(&s, root + 16 + 8 * i++ + 4, 0x80000000u | static_cast<uint32_t>(typeDirectory), 4);
        size_t j = 0;
        for (const auto& [id, languages] : ids) {
            size_t idDirectory = directory(languages.size());
            PutAt(&s, typeDirectory + 16 + 8 * j, id, 4);
            PutAt(&s, typeDirectory + 16 + 8 * j++ + 4, 0x80000000u | static_cast<uint32_t>(idDirectory), 4);
            size_t k = 0;
            for (const auto& [language, resource] : languages) {
                PutAt(&s, idDirectory + 16 + 8 * k, language, 4);
                PutAt(&s, idDirectory + 16 + 8 * k++ + 4, static_cast<uint32_t>(nextEntry), 4);
                size_t data = (s.size() + 3) / 4 * 4;
                s.resize(data);
                s.insert(s.end(), resource->data.begin(), resource->data.end());
                PutAt(&s, nextEntry, static_cast<uint32_t>(kPeVirtual + data), 4);
                PutAt(&s, nextEntry + 4, static_cast<uint32_t>(resource->data.size()), 4);
                nextEntry += 16;
            }
        }
    }
    return PeWithResourceSection(s, wide);
}

// A ".rsrc" section laid out piece by piece, for resource trees of shapes
// no resource compiler makes. Offsets are the section's own.
class ResourceSection {
public:
    static constexpr uint32_t kSubdirectory = 0x80000000u;

    // Room for `size` zero bytes at the end, 4-byte aligned: its offset.
    uint32_t Place(size_t size) {
        size_t at = (bytes_.size() + 3) / 4 * 4;
        bytes_.resize(at + size, 0);
        return static_cast<uint32_t>(at);
    }
    // A directory of `entries` entries by id, to be filled with Entry.
    uint32_t Directory(size_t entries) {
        uint32_t at = Place(16 + 8 * entries);
        PutAt(&bytes_, at + 14, static_cast<uint32_t>(entries), 2);
        return at;
    }
    // Entry `i` of a directory: a name and a data entry, or a subdirectory
    // with kSubdirectory.
    void Entry(uint32_t directory, size_t i, uint32_t name, uint32_t target) {
        PutAt(&bytes_, directory + 16 + 8 * i, name, 4);
        PutAt(&bytes_, directory + 16 + 8 * i + 4, target, 4);
    }
    // A data entry naming `data`, placed after it (or, with `record`, the
    // data entry placed earlier).
    uint32_t Data(const std::vector<uint8_t>& data, uint32_t record = UINT32_MAX) {
        if (record == UINT32_MAX) record = Place(16);
        uint32_t at = Place(data.size());
        std::copy(data.begin(), data.end(), bytes_.begin() + at);
        PutAt(&bytes_, record, kPeVirtual + at, 4);
        PutAt(&bytes_, record + 4, static_cast<uint32_t>(data.size()), 4);
        return record;
    }
    std::vector<uint8_t> Program() const { return PeWithResourceSection(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// An icon group's 6-byte header that claims `count` entries.
inline std::vector<uint8_t> GroupHeader(uint16_t count) {
    return {0, 0, 1, 0, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
}

// A crafted program whose resource tree shares its directories: the group
// type's directory has 232 entries, all but the last leading to one
// directory of 232 languages that each name the same 6-byte group claiming
// `claimed` entries it does not hold (it ends the file). With `wholeGroups`,
// the last entry leads to a directory of that many languages naming one
// whole group of `wholeEntries` entries, each the one 16x16 image the
// program also carries; else it leads where the others do.
inline std::vector<uint8_t> SharedDirectoriesProgram(uint16_t claimed, size_t wholeGroups = 0,
                                                     size_t wholeEntries = 1) {
    constexpr size_t kShared = 232;
    constexpr uint32_t kSub = ResourceSection::kSubdirectory;
    ResourceSection s;
    uint32_t root = s.Directory(wholeGroups ? 2 : 1);
    uint32_t groups = s.Directory(kShared);
    uint32_t shared = s.Directory(kShared);
    uint32_t claiming = s.Place(16);
    for (size_t i = 0; i < kShared; ++i) {
        s.Entry(groups, i, static_cast<uint32_t>(i + 1), kSub | shared);
        s.Entry(shared, i, static_cast<uint32_t>(0x400 + i), claiming);
    }
    if (wholeGroups) {
        std::vector<uint8_t> image = DibImage(16, 1);
        uint32_t whole = s.Directory(wholeGroups);
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> images(wholeEntries, {1, image});
        uint32_t group = s.Data(GroupOf(images));
        for (size_t i = 0; i < wholeGroups; ++i) s.Entry(whole, i, static_cast<uint32_t>(0x400 + i), group);
        s.Entry(groups, kShared - 1, kShared, kSub | whole);
        uint32_t icons = s.Directory(1), languages = s.Directory(1);
        s.Entry(icons, 0, 1, kSub | languages);
        s.Entry(languages, 0, 0x409, s.Data(image));
        s.Entry(root, 0, kIconType, kSub | icons);
    }
    s.Entry(root, wholeGroups ? 1 : 0, kGroupType, kSub | groups);
    s.Data(GroupHeader(claimed), claiming);
    return s.Program();
}

}  // namespace icon_test
