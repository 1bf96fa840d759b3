/*
 * Parses the text of a REGEDIT4 registry export into import steps that create or delete keys and
 * set or delete values. Parse pulls logical lines from NextLogicalLine, which joins hex data
 * continued over several physical lines, and sends key lines to ParseHeader and value lines to
 * ParseValue. The hive, path and deleted flag of the last key line carry over to the value lines
 * after it. Unreadable lines go to `skipped` and are passed over, while a name or depth over the
 * limits stops the parse with an error. Parse never rewinds pos_, so a second call goes on where
 * the first stopped.
 */
#include "regedit_parser.h"

#include "vpr/machine/code_page.h"
#include "vpr/machine/machine.h"
#include "vpr/win/path.h"

namespace vpr::win {

// Root names a key line may start with; SplitFullKeyName returns a pointer into this table, so
// that pointer outlives the parse.
const RegeditHive kRegeditHives[4] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
};

// Splits at the first backslash, so "HKEY_USERS\A\B" gives the HKEY_USERS entry and path "A\B";
// with no backslash the whole text is the root and the path is empty. The path is set even when
// the root is unknown and nullptr is returned.
const RegeditHive* SplitFullKeyName(std::string_view full, std::string_view* path) {
    size_t slash = full.find('\\');
    std::string_view hive = full.substr(0, slash);
    *path = slash == std::string_view::npos ? std::string_view() : full.substr(slash + 1);
    for (const RegeditHive& h : kRegeditHives) {
        if (SameFileName(h.name, std::string(hive))) return &h;
    }
    return nullptr;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// Returns -1 for anything but a hex digit, so callers test for a negative result.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters of a name in the machine's code page.
size_t CharCount(std::string_view text) {
    // With no current machine the count falls back to code page 65001.
    auto machine = vpr::machine::CurrentMachine();
    unsigned codePage = machine ? machine->codePage : 65001;
    std::string copy(text);
    size_t count = 0;
    for (size_t at = 0; at < copy.size(); ++count) {
        size_t n = vpr::machine::CharLength(reinterpret_cast<const unsigned char*>(copy.c_str()) + at, codePage);
        // A length of zero still moves on one byte so the loop always ends; each pass counts one
        // character however many bytes it spans.
        at += n == 0 ? 1 : n;
    }
    return count;
}

// Reads a quoted string with \\ and \" escapes from the start of `s` and
// leaves in `s` what follows it. The escape \0 is no escape regedit takes:
// such a string is not read (`nulEscape` tells why).
bool Unquote(std::string_view* s, std::string* out, bool* nulEscape = nullptr) {
    if (s->empty() || s->front() != '"') return false;
    out->clear();
    for (size_t i = 1; i < s->size(); ++i) {
        char c = (*s)[i];
        // A backslash that is the last character is kept as a plain character, and the missing
        // closing quote then fails the read.
        if (c == '\\' && i + 1 < s->size()) {
            if ((*s)[i + 1] == '0') {
                if (nulEscape) *nulEscape = true;
                return false;
            }
            *out += (*s)[++i];
        } else if (c == '"') {
            // `s` changes only on success; on failure `out` may hold part of the text.
            s->remove_prefix(i + 1);
            return true;
        } else {
            *out += c;
        }
    }
    return false;
}

// Splits a value line into its name ("" for @) and what follows the '='.
bool SplitValueLine(std::string_view line, std::string* name, std::string_view* data) {
    line = TrimLeft(line);
    // '@' names the default value, stored as an empty name.
    if (!line.empty() && line.front() == '@') {
        name->clear();
        line.remove_prefix(1);
    } else if (!Unquote(&line, name)) {
        return false;
    }
    line = TrimLeft(line);
    // A name must be followed, after blanks, by '='; the data then starts after blanks.
    if (line.empty() || line.front() != '=') return false;
    *data = TrimLeft(line.substr(1));
    return true;
}

// Data other than a string ends at a ';', which starts a comment.
std::string_view WithoutComment(std::string_view data) { return Trim(data.substr(0, data.find(';'))); }

// The hex data of a value line, without its comment ("" when the line holds
// no hex value).
std::string_view HexData(std::string_view line) {
    std::string name;
    std::string_view data;
    // The "hex" prefix covers both hex: and hex(type):; string data starts with a quote and so is
    // never continued.
    if (!SplitValueLine(line, &name, &data) || data.substr(0, 3) != "hex") return {};
    return WithoutComment(data);
}

// A whole line that is a comment: its first character that is no blank is
// ';' or '#'.
bool IsCommentLine(std::string_view line) {
    line = TrimLeft(line);
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// Whether hex data goes on in the next line: it ends in ",\" (blanks may
// stand around the backslash). The data keeps everything before the
// backslash; `noComma` tells of a backslash with no comma before it.
bool ContinuesHex(std::string_view* data, bool* noComma) {
    // For "hex:01,02,\" the data becomes "hex:01,02," with noComma false; for "hex:01\" noComma is
    // true. A ':' counts like a comma so "hex:\" with no bytes yet is not flagged.
    if (data->empty() || data->back() != '\\') return false;
    *data = TrimRight(data->substr(0, data->size() - 1));
    *noComma = data->empty() || (data->back() != ',' && data->back() != ':');
    return true;
}

}  // namespace

bool RegeditParser::NextPhysicalLine(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    size_t stop = text_.find_first_of("\r\n", pos_);
    if (stop == std::string_view::npos) stop = text_.size();
    *line = text_.substr(pos_, stop - pos_);
    // CR LF ends a line as one; so do LF and CR alone.
    bool crLf = stop + 1 < text_.size() && text_[stop] == '\r' && text_[stop + 1] == '\n';
    // At the end of the text pos_ is left at its size, so the next call returns false and a
    // trailing line break yields no extra empty line. For "a\r\nb" the first line is "a" and pos_
    // moves to 3.
    pos_ = stop + (stop == text_.size() ? 0 : crLf ? 2 : 1);
    ++lineNumber_;
    return true;
}

bool RegeditParser::NextLogicalLine(std::string* line, std::string* malformed) {
    malformed->clear();
    std::string_view first;
    if (!NextPhysicalLine(&first)) return false;
    // Keeps the number of the first physical line, so messages about a continued value point to
    // where it starts.
    logicalLine_ = lineNumber_;
    // A comment line is never continued even if it ends in ",\".
    std::string_view data = IsCommentLine(first) ? std::string_view() : HexData(first);
    bool noComma = false;
    if (!ContinuesHex(&data, &noComma)) {
        *line = first;
        return true;
    }
    // The value line up to its data's backslash, then each continuation's
    // bytes. Blank lines and ';' comments between are passed over; a '#' is
    // no comment there and spoils the value. A text that ends inside the
    // data ends the data.
    *line = first.substr(0, data.data() + data.size() - first.data());
    // Only the first problem is kept; the lines are still read to the end of the data so that the
    // next logical line starts in the right place.
    auto mark = [&](const char* what) {
        if (malformed->empty()) *malformed = what;
    };
    if (noComma) mark("hex data continued without a comma before the \\");
    std::string_view next;
    for (;;) {
        if (!NextPhysicalLine(&next)) break;
        std::string_view start = TrimLeft(next);
        if (start.empty() || start.front() == ';') continue;
        if (start.front() == '#') {
            mark("a line starting with # inside continued hex data");
            break;
        }
        // Each continuation loses its comment and outer blanks before its bytes are appended.
        std::string_view bytes = WithoutComment(next);
        if (bytes == "\\") mark("a line holding only \\ inside continued hex data");
        if (!bytes.empty() && bytes.front() == ',') mark("a continued line of hex data starts with a comma");
        bool more = ContinuesHex(&bytes, &noComma);
        // An empty result here comes from a lone backslash, already marked above.
        if (more && noComma && bytes.size() > 0) mark("hex data continued without a comma before the \\");
        *line += bytes;
        // The data ends at the first continuation without a trailing backslash, or at the end of
        // the text.
        if (!more) break;
    }
    return true;
}

// Prefixes the logical line number and always returns false, so callers can return its result.
bool RegeditParser::Fail(const std::string& what, std::string* error) const {
    *error = "line " + std::to_string(logicalLine_) + ": " + what;
    return false;
}

// keep never refuses a step, so this overload stops early only on a parse error.
bool RegeditParser::Parse(std::vector<ImportStep>* steps, std::string* error, std::vector<std::string>* skipped) {
    auto keep = [steps](ImportStep&& step) {
        steps->push_back(std::move(step));
        return true;
    };
    return Parse(keep, error, skipped);
}

// When onStep returns false, Parse returns false at once without setting `error`.
bool RegeditParser::Parse(const std::function<bool(ImportStep&&)>& onStep, std::string* error,
                          std::vector<std::string>* skipped) {
    std::string line, malformed;
    bool started = false;
    const RegeditHive* hive = nullptr;
    std::string path;
    bool deleted = false;
    int refusedKeyLine = 0;  // of a key line that was not read; its values go nowhere
    auto skip = [&](const std::string& what) {
        if (skipped) skipped->push_back("line " + std::to_string(logicalLine_) + ": " + what);
    };
    while (NextLogicalLine(&line, &malformed)) {
        std::string_view l = Trim(line);
        // Before the header only blank lines may come; the first other line must be exactly
        // REGEDIT4 after trimming, so even a comment before it fails.
        if (!started) {
            if (l.empty()) continue;
            if (l != "REGEDIT4") return Fail("the text does not start with REGEDIT4", error);
            started = true;
            continue;
        }
        if (l.empty() || IsCommentLine(l)) continue;
        ImportStep step;
        std::string lineError;
        if (l.front() == '[') {
            bool limit = false;
            if (!ParseHeader(l, &step, &lineError, &limit)) {
                if (limit) return Fail(lineError, error);
                skip(lineError);
                hive = nullptr;
                refusedKeyLine = logicalLine_;
                continue;
            }
            hive = step.hive;
            path = step.path;
            // The step that deletes a key still goes to onStep; the flag keeps the values under it
            // from being passed on.
            deleted = step.kind == ImportStep::kDeleteKey;
            refusedKeyLine = 0;
            if (!onStep(std::move(step))) return false;
            continue;
        }
        if (hive == nullptr) {
            skip(refusedKeyLine ? "a value of the key line " + std::to_string(refusedKeyLine) + " that was not read"
                                : std::string("a value outside a key"));
            continue;
        }
        // A value whose continued hex data was marked as malformed is skipped as a whole, with the
        // first problem found as the reason.
        if (!malformed.empty()) {
            skip(malformed);
            continue;
        }
        step.hive = hive;
        step.path = path;
        bool limit = false;
        if (!ParseValue(l, &step, &lineError, &limit)) {
            if (limit) return Fail(lineError, error);
            skip(lineError);
            continue;
        }
        if (!deleted && !onStep(std::move(step))) return false;  // values of a deleted key go nowhere
    }
    // An empty text, or one of blank lines only, fails here.
    if (!started) return Fail("the text does not start with REGEDIT4", error);
    return true;
}

bool RegeditParser::ParseHeader(std::string_view l, ImportStep* step, std::string* error, bool* limit) const {
    auto Wrong = [error](const std::string& what) {
        *error = what;
        return false;
    };
    // l is trimmed, starts with '[' and is not empty, so back() is safe.
    if (l.back() != ']') return Wrong("a key line must end with ]");
    std::string_view full = l.substr(1, l.size() - 2);
    bool deleted = !full.empty() && full.front() == '-';
    if (deleted) full.remove_prefix(1);
    std::string_view below;
    step->hive = SplitFullKeyName(full, &below);
    if (step->hive == nullptr) return Wrong("unknown root key in [" + std::string(full) + "]");
    while (!below.empty() && below.back() == '\\') below.remove_suffix(1);
    size_t depth = 0;
    for (std::string_view rest = below; !rest.empty();) {
        size_t slash = rest.find('\\');
        std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Empty names from doubled backslashes do not count toward the depth, though the stored
        // path keeps them as written: "A\\B" has depth 2.
        if (name.empty()) continue;
        if (CharCount(name) > kMaxKeyNameChars) {
            *limit = true;
            return Wrong("the key name \"" + std::string(name.substr(0, 20)) + "...\" is longer than " +
                        std::to_string(kMaxKeyNameChars) + " characters");
        }
        ++depth;
    }
    if (depth > kMaxKeyDepth) {
        *limit = true;
        return Wrong("the key is " + std::to_string(depth) + " levels deep; keys go " + std::to_string(kMaxKeyDepth) +
                    " levels deep at most");
    }
    step->kind = deleted ? ImportStep::kDeleteKey : ImportStep::kCreateKey;
    step->path = below;
    return true;
}

bool RegeditParser::ParseValue(std::string_view l, ImportStep* step, std::string* error, bool* limit) const {
    auto Wrong = [error](const std::string& what) {
        *error = what;
        return false;
    };
    std::string_view data;
    if (!SplitValueLine(l, &step->value.name, &data)) {
        // A line that starts like a name failed for want of '='; anything else has no valid name.
        bool named = l.front() == '@' || l.front() == '"';
        return Wrong(named ? "= expected after the value name" : "a value name must be @ or a quoted name");
    }
    if (CharCount(step->value.name) > kMaxValueNameChars) {
        *limit = true;
        return Wrong("the value name is longer than " + std::to_string(kMaxValueNameChars) + " characters");
    }
    step->kind = ImportStep::kSetValue;
    std::string& bytes = step->value.data;
    if (!data.empty() && data.front() == '"') {
        bool nulEscape = false;
        if (!Unquote(&data, &bytes, &nulEscape)) {
            return Wrong(nulEscape ? "a string holds the escape \\0" : "a string must end with \"");
        }
        data = Trim(data);
        // After a string only blanks and a comment may follow.
        if (!data.empty() && data.front() != ';') return Wrong("nothing but a comment may follow a string");
        // String data is stored with a terminating NUL, so "ab" gives three bytes.
        bytes += '\0';
        step->value.type = REG_SZ;
        return true;
    }
    data = WithoutComment(data);
    // "-" as data deletes the value rather than setting it.
    if (data == "-") {
        step->kind = ImportStep::kDeleteValue;
        return true;
    }
    if (data.substr(0, 6) == "dword:") {
        std::string_view digits = TrimLeft(data.substr(6));
        uint32_t v = 0;
        // At most eight digits fit in 32 bits, so the shifts below cannot overflow.
        if (digits.empty() || digits.size() > 8) return Wrong("dword: takes up to eight hex digits");
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return Wrong("dword: takes up to eight hex digits");
            v = v << 4 | static_cast<uint32_t>(d);
        }
        // The bytes are stored low byte first: "dword:0000010a" gives 0a 01 00 00.
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        step->value.type = REG_DWORD;
        return true;
    }
    if (data.substr(0, 4) != "hex:" && data.substr(0, 4) != "hex(") return Wrong("unknown value data");
    step->value.type = REG_BINARY;
    if (data[3] == '(') {
        size_t close = data.find("):");
        // close is the position of "):", so 4 means no digits and above 12 means more than eight;
        // "hex(1f):" gives type 0x1f.
        if (close == std::string_view::npos || close == 4 || close > 12) return Wrong("hex(type): expected");
        uint32_t type = 0;
        for (char c : data.substr(4, close - 4)) {
            int d = HexDigit(c);
            if (d < 0) return Wrong("hex(type): expected");
            type = type << 4 | static_cast<uint32_t>(d);
        }
        step->value.type = type;
        data.remove_prefix(close + 2);
    } else {
        data.remove_prefix(4);
    }
    // ParseHex writes its own message into `error`; `limit` stays false.
    if (!ParseHex(data, &bytes, error)) return false;
    // Expandable strings and string lists that do not end in a NUL get one;
    // data that end in one or two are stored as given.
    bool text = step->value.type == REG_EXPAND_SZ || step->value.type == REG_MULTI_SZ;
    // Empty data stays empty; only data of these types that has bytes gets the NUL.
    if (text && !bytes.empty() && bytes.back() != '\0') bytes += '\0';
    return true;
}

bool RegeditParser::ParseHex(std::string_view data, std::string* bytes, std::string* error) const {
    for (size_t i = 0; i < data.size();) {
        while (i < data.size() && IsBlank(data[i])) ++i;
        // Each byte is exactly two hex digits with optional blanks around it, so "1,02" fails at
        // the "1,".
        if (i + 1 >= data.size() || HexDigit(data[i]) < 0 || HexDigit(data[i + 1]) < 0) {
            *error = "hex bytes are two hex digits each, separated by commas";
            return false;
        }
        *bytes += static_cast<char>(HexDigit(data[i]) * 16 + HexDigit(data[i + 1]));
        i += 2;
        while (i < data.size() && IsBlank(data[i])) ++i;
        // A comma at the very end is accepted because the loop ends when i reaches the size: "01,
        // 02," gives the bytes 01 02.
        if (i < data.size() && data[i++] != ',') {
            *error = "hex bytes are separated by commas";
            return false;
        }
    }
    return true;
}

}  // namespace vpr::win
