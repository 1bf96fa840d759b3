// The macros of a distribution: the workstation's folders (%*WINDIR% and the
// rest, the answers KMQMT32 gives) and the application's own "App:Macros"
// (%NAME%, SOURCE_PATH and TARGET_PATH among them).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace vpr::launcher {

class MacroTable {
public:
    // The workstation's folder macros.
    MacroTable();
    // A macro named without its percent signs; a later one of the same name
    // (in any case) replaces it.
    void Add(const std::string& name, const std::string& value);
    // Replaces every %NAME% whose name is known, again in what it put in, up
    // to kDepth rounds; an unknown one stays as written.
    std::string Expand(const std::string& text) const;

    static constexpr int kDepth = 8;

private:
    // The key of a name: up to its first zero byte, folded as KMLstricmp
    // compares names, so that two names KMLstricmp calls equal share it.
    std::string Key(std::string_view name) const;
    const std::string* Find(std::string_view name) const;

    unsigned codePage_;
    std::unordered_map<std::string, std::string> macros_;  // by Key
};

}  // namespace vpr::launcher
