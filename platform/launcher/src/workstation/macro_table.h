// The macros of a distribution: the workstation's folders (%*WINDIR% and the
// rest, the answers KMQMT32 gives) and the application's own "App:Macros"
// (%NAME%, SOURCE_PATH and TARGET_PATH among them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vpr::launcher {

class MacroTable {
public:
    // The workstation's folder macros.
    MacroTable();
    // A macro named without its percent signs; a later one of the same name
    // (in any case) replaces it.
    void Add(const std::string& name, const std::string& value);
    // Room for `count` more macros, so that a large stream fills the index
    // without growing it step by step.
    void Reserve(size_t count);
    // Replaces every %NAME% whose name is known, again in what it put in, up
    // to kDepth rounds; an unknown one stays as written.
    std::string Expand(const std::string& text) const;

    static constexpr int kDepth = 8;

private:
    struct Macro {
        std::string name;
        std::string value;
    };
    // A place of the index: a name's hash and its macro's number + 1 (0: free).
    struct Slot {
        uint32_t hash = 0;
        uint32_t macro = 0;
    };

    // Names match up to their first zero byte and as KMLstricmp compares
    // them: same hash, then the same by that comparison.
    uint32_t HashOf(std::string_view name) const;
    // The slot of `name`, or the free slot where it would go.
    size_t SlotOf(std::string_view name, uint32_t hash) const;
    const std::string* Find(std::string_view name) const;
    // Room in the index for `macros` macros.
    void Grow(size_t macros);
    // An index of `slots` places (a power of two) for the macros there are.
    void Rehash(size_t slots);

    unsigned codePage_;
    std::vector<Macro> macros_;
    // Open addressing with linear probing, at most half full: a large stream
    // costs one look into a flat table a macro.
    std::vector<Slot> slots_;
};

}  // namespace vpr::launcher
