// REGEDIT4 text read into the steps of an import, as regedit reads it:
//  - lines end in CR LF, LF or a CR alone; blank lines and lines whose
//    first character that is no blank is ';' or '#' are passed over;
//  - "[HKEY_...\path]" opens a key (made when missing), "[-HKEY_...\path]"
//    deletes it with everything below; values after a deletion go nowhere;
//  - a value is "name"= or @= followed by "text", dword:XXXXXXXX, hex:..,
//    hex(TYPE):.. or - (which deletes the value); a ';' after the value
//    starts a comment;
//  - hex data goes on over lines ending in ",\" (blanks around the '\',
//    a comment after it and blanks before the next line's bytes do not
//    count; blank lines and ';' comment lines inside are passed over); a
//    data line without the backslash ends the data, and so does the end of
//    the text (what was read is the value's);
//  - hex(2) and hex(7) data that do not end in a NUL get one;
//  - a malformed line costs only its own value (a malformed key line, the
//    values under it): it is skipped and named with its line number. Data
//    continued without a comma before the backslash, a continued line that
//    starts with a comma, a lone '\' or a line starting with '#' inside
//    continued data (which ends there) and the escape \0 in a string are
//    malformed;
//  - a text without the REGEDIT4 header, a key name longer than 255
//    characters, a key more than 512 levels deep or a value name longer
//    than 16383 characters is refused whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "registry_store.h"
#include "vpr/win/registry.h"

namespace vpr::win {

struct RegeditHive {
    const char* name;
    HKEY key;
};
extern const RegeditHive kRegeditHives[4];

// Splits "HKEY_...\path" into its hive (null when none matches) and the path.
const RegeditHive* SplitFullKeyName(std::string_view full, std::string_view* path);

// Windows' limits on names and depth.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;
constexpr size_t kMaxKeyDepth = 512;

struct ImportStep {
    enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind = kCreateKey;
    const RegeditHive* hive = nullptr;
    std::string path;  // of the key
    RegistryValue value;
};

class RegeditParser {
public:
    explicit RegeditParser(std::string_view text) : text_(text) {}

    // The steps in text order, and in `skipped` (when given) "line N: what is
    // wrong" for each line left out; false with "line N: what is wrong" in
    // `error` when the whole text is refused.
    bool Parse(std::vector<ImportStep>* steps, std::string* error, std::vector<std::string>* skipped = nullptr);
    // The same handing each step to `onStep` as it is read, so that a large
    // text never lies in memory as steps; false, with `error` untouched,
    // when `onStep` returns false.
    bool Parse(const std::function<bool(ImportStep&&)>& onStep, std::string* error,
               std::vector<std::string>* skipped = nullptr);

private:
    bool NextPhysicalLine(std::string_view* line);
    // A line with its continued hex data; `malformed` tells what is wrong
    // with the continuation (empty when nothing is).
    bool NextLogicalLine(std::string* line, std::string* malformed);
    bool Fail(const std::string& what, std::string* error) const;
    // Each reads one line; false with what is wrong in `error`, and `limit`
    // set when the line passes one of Windows' limits.
    bool ParseHeader(std::string_view line, ImportStep* step, std::string* error, bool* limit) const;
    bool ParseValue(std::string_view line, ImportStep* step, std::string* error, bool* limit) const;
    bool ParseHex(std::string_view data, std::string* bytes, std::string* error) const;

    std::string_view text_;
    size_t pos_ = 0;
    int lineNumber_ = 0;  // of the physical line read last
    int logicalLine_ = 0;  // first physical line of the logical line read last
};

}  // namespace vpr::win
