/*
 * Turns template entries into text, one record per WriteEntry call. WriteEntry builds a
 * short-lived RecordPrinter over the writer's reusable buffer. Print dispatches on the entry's
 * kind and then its subtype, and emits a section heading followed by key=value lines whose words
 * come from KeywordTable. The whole record is written to the text stream with one fwrite_unlocked
 * call. Unknown kinds, subtypes and values get marker lines plus a console notice. Some
 * application texts and the icon go to side files with randomly numbered names, and the first side
 * file that fails to write is remembered across the whole dump.
 */
#include "qmtdump/template_text_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <span>

#include "qmtdump/keyword_table.h"
#include "template/schedule_block.h"
#include "vpr/machine/atomic_file.h"
#include "vpr/win/path.h"

namespace {

// One bit of a flag word and the row that names it.
struct FlagBit {
    DWORD bit;
    uint32_t row;
};

// Listed from the lowest bit up. FlagLines prints in array order, so flags 0x5 give a "Write
// Always" line and then a "Create New" line.
constexpr FlagBit kFileFlagBits[] = {
    {0x1, kWriteAlways},         {0x2, kReplaceExisting}, {0x4, kCreateNew},
    {0x8, kUpdateCreate},        {0x10, kUpdateExisting}, {0x20, kRequestConfirmation},
    {0x40, kINIAdd},             {0x80, kMatchExact},     {0x100, kMatchSubstring},
    {0x200, kSharedFile},
};
// Bit 0 is Windows 3.x. A platform word of 0x6 prints Windows 95 and then Windows NT.
constexpr FlagBit kPlatformBits[] = {
    {0x1, kWindows3x}, {0x2, kWindows95}, {0x4, kWindowsNT}, {0x8, kDOS},
};
// Bits 0x8, 0x10 and 0x20 have no row here. ApplicationValue passes them as dropped so that they
// are not reported as unknown either.
constexpr FlagBit kApplicationFlagBits[] = {
    {0x1, kLaunchMinimized},  {0x2, kDoNotCleanupResources}, {0x4, kLaunchMaximized},
    {0x40, kSeparateWOWVDM},  {0x80, kInstallOnly},          {0x100, kRunOnce},
    {0x200, kAlwaysReboot},   {0x400, kEnableErrorLogging},  {0x800, kNeverReboot},
    {0x1000, kAlwaysDistribute},
};
// Bit 0 is Sunday, so a day mask of 0x41 prints Sunday and then Saturday.
constexpr FlagBit kDayBits[] = {
    {0x1, kSunday},    {0x2, kMonday}, {0x4, kTuesday},  {0x8, kWednesday},
    {0x10, kThursday}, {0x20, kFriday}, {0x40, kSaturday},
};

// WordOrUnknown maps type t in 1..12 to row kBinary + t - 1. This relies on the twelve
// registry-type rows being consecutive in the keyword table; for example, type 6 gives kBinary +
// 5, which is kExpandString.
constexpr uint32_t kRegistryTypeCount = 12;  // Binary .. Resource Requirements List
// A processor value of 2 maps to kProcessor386 + 1, which is kProcessor486.
constexpr uint32_t kProcessorCount = 3;      // 386, 486, Pentium
// This count is applied to the entry's subtype: a subtype of 3 maps to kWindows3x + 2, which is
// kWindowsNT.
constexpr uint32_t kOsVersionCount = 3;      // Windows 3.x, 95, NT

// Registry value types of kind 5.
constexpr DWORD kRegBinary = 1;
// These numbers match the positions of their rows among the registry types, so the Type word and
// the way the data is printed agree.
constexpr DWORD kRegString = 2;
constexpr DWORD kRegDword = 3;
constexpr DWORD kRegDefault = 4;
constexpr DWORD kRegExpandString = 6;

// 40 bytes are printed as Value lines of 16, 16 and 8 bytes.
constexpr size_t kBinaryBytesPerLine = 16;
// Side-file numbers are 16 bits: the search for a free name gives up after
// as many draws as there are numbers.
constexpr uint32_t kSideFileDraws = 0x10000;

// The default RandomSource. Each thread gets its own generator, seeded once from random_device, so
// side-file names differ from run to run. Tests can replace it through SetRandomSource.
uint32_t DefaultRandom() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator();
}

// A time value (signed seconds since 1970-01-01 00:00 UTC) broken down in UTC.
void BreakDown(DWORD value, struct tm* parts) {
    // The value is read as signed 32 bits, so words above 0x7FFFFFFF come out before 1970; for
    // example, 0xFFFFFFFF is -1, which is 1969-12-31 23:59:59 UTC. The callers zero their tm
    // before the call.
    time_t seconds = static_cast<int32_t>(value);
    gmtime_r(&seconds, parts);
}

// Prints one record; holds what the lines need.
class RecordPrinter {
public:
    // The record's lines are put together in `lines`, which the caller
    // writes out in one piece.
    RecordPrinter(std::string* lines, FILE* console, const TemplateTextWriter::RandomSource& random,
                  const std::string& sideFileFolder, std::string* failedSideFile, int* sideFileError)
        : lines_(*lines),
          console_(console),
          random_(random),
          sideFileFolder_(sideFileFolder),
          failedSideFile_(failedSideFile),
          sideFileError_(sideFileError) {}

    // Appends every line of the entry to lines_. It writes nothing to the text stream itself, but
    // it may print console notices and create side files.
    void Print(const TemplateEntry& entry);

private:
    // One subtype that SectionBySubtype recognises, paired with the heading row it prints for that
    // subtype.
    struct SubtypeSection {
        DWORD subtype;
        uint32_t row;
    };

    // Line forms.
    // The plain lines are put together without a format: a dump prints
    // millions.
    void Put(std::string_view bytes) { lines_ += bytes; }
    // Serves both for headings and, through WordLine, for a word used as a value, since both are a
    // keyword followed by a newline.
    void Section(uint32_t row) {
        Put(KeywordTable::View(row));
        lines_ += '\n';
    }
    void Key(uint32_t key) {
        Put(KeywordTable::View(key));
        lines_ += '=';
    }
    // Appends printf's output.
    [[gnu::format(printf, 2, 3)]] void Printf(const char* format, ...);
    void TextLine(uint32_t key, const TemplateField& field);
    // Produces "key=word" followed by a newline, reusing Section for the word half.
    void WordLine(uint32_t key, uint32_t word) {
        Key(key);
        Section(word);
    }
    // Prints the value as signed 32 bits, so 0xFFFFFFFF becomes -1. The widest result,
    // -2147483648, is 11 characters, which leaves room for the newline in 16.
    void NumberLine(uint32_t key, DWORD value) {
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(value)).ptr;
        *end++ = '\n';
        Key(key);
        Put(std::string_view(digits, static_cast<size_t>(end - digits)));
    }
    // Always eight upper-case hex digits: 42 prints as "Value=0x0000002A".
    void HexLine(uint32_t key, DWORD value) {
        Printf("%s=0x%08lX\n", KeywordTable::Text(key),
                     static_cast<unsigned long>(value));
    }
    void DateLine(uint32_t key, DWORD value);
    void TimeLine(uint32_t key, DWORD value);
    void UnknownValueLine(uint32_t key, DWORD value);
    void BinaryLines(const BYTE* data, size_t length);

    // Groups of lines.
    bool SectionBySubtype(const TemplateEntry& entry,
                          std::initializer_list<SubtypeSection> sections, uint32_t unknownRow);
    void UnknownMark(uint32_t row, const TemplateEntry& entry);
    void WordOrUnknown(uint32_t key, DWORD value, uint32_t firstRow, uint32_t count);
    // One word line per set bit that `bits` names, lowest first, then one
    // unknown-value line for the bits left over; `dropped` bits are neither
    // named nor left over.
    void FlagLines(uint32_t key, DWORD flags, std::span<const FlagBit> bits, DWORD dropped = 0);
    void FileFlagLines(DWORD flags) {
        FlagLines(kFlag, flags, kFileFlagBits);
    }
    void SideFileLine(const char* prefix, const char* extension, const TemplateField& field);

    // Kinds with more than a few lines.
    void RegistryValue(const TemplateEntry& entry);
    void ApplicationString(const TemplateEntry& entry);
    void ApplicationValue(const TemplateEntry& entry);
    void ApplicationData(const TemplateEntry& entry);
    void Schedule(const TemplateField& data);
    void UserIcon(const TemplateEntry& entry);
    void ItemLines(const TemplateEntry& entry);

    // Refers to the writer's buffer. A RecordPrinter lives for only one WriteEntry call, and every
    // reference and pointer below belongs to the writer.
    std::string& lines_;
    FILE* console_;
    const TemplateTextWriter::RandomSource& random_;
    const std::string& sideFileFolder_;
    // These point to the writer's record of the first side file that failed; SideFileLine fills
    // them in only while the error is still 0.
    std::string* failedSideFile_;
    int* sideFileError_;
};

// A field with null data still gets its key and an empty value. The bytes "abc\0de" with length 6
// print as "abc".
void RecordPrinter::TextLine(uint32_t key, const TemplateField& field) {
    Key(key);
    if (field.data != nullptr) {
        // A text ends at its length or at a NUL inside it, whichever comes first.
        const void* nul = std::memchr(field.data, 0, field.length);
        size_t length = nul != nullptr ? static_cast<const BYTE*>(nul) - field.data : field.length;
        Put(std::string_view(reinterpret_cast<const char*>(field.data), length));
    }
    lines_ += '\n';
}

// Formats into a 256-byte stack buffer first. If the output is longer, it grows lines_ by n + 1
// and formats a second time straight into it; the extra byte receives vsnprintf's terminating NUL,
// which pop_back then removes. The va_list is restarted because the first pass consumed it. A
// negative n, which signals a formatting error, appends nothing.
void RecordPrinter::Printf(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        lines_.append(buffer, static_cast<size_t>(n));
        return;
    }
    size_t at = lines_.size();
    lines_.resize(at + static_cast<size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(lines_.data() + at, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    lines_.pop_back();
}

// A value of 0 prints as "1970/0/1". The time of day is not shown.
void RecordPrinter::DateLine(uint32_t key, DWORD value) {
    struct tm parts {};
    BreakDown(value, &parts);
    // The month is printed as 0-11, as the form has always done.
    Printf("%s=%ld/%ld/%ld\n", KeywordTable::Text(key),
                 static_cast<long>(parts.tm_year) + 1900, static_cast<long>(parts.tm_mon),
                 static_cast<long>(parts.tm_mday));
}

// The hour is not padded but the minutes are, so 09:05 UTC prints as "9:05". Seconds and the date
// are dropped.
void RecordPrinter::TimeLine(uint32_t key, DWORD value) {
    struct tm parts {};
    BreakDown(value, &parts);
    Printf("%s=%ld:%02ld\n", KeywordTable::Text(key),
                 static_cast<long>(parts.tm_hour), static_cast<long>(parts.tm_min));
}

// Shows the value both as signed decimal and as raw hex, so 0xFFFFFFFE prints "**Unknown** -2
// (FFFFFFFE)". Each call adds one console notice.
void RecordPrinter::UnknownValueLine(uint32_t key, DWORD value) {
    Printf("%s=**Unknown** %ld (%08lX)\n", KeywordTable::Text(key),
                 static_cast<long>(static_cast<int32_t>(value)),
                 static_cast<unsigned long>(value));
    std::fprintf(console_, "Unknown value found.\n");
}

// A Length line comes first, then one Value line per 16 bytes, each byte as two hex digits
// followed by a space. A length of 0 prints only "Length=0".
void RecordPrinter::BinaryLines(const BYTE* data, size_t length) {
    NumberLine(kLength, static_cast<DWORD>(length));
    for (size_t start = 0; start < length; start += kBinaryBytesPerLine) {
        Key(kValue);
        size_t end = std::min(length, start + kBinaryBytesPerLine);
        for (size_t i = start; i < end; ++i) {
            Printf("%02hX ", static_cast<unsigned short>(data[i]));
        }
        lines_ += '\n';
    }
}

// The first entry in sections whose subtype matches wins. The callers in Print ignore the result
// and go on to print the kind's fields even after an unknown mark.
bool RecordPrinter::SectionBySubtype(const TemplateEntry& entry,
                                     std::initializer_list<SubtypeSection> sections,
                                     uint32_t unknownRow) {
    for (const SubtypeSection& section : sections) {
        if (section.subtype == entry.subtype) {
            Section(section.row);
            return true;
        }
    }
    UnknownMark(unknownRow, entry);
    return false;
}

// Records the raw kind, subtype and size so that an unrecognised entry can still be identified in
// the text. Each call adds one console notice.
void RecordPrinter::UnknownMark(uint32_t row, const TemplateEntry& entry) {
    Section(row);
    NumberLine(kType, entry.kind);
    NumberLine(kSubType, entry.subtype);
    NumberLine(kSize, entry.length);
    std::fprintf(console_, "Unknown Section found.\n");
}

// The value is 1-based: 0 and anything above count take the unknown line. With count 3, a value of
// 4 prints "**Unknown** 4 (00000004)".
void RecordPrinter::WordOrUnknown(uint32_t key, DWORD value, uint32_t firstRow, uint32_t count) {
    if (value >= 1 && value <= count) {
        WordLine(key, firstRow + value - 1);
    } else {
        UnknownValueLine(key, value);
    }
}

// Named bits are tested against the full flags, while leftOver starts without the dropped bits and
// loses each named bit it prints. With file bits, flags 0x403 print Write Always and Replace
// Existing, then an unknown line for 0x400. Flags of 0 print no lines at all.
void RecordPrinter::FlagLines(uint32_t key, DWORD flags, std::span<const FlagBit> bits,
                              DWORD dropped) {
    DWORD leftOver = flags & ~dropped;
    for (const FlagBit& bit : bits) {
        if (flags & bit.bit) {
            WordLine(key, bit.row);
            leftOver &= ~bit.bit;
        }
    }
    if (leftOver != 0) UnknownValueLine(key, leftOver);
}

// Builds names such as "DESC1A2B.TXT" from the prefix, four hex digits and the extension. An empty
// folder means the name is used as it stands, with no "/" in front.
void RecordPrinter::SideFileLine(const char* prefix, const char* extension,
                                 const TemplateField& field) {
    std::string folder = sideFileFolder_.empty() ? std::string() : sideFileFolder_ + "/";
    char name[32] = "";
    bool free = false;
    // Draw numbers until the name is not taken.
    for (uint32_t draw = 0; draw < kSideFileDraws && !free; ++draw) {
        // Four upper-case hex digits, zero-padded.
        std::snprintf(name, sizeof(name), "%s%04lX%s", prefix,
                      static_cast<unsigned long>(random_() & 0xFFFF), extension);
        // Opening the name for reading is how the loop tests whether it is taken.
        HFILE existing = _lopen((folder + name).c_str(), OF_READ);
        // Only file-not-found and path-not-found count as free. Any other open failure is treated
        // as taken, and the loop draws again.
        free = existing == HFILE_ERROR && (GetLastError() == ERROR_FILE_NOT_FOUND ||
                                          GetLastError() == ERROR_PATH_NOT_FOUND);
        if (existing != HFILE_ERROR) _lclose(existing);
    }
    // The File line is printed even when all draws were taken, in which case it shows the last
    // name drawn and no file is written.
    TextLine(kFile, TemplateField{static_cast<DWORD>(std::strlen(name)),
                                  reinterpret_cast<BYTE*>(name)});
    if (!free) return;
    // The bytes go out as stored; a side file that cannot be created leaves
    // only its name in the text. One that cannot be written whole is an error.
    std::string host;
    if (!vpr::win::ResolveHostPath((folder + name).c_str(), &host)) return;
    vpr::machine::AtomicFile side(host);
    if (!side.Open()) return;
    // A field with null data writes zero bytes, which leaves an empty side file.
    if (side.Write(std::string_view(reinterpret_cast<const char*>(field.data), field.data ? field.length : 0)) &&
        side.Commit()) {
        return;
    }
    // Keeps only the earliest failure of the dump; later ones still leave their names in the text
    // but are not recorded.
    if (*sideFileError_ == 0) {
        *failedSideFile_ = name;
        *sideFileError_ = side.error();
    }
}

// Reads fields and values by position for each kind, so the entry must carry as many of them as
// its kind reads; for example, an INI identifier reads four fields.
void RecordPrinter::Print(const TemplateEntry& entry) {
    const TemplateField* fields = entry.fields;
    const DWORD* values = entry.values;
    switch (entry.kind) {
        case TEMPLATE_KIND_FILE:
            // An unknown file subtype prints only the mark, with no flags or names, unlike the
            // kinds below, which print their fields after the mark.
            if (entry.subtype == 1) {
                Section(kSectionFileCopy);
                FileFlagLines(values[0]);
                TextLine(kSource, fields[0]);
                TextLine(kTarget, fields[1]);
            } else if (entry.subtype == 2) {
                Section(kSectionFileDelete);
                FileFlagLines(values[0]);
                TextLine(kFile, fields[0]);
            } else {
                UnknownMark(kSectionFileUnknown, entry);
            }
            break;
        case TEMPLATE_KIND_DIR:
            SectionBySubtype(entry, {{1, kSectionDirectoryCreate}, {2, kSectionDirectoryDelete}},
                             kSectionDirectoryUnknown);
            FileFlagLines(values[0]);
            TextLine(kDirectory, fields[0]);
            break;
        case TEMPLATE_KIND_IDENT:
            SectionBySubtype(entry,
                             {{1, kSectionINIIdentifierCreate}, {2, kSectionINIIdentifierDelete}},
                             kSectionINIIdentifierUnknown);
            FileFlagLines(values[0]);
            TextLine(kFile, fields[0]);
            TextLine(kSection, fields[1]);
            TextLine(kIdentifier, fields[2]);
            TextLine(kValue, fields[3]);
            break;
        case TEMPLATE_KIND_SECTION:
            SectionBySubtype(entry, {{1, kSectionINISectionDelete}}, kSectionINISectionUnknown);
            TextLine(kFile, fields[0]);
            TextLine(kSection, fields[1]);
            break;
        case TEMPLATE_KIND_VALUE:
            RegistryValue(entry);
            break;
        case TEMPLATE_KIND_KEY:
            SectionBySubtype(entry,
                             {{1, kSectionRegistryKeyCreate}, {2, kSectionRegistryKeyDelete}},
                             kSectionRegistryKeyUnknown);
            FileFlagLines(values[0]);
            TextLine(kKey, fields[0]);
            break;
        case TEMPLATE_KIND_BASE_STRING:
            ApplicationString(entry);
            break;
        case TEMPLATE_KIND_BASE_VALUE:
            ApplicationValue(entry);
            break;
        case TEMPLATE_KIND_MACRO:
            Section(kSectionMacro);
            TextLine(kName, fields[0]);
            TextLine(kValue, fields[1]);
            break;
        case TEMPLATE_KIND_TEXT_ADD:
            SectionBySubtype(entry, {{1, kSectionTextAddBegin}, {2, kSectionTextAddEnd}},
                             kSectionTextAddUnknown);
            TextLine(kFile, fields[0]);
            TextLine(kString, fields[1]);
            break;
        case TEMPLATE_KIND_TEXT_FIND:
            SectionBySubtype(entry, {{1, kSectionTextFindReplace}, {2, kSectionTextFindDelete}},
                             kSectionTextFindUnknown);
            FileFlagLines(values[0]);
            TextLine(kFile, fields[0]);
            TextLine(kString, fields[1]);
            // Only a find-and-replace entry has a third text holding the replacement.
            if (entry.subtype == 1) TextLine(kReplace, fields[2]);
            break;
        case TEMPLATE_KIND_INV_RAM:
            Section(kSectionInventoryRAM);
            NumberLine(kValue, values[0]);
            break;
        case TEMPLATE_KIND_INV_DISK:
            Section(kSectionInventoryDisk);
            NumberLine(kValue, values[0]);
            TextLine(kDrive, fields[0]);
            break;
        case TEMPLATE_KIND_INV_PROCESSOR:
            Section(kSectionInventoryProcessor);
            WordOrUnknown(kValue, values[0], kProcessor386, kProcessorCount);
            break;
        case TEMPLATE_KIND_INV_OS_VERSION:
            Section(kSectionInventoryOSVersion);
            // The OS type comes from the subtype, not from a value: subtype 2 is Windows 95.
            WordOrUnknown(kType, entry.subtype, kWindows3x, kOsVersionCount);
            NumberLine(kMajorVersion, values[0]);
            NumberLine(kMinorVersion, values[1]);
            break;
        case TEMPLATE_KIND_BASE_DATA:
            ApplicationData(entry);
            break;
        case TEMPLATE_KIND_PM_GROUP:
            SectionBySubtype(entry,
                             {{1, kSectionProgramManagerGroupCreate},
                              {2, kSectionProgramManagerGroupDelete}},
                             kSectionProgramManagerGroupUnknown);
            TextLine(kGroup, fields[0]);
            break;
        case TEMPLATE_KIND_USER_ICON:
            UserIcon(entry);
            break;
        default:  // kinds 9 and 20 have no words; nor has any other kind
            UnknownMark(kSectionUnknownEntry, entry);
            break;
    }
}

// The type is read from values[1] for every subtype, but a delete prints no Type line. Only a
// create (subtype 1) goes on to print its data. An unknown subtype prints the mark followed by the
// Type line.
void RecordPrinter::RegistryValue(const TemplateEntry& entry) {
    DWORD type = entry.values[1];
    if (entry.subtype == 1) {
        Section(kSectionRegistryValueCreate);
        WordOrUnknown(kType, type, kBinary, kRegistryTypeCount);
    } else if (entry.subtype == 2) {
        Section(kSectionRegistryValueDelete);
    } else {
        UnknownMark(kSectionRegistryValueUnknown, entry);
        WordOrUnknown(kType, type, kBinary, kRegistryTypeCount);
    }
    FileFlagLines(entry.values[0]);
    TextLine(kKey, entry.fields[0]);
    TextLine(kName, entry.fields[1]);
    if (entry.subtype != 1) return;

    const TemplateField& data = entry.fields[2];
    // Types 2, 4 and 6 are printed as text. A DWORD is printed as hex, and every other type as raw
    // bytes.
    if (type == kRegString || type == kRegDefault || type == kRegExpandString) {
        TextLine(kValue, data);
    } else if (type == kRegDword && data.length >= 4) {
        // The first four bytes are assembled little-endian, so 2A 00 00 00 gives 0x0000002A; any
        // further bytes are ignored.
        DWORD number = static_cast<DWORD>(data.data[0]) | static_cast<DWORD>(data.data[1]) << 8 |
                       static_cast<DWORD>(data.data[2]) << 16 |
                       static_cast<DWORD>(data.data[3]) << 24;
        HexLine(kValue, number);
    } else {
        // Binary types, and a DWORD too short to hold its number: the bytes
        // that are there.
        if (type < kRegBinary || type > kRegistryTypeCount) {
            // A type inside 1..12 that is not text or DWORD, such as 7 (DWORD Big Endian), is
            // printed as bytes without a notice; only types outside that range add one.
            std::fprintf(console_, "Unknown registry value %ld.\n",
                         static_cast<long>(static_cast<int32_t>(type)));
        }
        BinaryLines(data.data, data.length);
    }
}

void RecordPrinter::ApplicationString(const TemplateEntry& entry) {
    // Subtype 6 is not listed, so it takes the unknown mark, yet it still gets its Value line
    // below.
    SectionBySubtype(entry,
                     {{1, kSectionApplicationName},
                      {2, kSectionApplicationCaption},
                      {3, kSectionApplicationPath},
                      {4, kSectionApplicationDecription},
                      {5, kSectionApplicationDriveMapping},
                      {7, kSectionApplicationParameters},
                      {8, kSectionApplicationPrinterPort},
                      {9, kSectionApplicationShutdownScript},
                      {10, kSectionApplicationStartupScript},
                      {11, kSectionApplicationWorkingDirectory},
                      {12, kSectionApplicationErrorLogPath},
                      {13, kSectionApplicationVersion},
                      {14, kSectionApplicationMonitorModule},
                      {15, kSectionApplicationAdminNotes}},
                     kSectionApplicationStringUnknown);
    // The description and the two scripts are written to side files with the prefixes DESC, POST
    // and PRE. Every other subtype, known or not, is printed inline.
    switch (entry.subtype) {
        case 4: SideFileLine("DESC", ".TXT", entry.fields[0]); break;
        case 9: SideFileLine("POST", ".TXT", entry.fields[0]); break;
        case 10: SideFileLine("PRE", ".TXT", entry.fields[0]); break;
        default: TextLine(kValue, entry.fields[0]); break;
    }
}

// Time and date are printed as raw numbers, not through TimeLine or DateLine. An unknown subtype
// shows its value in hex after the mark.
void RecordPrinter::ApplicationValue(const TemplateEntry& entry) {
    DWORD value = entry.values[0];
    switch (entry.subtype) {
        case 1:
            Section(kSectionApplicationTime);
            NumberLine(kValue, value);
            break;
        case 2:
            Section(kSectionApplicationDate);
            NumberLine(kValue, value);
            break;
        case 3:
            Section(kSectionApplicationFlags);
            // Bits 0x8, 0x10 and 0x20 belong to other pages: not printed.
            FlagLines(kFlag, value, kApplicationFlagBits, 0x38);
            break;
        case 4:
            Section(kSectionApplicationPlatform);
            FlagLines(kFlag, value, kPlatformBits);
            break;
        default:
            UnknownMark(kSectionApplicationValueUnknown, entry);
            HexLine(kValue, value);
            break;
    }
}

void RecordPrinter::ApplicationData(const TemplateEntry& entry) {
    if (entry.subtype == 1) {
        Section(kSectionApplicationIcon);
        // The icon bytes go to a side file named APP followed by four hex digits and .ICO.
        SideFileLine("APP", ".ICO", entry.fields[0]);
    } else if (entry.subtype == 2) {
        Section(kSectionApplicationSchedule);
        Schedule(entry.fields[0]);
    } else {
        UnknownMark(kSectionApplicationDataUnknown, entry);
        // An unknown subtype shows its data as raw bytes, since its layout is not known here.
        BinaryLines(entry.fields[0].data, entry.fields[0].length);
    }
}

void RecordPrinter::Schedule(const TemplateField& data) {
    ScheduleBlock block;
    // The count that Decode returns is compared with the number of four-byte fields in the header,
    // and a null field decodes nothing.
    size_t fields = data.data == nullptr ? 0 : block.Decode(data.data, data.length);
    constexpr size_t kHeaderFields = ScheduleBlock::kHeaderSize / 4;
    if (fields < kHeaderFields) {
        // Too short to be a schedule: show the bytes that are there.
        BinaryLines(data.data, data.length);
        return;
    }
    switch (block.type) {
        case ScheduleBlock::kStartStop:
            WordLine(kType, kStartStop);
            DateLine(kStartDate, block.startDate);
            DateLine(kStopDate, block.endDate);
            break;
        case ScheduleBlock::kDayMask:
            WordLine(kType, kDayMask);
            FlagLines(kDay, block.dayMask, kDayBits);
            DateLine(kStartDate, block.startDate);
            DateLine(kStopDate, block.endDate);
            break;
        case ScheduleBlock::kSelected: {
            WordLine(kType, kSelected);
            // Each field past the header holds one selected date. With a dateCount of 5 and 3
            // slots, three dates print, followed by an unknown line showing 5.
            size_t slots = fields - kHeaderFields;
            size_t shown = std::min<size_t>(block.dateCount, slots);
            for (size_t slot = 0; slot < shown; ++slot) {
                DateLine(kSelectedDate, block.selectedDates[slot]);
            }
            // A count beyond the slots the record holds is marked with the count.
            if (shown < block.dateCount) UnknownValueLine(kSelectedDate, block.dateCount);
            break;
        }
        default:
            UnknownValueLine(kType, block.type);
            break;
    }
    // The flag, time, spread and timezone lines follow whatever type was printed, including an
    // unknown one.
    constexpr FlagBit kScheduleFlagBits[] = {{ScheduleBlock::kFlagGmt, kGMT}};
    FlagLines(kFlag, block.flags, kScheduleFlagBits);
    TimeLine(kStartTime, block.startTime);
    TimeLine(kStopTime, block.endTime);
    NumberLine(kSpreadTime, block.spread);
    // The cast keeps the bits, and NumberLine prints them as signed, so a negative timezone keeps
    // its sign.
    NumberLine(kTimezone, static_cast<DWORD>(block.timeZone));
}

// Subtypes 1 and 3 share ItemLines, which reads the program's fields from index 2 onward. A delete
// prints only the names that identify the item.
void RecordPrinter::UserIcon(const TemplateEntry& entry) {
    const TemplateField* fields = entry.fields;
    switch (entry.subtype) {
        case 1:
            Section(kSectionProgramManagerAddItem);
            TextLine(kGroup, fields[0]);
            TextLine(kItemName, fields[1]);
            ItemLines(entry);
            break;
        case 2:
            Section(kSectionProgramManagerDeleteItem);
            TextLine(kGroup, fields[0]);
            TextLine(kItemName, fields[1]);
            break;
        case 3:
            Section(kSectionShortcutAdd);
            TextLine(kLinkFilePath, fields[0]);
            ItemLines(entry);  // the second text is not shown
            break;
        case 4:
            Section(kSectionShortcutDelete);
            TextLine(kFile, fields[0]);
            break;
        default:
            UnknownMark(kSectionUserIconUnknown, entry);
            break;
    }
}

// Reads texts from fields 2 to 5, the flag word from values[0], the icon index from values[1], the
// show command from values[2] and the memory-space value from values[3]. The flag lines sit
// between the working directory and the show command.
void RecordPrinter::ItemLines(const TemplateEntry& entry) {
    TextLine(kEXEPath, entry.fields[2]);
    TextLine(kCommandLine, entry.fields[3]);
    TextLine(kIconPath, entry.fields[4]);
    NumberLine(kIconIndex, entry.values[1]);
    TextLine(kWorkingDirectory, entry.fields[5]);
    FileFlagLines(entry.values[0]);
    NumberLine(kShowCommand, entry.values[2]);
    NumberLine(kSeparateMemorySpace, entry.values[3]);
}

}  // namespace

// Notices about unknown entries and values go to console, never to text. Side-file names are drawn
// from DefaultRandom until SetRandomSource replaces it.
TemplateTextWriter::TemplateTextWriter(FILE* text, FILE* console)
    : text_(text), console_(console), random_(DefaultRandom) {}

// The printer holds a reference to random_, so a new source applies from the next WriteEntry
// onward.
void TemplateTextWriter::SetRandomSource(RandomSource source) { random_ = std::move(source); }

// The folder is joined to each side-file name with "/". An empty folder leaves the names relative
// to the current directory.
void TemplateTextWriter::SetSideFileFolder(std::string folder) {
    sideFileFolder_ = std::move(folder);
}

void TemplateTextWriter::WriteEntry(const TemplateEntry& entry) {
    // Clearing keeps the buffer's capacity for the next entry. failedSideFile_ and sideFileError_
    // are not reset, so the first side-file failure of the whole dump survives.
    lines_.clear();
    RecordPrinter(&lines_, console_, random_, sideFileFolder_, &failedSideFile_, &sideFileError_).Print(entry);
    // One thread writes a text: no need for the stream's lock.
    fwrite_unlocked(lines_.data(), 1, lines_.size(), text_);
}
