// What the module loader reads of an ELF module's file before it opens it:
// whether the host's dynamic loader can read the file without faulting, and
// the shared libraries it names as needed, so that the platform's ones can
// be loaded first.
//
// The dynamic loader trusts what it reads: a segment past the file's end, a
// dynamic table or string table outside the loaded segments, or a name
// offset past the string table makes it fault instead of failing. So these
// are checked here: the program headers, the dynamic table (inside the file,
// inside a loaded segment, ended inside itself), every table it points to
// inside a loaded segment, the string table inside the file's part of one,
// and every name of the dynamic table and of the version needs ended inside
// the string table. What the loader checks itself (the ELF header's class,
// machine and type, alignments, unreadable program headers) it reports
// itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vpr::win {

struct ModuleImage {
    // What the host's dynamic loader would fault on; empty when nothing.
    std::string damage;
    std::vector<std::string> needed;  // the DT_NEEDED names, in the file's order
};

// A file that is not a 64-bit little-endian ELF object, or whose program
// headers cannot be read, gives an empty image: the dynamic loader then says
// what is wrong with it.
ModuleImage ReadModuleImage(const std::string& hostPath);
// The same for a file's bytes in memory.
ModuleImage ReadModuleImage(const uint8_t* data, size_t size);

}  // namespace vpr::win
