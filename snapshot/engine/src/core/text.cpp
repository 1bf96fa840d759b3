/*
 * Implements the text helpers on the locale library's character stepping, upper case and backslash
 * search. Cutting and splitting walk with KMNextChar, and HasExtension compares plain ASCII byte
 * by byte. Any other path goes to MBExtractFileExt and UpperCase instead.
 */
#include "text.h"

#include <algorithm>
#include <cstring>

#include "snapshot/engine/mb_strings.h"
#include "vpr/locale/locale.h"

namespace snapshot {

std::string UpperCase(std::string text) {
    UpperCaseInPlace(&text);
    return text;
}

void UpperCaseInPlace(std::string* text) {
    // Empty text is left alone. KMLstrupr changes the string's own bytes.
    if (!text->empty()) KMLstrupr(text->data());
}

int CompareUpperCaseWhole(std::string_view a, std::string_view b) {
    // Equal texts skip both upper-case copies.
    if (a == b) return 0;
    return UpperCase(std::string(a)).compare(UpperCase(std::string(b)));
}

std::string CutAtCharacter(const std::string& text, size_t maxBytes) {
    // A text that fits is returned whole. Otherwise the walk stops before the character whose end
    // would pass maxBytes: with a limit of 3, "ab" followed by a double-byte character ends at 4,
    // past 3, so "ab" is kept.
    if (text.size() <= maxBytes) return text;
    const char* start = text.c_str();
    const char* end = start;
    while (*end != '\0') {
        const char* next = KMNextChar(end);
        if (static_cast<size_t>(next - start) > maxBytes) break;
        end = next;
    }
    return std::string(start, end);
}

std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (const char* at = text.c_str(); *at != '\0';) {
        const char* next = KMNextChar(at);
        characters.emplace_back(at, next);
        at = next;
    }
    return characters;
}

size_t LastBackslash(const std::string& text) {
    const char* found = KMLstrrchr(text.c_str(), '\\');
    return found ? static_cast<size_t>(found - text.c_str()) : std::string::npos;
}

std::string FileExtension(const std::string& path) { return MBExtractFileExt(path); }

bool HasExtension(const std::string& path, const char* upperExtension) {
    // A path of plain ASCII is looked at as it stands: each byte is a
    // character of its own, and upper case changes only 'a' to 'z'. Every
    // copied file's path is asked this, some twice.
    bool plain = std::all_of(path.begin(), path.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
    });
    if (!plain) return UpperCase(FileExtension(path)) == upperExtension;
    // Finds the last dot or backslash. Only a dot there starts an extension, so "C:\a.b\c" has
    // none.
    size_t dot = path.find_last_of(".\\");
    if (dot == std::string::npos || path[dot] != '.') return false;
    size_t length = std::strlen(upperExtension);
    // The extension runs from the dot to the end and must match the length exactly. For "x.ini",
    // the dot is at 1 and 5 - 1 = 4 = strlen(".INI").
    if (path.size() - dot != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = path[dot + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        if (c != upperExtension[i]) return false;
    }
    return true;
}

std::string WithoutTrailingBackslash(const std::string& path) {
    size_t slash = LastBackslash(path);
    // Only one trailing backslash is removed, so "C:\\" becomes "C:\".
    if (slash != std::string::npos && slash + 1 == path.size()) return path.substr(0, slash);
    return path;
}

std::string PrintableText(const std::string& text) {
    std::string printable;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            printable += '^';
            // Adding 0x40 turns a control byte into its caret letter: a tab, 0x09, becomes 0x49,
            // 'I'.
            printable += static_cast<char>(c + 0x40);
        } else {
            printable += c;
        }
    }
    return printable;
}

}  // namespace snapshot
