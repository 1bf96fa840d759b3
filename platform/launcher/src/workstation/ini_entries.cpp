// Identifiers and sections of "App:INI Settings".
#include <string>

#include "distributor.h"
#include "vpr/locale/locale.h"

namespace vpr::launcher {

namespace {

// ApplyIni tests these bits in this order, so when several are set the first one decides; an entry
// with none of them is written unconditionally.
constexpr DWORD kAlways = 0x1, kIfExists = 0x2, kIfAbsent = 0x4, kAddToValue = 0x40;
constexpr char kAbsent[] = "\x01\x02 absent \x02\x01";

bool ReadIdentifier(const std::string& file, const std::string& section, const std::string& identifier,
                    std::string* value) {
    char buffer[4096] = {};
    GetPrivateProfileStringA(section.c_str(), identifier.c_str(), kAbsent, buffer, sizeof buffer, file.c_str());
    // kAbsent is the default the call copies when the identifier is missing, so getting it back
    // means the identifier is absent.
    if (std::string(buffer) == kAbsent) return false;
    *value = buffer;
    return true;
}

// A value as the profile calls read it: blanks around it and one pair of
// matching quotes dropped.
std::string AsRead(std::string value) {
    // Example: `  'abc'  ` trims to `'abc'` and then becomes `abc`; `"abc'` keeps its quotes
    // because they do not match, and all-blank text becomes empty.
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Whether a blank-separated list holds the item.
bool ListHolds(const std::string& list, const std::string& item) {
    size_t start = 0;
    // Each blank-separated piece is compared exactly, case included; the loop runs while start <=
    // size, so the text after the last blank is still checked. Example: list "a b" with item "b":
    // piece "a" fails, then start 2 gives piece "b".
    while (start <= list.size()) {
        size_t blank = list.find(' ', start);
        if (blank == std::string::npos) blank = list.size();
        if (list.compare(start, blank - start, item) == 0) return true;
        start = blank + 1;
    }
    return false;
}

}  // namespace

bool Distributor::ApplyIni(const std::vector<TemplateEntry*>& entries) {
    DWORD total = 0, position = 0;
    // Only identifier and section entries are counted, so the total matches the positions reported
    // below.
    for (const TemplateEntry* entry : entries)
        if (entry->kind == TEMPLATE_KIND_IDENT || entry->kind == TEMPLATE_KIND_SECTION) ++total;
    for (const TemplateEntry* entry : entries) {
        if (entry->kind != TEMPLATE_KIND_IDENT && entry->kind != TEMPLATE_KIND_SECTION) continue;
        std::string file = Text(*entry, 0), section = Text(*entry, 1);
        bool identifierEntry = entry->kind == TEMPLATE_KIND_IDENT;
        std::string identifier = identifierEntry ? Text(*entry, 2) : "";
        std::string value = identifierEntry ? Text(*entry, 3) : "";
        // A missing file, section or identifier stops the run at this entry; entries already
        // applied stay written.
        if (file.empty() || section.empty() || (identifierEntry && identifier.empty()))
            return Fail(KMAPP_LAUNCH_BAD_INI, ERROR_INVALID_DATA, file);
        std::string shown = file + " [" + section + "]" + (identifier.empty() ? "" : " " + identifier);
        KmappItemStatus status{0, shown.data(), ++position, total};
        Report(KMAPP_STATUS_INI, &status);

        BOOL written = TRUE;
        if (!identifierEntry) {
            // A section entry removes the whole section, whatever its subtype: a null key makes
            // WritePrivateProfileStringA delete it.
            written = WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file.c_str());
        } else if (entry->subtype == 2) {
            // A delete that names a value removes the identifier only while it
            // still holds that value: a changed value is recorded as a create
            // of the new value followed by a delete of the old one.
            std::string existing;
            // An empty value deletes unconditionally; otherwise the stored value is compared
            // without case against the value with its blanks and quotes dropped, and a missing
            // identifier is left alone with written still TRUE.
            if (value.empty() || (ReadIdentifier(file, section, identifier, &existing) &&
                                  KMLstricmp(existing.c_str(), AsRead(value).c_str()) == 0))
                written = WritePrivateProfileStringA(section.c_str(), identifier.c_str(), nullptr, file.c_str());
        } else {
            DWORD flags = entry->values[0];
            std::string existing;
            bool exists = ReadIdentifier(file, section, identifier, &existing);
            std::string wanted = value;
            bool write = true;
            if (flags & kAlways) {
                write = true;
            } else if (flags & kIfExists) {
                write = exists;
            } else if (flags & kIfAbsent) {
                write = !exists;
            } else if (flags & kAddToValue) {
                // The value joins the identifier's blank-separated list once.
                write = !exists || !ListHolds(existing, value);
                // Example: existing "a b" with value "c" writes "a b c"; value "b" writes nothing;
                // an identifier present but empty takes just the value.
                if (exists && !existing.empty()) wanted = existing + " " + value;
            }
            if (write)
                written = WritePrivateProfileStringA(section.c_str(), identifier.c_str(), wanted.c_str(), file.c_str());
        }
        if (!written) return Fail(KMAPP_LAUNCH_INI_FAILED, GetLastError(), file);
    }
    return true;
}

}  // namespace vpr::launcher
