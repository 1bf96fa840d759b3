/*
 * Turns one picture file into readable lines: a PictureReader opens it and reads the header, then
 * reads each record by its tag, giving one tab-joined line per record that starts with its kind
 * (header, directory, file, key, value or item). File times are written as DOS date and time, and
 * value data as hex after its byte count. An unknown tag or a failed read adds an error line with
 * the record's offset and returns false, keeping the lines already made.
 */
#include "snapshot/engine/picture_text.h"

#include <cstdio>

#include "../core/text.h"
#include "picture_file.h"

namespace snapshot {

namespace {

// A packed DOS date and time (date in the high word).
std::string DosTimeText(uint32_t stamp) {
    // Date bits are year-1980 (15-9), month (8-5) and day (4-0); time bits are hours (15-11),
    // minutes (10-5) and seconds/2 (4-0); 0x2A216800 gives 2001-01-01 13:00:00.
    unsigned date = stamp >> 16, time = stamp & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 0xF,
                  date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    return text;
}

std::string HexText(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes) {
        // High nibble first, so byte 0x0A gives "0A"; an empty vector gives an empty string.
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::string Join(std::initializer_list<std::string> fields) {
    std::string line;
    bool first = true;
    for (const auto& field : fields) {
        // Each field goes through PrintableText, and a tab goes only between fields, so the first
        // field has none in front.
        line += (first ? "" : "\t") + PrintableText(field);
        first = false;
    }
    return line;
}

}  // namespace

bool PictureText(const std::string& path, std::vector<std::string>* lines) {
    lines->clear();
    PictureReader reader;
    if (!reader.Open(path)) return false;
    std::string header;
    if (!reader.ReadHeader(&header)) {
        // Reading starts at the file's beginning, so a bad header is reported at offset 0.
        lines->push_back(Join({"error", "damaged record at offset 0"}));
        return false;
    }
    lines->push_back(Join({"header", header}));
    while (!reader.AtEndOfFile()) {
        // Taken before the tag, so an error names the start of the damaged record, not the spot
        // where reading failed.
        uint64_t offset = reader.Position();
        uint32_t tag = 0;
        std::string text;
        FileRecord file;
        RegValueRecord value;
        GroupItem item;
        bool read = reader.ReadTag(&tag);
        // read is set inside each test, so a failed body read falls through to the else branch,
        // which also catches a tag matching none of the kinds.
        if (read && tag == kTagDirectory && (read = reader.ReadString(&text))) {
            lines->push_back(Join({"directory", text}));
        } else if (read && tag == kTagFile && (read = reader.ReadFileRecord(&file))) {
            lines->push_back(Join({"file", file.name, std::to_string(file.size), DosTimeText(file.time)}));
        } else if (read && tag == kTagKey && (read = reader.ReadKeyRecord(&text))) {
            lines->push_back(Join({"key", text}));
        } else if (read && tag == kTagValue && (read = reader.ReadRegValueRecord(&value))) {
            lines->push_back(Join({"value", value.name, std::to_string(value.type), std::to_string(value.data.size()),
                                   HexText(value.data)}));
        } else if (read && tag == kTagGroupItem && (read = reader.ReadGroupItemRecord(&item))) {
            lines->push_back(Join({"item", item.group, item.text1, item.text2, item.text3, item.text4,
                                   std::to_string(item.integer1), item.text5, std::to_string(item.integer2)}));
        } else {
            read = false;
        }
        if (!read) {
            lines->push_back(Join({"error", "damaged record at offset " + std::to_string(offset)}));
            return false;
        }
    }
    return true;
}

}  // namespace snapshot
