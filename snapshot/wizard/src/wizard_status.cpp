/*
 * Reads and writes the wizard's resume state with the Windows profile calls: the status value and
 * boot drive in the status file, and the form values in section "Strings" of a defaults file. In
 * this file every write goes through WriteProfileText, which throws IniWriteError on failure, and
 * every read goes through ReadProfileText, which grows its buffer until the whole value fits.
 * StatusOfPage turns a page index into the value WriteStatus stores, and the readers supply
 * fallbacks for missing keys.
 */
#include "wizard_status.h"

#include <cstdlib>
#include <vector>

#include "snapshot/engine/definitions.h"
#include "snapshot/engine/engine_settings.h"
#include "snapshot/engine/mb_strings.h"
#include "snapshot/engine/work_directory.h"
#include "windows.h"

namespace snapshot {

namespace {

constexpr const char* kBootDriveKey = "BootDrive";

// The first character of a value, or `fallback` for an empty one.
char FirstLetter(const std::string& value, char fallback) { return value.empty() ? fallback : value[0]; }

}  // namespace

std::string ReadProfileText(const char* section, const char* key, const char* fallback, const std::string& file) {
    std::vector<char> buffer(256);
    for (;;) {
        DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), file.c_str());
        // A cut value comes back as buffer size minus one, so only a length of at most size minus
        // two (254 of 256) is taken as whole; otherwise the buffer doubles and the read repeats.
        if (length + 1 < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

void WriteProfileText(const char* section, const char* key, const std::string& value, const std::string& file) {
    if (!WritePrivateProfileStringA(section, key, value.c_str(), file.c_str())) throw IniWriteError(file);
}

int StatusOfPage(int page) {
    // RunInstall, Continue and TargetDirectory (indexes 6 to 8) all give status 6; an index
    // outside 0 to kPageCount-1 gives 1.
    static constexpr int kStatus[kPageCount] = {1, 1, 2, 3, 4, 5, 6, 6, 6, 7, 8};
    return page >= 0 && page < kPageCount ? kStatus[page] : 1;
}

void WriteStatus(int status) { WriteProfileText(kStatusSection, kStatusKey, std::to_string(status), kStatusFile); }

int ReadStatus() {
    std::string text = ReadProfileText(kStatusSection, kStatusKey, "", kStatusFile);
    // The "0x" prefix counts only with at least one more character, so "0x" alone is parsed as
    // decimal, stops at 'x' and reads as 0.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (*digits == '\0') return 0;
    char* end = nullptr;
    long value = std::strtol(digits, &end, hex ? 16 : 10);
    // Trailing characters make the text unreadable, and a sign after "0x" is refused although
    // strtol would take it; "0x1F" gives 31, "12a" gives 0.
    if (*end != '\0' || (hex && (*digits == '-' || *digits == '+'))) return 0;
    return static_cast<int>(value);
}

void WriteBootDrive(char letter) { WriteProfileText(kStatusSection, kBootDriveKey, std::string(1, letter), kStatusFile); }

char ReadBootDrive(char fallback) {
    return FirstLetter(ReadProfileText(kStatusSection, kBootDriveKey, "", kStatusFile), fallback);
}

void WriteResumeValues(const std::string& defaultsFile, const ResumeValues& values) {
    WriteProfileText(kStringsSection, "DistName", values.distName, defaultsFile);
    WriteProfileText(kStringsSection, "DistDesc", values.distDesc, defaultsFile);
    WriteProfileText(kStringsSection, "TemplateFile", values.templateFile, defaultsFile);
    WriteProfileText(kStringsSection, "NewFilePath", values.newFilePath, defaultsFile);
    WriteProfileText(kStringsSection, "WindowsDrive", std::string(1, values.windowsDrive), defaultsFile);
    WriteProfileText(kStringsSection, "BootDrive", std::string(1, values.bootDrive), defaultsFile);
}

ResumeValues ReadResumeValues(const std::string& defaultsFile, const std::string& windowsDirectory) {
    const char* file = defaultsFile.c_str();
    ResumeValues values;
    values.distName = ReadProfileText(kStringsSection, "DistName", "", file);
    values.distDesc = ReadProfileText(kStringsSection, "DistDesc", "", file);
    values.templateFile = ReadProfileText(kStringsSection, "TemplateFile", "c:\\newfiles\\template.qmt", file);
    values.newFilePath = ReadProfileText(kStringsSection, "NewFilePath", "c:\\newfiles", file);
    // The default Windows drive is the first letter of windowsDirectory, or 'C' when it is empty;
    // a stored empty value falls back to that same letter.
    std::string windows(1, FirstLetter(windowsDirectory, 'C'));
    values.windowsDrive = FirstLetter(ReadProfileText(kStringsSection, "WindowsDrive", windows.c_str(), file), windows[0]);
    values.bootDrive = FirstLetter(ReadProfileText(kStringsSection, "BootDrive", "c", file), 'c');
    return values;
}

bool TestTemplatePath(const std::string& path) {
    // The test leaves the place as it found it: the pictures are compared
    // later, and a file made or cut here would read as the installer's.
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // OPEN_EXISTING with GENERIC_WRITE tests write access without creating or truncating
        // anything, and the handle is closed at once.
        HANDLE existing = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing == INVALID_HANDLE_VALUE) return false;
        CloseHandle(existing);
        return true;
    }
    // A missing file is made and deleted again, so success shows that the folder accepts a new
    // file.
    if (!CreateTemplateFile(path)) return false;
    DeleteFileA(path.c_str());
    return true;
}

bool ParseCommandLine(int argc, char** argv) {
    // Only the arguments after argv[0] are compared, upper-cased, and the first match ends the
    // scan.
    for (int i = 1; i < argc; ++i)
        if (MBUpperCase(argv[i]) == "/FASTSCAN") return true;
    return false;
}

}  // namespace snapshot
