#include "text.h"

#include <algorithm>

#include "snapshot/engine/mb_strings.h"
#include "vpr/locale/locale.h"

namespace snapshot {

std::string UpperCase(std::string text) {
    UpperCaseInPlace(&text);
    return text;
}

void UpperCaseInPlace(std::string* text) {
    if (!text->empty()) KMLstrupr(text->data());
}

int CompareUpperCase(std::string_view a, std::string_view b) {
    // Every code page takes a byte under 0x80 for a character of its own,
    // and upper-cases only 'a' to 'z' of them; past such bytes the case of
    // one character may hang on the bytes before it, and texts that differ
    // are upper-cased whole.
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        auto p = static_cast<unsigned char>(a[i]), q = static_cast<unsigned char>(b[i]);
        if (p >= 0x80 || q >= 0x80 || p == 0 || q == 0) {
            if (a == b) return 0;
            return UpperCase(std::string(a)).compare(UpperCase(std::string(b)));
        }
        if (p == q) continue;
        if (p >= 'a' && p <= 'z') p -= 0x20;
        if (q >= 'a' && q <= 'z') q -= 0x20;
        if (p != q) return p < q ? -1 : 1;
    }
    // Upper case keeps a text's length, so the shorter one, a start of the
    // other, comes first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string CutAtCharacter(const std::string& text, size_t maxBytes) {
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
    return UpperCase(FileExtension(path)) == upperExtension;
}

std::string WithoutTrailingBackslash(const std::string& path) {
    size_t slash = LastBackslash(path);
    if (slash != std::string::npos && slash + 1 == path.size()) return path.substr(0, slash);
    return path;
}

std::string PrintableText(const std::string& text) {
    std::string printable;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            printable += '^';
            printable += static_cast<char>(c + 0x40);
        } else {
            printable += c;
        }
    }
    return printable;
}

}  // namespace snapshot
