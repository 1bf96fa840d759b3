// Text helpers of the engine. Every step through a text goes one whole
// character at a time in the machine's code page (the locale library), so
// that no cut or search splits a double-byte character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace snapshot {

// Locale upper case.
std::string UpperCase(std::string text);
// The same in place, so that a string kept from one use to the next keeps
// its storage.
void UpperCaseInPlace(std::string* text);
// Compares two texts as their locale upper case compares (below, at or
// above 0), upper-casing both whole.
int CompareUpperCaseWhole(std::string_view a, std::string_view b);
// Compares two texts as their locale upper case compares (below, at or
// above 0). Equal texts and texts of plain ASCII up to their first
// difference are compared as they stand, without upper-case copies: inline,
// since the file pass compares every name of a picture this way.
inline int CompareUpperCase(std::string_view a, std::string_view b) {
    // Every code page takes a byte under 0x80 for a character of its own,
    // and upper-cases only 'a' to 'z' of them; past such bytes the case of
    // one character may hang on the bytes before it, and texts that differ
    // are upper-cased whole.
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        auto p = static_cast<unsigned char>(a[i]), q = static_cast<unsigned char>(b[i]);
        if (p >= 0x80 || q >= 0x80 || p == 0 || q == 0) return CompareUpperCaseWhole(a, b);
        if (p == q) continue;
        if (p >= 'a' && p <= 'z') p -= 0x20;
        if (q >= 'a' && q <= 'z') q -= 0x20;
        if (p != q) return p < q ? -1 : 1;
    }
    // Upper case keeps a text's length, so the shorter one, a start of the
    // other, comes first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
// The longest start of `text` that holds whole characters and at most
// `maxBytes` bytes.
std::string CutAtCharacter(const std::string& text, size_t maxBytes);
// The characters of a text, each as its bytes.
std::vector<std::string> Characters(const std::string& text);

// Position of the last backslash (or dot) character, npos when none.
size_t LastBackslash(const std::string& text);
// The extension from the last dot behind the last backslash, dot included;
// "" when there is none.
std::string FileExtension(const std::string& path);
// True when the extension, in upper case, is `upperExtension` (".INI").
bool HasExtension(const std::string& path, const char* upperExtension);
// The text without one trailing backslash.
std::string WithoutTrailingBackslash(const std::string& path);
// The text with each control character (a tab or a line end would cut a
// line) in caret notation, ^I for a tab; every other byte as it is.
std::string PrintableText(const std::string& text);

}  // namespace snapshot
