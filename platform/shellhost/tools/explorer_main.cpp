// EXPLORER.EXE: the shell. Runs a script (a file, else what a person types
// on standard input, read on a thread so that the shell serves meanwhile)
// and stops at its end or at "exit".
//
//   EXPLORER.EXE [SCRIPT]
//
// Exit codes: 0 every command worked, 1 a command failed, 2 the shell could
// not start (no machine, or another shell runs) or the script could not be read
// (or is not a text file).
#include <iostream>
#include <memory>
#include <string>

#include "vpr/machine/machine.h"
#include "vpr/script/script_session.h"
#include "vpr/shellhost/shell_host.h"
#include "vpr/shellhost/shell_script.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && std::string(argv[1]) == "--help")) {
        std::cerr << "usage: EXPLORER.EXE [SCRIPT]\n";
        return argc == 2 ? 0 : 2;
    }
    if (!vpr::machine::RequireMachine("EXPLORER.EXE", stderr)) return 2;
    std::unique_ptr<std::istream> file;
    if (argc == 2) {
        std::string problem;
        file = vpr::script::OpenScriptFile(argv[1], &problem);
        if (!file) {
            std::cerr << "EXPLORER.EXE: " << problem << "\n";
            return 2;
        }
    }
    vpr::shellhost::ShellHost host;
    int result = vpr::shellhost::RunShellScript(host, file ? *file : std::cin, std::cout, !file);
    host.Stop();
    return result;
}
