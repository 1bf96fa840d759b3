// Machine-specific directories turned into macros, so that a template
// applies on other workstations.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace snapshot {

// Replaces the first of the well-known directories (settings record) that
// begins the text, followed by its end or a backslash, by its macro; tried
// in this order: desktop, common desktop, Start Menu, common Start Menu,
// 16-bit system, system and Windows directory, then the install directory
// when one was given. Compared in locale upper case; at most one
// replacement; an empty text or directory never matches. The result may be
// longer than the text.
std::string PathToMacro(const std::string& text);

// The same with the directories taken from the settings record once, in
// upper case, for a writer that applies the macros to many texts.
class PathMacros {
public:
    PathMacros();
    std::string Apply(const std::string& text) const;

private:
    std::vector<std::pair<std::string, const char*>> directories_;  // upper case, macro
};

}  // namespace snapshot
