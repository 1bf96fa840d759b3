// Fuzz target of the checks the module loader makes before it hands a file
// to the host's dynamic loader: the input is a module's file. The checks
// must read only inside the file, and read the same from the file as from
// its bytes in memory. The host's loader itself is never run: it would
// fault on what the checks leave to it.
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "module_image.h"

using vpr::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vpr::win::ModuleImage inMemory = vpr::win::ReadModuleImage(data, size);
    const vpr::win::ModuleImage inFile = vpr::win::ReadModuleImage(vpr::fuzz::WriteInputFile(data, size));
    if (inMemory.damage != inFile.damage || inMemory.needed != inFile.needed)
        Fail("the file and its bytes were judged apart");
    if (!inMemory.damage.empty() && !inMemory.needed.empty()) Fail("a damaged module named libraries to load");
    return 0;
}
