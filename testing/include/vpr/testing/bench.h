// The benchmark kit: each store's benchmark program measures a workload of
// ours and, in the same run, the plainest code that does the same work (its
// baseline), and prints one line per workload:
//
//     workload                         ours/s   baseline/s   ratio  goal
//
// The ratio is ours/s divided by baseline/s, so 0.5 means half the
// baseline's speed. Rounds of ours and of the baseline alternate, and the
// best round of each counts, so a busy machine disturbs both alike.
// Benchmarks are built in a release tree and run by hand (scripts/bench.sh),
// never as tests.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vpr::testing {

// One measured workload: `run` does `items` operations each time it is called.
struct BenchWork {
    size_t items = 0;
    std::function<void()> run;
};

// The seconds one call of `work` takes at its best, over `rounds` calls.
inline double BestSeconds(const std::function<void()>& work, int rounds = 5) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

inline void PrintBenchHeader(const char* program) {
    std::printf("# %s\n%-40s %14s %14s %8s %8s  %s\n", program, "workload", "ours/s", "baseline/s", "ratio", "spread",
                "goal");
    std::fflush(stdout);
}

// Prints one line; `goal` says what is wanted (">= 0.5"), "" for nothing;
// `spread` the run-to-run spread of the ratio ("" when not measured).
inline void PrintBenchLine(const std::string& workload, double ours, double baseline, const std::string& goal = "",
                           const std::string& spread = "") {
    std::printf("%-40s %14.0f %14.0f %8.3f %8s  %s\n", workload.c_str(), ours, baseline,
                baseline > 0 ? ours / baseline : 0.0, spread.c_str(), goal.c_str());
    std::fflush(stdout);
}

// The rounds of one workload, each timing ours and its baseline once. The
// line shows the best round of each; beside it the spread of the rounds'
// own ratios (half their range against their middle value), so that a
// figure near its goal is read with its noise.
class BenchRounds {
public:
    void Add(double oursSeconds, double baselineSeconds) {
        ours_.push_back(oursSeconds);
        baseline_.push_back(baselineSeconds);
    }
    void Print(const std::string& workload, double oursItems, double baselineItems, const std::string& goal) const {
        if (ours_.empty()) return;
        std::vector<double> ratios;
        for (size_t i = 0; i < ours_.size(); ++i) ratios.push_back((oursItems / ours_[i]) / (baselineItems / baseline_[i]));
        std::sort(ratios.begin(), ratios.end());
        char spread[32];
        std::snprintf(spread, sizeof spread, "+-%.0f%%",
                      50.0 * (ratios.back() - ratios.front()) / ratios[ratios.size() / 2]);
        PrintBenchLine(workload, oursItems / *std::min_element(ours_.begin(), ours_.end()),
                       baselineItems / *std::min_element(baseline_.begin(), baseline_.end()), goal, spread);
    }

private:
    std::vector<double> ours_, baseline_;
};

// Measures ours against its baseline in alternating rounds and prints the line.
inline void CompareBench(const std::string& workload, const BenchWork& ours, const BenchWork& baseline,
                         const std::string& goal = "", int rounds = 5) {
    BenchRounds measured;
    for (int round = 0; round < std::max(rounds, 3); ++round)
        measured.Add(BestSeconds(ours.run, 1), BestSeconds(baseline.run, 1));
    measured.Print(workload, static_cast<double>(ours.items), static_cast<double>(baseline.items), goal);
}

// One run of a program: its wall time and its peak resident memory.
struct ProgramRun {
    bool ok = false;  // it ran and exited with 0
    double seconds = 0;
    double peakMiB = 0;
};

// Runs `argv` (the program's path first) with its standard output to
// `output` ("/dev/null" to drop it) and waits for it.
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
    ProgramRun run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::close(fd);
        }
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (pid < 0) return run;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

}  // namespace vpr::testing
