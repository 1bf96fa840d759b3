/*
 * Name tests for pictures: the three characters after a name's first dot, the ini-name and
 * Windows-name checks, and the exclusion lists. The Exclusions constructor upper-cases its
 * patterns and directories once. For each pattern it also records whether it begins with '*',
 * whether it has five characters and what its last three are, so IsExcludedFile only has to
 * upper-case the name.
 */
#include "exclusions.h"

#include <algorithm>
#include <cstring>

#include "../core/text.h"
#include "vpr/locale/locale.h"

namespace snapshot {

namespace {

// The first `count` characters of a text, or all when it has fewer.
std::string FirstCharacters(const char* text, int count) {
    const char* end = text;
    // Steps by whole characters with KMNextChar so a double-byte character is never split, and
    // stops early at the terminator of a shorter text.
    for (int i = 0; i < count && *end != '\0'; ++i) end = KMNextChar(end);
    return std::string(text, end);
}

}  // namespace

bool ThreeAfterFirstDot(const std::string& name, std::string* upperThree) {
    const char* dot = KMLstrchr(name.c_str(), '.');
    if (dot == nullptr) return false;
    *upperThree = UpperCase(FirstCharacters(dot + 1, 3));
    return true;
}

bool IsIniFileName(const std::string& name) {
    std::string three;
    return ThreeAfterFirstDot(name, &three) && three == "INI";
}

bool IsWindowsFileName(const std::string& name) {
    auto refused = [](unsigned char c) { return c < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr; };
    // Most names hold no such byte at all; only one that does is walked by
    // character, as a trail byte may look like one.
    if (std::none_of(name.begin(), name.end(), [&](char c) { return refused(static_cast<unsigned char>(c)); }))
        return true;
    for (const std::string& character : Characters(name)) {
        // A multi-byte character is passed over: only a single-byte character can be a refused
        // one.
        if (character.size() != 1) continue;
        if (refused(static_cast<unsigned char>(character[0]))) return false;
    }
    return true;
}

Exclusions::Exclusions(const std::vector<std::string>& filePatterns, const std::vector<std::string>& directories) {
    for (const auto& pattern : filePatterns) {
        Pattern p;
        p.upper = UpperCase(pattern);
        p.starExtension = !pattern.empty() && pattern[0] == '*';
        std::vector<std::string> characters = Characters(p.upper);
        p.fiveCharacters = characters.size() == 5;
        // For "*.TXT" the characters are *, ., T, X, T, so lastThree is "TXT".
        if (p.fiveCharacters) p.lastThree = characters[2] + characters[3] + characters[4];
        patterns_.push_back(std::move(p));
    }
    for (const auto& directory : directories) directories_.insert(UpperCase(directory));
}

bool Exclusions::IsExcludedFile(const std::string& name) const {
    std::string three;
    bool hasDot = ThreeAfterFirstDot(name, &three);
    std::string upper;
    for (const auto& pattern : patterns_) {
        // Against a dotted name a star pattern never falls through to the whole-name comparison;
        // against a dotless name it is compared whole like any other pattern.
        if (pattern.starExtension && hasDot) {
            if (pattern.fiveCharacters && pattern.lastThree == three) return true;
            continue;
        }
        // The name is upper-cased only when a whole-name comparison is first needed.
        if (upper.empty()) upper = UpperCase(name);
        if (pattern.upper == upper) return true;
    }
    return false;
}

bool Exclusions::IsExcludedDir(const std::string& path) const { return directories_.count(UpperCase(path)) != 0; }

}  // namespace snapshot
