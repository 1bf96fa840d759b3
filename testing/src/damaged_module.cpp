#include "vpr/testing/damaged_module.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vpr::testing {
namespace {

constexpr uint64_t kFarAway = 0x40000000;  // past every segment of a built module
constexpr uint64_t kPastStrings = 0x7fff0000;

// A module's bytes with its program headers and dynamic table, changed in
// place; parts are kept by their offsets, which stay right when the bytes
// grow.
class ModuleEdit {
public:
    explicit ModuleEdit(std::string bytes) : bytes_(std::move(bytes)) {}

    bool Parse() {
        if (bytes_.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes_.data(), ELFMAG, SELFMAG) != 0) return false;
        const auto* header = At<Elf64_Ehdr>(0);
        if (!header || header->e_phentsize != sizeof(Elf64_Phdr)) return false;
        for (uint16_t i = 0; i < header->e_phnum; ++i) {
            uint64_t at = header->e_phoff + i * sizeof(Elf64_Phdr);
            const auto* p = At<Elf64_Phdr>(at);
            if (!p) return false;
            segments_.push_back(at);
            if (p->p_type == PT_DYNAMIC) dynamic_ = at;
        }
        return dynamic_ != 0;
    }

    Elf64_Phdr* DynamicHeader() { return At<Elf64_Phdr>(dynamic_); }

    // The first entry of the dynamic table with the tag, or null.
    Elf64_Dyn* Entry(int64_t tag) {
        const Elf64_Phdr* dynamic = DynamicHeader();
        for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic->p_filesz; at += sizeof(Elf64_Dyn)) {
            auto* d = At<Elf64_Dyn>(dynamic->p_offset + at);
            if (d && d->d_tag == tag) return d;
        }
        return nullptr;
    }

    // The object loaded at the address, in the file's bytes, or null.
    template <typename T>
    T* Loaded(uint64_t address) {
        for (uint64_t at : segments_) {
            const auto* p = At<Elf64_Phdr>(at);
            if (p->p_type == PT_LOAD && address >= p->p_vaddr && address - p->p_vaddr < p->p_filesz)
                return At<T>(p->p_offset + (address - p->p_vaddr));
        }
        return nullptr;
    }

    // The `size` bytes loaded at the address, in the file's bytes, or null
    // when they are not all in one segment's file part.
    char* LoadedBytes(uint64_t address, uint64_t size) {
        for (uint64_t at : segments_) {
            const auto* p = At<Elf64_Phdr>(at);
            if (p->p_type == PT_LOAD && address >= p->p_vaddr && address - p->p_vaddr <= p->p_filesz &&
                size <= p->p_filesz - (address - p->p_vaddr) && p->p_offset + p->p_filesz <= bytes_.size())
                return bytes_.data() + p->p_offset + (address - p->p_vaddr);
        }
        return nullptr;
    }

    void GrowTo(size_t size) {
        if (bytes_.size() < size) bytes_.resize(size, '\0');
    }

    const std::string& Bytes() const { return bytes_; }

private:
    template <typename T>
    T* At(uint64_t offset) {
        if (offset > bytes_.size() || sizeof(T) > bytes_.size() - offset) return nullptr;
        return reinterpret_cast<T*>(bytes_.data() + offset);
    }

    std::string bytes_;
    std::vector<uint64_t> segments_;  // offsets of the program headers
    uint64_t dynamic_ = 0;            // of the PT_DYNAMIC header; 0: none
};

bool Damage(ModuleEdit& m, ModuleDamage damage) {
    auto set = [&](int64_t tag, uint64_t value) {
        Elf64_Dyn* d = m.Entry(tag);
        if (d) d->d_un.d_val = value;
        return d != nullptr;
    };
    switch (damage) {
        case ModuleDamage::kNeededNamePastStrings:
            return set(DT_NEEDED, kPastStrings);
        case ModuleDamage::kDynamicOutsideSegments:
            m.DynamicHeader()->p_vaddr += kFarAway;
            return true;
        case ModuleDamage::kDynamicOfOneMiB: {
            // The file holds the table, so only its place in memory is wrong.
            m.GrowTo(1 << 20);
            Elf64_Phdr* d = m.DynamicHeader();
            d->p_offset = 0;
            d->p_filesz = d->p_memsz = 1 << 20;
            d->p_vaddr += kFarAway;
            return true;
        }
        case ModuleDamage::kDynamicWithoutEnd: {
            bool ended = false;
            while (Elf64_Dyn* d = m.Entry(DT_NULL)) {
                d->d_tag = DT_DEBUG;  // read and passed over
                ended = true;
            }
            return ended;
        }
        case ModuleDamage::kStringsOutsideSegments:
            return set(DT_STRTAB, kFarAway);
        case ModuleDamage::kStringsPastSegment:
            return set(DT_STRSZ, kFarAway);
        case ModuleDamage::kNoStringTable: {
            Elf64_Dyn* d = m.Entry(DT_STRTAB);
            if (d) d->d_tag = DT_DEBUG;
            return d != nullptr;
        }
        case ModuleDamage::kRelocationsOutsideSegments:
            return set(DT_RELA, kFarAway);
        case ModuleDamage::kVersionNamePastStrings: {
            Elf64_Dyn* d = m.Entry(DT_VERNEED);
            auto* need = d ? m.Loaded<Elf64_Verneed>(d->d_un.d_ptr) : nullptr;
            if (need) need->vn_file = kPastStrings;
            return need != nullptr;
        }
    }
    return false;
}

// Renames `symbol` in the module's dynamic string table. The table starts
// with a NUL, so every name in it stands between two.
bool RenameSymbol(ModuleEdit& m, const std::string& symbol, const std::string& renamed) {
    const Elf64_Dyn* table = m.Entry(DT_STRTAB);
    const Elf64_Dyn* size = m.Entry(DT_STRSZ);
    char* strings = table && size ? m.LoadedBytes(table->d_un.d_ptr, size->d_un.d_val) : nullptr;
    if (!strings) return false;
    const std::string all(strings, size->d_un.d_val), wanted = '\0' + symbol + '\0';
    size_t at = all.find(wanted);
    if (at == std::string::npos) return false;
    std::memcpy(strings + at + 1, renamed.data(), renamed.size());
    return true;
}

// Reads the module at `from`, changes it and writes it to `to`.
template <typename Change>
bool EditModule(const std::string& from, const std::string& to, std::string* error, Change change) {
    std::ifstream in(from, std::ios::binary);
    ModuleEdit module(std::string(std::istreambuf_iterator<char>(in), {}));
    in.close();
    if (!module.Parse()) {
        *error = from + ": not a module with a dynamic table";
        return false;
    }
    if (!change(module)) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << module.Bytes();
    out.close();
    if (!out) *error = "cannot write " + to;
    return static_cast<bool>(out);
}

}  // namespace

bool WriteDamagedModule(const std::string& from, const std::string& to, ModuleDamage damage, std::string* error) {
    return EditModule(from, to, error, [&](ModuleEdit& module) {
        if (Damage(module, damage)) return true;
        *error = from + ": no part to damage so";
        return false;
    });
}

bool WriteModuleNeedingSymbol(const std::string& from, const std::string& to, const std::string& symbol,
                              const std::string& renamed, std::string* error) {
    if (symbol.empty() || renamed.size() != symbol.size()) {
        *error = "the names \"" + symbol + "\" and \"" + renamed + "\" differ in length";
        return false;
    }
    return EditModule(from, to, error, [&](ModuleEdit& module) {
        if (RenameSymbol(module, symbol, renamed)) return true;
        *error = from + ": its dynamic string table does not hold " + symbol;
        return false;
    });
}

}  // namespace vpr::testing
