// The dump tool as a whole program against the template library reading the
// same records without printing, and the tool's peak memory at two sizes:
//  - qmtdump of 1,000,000 small records: reading time / dump time;
//  - its peak resident memory at 1,000,000 records against 32 MiB, and
//    against its peak at 100,000 records (it streams: the same).
// Run by hand from a release tree (scripts/bench.sh).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "template/template_library.h"
#include "vpr/testing/bench.h"
#include "vpr/testing/build_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 3;
constexpr double kPeakGoalMiB = 32;

// A mix of small records such as a snapshot writes.
void WriteTemplate(const std::string& path, int records) {
    HFILE h = _lcreat(path.c_str(), 0);
    if (h == HFILE_ERROR || kmapptWriteSignature(h) != TEMPLATE_OK) throw std::runtime_error("cannot write " + path);
    for (int i = 0; i < records; ++i) {
        LONG r = TEMPLATE_OK;
        switch (i % 4) {
            case 0: r = kmapptWriteFileEntry(h, 1, 0x2, "SETUP\\APP.DLL", "C:\\APPS\\APP.DLL"); break;
            case 1: r = kmapptWriteKeyEntry(h, 1, 0, "HKEY_LOCAL_MACHINE\\Software\\App"); break;
            case 2: r = kmapptWriteIdentEntry(h, 1, 0x40, "WIN.INI", "App", "Key", "1"); break;
            default: r = kmapptWriteBaseValue(h, 3, 0x80); break;
        }
        if (r != TEMPLATE_OK) throw std::runtime_error("cannot write " + path);
    }
    _lclose(h);
}

// The records read and freed, nothing printed.
double ReadSeconds(const std::string& path, int records) {
    auto start = std::chrono::steady_clock::now();
    HFILE h = HFILE_ERROR;
    if (kmapptOpen(path.c_str(), &h) != TEMPLATE_OK || kmapptVerifySignature(h) != TEMPLATE_OK)
        throw std::runtime_error("cannot read " + path);
    int count = 0;
    TemplateEntry* entry = nullptr;
    while (kmapptReadEntry(h, &entry) == TEMPLATE_OK) {
        kmapptFreeReadEntry(entry);
        ++count;
    }
    kmapptClose(h);
    if (count != records) throw std::runtime_error("read " + std::to_string(count) + " records");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

vpr::testing::ProgramRun Dump(const std::string& folder, const std::string& input) {
    auto run = vpr::testing::RunProgram(
        {vpr::testing::BuildBinFolder() + "/qmtdump", input, folder + "/out.qxt"});
    if (!run.ok) throw std::runtime_error("qmtdump failed on " + input);
    return run;
}

int Run() {
    vpr::testing::PrintBenchHeader("qmtdump_bench: the dump tool against reading the records");
    std::string folder = (fs::temp_directory_path() / ("qmtdump-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(folder);
    std::string small = folder + "/small.qmt", large = folder + "/large.qmt";
    WriteTemplate(small, 100000);
    WriteTemplate(large, 1000000);
    vpr::testing::BenchRounds speed, peak, sameMemory;
    for (int round = 0; round < kRounds; ++round) {
        auto smallRun = Dump(folder, small);
        auto largeRun = Dump(folder, large);
        speed.Add(largeRun.seconds, ReadSeconds(large, 1000000));
        // Memory lines: "ours" is the goal's MiB, the baseline the peak, so
        // that a ratio of 1 or more meets it.
        peak.Add(1 / kPeakGoalMiB, 1 / largeRun.peakMiB);
        sameMemory.Add(1 / smallRun.peakMiB, 1 / largeRun.peakMiB);
    }
    speed.Print("qmtdump 1,000,000 records", 1000000, 1000000, ">= 0.5 of reading");
    peak.Print("qmtdump peak: 32 MiB / MiB at 1,000,000", 1, 1, ">= 1 (peak <= 32 MiB)");
    sameMemory.Print("qmtdump peak: MiB 100,000 / 1,000,000", 1, 1, ">= 0.9 (the same)");
    fs::remove_all(folder);
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qmtdump_bench: %s\n", e.what());
        return 1;
    }
}
