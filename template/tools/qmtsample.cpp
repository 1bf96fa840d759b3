// qmtsample OUT.QMT: writes the template of a small sample application,
// holding every record kind the system writes, then reads it back and prints
// one line per record.
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "template/schedule_block.h"
#include "template/template_library.h"

namespace {

// Overwrites four existing bytes, lowest first; the vector must already reach offset + 4.
void PutU32(std::vector<BYTE>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// A 16x16 two-colour icon file: header, one directory entry, the bitmap
// header, palette, colour bits and mask.
std::vector<BYTE> SampleIcon() {
    // A 40-byte bitmap header, 8 bytes of palette (two 4-byte colours), then 64 bytes of colour
    // bits and 64 of mask: 16 rows of 4 bytes each, since a 16-pixel one-bit row is padded to 32
    // bits. The whole file is 6 + 16 + 176 = 198 bytes.
    const uint32_t imageSize = 40 + 8 + 64 + 64;
    // The zero fill supplies every field not set below, and it leaves the whole mask at zero.
    std::vector<BYTE> icon(6 + 16 + imageSize, 0);
    icon[2] = 1;                  // type: icon
    icon[4] = 1;                  // one image
    icon[6] = 16;                 // width
    icon[7] = 16;                 // height
    icon[8] = 2;                  // colours
    icon[10] = 1;                 // planes
    icon[12] = 1;                 // bits per pixel
    PutU32(icon, 14, imageSize);  // bytes of the image
    PutU32(icon, 18, 6 + 16);     // where it starts
    const size_t bmp = 22;
    PutU32(icon, bmp, 40);               // bitmap header size
    PutU32(icon, bmp + 4, 16);           // width
    PutU32(icon, bmp + 8, 32);           // height of colour bits and mask
    icon[bmp + 12] = 1;                  // planes
    icon[bmp + 14] = 1;                  // bits per pixel
    PutU32(icon, bmp + 20, 128);         // image bytes
    PutU32(icon, bmp + 44, 0x00FFFFFF);  // palette: black, white
    // Only the top 16 bits of `bits` are stored, as the row's first two bytes. 0xFFFF sets all 16
    // pixels, and 0x8001 sets only the leftmost and rightmost pixels.
    for (size_t row = 0; row < 16; ++row) {
        // A white frame with a dark inside.
        uint32_t bits = (row == 0 || row == 15) ? 0xFFFF0000 : 0x80010000;
        // Colour rows begin after the 40-byte header and the 8-byte palette, 4 bytes apart.
        size_t at = bmp + 48 + row * 4;
        icon[at] = static_cast<BYTE>(bits >> 24);
        icon[at + 1] = static_cast<BYTE>(bits >> 16);
    }
    return icon;
}

// A date-range schedule: 2 March to 31 December 1998, from 8:00 on the first
// day to 17:00 on the last, with 15 minutes of spread, saved five hours west
// of Greenwich.
std::array<BYTE, ScheduleBlock::kSize> SampleSchedule() {
    // 18000 seconds is added to each date and stored as timeZone. flags stay 0, because the tests
    // show that the GMT flag together with a time zone fails IsValid.
    const int32_t zone = 5 * 3600;
    ScheduleBlock schedule;
    schedule.type = ScheduleBlock::kStartStop;
    schedule.startDate = 888796800 + zone;  // local midnights
    schedule.endDate = 915062400 + zone;
    schedule.startTime = 8 * 3600;
    schedule.endTime = 17 * 3600;
    schedule.spread = 15 * 60;
    schedule.timeZone = zone;
    // Encode yields the fixed kSize record, every date slot zero, which is written as one block of
    // data below.
    return schedule.Encode();
}

// The lambdas capture the local buffers by reference, so every write runs inside this call, while
// those buffers still exist.
LONG WriteSample(HFILE h) {
    const std::vector<BYTE> icon = SampleIcon();
    const auto schedule = SampleSchedule();
    // The value 3 as four little-endian bytes.
    const BYTE windowCount[4] = {3, 0, 0, 0};
    const BYTE binary[6] = {0x01, 0x00, 0xFF, 0x10, 0x00, 0x7F};
    // Two NUL-ended paths, plus the literal's own terminator: 17 + 1 + 18 + 1 + 1 = 38 bytes.
    // sizeof passes all 38, so the data ends in two NULs.
    const char recent[] = "C:\\NOTES\\TODO.TXT\0C:\\NOTES\\IDEAS.TXT\0";
    const char* options = "MRU";
    const char* home = "%APPDIR%";

    // One writer call per record, in file order; the first failure stops.
    const std::function<LONG()> records[] = {
        [&] { return kmapptWriteBaseString(h, 1, "Quillpad"); },
        [&] { return kmapptWriteBaseString(h, 2, "Quillpad 2.1"); },
        [&] { return kmapptWriteBaseString(h, 3, "%APPDIR%\\QUILLPAD.EXE"); },
        [&] {
            // The CR LF pair is stored as two bytes, and FirstField prints it back as \r\n.
            return kmapptWriteBaseString(h, 4,
                                         "A small text editor with tabs and macros.\r\n"
                                         "Installed on every workstation of the office.");
        },
        [&] { return kmapptWriteBaseString(h, 5, "ROOT:=SYS:\\APPS"); },
        [&] { return kmapptWriteBaseString(h, 7, "/tabs"); },
        [&] { return kmapptWriteBaseString(h, 8, "LPT1:=.PRINTQ_0.OFFICE"); },
        [&] { return kmapptWriteBaseString(h, 11, "C:\\NOTES"); },
        [&] { return kmapptWriteBaseString(h, 13, "2.1"); },
        [&] { return kmapptWriteBaseValue(h, 3, 0x400); },  // flags: error logging
        [&] { return kmapptWriteBaseValue(h, 4, 0x6); },    // platforms: Windows 95 and NT
        [&] { return kmapptWriteBaseData(h, 1, icon.data(), static_cast<DWORD>(icon.size())); },
        [&] {
            // The schedule goes in as raw bytes, its whole kSize-byte record.
            return kmapptWriteBaseData(h, 2, schedule.data(), static_cast<DWORD>(schedule.size()));
        },
        [&] { return kmapptWriteDirEntry(h, 1, 0, "%APPDIR%"); },
        [&] { return kmapptWriteDirEntry(h, 2, 0, "%APPDIR%\\TEMP"); },
        [&] {
            return kmapptWriteFileEntry(h, 1, 0x1, "SYS:\\APPS\\QUILLPAD\\QUILLPAD.EXE",
                                        "%APPDIR%\\QUILLPAD.EXE");
        },
        [&] {
            // Two flag bits combined: 0x200 | 0x10 = 0x210.
            return kmapptWriteFileEntry(h, 1, 0x200 | 0x10, "SYS:\\APPS\\QUILLPAD\\QPEDIT.DLL",
                                        "%WINSYSDIR%\\QPEDIT.DLL");
        },
        [&] { return kmapptWriteFileEntry(h, 2, 0, "%APPDIR%\\README.OLD", ""); },
        [&] {
            return kmapptWriteIdentEntry(h, 1, 0x40, "%WINDIR%\\WIN.INI", "Quillpad", "Tabs", "4");
        },
        [&] {
            // A subtype-2 identifier entry written with an empty last string.
            return kmapptWriteIdentEntry(h, 2, 0, "%WINDIR%\\WIN.INI", "Quillpad Beta", "Wrap", "");
        },
        [&] { return kmapptWriteSectionEntry(h, 1, "%WINDIR%\\QUILLPAD.INI", "Old Settings"); },
        [&] { return kmapptWriteKeyEntry(h, 1, 0x8, "HKEY_LOCAL_MACHINE\\Software\\Quillpad"); },
        [&] {
            return kmapptWriteKeyEntry(h, 2, 0, "HKEY_CURRENT_USER\\Software\\Quillpad\\Cache");
        },
        [&] {
            // The length comes from char_traits, so the 8 characters of "%APPDIR%" are written
            // without a terminating NUL.
            return kmapptWriteValueEntry(h, 1, 0x1, "HKEY_LOCAL_MACHINE\\Software\\Quillpad",
                                         "Home", 2,
                                         static_cast<DWORD>(std::char_traits<char>::length(home)),
                                         reinterpret_cast<const BYTE*>(home));
        },
        [&] {
            return kmapptWriteValueEntry(h, 1, 0x1, "HKEY_LOCAL_MACHINE\\Software\\Quillpad",
                                         "Windows", 3, sizeof windowCount, windowCount);
        },
        [&] {
            return kmapptWriteValueEntry(h, 1, 0x2, "HKEY_CURRENT_USER\\Software\\Quillpad",
                                         "Layout", 1, sizeof binary, binary);
        },
        [&] {
            return kmapptWriteValueEntry(h, 1, 0x2, "HKEY_CURRENT_USER\\Software\\Quillpad",
                                         "Recent", 9, sizeof recent,
                                         reinterpret_cast<const BYTE*>(recent));
        },
        [&] {
            // The value name is empty, and "MRU" is written as 3 bytes with no NUL.
            return kmapptWriteValueEntry(
                h, 1, 0x1, "HKEY_CURRENT_USER\\Software\\Quillpad", "", 4,
                static_cast<DWORD>(std::char_traits<char>::length(options)),
                reinterpret_cast<const BYTE*>(options));
        },
        [&] {
            // A value entry with no data at all: zero length and a null pointer.
            return kmapptWriteValueEntry(h, 2, 0, "HKEY_CURRENT_USER\\Software\\Quillpad", "Trial",
                                         3, 0, nullptr);
        },
        [&] { return kmapptWriteMacroEntry(h, 1, "APPDIR", "C:\\PROGRAM FILES\\QUILLPAD"); },
        [&] {
            return kmapptWriteTextAddEntry(h, 1, "C:\\AUTOEXEC.BAT",
                                           "SET QUILLPAD=C:\\PROGRA~1\\QUILLPAD");
        },
        [&] { return kmapptWriteTextAddEntry(h, 2, "C:\\CONFIG.SYS", "FILES=60"); },
        [&] {
            return kmapptWriteTextFindEntry(h, 1, 0x80, "C:\\AUTOEXEC.BAT", "PATH C:\\WINDOWS",
                                            "PATH C:\\WINDOWS;%APPDIR%");
        },
        [&] { return kmapptWriteTextFindEntry(h, 2, 0x100, "C:\\CONFIG.SYS", "QPOLD.SYS", ""); },
        [&] { return kmapptWriteInvRAMEntry(h, 1, 16); },
        [&] { return kmapptWriteInvDiskEntry(h, 1, 12, "C:"); },
        [&] { return kmapptWriteInvProcessorEntry(h, 1, 2); },  // 486
        [&] { return kmapptWriteInvOSVersionEntry(h, 2, 4, 0); },
        [&] { return kmapptWritePMGroupEntry(h, 1, "Office Tools"); },
        [&] { return kmapptWritePMGroupEntry(h, 2, "Quillpad 1.0"); },
        [&] {
            return kmapptWriteUserIconEntry(h, 1, "Office Tools", "Quillpad",
                                            "%APPDIR%\\QUILLPAD.EXE", "/tabs",
                                            "%APPDIR%\\QUILLPAD.EXE", "C:\\NOTES", 0x1, 0, 1, 0);
        },
        [&] {
            // The subtype-2 icon entries pass empty strings and zero numbers for every field after
            // the name.
            return kmapptWriteUserIconEntry(h, 2, "Office Tools", "Quillpad 1.0", "", "", "", "", 0,
                                            0, 0, 0);
        },
        [&] {
            return kmapptWriteUserIconEntry(h, 3, "C:\\WINDOWS\\DESKTOP\\Quillpad.lnk", "",
                                            "%APPDIR%\\QUILLPAD.EXE", "", "%APPDIR%\\QUILLPAD.EXE",
                                            "C:\\NOTES", 0x1, 0, 1, 0);
        },
        [&] {
            return kmapptWriteUserIconEntry(h, 4, "C:\\WINDOWS\\DESKTOP\\Quillpad 1.0.lnk", "", "",
                                            "", "", "", 0, 0, 0, 0);
        },
    };
    // The first result other than TEMPLATE_OK is returned at once and later records are not
    // written; main then deletes the partial file.
    for (const auto& write : records) {
        if (LONG result = write(); result != TEMPLATE_OK) return result;
    }
    return TEMPLATE_OK;
}

// The record's first counted field as a readable text (control characters
// escaped, binary data of kind 17 given by its size); empty when the record
// has none or it is empty.
std::string FirstField(const TemplateEntry& entry) {
    // A null data pointer means the record has no first field. Kind 17 is shown only by its size,
    // because its bytes are binary.
    if (entry.fields[0].data == nullptr) return "";
    if (entry.kind == TEMPLATE_KIND_BASE_DATA) {
        char size[32];
        std::snprintf(size, sizeof size, "<%u bytes>", entry.fields[0].length);
        return size;
    }
    const TemplateField& field = entry.fields[0];
    std::string text = "\"";
    // CR and LF become \r and \n, and any other byte below 0x20 becomes '?'. Bytes of 0x80 and up
    // pass through, because the check casts to unsigned char. For example, "A\r\n" prints as
    // "A\r\n" in quotes, with the escapes spelled out.
    for (DWORD i = 0; i < field.length; ++i) {
        char c = static_cast<char>(field.data[i]);
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (static_cast<unsigned char>(c) < 0x20)
            text += '?';
        else
            text += c;
    }
    return text + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: qmtsample OUT.QMT\n  writes a sample template and prints its entries\n";
    // Help is recognised only as the sole argument; it goes to standard output with exit code 0.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // Any other argument count, or an argument starting with '-', gives the usage on standard
    // error and exit 2, so an output name cannot begin with '-'.
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    // The template is written beside its name and renamed over the old one
    // once whole: whenever the program stops, the old file or the new one.
    const std::string written = vpr::win::WrittenBeside(argv[1]);
    HFILE h;
    LONG result = kmapptCreate(written.c_str(), &h);
    if (result == TEMPLATE_OK) result = WriteSample(h);
    // The handle is closed even after a failed write. A failed close turns success into
    // TEMPLATE_ERR_WRITE but never replaces an earlier error code.
    if (h != HFILE_ERROR && kmapptClose(h) != TEMPLATE_OK && result == TEMPLATE_OK) result = TEMPLATE_ERR_WRITE;
    // The file beside the target replaces it only after a clean close, so a failure up to here
    // leaves the old template where it was.
    if (result == TEMPLATE_OK && !vpr::win::ReplaceFileWhole(written.c_str(), argv[1])) result = TEMPLATE_ERR_WRITE;
    if (result != TEMPLATE_OK) {
        // On any failure the file beside the target is removed, and the target is not touched.
        DeleteFileA(written.c_str());
        std::fprintf(stderr, "qmtsample: cannot write %s (%d)\n", argv[1],
                     static_cast<int>(result));
        return 1;
    }

    // The read-back opens the final name, so it shows what the replace actually put in place.
    result = kmapptOpen(argv[1], &h);
    EntryList* list = nullptr;
    if (result == TEMPLATE_OK) {
        result = kmapptGetEntries(h, 0, 1, &list);
        // The handle is closed right after the entries are fetched; the list is still walked
        // afterwards and is released by kmapptFreeEntries.
        kmapptClose(h);
    }
    // A failed read exits with 1 but keeps the new template, which is already in place.
    if (result != TEMPLATE_OK) {
        std::fprintf(stderr, "qmtsample: cannot read %s (%d)\n", argv[1], static_cast<int>(result));
        return 1;
    }
    std::printf("%s\n", argv[1]);
    std::printf("kind subtype length  first field\n");
    int records = 0;
    // The counter rises in the loop's step, once per node printed.
    for (const EntryList* node = list; node != nullptr; node = node->next, ++records) {
        const TemplateEntry& entry = *node->entry;
        std::printf("%4u %7u %6u  %s\n", entry.kind, entry.subtype, entry.length,
                    FirstField(entry).c_str());
    }
    std::printf("%d records\n", records);
    kmapptFreeEntries(list);
    return 0;
}
