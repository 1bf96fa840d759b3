// Runs work in several processes at once, for tests of what processes share
// (ini files, the registry, directory trees), and commands of the host's
// shell, for tests of programs.
#pragma once

#include <functional>
#include <string>

namespace vpr::testing {

// Forks `count` child processes that each run work(index) and exit with 0
// when it returns true; waits for all of them. True when every child ran
// and succeeded.
bool RunInChildProcesses(int count, const std::function<bool(int index)>& work);

// What a command of the host's shell wrote on its standard output (add
// "2>&1" for its errors too), and its exit code, -1 when it did not exit.
struct CommandOutput {
    int exitCode = -1;
    std::string text;
};
CommandOutput RunShellCommand(const std::string& command);

}  // namespace vpr::testing
