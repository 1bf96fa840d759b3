// Measures, in one run, how fast a distribution page turns a large stream
// into its rows, against the plainest code that parses the same stream:
//  - Application Files: N copy entries with distinct targets in N/100
//    directories;
//  - Registry Settings: N text values in N/100 keys;
//  - INI Settings: N identifiers in 100 files of 10 sections each;
//  - Macros: M macros (default 80,000) in a scrambled order, and how the
//    page's time grows from M/8 to M macros (the line's baseline is the
//    page reading M/8).
// The page's time runs from the start of its initialisation until the rows
// of the worker's list are built and the page is ready (OnReadFinished); the
// baseline opens the same template from a file and runs kmapptGetEntries and
// kmapptFreeEntries. The ratio is baseline time / page time.
// Run by hand from a release tree (scripts/bench.sh).
//   distribution_bench [--entries N]      N entries (default 100000)
//   distribution_bench --macros M         the Macros lines alone, for M macros
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "snapin/core/schema_names.h"
#include "snapin/distribution/app_files_page.h"
#include "snapin/distribution/ini_files_page.h"
#include "snapin/distribution/macros_page.h"
#include "snapin/distribution/registry_settings_page.h"
#include "support/page_host.h"
#include "vpr/testing/bench.h"

namespace {

constexpr int kRounds = 3;
// The Macros lines are short runs on a shared machine: the best of more rounds.
constexpr int kMacroRounds = 5;
constexpr int kEntriesPerGroup = 100;
constexpr int kIniFiles = 100;
constexpr int kSectionsPerIniFile = 10;

using Clock = std::chrono::steady_clock;

// A page that notes when its initialisation starts and when its rows are ready.
template <class Page>
class CTimedPage : public Page {
public:
    BOOL OnInitDialog() override {
        s_start = Clock::now();
        s_ready = false;
        return Page::OnInitDialog();
    }
    static inline Clock::time_point s_start, s_end;
    static inline bool s_ready = false;

protected:
    void OnReadFinished() override {
        Page::OnReadFinished();
        s_end = Clock::now();
        s_ready = true;
    }
};

using TimedAppFiles = CTimedPage<CAppFilesPage>;
using TimedRegistry = CTimedPage<CRegistrySettingsPage>;
using TimedIniFiles = CTimedPage<CIniFilesPage>;
using TimedMacros = CTimedPage<CMacrosPage>;
CDialog* MakeAppFiles() { return new TimedAppFiles; }
CDialog* MakeRegistry() { return new TimedRegistry; }
CDialog* MakeIniFiles() { return new TimedIniFiles; }
CDialog* MakeMacros() { return new TimedMacros; }

void WriteAppFiles(HFILE file, int entries) {
    char source[96], target[96];
    for (int i = 0; i < entries; ++i) {
        int directory = i / kEntriesPerGroup;
        std::snprintf(source, sizeof source, "\\\\SRV\\SYS\\APPS\\D%04d\\F%06d.DAT", directory, i);
        std::snprintf(target, sizeof target, "C:\\APPS\\D%04d\\F%06d.DAT", directory, i);
        if (kmapptWriteFileEntry(file, 1, 0x8, source, target) != 0) throw std::runtime_error("cannot write an entry");
    }
}

void WriteRegistry(HFILE file, int entries) {
    char key[96], name[32], data[32];
    for (int i = 0; i < entries; ++i) {
        std::snprintf(key, sizeof key, "HKEY_LOCAL_MACHINE\\Software\\Bench\\K%04d", i / kEntriesPerGroup);
        std::snprintf(name, sizeof name, "V%03d", i % kEntriesPerGroup);
        int length = std::snprintf(data, sizeof data, "value %d", i);
        if (kmapptWriteValueEntry(file, 1, 1, key, name, 1, static_cast<DWORD>(length),
                                  reinterpret_cast<const BYTE*>(data)) != 0)
            throw std::runtime_error("cannot write an entry");
    }
}

// Each section of each file holds an equal share of the identifiers, one
// section after another.
void WriteIniFiles(HFILE file, int entries) {
    char iniFile[64], section[32], identifier[32], value[32];
    int sections = kIniFiles * kSectionsPerIniFile;
    int perSection = std::max(1, entries / sections);
    for (int i = 0; i < entries; ++i) {
        int at = std::min(i / perSection, sections - 1);
        std::snprintf(iniFile, sizeof iniFile, "C:\\WINDOWS\\BENCH%03d.INI", at / kSectionsPerIniFile);
        std::snprintf(section, sizeof section, "Section%02d", at % kSectionsPerIniFile);
        std::snprintf(identifier, sizeof identifier, "Key%06d", i);
        std::snprintf(value, sizeof value, "value %d", i);
        if (kmapptWriteIdentEntry(file, 1, 0x1, iniFile, section, identifier, value) != 0)
            throw std::runtime_error("cannot write an entry");
    }
}

// Macro names in a scrambled order (each once), so that the sorted list
// takes them anywhere rather than at its end.
void WriteMacros(HFILE file, int entries) {
    char name[32], value[48];
    for (int i = 0; i < entries; ++i) {
        unsigned scrambled = static_cast<unsigned>(i) * 2654435761u;
        std::snprintf(name, sizeof name, "M%08X_%d", scrambled, i);
        std::snprintf(value, sizeof value, "C:\\APPS\\VALUE%d", i);
        if (kmapptWriteMacroEntry(file, 1, name, value) != 0) throw std::runtime_error("cannot write an entry");
    }
}

double Seconds(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// The page's seconds: opens the details on the page, waits until its rows
// are ready and cancels.
template <class Page>
double PageSeconds(PageHost& host) {
    host.Details(0, [](HWND, HWND) { PageHost::PumpUntil([] { return Page::s_ready; }); }, false);
    if (!Page::s_ready) throw std::runtime_error("the page did not read its stream");
    return Seconds(Page::s_start, Page::s_end);
}

// The baseline's seconds: the template file parsed into a list and freed.
double BaselineSeconds(const std::string& path, int entries) {
    Clock::time_point start = Clock::now();
    HFILE file = HFILE_ERROR;
    if (kmapptOpen(path.c_str(), &file) != 0) throw std::runtime_error("cannot open " + path);
    EntryList* list = nullptr;
    LONG result = kmapptGetEntries(file, 0, 1, &list);
    kmapptClose(file);
    int count = 0;
    for (EntryList* node = list; node; node = node->next) ++count;
    kmapptFreeEntries(list);
    double seconds = Seconds(start, Clock::now());
    if (result != 0 || count != entries) throw std::runtime_error("the baseline read " + std::to_string(count));
    return seconds;
}

// A host whose class holds the one page, with the stream of `write`.
class BenchHost : public PageHost {
public:
    BenchHost(PageSlot slot, const char* attribute, const std::string& bytes) {
        std::string error = StartHost({slot});
        if (!error.empty()) throw std::runtime_error(error);
        tree_.Stream(kObject, attribute, bytes);
    }
    ~BenchHost() { StopHost(); }
};

// The file of a template's bytes, removed with the object.
class TemplateFile {
public:
    explicit TemplateFile(const std::string& bytes)
        : path_((std::filesystem::temp_directory_path() /
                 ("distribution_bench_" + std::to_string(::getpid()) + ".qmt")).string()) {
        if (FILE* out = std::fopen(path_.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    ~TemplateFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

template <class Page>
void Measure(const std::string& workload, PageSlot slot, const char* attribute, int entries,
             void (*write)(HFILE, int)) {
    std::string bytes = TemplateBytes([&](HFILE file) { write(file, entries); });
    TemplateFile file(bytes);
    vpr::testing::BenchRounds rounds;
    BenchHost host(slot, attribute, bytes);
    for (int round = 0; round < kRounds; ++round) {
        double page = PageSeconds<Page>(host);
        rounds.Add(page, BaselineSeconds(file.path(), entries));
    }
    rounds.Print(workload, entries, entries, ">= 0.5");
}

// The Macros page reading M macros against the template parse (no goal: the
// page builds a sorted list line by line, the parse only a list of entries),
// and against itself reading M/8: 8x the macros in at most 9x the time.
void MeasureMacros(int macros) {
    const PageSlot slot{65, 322, 1, MakeMacros};
    int few = std::max(1, macros / 8);
    std::string bytes = TemplateBytes([&](HFILE file) { WriteMacros(file, macros); });
    std::string fewBytes = TemplateBytes([&](HFILE file) { WriteMacros(file, few); });
    TemplateFile file(bytes);
    vpr::testing::BenchRounds parse, growth;
    for (int round = 0; round < kMacroRounds; ++round) {
        double many = 0, fewSeconds = 0;
        {
            BenchHost host(slot, snapin::kAttrMacros, bytes);
            many = PageSeconds<TimedMacros>(host);
        }
        {
            BenchHost host(slot, snapin::kAttrMacros, fewBytes);
            fewSeconds = PageSeconds<TimedMacros>(host);
        }
        parse.Add(many, BaselineSeconds(file.path(), macros));
        growth.Add(many, fewSeconds);
    }
    parse.Print("Macros page read, " + std::to_string(macros) + " macros", macros, macros, "");
    growth.Print("Macros page " + std::to_string(macros) + " vs " + std::to_string(few) + " macros", macros, few,
                 ">= 0.889 (time <= 9x)");
}

int Run(int entries, int macros, bool macrosOnly) {
    vpr::testing::PrintBenchHeader("distribution_bench");
    if (macrosOnly) {
        MeasureMacros(macros);
        return 0;
    }
    Measure<TimedAppFiles>("App Files page read, " + std::to_string(entries) + " files", {58, 321, 1, MakeAppFiles},
                           snapin::kAttrCopyFiles, entries, WriteAppFiles);
    Measure<TimedRegistry>("Registry page read, " + std::to_string(entries) + " values", {56, 319, 1, MakeRegistry},
                           snapin::kAttrRegistrySettings, entries, WriteRegistry);
    Measure<TimedIniFiles>("INI page read, " + std::to_string(entries) + " identifiers", {57, 320, 1, MakeIniFiles},
                           snapin::kAttrIniSettings, entries, WriteIniFiles);
    MeasureMacros(macros);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int entries = 100000;
    int macros = 80000;
    bool macrosOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
            entries = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--macros") == 0 && i + 1 < argc) {
            macros = std::max(8, std::atoi(argv[++i]));
            macrosOnly = true;
        } else {
            std::fprintf(stderr,
                         "usage: distribution_bench [--entries N] [--macros M]   (N entries, default 100000;\n"
                         "       --macros: the Macros page alone, M macros against M/8)\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (entries < kEntriesPerGroup) entries = kEntriesPerGroup;
    try {
        return Run(entries, macros, macrosOnly);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "distribution_bench: %s\n", e.what());
    }
    return 1;
}
