// The multibyte-safe string routines.
#include "snapshot/engine/mb_strings.h"

#include <atomic>

#include "text.h"
#include "vpr/locale/locale.h"
#include "windows.h"

namespace snapshot {

namespace {

// Starts true, so the boundary checks run even before MBStringsInit. Once it is false,
// MBCheckBoundary returns at once.
std::atomic<bool> g_leadBytes{true};

// Byte offset of the first byte of character `index` (1-based), or the
// text's size when it has fewer characters.
size_t OffsetOfCharacter(const std::string& text, size_t index) {
    const char* start = text.c_str();
    const char* at = start;
    // Steps over index-1 characters, so index 0 and 1 both give 0. For example, index 3 on "ab"
    // stops at the NUL and gives 2, the size.
    for (size_t n = 1; n < index && *at != '\0'; ++n) at = KMNextChar(at);
    return static_cast<size_t>(at - start);
}

}  // namespace

void MBStringsInit() {
    bool any = false;
    // The scan stops at the first lead byte, since one is enough to need the checks.
    for (int byte = 0; byte <= 255 && !any; ++byte) any = IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE;
    g_leadBytes = any;
}

bool MBHasLeadBytes() { return g_leadBytes; }

// Throws EMBIndex when 1-based `index` falls inside a character. Example: a double-byte character
// at bytes 0 and 1 with index 2 gives offset 1; the first step reaches 2, past 1, so it throws.
void MBCheckBoundary(const std::string& text, size_t index) {
    if (!g_leadBytes || index <= 1) return;
    const size_t offset = index - 1;
    const char* start = text.c_str();
    const char* at = start;
    while (static_cast<size_t>(at - start) < offset && *at != '\0') {
        const char* next = KMNextChar(at);
        if (static_cast<size_t>(next - start) > offset) throw EMBIndex();
        at = next;
    }
}

void MBCheckRange(const std::string& text, size_t from, size_t count) {
    MBCheckBoundary(text, from);
    // from + count is the 1-based position just past the range, so both ends must start a
    // character.
    MBCheckBoundary(text, from + count);
}

size_t MBPos(const std::string& sub, const std::string& text) {
    // Positions are 1-based, and 0 means not found. An empty search text also gives 0.
    if (sub.empty()) return 0;
    const char* found = KMLstrstr(text.c_str(), sub.c_str());
    return found ? static_cast<size_t>(found - text.c_str()) + 1 : 0;
}

std::string MBCopy(const std::string& text, size_t from, size_t count) {
    MBCheckRange(text, from, count);
    // Position 0 is taken as 1, a start past the end gives "", and substr clamps the count.
    if (from == 0) from = 1;
    if (from > text.size()) return "";
    return text.substr(from - 1, count);
}

void MBDelete(std::string& text, size_t from, size_t count) {
    MBCheckRange(text, from, count);
    // A position of 0, or a start past the end, leaves the text as it is.
    if (from == 0 || from > text.size()) return;
    text.erase(from - 1, count);
}

std::string MBCopyChars(const std::string& text, size_t index, size_t n) {
    if (index == 0) index = 1;
    size_t begin = OffsetOfCharacter(text, index);
    // The end comes from the tail: the start of its character n+1 is the byte after n characters.
    // Example: "abc", index 2, n 1 gives begin 1, tail "bc", end 2, so "b".
    size_t end = begin + OffsetOfCharacter(text.substr(begin), n + 1);
    return text.substr(begin, end - begin);
}

size_t MBLength(const std::string& text) {
    size_t count = 0;
    for (const char* at = text.c_str(); *at != '\0'; at = KMNextChar(at)) ++count;
    return count;
}

std::string MBLastChar(const std::string& text) {
    if (text.empty()) return "";
    const char* end = text.c_str() + text.size();
    // The start of the last character comes from stepping back one character from the end.
    const char* last = KMPrevChar(text.c_str(), end);
    return std::string(last, end);
}

std::string MBUpperCase(std::string text) { return UpperCase(std::move(text)); }

std::string MBLowerCaseAscii(std::string text) {
    for (char* at = text.data(); *at != '\0';) {
        char* next = KMNextChar(at);
        // Only single-byte characters are lowered, so bytes inside a double-byte character keep
        // their value.
        if (next - at == 1 && *at >= 'A' && *at <= 'Z') *at = static_cast<char>(*at - 'A' + 'a');
        at = next;
    }
    return text;
}

std::string MBExtractFileDir(const std::string& path) {
    const char* slash = KMLstrrchr(path.c_str(), '\\');
    return slash ? std::string(path.c_str(), slash) : std::string();
}

std::string MBExtractFileName(const std::string& path) {
    const char* slash = KMLstrrchr(path.c_str(), '\\');
    return slash ? std::string(slash + 1) : path;
}

std::string MBExtractFileExt(const std::string& path) {
    const char* slash = KMLstrrchr(path.c_str(), '\\');
    const char* name = slash ? slash + 1 : path.c_str();
    // The dot is searched only in the name after the last backslash, so a dot in a directory does
    // not count. The dot is kept in the result.
    const char* dot = KMLstrrchr(name, '.');
    return dot ? std::string(dot) : std::string();
}

}  // namespace snapshot
