// The icons of a Windows program or library, read from its own headers and
// resource table: the 16-bit (NE) table of typed blocks, or the 32-bit (PE)
// resource directory of the ".rsrc" section. The bytes come from outside:
// every offset, count and length is checked against what can be read, and
// the walk is bounded however the tables point at each other.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "snapin/pages/icon_file.h"

namespace {

constexpr uint16_t kResIcon = 3;
constexpr uint16_t kResGroupIcon = 14;
// A real icon image (64x64 at 32 bits with its mask) is well under this;
// larger claims are dropped rather than read.
constexpr uint32_t kMaxImageBytes = 0x10000;
constexpr size_t kGroupHeader = 6;
constexpr size_t kGroupEntry = 14;
// Resource directories are three levels deep (type, name, language); the
// walk reads at most this many directory entries in all.
constexpr int kDirectoryLevels = 3;
constexpr int kMaxDirectoryEntries = 1 << 16;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

class Reader {
public:
    Reader(const ReadFileBytes& read, uint64_t fileSize, IconResourceTable* table)
        : read_(read), fileSize_(fileSize), room_(fileSize), table_(table) {}

    bool Read(uint64_t offset, void* out, size_t size) const {
        return offset <= UINT32_MAX && read_(static_cast<uint32_t>(offset), static_cast<uint8_t*>(out), size);
    }

    // A group: its header and as many entries as it says, or nothing.
    void AddGroup(uint64_t offset) {
        if (table_->groups.size() >= kMaxIconGroups) return;
        uint8_t header[kGroupHeader];
        if (!Read(offset, header, sizeof header)) return;
        std::vector<uint8_t> group;
        if (ReadKept(offset, kGroupHeader + kGroupEntry * U16(header + 4), &group))
            table_->groups.push_back(std::move(group));
    }

    void AddImage(uint16_t id, uint64_t offset, uint32_t size) {
        std::vector<uint8_t> data;
        if (table_->images.size() < kMaxIconImages && size <= kMaxImageBytes && ReadKept(offset, size, &data))
            table_->images.push_back({id, std::move(data)});
    }

    bool Full() const {
        return table_->groups.size() >= kMaxIconGroups && table_->images.size() >= kMaxIconImages;
    }

    // The 16-bit resource table: an alignment shift, then blocks of a type
    // id and a count, each followed by its 12-byte entries, up to type 0.
    void ReadNeResources(uint64_t at) {
        uint8_t shiftBytes[2];
        if (!Read(at, shiftBytes, 2)) return;
        unsigned shift = U16(shiftBytes);
        if (shift > 16) return;  // offsets and lengths are 16 bits shifted into 32
        at += 2;
        for (;;) {
            uint8_t block[8];
            if (!Read(at, block, sizeof block) || U16(block) == 0) return;
            uint16_t type = U16(block), count = U16(block + 2);
            at += sizeof block;
            bool numbered = type & 0x8000;
            uint16_t number = type & 0x7FFF;
            for (uint16_t i = 0; i < count; ++i, at += 12) {
                if (!numbered || (number != kResGroupIcon && number != kResIcon)) continue;
                uint8_t entry[12];
                if (!Read(at, entry, sizeof entry)) return;
                uint64_t offset = static_cast<uint64_t>(U16(entry)) << shift;
                uint64_t length = static_cast<uint64_t>(U16(entry + 2)) << shift;
                uint16_t id = U16(entry + 6);
                if (number == kResGroupIcon)
                    AddGroup(offset);
                else if (id & 0x8000)
                    AddImage(id & 0x7FFF, offset, static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX)));
            }
        }
    }

    // One directory of the 32-bit resource tree at raw + offset: its
    // subdirectories are walked carrying their entry's name as the id; its
    // data entries give the resource's place in the file. A tree is a tree:
    // a directory that entries share, or that leads back to itself, is walked
    // only the first time it is reached.
    void WalkPeDirectory(uint64_t raw, uint32_t virtualAddress, uint32_t offset, uint16_t type, uint32_t id,
                         int level) {
        if (level > kDirectoryLevels || !walked_.insert(offset).second) return;
        uint8_t header[16];
        if (!Read(raw + offset, header, sizeof header)) return;
        uint32_t count = static_cast<uint32_t>(U16(header + 12)) + U16(header + 14);
        for (uint32_t i = 0; i < count && !Full(); ++i) {
            if (++entriesRead_ > kMaxDirectoryEntries) return;
            uint8_t entry[8];
            if (!Read(raw + offset + sizeof header + 8ull * i, entry, sizeof entry)) return;
            uint32_t name = U32(entry), target = U32(entry + 4);
            if (level == 1) {
                // The root: integer types of icons and groups only.
                if (!(target & 0x80000000u) || (name & 0x80000000u) || (name != kResIcon && name != kResGroupIcon))
                    continue;
                WalkPeDirectory(raw, virtualAddress, target & 0x7FFFFFFF, static_cast<uint16_t>(name), 0, level + 1);
            } else if (target & 0x80000000u) {
                WalkPeDirectory(raw, virtualAddress, target & 0x7FFFFFFF, type, name, level + 1);
            } else {
                uint8_t data[16];
                if (!Read(raw + target, data, sizeof data)) continue;
                int64_t at = static_cast<int64_t>(raw) + U32(data) - static_cast<int64_t>(virtualAddress);
                if (at < 0) continue;
                if (type == kResGroupIcon)
                    AddGroup(static_cast<uint64_t>(at));
                else if (!(id & 0x80000000u) && id <= 0xFFFF)  // a named image no group can name
                    AddImage(static_cast<uint16_t>(id), static_cast<uint64_t>(at), U32(data + 4));
            }
        }
    }

    // The section headers after the optional header; the first named
    // ".rsrc" holds the resource tree.
    void ReadPeResources(uint64_t header, const uint8_t* peHeader) {
        uint16_t sections = U16(peHeader + 6);
        uint64_t at = header + 24 + U16(peHeader + 20);
        for (uint16_t i = 0; i < sections; ++i, at += 40) {
            uint8_t section[40];
            if (!Read(at, section, sizeof section)) continue;  // a short read matches no name
            if (std::memcmp(section, ".rsrc\0\0\0", 8) != 0) continue;
            WalkPeDirectory(U32(section + 20), U32(section + 12), 0, 0, 0, 1);
            return;
        }
    }

private:
    // Reads `size` bytes at `offset` to be kept in the table: only what the
    // file holds, so a buffer is never sized by a count the file does not
    // back, and no more in all than the file's own size. Resources laid out
    // one after another never reach that; groups or images that share or
    // overlap their bytes do, and are dropped there.
    bool ReadKept(uint64_t offset, size_t size, std::vector<uint8_t>* out) {
        if (size == 0 || offset > fileSize_ || size > fileSize_ - offset || size > room_) return false;
        out->resize(size);
        if (!Read(offset, out->data(), size)) return false;
        room_ -= size;
        return true;
    }

    const ReadFileBytes& read_;
    const uint64_t fileSize_;
    uint64_t room_;  // what the table may still keep
    IconResourceTable* table_;
    int entriesRead_ = 0;
    std::unordered_set<uint32_t> walked_;  // the directories' offsets
};

}  // namespace

bool FindExecutableIcons(const ReadFileBytes& read, uint64_t fileSize, IconResourceTable* table) {
    *table = {};
    Reader reader(read, fileSize, table);
    uint8_t dos[64];
    if (!reader.Read(0, dos, sizeof dos) || U16(dos) != 0x5A4D) return false;
    uint32_t header = U32(dos + 60);
    if (header == 0) return true;
    uint8_t next[64];
    if (!reader.Read(header, next, sizeof next)) return true;
    if (U16(next) == 0x454E) {  // "NE"
        uint16_t resources = U16(next + 36), residentNames = U16(next + 38);
        if (resources != residentNames) reader.ReadNeResources(static_cast<uint64_t>(header) + resources);
    } else if (U32(next) == 0x00004550) {  // "PE\0\0"
        reader.ReadPeResources(header, next);
    }
    return true;
}
