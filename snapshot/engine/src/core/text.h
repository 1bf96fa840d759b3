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
// above 0). Equal texts and texts of plain ASCII up to their first
// difference are compared as they stand, without upper-case copies.
int CompareUpperCase(std::string_view a, std::string_view b);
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
