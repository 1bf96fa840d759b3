#include "module_image.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vpr::win {
namespace {

// Tables larger than these are not what a linker writes for a module.
constexpr uint64_t kMaxProgramHeaders = 4096;
constexpr uint64_t kMaxDynamicBytes = 1 << 20;
constexpr uint64_t kMaxNameBytes = 4096;
constexpr int kMaxVersionRecords = 1 << 16;

// The bytes of a module's file.
class ModuleBytes {
public:
    virtual ~ModuleBytes() = default;
    bool Holds(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    // Reads `count` bytes at `offset` when they lie wholly inside the file.
    bool Read(uint64_t offset, uint64_t count, void* into) const {
        return Holds(offset, count) && ReadHeld(offset, count, static_cast<char*>(into));
    }

protected:
    virtual bool ReadHeld(uint64_t offset, uint64_t count, char* into) const = 0;
    uint64_t size_ = 0;
};

class FileBytes : public ModuleBytes {
public:
    explicit FileBytes(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
    }
    ~FileBytes() override {
        if (fd_ >= 0) ::close(fd_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

private:
    bool ReadHeld(uint64_t offset, uint64_t count, char* into) const override {
        while (count > 0) {
            ssize_t n = ::pread(fd_, into, count, static_cast<off_t>(offset));
            if (n <= 0) return false;
            into += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<uint64_t>(n);
        }
        return true;
    }

    int fd_;
};

class MemoryBytes : public ModuleBytes {
public:
    MemoryBytes(const uint8_t* data, size_t size) : data_(data) { size_ = size; }

private:
    bool ReadHeld(uint64_t offset, uint64_t count, char* into) const override {
        if (count > 0) std::memcpy(into, data_ + offset, count);
        return true;
    }

    const uint8_t* data_;
};

// Checks a module against what the dynamic loader reads of it; the first
// check that fails leaves what is wrong in `damage_`.
class ImageCheck {
public:
    ImageCheck(const ModuleBytes& file, std::vector<Elf64_Phdr> segments)
        : file_(file), segments_(std::move(segments)) {}

    ModuleImage Run() {
        ModuleImage image;
        if (!SegmentsInFile() || !HeadersInSegments() || !ReadDynamic() || !TablesInSegments() ||
            !Names(&image.needed) || !VersionNeeds() || !VersionDefinitions())
            image = {damage_, {}};
        return image;
    }

private:
    bool Damaged(const char* what) {
        damage_ = what;
        return false;
    }

    // The file offset of [address, address + count) when a loaded segment
    // holds it: in the part read from the file when `fromFile`, else anywhere
    // in the segment's memory (the rest of which reads as zeros).
    bool InSegment(uint64_t address, uint64_t count, bool fromFile, uint64_t* offset = nullptr) const {
        for (const Elf64_Phdr& p : segments_) {
            if (p.p_type != PT_LOAD || address < p.p_vaddr) continue;
            uint64_t into = address - p.p_vaddr, size = fromFile ? p.p_filesz : std::max(p.p_memsz, p.p_filesz);
            if (into > size || count > size - into) continue;
            if (fromFile && offset) *offset = p.p_offset + into;  // inside the file: its segments were checked
            return true;
        }
        return false;
    }

    bool SegmentsInFile() {
        for (const Elf64_Phdr& p : segments_)
            if ((p.p_type == PT_LOAD || p.p_type == PT_DYNAMIC) && !file_.Holds(p.p_offset, p.p_filesz))
                return Damaged("the file is cut short: it ends inside its segments");
        return true;
    }

    // The loader reads the program headers, the thread-local data's first
    // image (when it has one) and the property notes where they are loaded.
    bool HeadersInSegments() {
        for (const Elf64_Phdr& p : segments_) {
            bool in = p.p_type == PT_PHDR    ? InSegment(p.p_vaddr, segments_.size() * sizeof(Elf64_Phdr), true)
                      : p.p_type == PT_TLS   ? p.p_filesz == 0 || InSegment(p.p_vaddr, p.p_filesz, true)
                      : p.p_type == PT_GNU_PROPERTY ? InSegment(p.p_vaddr, p.p_memsz, false)
                                                    : true;
            if (!in) return Damaged("a part its program headers name lies outside its loaded segments");
        }
        return true;
    }

    // The loader reads the dynamic table of the last PT_DYNAMIC header where
    // it is loaded, up to its DT_NULL entry.
    bool ReadDynamic() {
        for (const Elf64_Phdr& p : segments_) {
            if (p.p_type != PT_DYNAMIC) continue;
            uint64_t offset = 0;
            if (p.p_filesz > kMaxDynamicBytes) return Damaged("its dynamic table is larger than 1 MiB");
            if (!InSegment(p.p_vaddr, p.p_filesz, true, &offset))
                return Damaged("its dynamic table lies outside its loaded segments");
            dynamic_.resize(p.p_filesz / sizeof(Elf64_Dyn));
            if (!file_.Read(offset, dynamic_.size() * sizeof(Elf64_Dyn), dynamic_.data()))
                return Damaged("its dynamic table cannot be read");
            auto end = std::find_if(dynamic_.begin(), dynamic_.end(),
                                    [](const Elf64_Dyn& d) { return d.d_tag == DT_NULL; });
            if (end == dynamic_.end()) return Damaged("its dynamic table has no end");
            dynamic_.erase(end, dynamic_.end());
        }
        for (const Elf64_Dyn& d : dynamic_) last_[d.d_tag] = d.d_un.d_val;
        return true;
    }

    bool Has(int64_t tag) const { return last_.count(tag) != 0; }
    uint64_t Value(int64_t tag) const { return Has(tag) ? last_.at(tag) : 0; }

    // Every table the loader reads at load time through an address of the
    // dynamic table lies inside a loaded segment, whole where its size is
    // given; the string table inside the part read from the file.
    bool TablesInSegments() {
        static const int64_t kAddresses[] = {DT_PLTGOT, DT_HASH, DT_SYMTAB, DT_INIT, DT_FINI, DT_GNU_HASH,
                                             DT_VERSYM};
        for (int64_t tag : kAddresses)
            if (Has(tag) && !InSegment(Value(tag), 1, false))
                return Damaged("a table its dynamic table names lies outside its loaded segments");
        static const std::pair<int64_t, int64_t> kSized[] = {
            {DT_RELA, DT_RELASZ},
            {DT_REL, DT_RELSZ},
            {DT_JMPREL, DT_PLTRELSZ},
            {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
            {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
            {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ},
        };
        for (auto [table, size] : kSized)
            if (Has(table) && !InSegment(Value(table), Value(size), false))
                return Damaged("a table its dynamic table names lies outside its loaded segments");
        if (Has(DT_STRTAB) && !InSegment(Value(DT_STRTAB), Value(DT_STRSZ), true, &stringsAt_))
            return Damaged("its string table lies outside its loaded segments");
        return true;
    }

    // The name at `at` in the string table; false when it does not end
    // inside the table or is too long for a file name.
    bool Name(uint64_t at, std::string* name) {
        uint64_t size = Value(DT_STRSZ);
        if (!Has(DT_STRTAB)) return Damaged("it names libraries or versions without a string table");
        if (at >= size) return Damaged("a name offset lies outside its string table");
        char bytes[kMaxNameBytes + 1];
        uint64_t count = std::min<uint64_t>(sizeof bytes, size - at);
        if (!file_.Read(stringsAt_ + at, count, bytes)) return Damaged("its string table cannot be read");
        size_t length = ::strnlen(bytes, count);
        if (length == count) return Damaged("a name does not end inside its string table");
        name->assign(bytes, length);
        return true;
    }

    bool Names(std::vector<std::string>* needed) {
        static const int64_t kNames[] = {DT_NEEDED, DT_SONAME, DT_RPATH, DT_RUNPATH, DT_AUXILIARY, DT_FILTER};
        for (const Elf64_Dyn& d : dynamic_) {
            if (std::find(std::begin(kNames), std::end(kNames), d.d_tag) == std::end(kNames)) continue;
            std::string name;
            if (!Name(d.d_un.d_val, &name)) return false;
            if (d.d_tag == DT_NEEDED) needed->push_back(std::move(name));
        }
        return true;
    }

    // A chain of version records, each `next` bytes after the one before,
    // up to the one whose `next` is 0; the loader follows it without a
    // bound, so each record must lie inside the file's part of a segment.
    template <typename Record, typename Visit>
    bool Chain(uint64_t address, uint32_t Record::*next, Visit visit) {
        while (versionRecords_-- > 0) {
            Record record{};
            uint64_t offset = 0;
            if (!InSegment(address, sizeof record, true, &offset) || !file_.Read(offset, sizeof record, &record))
                return Damaged("its version records lie outside its loaded segments");
            if (!visit(address, record)) return false;
            if (record.*next == 0) return true;
            address += record.*next;
        }
        return Damaged("its version records do not end");
    }

    // Each library needed by version, and each version needed of it, is
    // named in the string table.
    bool VersionNeeds() {
        if (!Has(DT_VERNEED)) return true;
        std::string name;
        return Chain(Value(DT_VERNEED), &Elf64_Verneed::vn_next, [&](uint64_t at, const Elf64_Verneed& need) {
            return Name(need.vn_file, &name) &&
                   Chain(at + need.vn_aux, &Elf64_Vernaux::vna_next,
                         [&](uint64_t, const Elf64_Vernaux& aux) { return Name(aux.vna_name, &name); });
        });
    }

    // Each version the module defines is named in the string table by its
    // first auxiliary record.
    bool VersionDefinitions() {
        if (!Has(DT_VERDEF)) return true;
        std::string name;
        return Chain(Value(DT_VERDEF), &Elf64_Verdef::vd_next, [&](uint64_t at, const Elf64_Verdef& def) {
            Elf64_Verdaux aux{};
            uint64_t offset = 0;
            if (!InSegment(at + def.vd_aux, sizeof aux, true, &offset) || !file_.Read(offset, sizeof aux, &aux))
                return Damaged("its version records lie outside its loaded segments");
            return Name(aux.vda_name, &name);
        });
    }

    const ModuleBytes& file_;
    std::vector<Elf64_Phdr> segments_;
    std::vector<Elf64_Dyn> dynamic_;  // up to its DT_NULL
    std::map<int64_t, uint64_t> last_;  // each tag's last value, which the loader takes
    uint64_t stringsAt_ = 0;  // the string table's file offset
    int versionRecords_ = kMaxVersionRecords;  // read at most, in all chains together
    std::string damage_;
};

ModuleImage ReadImage(const ModuleBytes& file) {
    Elf64_Ehdr header{};
    if (!file.Read(0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > kMaxProgramHeaders)
        return {};
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!file.Read(header.e_phoff, segments.size() * sizeof(Elf64_Phdr), segments.data())) return {};
    return ImageCheck(file, std::move(segments)).Run();
}

}  // namespace

ModuleImage ReadModuleImage(const std::string& hostPath) { return ReadImage(FileBytes(hostPath)); }

ModuleImage ReadModuleImage(const uint8_t* data, size_t size) { return ReadImage(MemoryBytes(data, size)); }

}  // namespace vpr::win
