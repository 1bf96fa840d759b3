// Measures, in one run, the snapshot engine against the plainest code that
// does the same work, on a folder of many small files mapped as drive D:
//  - a picture of D: (fast scan) against `find FOLDER -printf '%s %T@\n'`
//    over the same folder, both warm: find time / picture time;
//  - after 1% of the files changed, 0.5% new, 0.5% deleted and a new
//    folder, the file pass of the template step against reading both
//    pictures whole: reading time / file pass time (0.5 means twice as long);
//  - the whole template step against reading both pictures and the same
//    copies of the changed and new files made by CopyFileA alone, the
//    platform call the step copies with: what is left is the step's own
//    work (comparing, the template and filedef.txt), held to a tenth.
// Run by hand from a release tree (scripts/bench.sh).
//   snapshot_bench [--files N]      N files (default 100000) in N/100 folders
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/picture_file.h"
#include "snapshot/engine/definitions.h"
#include "snapshot/engine/engine_settings.h"
#include "snapshot/engine/engine_ui.h"
#include "snapshot/engine/imprx_exports.h"
#include "snapshot/engine/work_directory.h"
#include "vpr/testing/bench.h"
#include "vpr/testing/temp_machine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 3;
// The template step is held near its baseline: more rounds steady its best,
// half of them with the step first and half with its baseline first.
constexpr int kTemplateRounds = 10;
constexpr int kFilesPerFolder = 100;

using Clock = std::chrono::steady_clock;

struct Stopped {
    UINT stringId;
};

std::string FileName(int folder, int file) {
    char name[64];
    std::snprintf(name, sizeof name, "T%d/S%d/F%d.DAT", folder / 100, folder % 100, file);
    return name;
}

void Write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The folder's files: FOLDERS folders of 100 files each, in two levels.
void MakeFiles(const std::string& root, int folders) {
    for (int folder = 0; folder < folders; ++folder)
        for (int file = 0; file < kFilesPerFolder; ++file)
            Write(root + "/" + FileName(folder, file), "content " + std::to_string(folder * 1000 + file));
}

// 1% changed (another size), 0.5% new, 0.5% deleted, and a new folder
// holding some of the new files; the paths of the files changed or new.
std::vector<std::string> ChangeFiles(const std::string& root, int folders) {
    std::vector<std::string> written;
    auto write = [&](const std::string& path, const std::string& content) {
        Write(path, content);
        written.push_back(path);
    };
    int files = folders * kFilesPerFolder;
    for (int i = 0; i < files / 100; ++i) {
        int n = i * 100 + 7;
        write(root + "/" + FileName(n / kFilesPerFolder, n % kFilesPerFolder), "changed content, longer " + std::to_string(n));
    }
    for (int i = 0; i < files / 200; ++i) {
        int n = i * 200 + 50;
        fs::remove(root + "/" + FileName(n / kFilesPerFolder, n % kFilesPerFolder));
    }
    for (int i = 0; i < files / 200; ++i) {
        if (i % 2 == 0)
            write(root + "/NEWFOLDER/N" + std::to_string(i) + ".DAT", "new " + std::to_string(i));
        else
            write(root + "/" + FileName(i % folders, kFilesPerFolder + i), "new " + std::to_string(i));
    }
    return written;
}

// The changed and new files copied by CopyFileA into one folder of the
// machine, numbered as the template step numbers its copies.
void CopyNumbered(const std::vector<std::string>& windowsPaths, const std::string& folder) {
    for (size_t i = 0; i < windowsPaths.size(); ++i)
        if (!CopyFileA(windowsPaths[i].c_str(), (folder + "\\" + std::to_string(i + 1) + ".fil").c_str(), FALSE))
            throw std::runtime_error("cannot copy " + windowsPaths[i]);
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Take(long phase) {
    if (phase != 0) IMPRXCreateAfterDir('C');
    IMPRXTakePicture('C', snapshot::DefaultsFile('C').c_str(), phase, nullptr);
}

// The template step's reports with the time each came.
std::vector<std::pair<std::string, Clock::time_point>> g_reports;
void Progress(LPCSTR text) { g_reports.emplace_back(text, Clock::now()); }

// Seconds from the file pass's report to the next one.
double FilePassSeconds() {
    std::string comparingFiles = snapshot::LoadResString(snapshot::kStrComparingFiles);
    for (size_t i = 0; i + 1 < g_reports.size(); ++i)
        if (g_reports[i].first == comparingFiles)
            return std::chrono::duration<double>(g_reports[i + 1].second - g_reports[i].second).count();
    throw std::runtime_error("the template step made no file pass");
}

// Reads a picture file record by record, as the plainest reader would.
size_t ReadPicture(const std::string& path) {
    snapshot::PictureReader reader;
    std::string text;
    snapshot::FileRecord file;
    uint32_t tag = 0;
    size_t records = 0;
    if (!reader.Open(path) || !reader.ReadHeader(&text)) throw std::runtime_error("cannot read " + path);
    while (reader.ReadTag(&tag)) {
        bool read = tag == snapshot::kTagDirectory ? reader.ReadString(&text)
                    : tag == snapshot::kTagFile    ? reader.ReadFileRecord(&file)
                                                   : false;
        if (!read) throw std::runtime_error("unexpected record in " + path);
        ++records;
    }
    return records;
}

int Run(int files) {
    int folders = std::max(1, files / kFilesPerFolder);
    files = folders * kFilesPerFolder;
    vpr::machine::CreateOptions options;
    options.drives['D'] = "d";
    vpr::testing::TempMachine machine(options);
    std::string root = machine.root() + "/d";
    fs::create_directories(root);
    MakeFiles(root, folders);

    std::string error;
    if (!snapshot::StartEngine(GetModuleHandleA(nullptr), &error)) throw std::runtime_error(error);
    snapshot::SetProgramStop([](UINT id) { throw Stopped{id}; });
    snapshot::Settings().fastScan = true;
    snapshot::DefinitionLists lists;
    snapshot::SetDefaultExclusions('C', 'C', &lists);
    lists.drives = {"D:"};
    lists.textFiles.clear();
    IMPRXDeleteHiddenDir('C');
    IMPRXCreateBeforeDir('C');
    if (!snapshot::SaveDefinitions('C', lists, &error)) throw std::runtime_error(error);

    vpr::testing::PrintBenchHeader("snapshot_bench");
    std::string find = "find '" + root + "' -printf '%s %T@\\n' > /dev/null";
    Take(0);  // both warm
    if (std::system(find.c_str()) != 0) throw std::runtime_error("find failed");
    vpr::testing::CompareBench("picture of D: " + std::to_string(files) + " files (fast)", {size_t(files), [] { Take(0); }},
                               {size_t(files), [&find] { std::system(find.c_str()); }}, ">= 0.7", kRounds);

    // The template step deletes the work directory; each round starts from a copy.
    std::vector<std::string> changed = ChangeFiles(root, folders);
    Take(1);
    std::string work = machine.HostPath(snapshot::WorkDirectory('C'));
    std::string kept = machine.root() + "/kept-work";
    fs::copy(work, kept, fs::copy_options::recursive);
    std::string before = kept + "/" + fs::path(machine.HostPath(snapshot::PictureDirectory('C', 0))).filename().string();
    std::string after = kept + "/" + fs::path(machine.HostPath(snapshot::PictureDirectory('C', 1))).filename().string();
    std::vector<std::string> changedPaths;  // as Windows paths on D:
    for (const auto& path : changed) {
        std::string relative = path.substr(root.size());
        std::replace(relative.begin(), relative.end(), '/', '\\');
        changedPaths.push_back("D:" + relative);
    }
    vpr::testing::BenchRounds filePass, templateStep;
    for (int round = 0; round < kTemplateRounds; ++round) {
        fs::remove_all(work);
        fs::copy(kept, work, fs::copy_options::recursive);
        // Each round copies into folders of its own, made now: files the
        // bench deleted just before would slow the next files made, and
        // the one measured after the other more. The baseline's folder is
        // as deep as the new-files folder of the step.
        std::string out = "C:\\OUT" + std::to_string(round), baseCopies = "C:\\BASE" + std::to_string(round) + "\\FILES";
        fs::create_directories(machine.HostPath(out + "\\FILES"));
        fs::create_directories(machine.HostPath(baseCopies));
        double step = 0, reading = 0, baseline = 0;
        auto runStep = [&] {
            g_reports.clear();
            auto start = Clock::now();
            if (IMPRXMakeTemplate('C', (out + "\\app.qmt").c_str(), (out + "\\FILES").c_str(), Progress) != 0)
                throw std::runtime_error("the template step failed");
            step = Seconds(start);
        };
        auto runBaseline = [&] {
            auto start = Clock::now();
            ReadPicture(before + "/files.txt");
            ReadPicture(after + "/files.txt");
            reading = Seconds(start);
            CopyNumbered(changedPaths, baseCopies);
            baseline = Seconds(start);
        };
        // Each goes first in every other round: neither pays alone for
        // what the one before left the disk to do.
        if (round % 2 == 0) {
            runStep();
            runBaseline();
        } else {
            runBaseline();
            runStep();
        }
        filePass.Add(FilePassSeconds(), reading);
        templateStep.Add(step, baseline);
    }
    filePass.Print("file pass, 2% of " + std::to_string(files) + " changed", files, files,
                   ">= 0.5 (at most 2x reading)");
    templateStep.Print("template step, 2% of " + std::to_string(files) + " changed", files, files,
                       ">= 0.9 (reading + CopyFileA copies)");
    snapshot::SetProgramStop(nullptr);
    snapshot::StopEngine();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 100000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
            files = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: snapshot_bench [--files N]   (N files in N/100 folders, default 100000)\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    try {
        return Run(files);
    } catch (const Stopped& stopped) {
        std::fprintf(stderr, "snapshot_bench: the engine stopped (string %u)\n", stopped.stringId);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "snapshot_bench: %s\n", e.what());
    }
    return 1;
}
