/*
 * Runs a program in a child process with VPR_KILL_AT_STEP set, and sweeps step numbers upward
 * until a run ends without SIGKILL. RunKilledAt forks, sends the child's input and output to
 * /dev/null, execs argv[0] by path, and reports whether SIGKILL ended it and its exit code.
 * SweepKills calls it for each step and calls check after every run.
 */
#include "vpr/testing/kill_sweep.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace vpr::testing {

KilledRun RunKilledAt(const std::vector<std::string>& argv, const std::string& killAt) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    KilledRun run;
    pid_t child = ::fork();
    if (child < 0) return run;
    if (child == 0) {
        // An empty killAt removes the variable, so the child runs without a kill point.
        if (killAt.empty()) {
            ::unsetenv("VPR_KILL_AT_STEP");
        } else {
            ::setenv("VPR_KILL_AT_STEP", killAt.c_str(), 1);
        }
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // For any other ending, exitCode keeps KilledRun's default.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

int SweepKills(const std::vector<std::string>& argv, const std::string& kind,
               const std::function<void(int step)>& check, int maxSteps) {
    for (int step = 1; step <= maxSteps; ++step) {
        // For example, kind "write" and step 3 give "write:3".
        KilledRun run = RunKilledAt(argv, kind + ":" + std::to_string(step));
        if (!run.killed) {
            EXPECT_NE(run.exitCode, -1) << argv[0] << " did not end by itself";
            check(0);
            // If step 4 is the first run not killed, this returns 3; check(0) checks that finished
            // run.
            return step - 1;
        }
        check(step);
    }
    ADD_FAILURE() << argv[0] << " still ran after " << maxSteps << " " << kind << " steps";
    return maxSteps;
}

}  // namespace vpr::testing
