#include "module_image.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vpr::win {
namespace {

// Tables larger than these are not what a linker writes for a module.
constexpr uint64_t kMaxProgramHeaders = 4096;
constexpr uint64_t kMaxDynamicBytes = 1 << 20;
constexpr uint64_t kMaxNameBytes = 4096;

class ElfFile {
public:
    explicit ElfFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
    }
    ~ElfFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    bool Holds(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

    // Reads `count` bytes at `offset` when they lie wholly inside the file.
    bool Read(uint64_t offset, uint64_t count, void* into) const {
        if (fd_ < 0 || !Holds(offset, count)) return false;
        auto* out = static_cast<char*>(into);
        while (count > 0) {
            ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(offset));
            if (n <= 0) return false;
            out += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<uint64_t>(n);
        }
        return true;
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

// The file offset of a virtual address, through the segment that loads it.
bool FileOffset(const std::vector<Elf64_Phdr>& segments, uint64_t address, uint64_t* offset) {
    for (const Elf64_Phdr& p : segments) {
        if (p.p_type != PT_LOAD || address < p.p_vaddr || address - p.p_vaddr >= p.p_filesz) continue;
        uint64_t into = address - p.p_vaddr;
        if (p.p_offset > UINT64_MAX - into) return false;
        *offset = p.p_offset + into;
        return true;
    }
    return false;
}

}  // namespace

ModuleImage ReadModuleImage(const std::string& hostPath) {
    ElfFile file(hostPath);
    Elf64_Ehdr header{};
    if (!file.Read(0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > kMaxProgramHeaders)
        return {};
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!file.Read(header.e_phoff, segments.size() * sizeof(Elf64_Phdr), segments.data())) return {};

    ModuleImage image;
    for (const Elf64_Phdr& p : segments)
        if ((p.p_type == PT_LOAD || p.p_type == PT_DYNAMIC) && !file.Holds(p.p_offset, p.p_filesz))
            image.cutShort = true;
    if (image.cutShort) return image;

    std::vector<Elf64_Dyn> dynamic;
    for (const Elf64_Phdr& p : segments) {
        if (p.p_type != PT_DYNAMIC) continue;
        if (p.p_filesz > kMaxDynamicBytes) return image;
        dynamic.resize(p.p_filesz / sizeof(Elf64_Dyn));
        if (!file.Read(p.p_offset, dynamic.size() * sizeof(Elf64_Dyn), dynamic.data())) return image;
        break;
    }
    uint64_t tableAddress = 0, tableSize = 0;
    bool hasTable = false;
    std::vector<uint64_t> neededAt;
    for (const Elf64_Dyn& d : dynamic) {
        if (d.d_tag == DT_NULL) break;
        if (d.d_tag == DT_NEEDED) neededAt.push_back(d.d_un.d_val);
        if (d.d_tag == DT_STRTAB) {
            tableAddress = d.d_un.d_ptr;
            hasTable = true;
        }
        if (d.d_tag == DT_STRSZ) tableSize = d.d_un.d_val;
    }
    uint64_t tableOffset = 0;
    if (neededAt.empty() || !hasTable || !FileOffset(segments, tableAddress, &tableOffset)) return image;
    std::vector<std::string> names;
    for (uint64_t at : neededAt) {
        // Each name is read on its own: the table also holds every exported
        // symbol's name, which may be megabytes.
        if (at >= tableSize) return image;
        char name[kMaxNameBytes + 1] = {};
        uint64_t count = std::min<uint64_t>(kMaxNameBytes, tableSize - at);
        if (tableOffset > UINT64_MAX - at || !file.Read(tableOffset + at, count, name)) return image;
        size_t length = ::strnlen(name, count);
        if (length == count) return image;  // not terminated inside the table, or too long for a file name
        names.emplace_back(name, length);
    }
    image.needed = std::move(names);
    return image;
}

}  // namespace vpr::win
