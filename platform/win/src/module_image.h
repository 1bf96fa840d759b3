// What the module loader reads of an ELF module's file before it opens it:
// whether the file holds every segment the dynamic loader maps (a file cut
// short would fault in the loader instead of failing), and the shared
// libraries it names as needed, so that the platform's ones can be loaded
// first.
#pragma once

#include <string>
#include <vector>

namespace vpr::win {

struct ModuleImage {
    bool cutShort = false;            // a segment to be mapped lies past the file's end
    std::vector<std::string> needed;  // the DT_NEEDED names, in the file's order
};

// A file that is not a 64-bit little-endian ELF object, or whose headers
// cannot be read, gives an empty image: the dynamic loader then says what is
// wrong with it.
ModuleImage ReadModuleImage(const std::string& hostPath);

}  // namespace vpr::win
