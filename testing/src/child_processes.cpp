/*
 * Test helpers built on POSIX process calls. RunInChildProcesses forks one child per index, runs
 * work(index) in it and reaps them all. RunShellCommand runs a command through popen, collects its
 * standard output and turns its status into an exit code.
 */
#include "vpr/testing/child_processes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace vpr::testing {

bool RunInChildProcesses(int count, const std::function<bool(int index)>& work) {
    std::vector<pid_t> children;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        pid_t child = ::fork();
        // The child never returns into the caller's code: _exit ends it with 0 or 1 from work's
        // answer.
        if (child == 0) ::_exit(work(i) ? 0 : 1);
        // A failed fork stops further forks, but the children already started are still waited
        // for.
        if (child < 0) {
            ok = false;
            break;
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        // ok is tested last so that waitpid runs for every child even after an earlier failure.
        ok = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

CommandOutput RunShellCommand(const std::string& command) {
    CommandOutput output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char chunk[512];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.text.append(chunk, n);
    int status = ::pclose(pipe);
    // A command ended by a signal reports -1.
    output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

}  // namespace vpr::testing
