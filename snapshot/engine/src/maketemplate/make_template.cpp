// IMPRXMakeTemplate: compares the pictures and writes the template.
#include <set>
#include <string_view>

#include "../core/text.h"
#include "snapshot/engine/engine_settings.h"
#include "snapshot/engine/engine_ui.h"
#include "snapshot/engine/work_directory.h"
#include "template_run.h"
#include "vpr/win/file.h"

namespace snapshot {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 30 December 1899 to the given day of the Gregorian calendar.
int64_t DayNumber(int year, int month, int day) {
    // Count from 1 March so that the leap day ends a year.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    int64_t daysFrom1970 = era * 146097 + dayOfEra - 719468;
    return daysFrom1970 + 25569;
}

// Today's local date as a whole day number from 30 December 1899, and the
// local time of day as a fraction of a day rounded to the nearest whole
// number (0 before noon, 1 from noon on).
void WriteBaseValues(EntryWriters& entries) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    int64_t secondsOfDay = now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
    entries.WriteBaseValue(2, static_cast<DWORD>(DayNumber(now.wYear, now.wMonth, now.wDay)));
    entries.WriteBaseValue(1, static_cast<DWORD>((2 * secondsOfDay + kSecondsPerDay) / (2 * kSecondsPerDay)));
    entries.WriteBaseString(1, Settings().distName);
    entries.WriteBaseString(2, Settings().distDesc);
    entries.WriteApplicationFlags();
}

bool OpenPictures(TemplateRun& run) {
    return run.filesBefore.Open(run.PictureFile(0, "files.txt")) &
           run.filesAfter.Open(run.PictureFile(1, "files.txt")) &
           run.groupsBefore.Open(run.PictureFile(0, "groups.bin")) &
           run.groupsAfter.Open(run.PictureFile(1, "groups.bin")) &
           run.registryBefore.Open(run.PictureFile(0, "registry.txt")) &
           run.registryAfter.Open(run.PictureFile(1, "registry.txt"));
}

void ClosePictures(TemplateRun& run) {
    for (PictureReader* reader : {&run.filesBefore, &run.filesAfter, &run.groupsBefore, &run.groupsAfter,
                                  &run.registryBefore, &run.registryAfter})
        reader->Close();
}

// What the pictures left out, each once: the template lacks it too. Pictures
// taken before their lists were kept have none.
void TellWhatThePicturesLeftOut(const TemplateRun& run) {
    std::set<std::string> told;
    for (long phase : {0L, 1L}) {
        std::vector<std::string> lines;
        ReadTextLines(run.PictureFile(phase, kLeftOutFile), &lines);
        for (const auto& line : lines)
            if (!line.empty() && told.insert(UpperCase(line)).second) ReportLeftOut(run.progress, line);
    }
}

// Steps 4 to 12: logs, base values, macros and the five passes.
void WriteTemplate(TemplateRun& run) {
    TellWhatThePicturesLeftOut(run);
    const EngineSettings& settings = Settings();
    if (!run.sharedNew.Create(run.WorkFile("filshnew.txt")) ||
        !run.sharedDeleted.Create(run.WorkFile("filshdel.txt")) ||
        !run.iniChanged.OpenForAppend(run.WorkFile("inimod.txt")) ||
        !run.fileDefinitions.Create(run.newFilesDirectory + "\\filedef.txt"))
        throw TemplateWriteFailed("cannot make the logs");
    WriteBaseValues(*run.entries);
    run.entries->WriteMacroEntry("SOURCE_PATH", run.newFilesDirectory);
    if (!settings.installDirectory.empty()) run.entries->WriteMacroEntry("TARGET_PATH", settings.installDirectory);

    Report(run.progress, LoadResString(kStrComparingRegistry));
    CompareRegistryPictures(run);
    if (!run.sharedNew.Close() || !run.sharedDeleted.Close()) throw TemplateWriteFailed("cannot write the logs");

    Report(run.progress, LoadResString(kStrComparingFiles));
    CompareFiles(run);
    if (!run.iniChanged.Close()) throw TemplateWriteFailed("cannot write the logs");

    Report(run.progress, LoadResString(kStrComparingIniFiles));
    CompareIniFiles(run);
    if (settings.platformCode == kPlatformNT3 || settings.platformCode == kPlatformWin31) {
        Report(run.progress, LoadResString(kStrComparingIconGroups));
        CompareIconGroups(run);
    }
    Report(run.progress, LoadResString(kStrComparingTextFiles));
    CompareTextFiles(run);
    if (!run.fileDefinitions.Close()) throw TemplateWriteFailed("cannot write filedef.txt");
    if (!run.entries->Flush()) throw TemplateWriteFailed("cannot write the template");
}

// The file the template is written into before it takes its name.
std::string WrittenTemplate(const std::string& templatePath) { return vpr::win::WrittenBeside(templatePath); }

LONG MakeTemplate(char drive, const std::string& templatePath, const std::string& newFilesDirectory,
                  IMPRXPROGRESS progress) {
    Settings().failureShown = false;
    TemplateRun run(drive, templatePath, WithoutTrailingBackslash(newFilesDirectory), progress);
    if (!OpenPictures(run)) return -1;

    // The template is written beside its name and put in place only when
    // whole, so that a failed run never leaves a cut file where a good one was.
    const TemplateWriterLibrary& library = WriterLibrary();
    std::string written = WrittenTemplate(templatePath);
    HFILE handle = HFILE_ERROR;
    if (library.Create(written.c_str(), &handle) != 0) {
        ShowMessage(kStrTemplateCreateFailed, kStrInvalidFileName, MB_OK | MB_ICONERROR);
        Settings().failureShown = true;
        library.Close(handle);
        DeleteFileA(written.c_str());
        return -1;
    }
    run.entries = std::make_unique<EntryWriters>(library, handle);
    bool whole = true;
    try {
        WriteTemplate(run);
    } catch (const TemplateWriteFailed&) {
        whole = false;
    }
    ClosePictures(run);
    library.Close(handle);
    run.sharedNew.Close();
    run.sharedDeleted.Close();
    run.iniChanged.Close();
    run.fileDefinitions.Close();
    if (!whole || !vpr::win::ReplaceFileWhole(written.c_str(), templatePath.c_str())) {
        DeleteFileA(written.c_str());
        return -1;
    }
    IMPRXDeleteHiddenDir(drive);
    ShowStatus(LoadResString(kStrTemplateDone));
    return 0;
}

}  // namespace

TemplateRun::TemplateRun(char driveLetter, std::string templateFile, std::string newFiles,
                         IMPRXPROGRESS progressCallback)
    : drive(driveLetter), templatePath(std::move(templateFile)), newFilesDirectory(std::move(newFiles)),
      progress(progressCallback), upperTemplate_(UpperCase(templatePath)),
      upperWrittenTemplate_(UpperCase(WrittenTemplate(templatePath))),
      upperNewFilesDirectory_(UpperCase(newFilesDirectory)), copyingFileText_(LoadResString(kStrCopyingFile)) {}

std::string TemplateRun::WorkFile(const std::string& name) const { return WorkDirectory(drive) + "\\" + name; }

std::string TemplateRun::PictureFile(long phase, const std::string& name) const {
    return PictureDirectory(drive, phase) + "\\" + name;
}

bool TemplateRun::CopyNewFile(const std::string& path, std::string* source) {
    source->clear();
    if (HasExtension(path, ".LNK")) return true;
    // A number once tried is not given again: what blocked it would block
    // the next file too.
    std::string copy = std::to_string(++copyCounter) + ".fil";
    ShowStatus(copyingFileText_ + " " + path + "...");
    ProcessMessages();
    CopyOutcome outcome = CopyFileWithRetry(path, newFilesDirectory + "\\" + copy);
    if (outcome == CopyOutcome::kStopped) throw TemplateWriteFailed("cannot copy " + path);
    if (outcome == CopyOutcome::kLeftOut) {
        ReportLeftOut(progress, LoadResString(kStrFileLeftOut) + path);
        return false;
    }
    WriteLog(fileDefinitions, copy + "=" + path);
    *source = "%SOURCE_PATH%\\" + copy;
    return true;
}

bool TemplateRun::IsOwnOutput(const std::string& upperPath) const {
    if (upperPath == upperTemplate_ || upperPath == upperWrittenTemplate_) return true;
    // Upper case keeps every character's bytes where they were, so the
    // backslash is where it is in the path as written.
    size_t backslash = LastBackslash(upperPath);
    std::string_view path(upperPath);
    if (backslash == std::string::npos || path.substr(0, backslash) != upperNewFilesDirectory_) return false;
    std::string_view name = path.substr(backslash + 1);
    if (name == "FILEDEF.TXT") return true;
    size_t digits = name.find_first_not_of("0123456789");
    return digits != 0 && digits != std::string::npos && name.substr(digits) == ".FIL";
}

void TemplateRun::WriteLog(TextFileWriter& log, const std::string& line) {
    if (!log.WriteLine(line)) throw TemplateWriteFailed("cannot write a log");
}

std::unordered_set<std::string> UpperCaseLines(const std::vector<std::string>& lines) {
    std::unordered_set<std::string> set;
    for (const auto& line : lines) set.insert(UpperCase(line));
    return set;
}

}  // namespace snapshot

extern "C" LONG IMPRXMakeTemplate(CHAR drive, LPCSTR templatePath, LPCSTR newFilesDir, IMPRXPROGRESS progress) {
    return snapshot::MakeTemplate(drive, templatePath ? templatePath : "", newFilesDir ? newFilesDir : "", progress);
}
