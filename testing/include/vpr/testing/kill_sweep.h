// Kill-and-check runs of a writer program: the program is started with
// VPR_KILL_AT_STEP=KIND:1, KIND:2, ... (vpr/machine/kill_point.h), so that it
// ends as if killed just before each of its steps of that kind in turn, until
// a run ends by itself. After every run the test checks what the writer left.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vpr::testing {

struct KilledRun {
    bool killed = false;  // ended by the kill point
    int exitCode = -1;    // when it ended by itself
};

// Runs `argv` (argv[0] a path) with VPR_KILL_AT_STEP=`killAt` ("" runs it
// plainly), its output thrown away, and waits for it.
KilledRun RunKilledAt(const std::vector<std::string>& argv, const std::string& killAt);

// Runs the writer killed at each step of `kind` in turn and calls
// check(step) after each run; the last call, after the run that was not
// killed, has step 0. Returns how many runs were killed; a writer that does
// not finish within `maxSteps` steps fails the test.
int SweepKills(const std::vector<std::string>& argv, const std::string& kind,
               const std::function<void(int step)>& check, int maxSteps = 2000);

}  // namespace vpr::testing
