// The file pass: removed directories with their files, new directories with
// copies of their files, the files of directories in both pictures, then
// the shared files the registry pass logged.
#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_set>

#include "../core/text.h"
#include "../picture/picture_index.h"
#include "snapshot/engine/definitions.h"
#include "snapshot/engine/engine_ui.h"
#include "snapshot/engine/work_directory.h"
#include "template_run.h"

namespace snapshot {

namespace {

// The file records of a directory in the order of their names in locale
// upper case (as written where they are equal). The vectors keep their
// storage from one directory to the next.
struct SortedFiles {
    std::vector<FileRecord> records;
    std::vector<size_t> order;

    // Sorts the records read into `records`.
    void Sort();
    size_t size() const { return records.size(); }
    const FileRecord& Record(size_t at) const { return records[order[at]]; }
};

class FilePass {
public:
    explicit FilePass(TemplateRun& run) : run_(run) {
        ReadTextLines(run.WorkFile("filshnew.txt"), &sharedNewLines_);
        ReadTextLines(run.WorkFile("filshdel.txt"), &sharedDeletedLines_);
        sharedNew_ = UpperCaseLines(sharedNewLines_);
        sharedDeleted_ = UpperCaseLines(sharedDeletedLines_);
        textFiles_ = UpperCaseLines(ReadSectionKeys(DefaultsFile(run.drive), kTextFilesSection));
    }

    void Run();

private:
    void CompareDirFiles(const std::string& directory, const SortedFiles& before, const SortedFiles& after);
    void CopyFile(const std::string& path);

    TemplateRun& run_;
    std::vector<std::string> sharedNewLines_, sharedDeletedLines_;
    std::unordered_set<std::string> sharedNew_, sharedDeleted_, textFiles_;
    std::vector<bool> matched_;  // of a directory's files before; kept from one to the next
};

void FilePass::Run() {
    ShowStatus(LoadResString(kStrFileDifferences));
    PictureIndex before, after;
    LoadPictureIndex(run_.filesBefore, &before);
    LoadPictureIndex(run_.filesAfter, &after);
    std::vector<RowPair> common = MarkDifferences(before, after);
    std::vector<FileRecord> files;

    for (const auto& row : before.rows) {
        if (!row.deleted) continue;
        run_.entries->WriteDirDeleteEntry(row.text);
        ReadDirectoryFiles(run_.filesBefore, row, &files);
        for (const auto& file : files) {
            std::string path = row.text + "\\" + file.name;
            std::string upperPath = UpperCase(path);
            // A shared file gets only its shared delete, from the log.
            if (sharedDeleted_.count(upperPath) == 0 && !run_.IsOwnOutput(upperPath))
                run_.entries->WriteFileDeleteEntry(path);
        }
    }
    for (const auto& row : after.rows) {
        if (!row.isNew) continue;
        run_.entries->WriteDirCreateEntry(row.text);
        ReadDirectoryFiles(run_.filesAfter, row, &files);
        for (const auto& file : files) {
            ProcessMessages();
            std::string path = row.text + "\\" + file.name;
            std::string upperPath = UpperCase(path);
            // A shared file is copied once, as a shared file, from the log.
            if (sharedNew_.count(upperPath) == 0 && !run_.IsOwnOutput(upperPath)) CopyFile(path);
        }
    }
    const std::string comparing = LoadResString(kStrComparing) + " ";
    SortedFiles beforeFiles, afterFiles;
    for (const auto& pair : common) {
        ProcessMessages();
        const std::string& directory = after.rows[pair.after].text;
        ReadDirectoryFiles(run_.filesBefore, before.rows[pair.before], &beforeFiles.records);
        ReadDirectoryFiles(run_.filesAfter, after.rows[pair.after], &afterFiles.records);
        ShowStatus(comparing + directory);
        beforeFiles.Sort();
        afterFiles.Sort();
        CompareDirFiles(directory, beforeFiles, afterFiles);
    }
    for (const auto& line : sharedNewLines_) {
        std::string path = UpperCase(line), source;
        if (run_.CopyNewFile(path, &source)) run_.entries->WriteSharedFileCopyEntry(source, path);
    }
    for (const auto& line : sharedDeletedLines_) run_.entries->WriteSharedFileDeleteEntry(UpperCase(line));
}

void FilePass::CopyFile(const std::string& path) {
    std::string source;
    if (run_.CopyNewFile(path, &source)) run_.entries->WriteFileCopyEntry(source, path);
}

// Two names as CompareUpperCase orders them; most files in both pictures
// keep their names byte for byte, and those are equal at once.
int CompareNames(const std::string& a, const std::string& b) { return a == b ? 0 : CompareUpperCase(a, b); }

void SortedFiles::Sort() {
    order.resize(records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto less = [this](size_t a, size_t b) { return CompareUpperCase(records[a].name, records[b].name) < 0; };
    // A picture lists a directory's files sorted without regard to case,
    // which is mostly this order already.
    if (!std::is_sorted(order.begin(), order.end(), less)) std::stable_sort(order.begin(), order.end(), less);
}

// Names are compared in locale upper case, most of them as they stand (a
// file keeps its name). A file's path is made only when it is new or
// changed; most are neither.
void FilePass::CompareDirFiles(const std::string& directory, const SortedFiles& before, const SortedFiles& after) {
    std::vector<bool>& matched = matched_;
    matched.assign(before.size(), false);
    size_t b = 0;
    for (size_t a = 0; a < after.size(); ++a) {
        const FileRecord& file = after.Record(a);
        int order = 1;
        while (b < before.size() && (order = CompareNames(before.Record(b).name, file.name)) < 0) ++b;
        bool inBefore = b < before.size() && order == 0;
        if (inBefore) {
            const FileRecord& old = before.Record(b);
            matched[b++] = true;
            if (old.time == file.time && old.size == file.size) continue;
        }
        std::string path = directory + "\\" + file.name;
        if (inBefore && HasExtension(file.name, ".INI")) {
            TemplateRun::WriteLog(run_.iniChanged, path);
            continue;
        }
        std::string upperPath = UpperCase(path);
        // A changed text file of the compare list is left to the text pass.
        bool comparedText = inBefore && textFiles_.count(upperPath) != 0;
        if (!comparedText && sharedNew_.count(upperPath) == 0 && !run_.IsOwnOutput(upperPath)) CopyFile(path);
    }
    for (size_t i = 0; i < before.size(); ++i) {
        if (matched[i]) continue;
        std::string path = directory + "\\" + before.Record(i).name;
        std::string upperPath = UpperCase(path);
        if (sharedDeleted_.count(upperPath) == 0 && !run_.IsOwnOutput(upperPath))
            run_.entries->WriteFileDeleteEntry(path);
    }
}

}  // namespace

void CompareFiles(TemplateRun& run) { FilePass(run).Run(); }

}  // namespace snapshot
