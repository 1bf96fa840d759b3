// kmadmin: the administration host. Loads the snap-in modules that the
// machine's kmadmin.ini lists, runs a script (a file, or standard input) that
// drives it as a person would, and shuts the modules down.
//
//   kmadmin [SCRIPT]
//   kmadmin --help | -h
//
// Exit codes: 0 every command worked (or the usage was asked for), 1 a
// command failed, 2 the host could not start (no machine), the command line
// was refused or the script could not be read (or is not a text file).
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "vpr/adminhost/admin_host.h"
#include "vpr/adminhost/script_runner.h"
#include "vpr/machine/machine.h"
#include "vpr/script/script_session.h"

namespace {

void PrintUsage(std::ostream& out) {
    out << "usage: kmadmin [SCRIPT]\n"
           "  runs the script (standard input when no file is named) in the administration host\n"
           "  of the machine that VPR_MACHINE names; the snap-in modules it loads are listed in\n"
           "  [Snapin Modules] of kmadmin.ini in the machine's Windows folder\n"
           "  (<machine>/c/WINDOWS/kmadmin.ini).\n"
           "host commands: context NAME, list, select NAME..., tools, run TEXT, create CLASS,\n"
           "  classes, details NAME (the lines after it act on the details dialog), pick [NAME...]\n"
           "answers, armed before what opens them: answer BUTTON [TEXT], file [NAME], folder [PATH],\n"
           "  dialog ID ... end, menu TEXT; echo TEXT\n"
           "lines on an open dialog: set ID TEXT, check ID on|off, press ID, click ID X Y|TEXT,\n"
           "  slide ID POS, hold KEYS, alt LETTER, key NAME (F1 for help, Enter, Escape, Tab, F2...\n"
           "  where the focus is), key ID NAME [shift] [ctrl], type ID TEXT, choose ID TEXT|#N [add],\n"
           "  open ID TEXT|#N, show ID, column ID N, node ID A > B, label ID [TEXT], page N|TITLE,\n"
           "  ready, ok, cancel, help, close, wait\n"
           "Each command is described in docs/scripts.md.\n"
           "exit codes: 0 every command worked, 1 a command failed, 2 the host could not start\n"
           "  (no machine), the command line was refused or the script could not be read (or is\n"
           "  not a text file)\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(std::cout);
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0')) {
        PrintUsage(std::cerr);
        return 2;
    }
    if (!vpr::machine::RequireMachine("kmadmin", stderr)) return 2;
    std::unique_ptr<std::istream> file;
    if (argc == 2) {
        std::string problem;
        file = vpr::script::OpenScriptFile(argv[1], &problem);
        if (!file) {
            std::cerr << "kmadmin: " << problem << "\n";
            return 2;
        }
    }
    // The script starts the host at its first command that needs it.
    vpr::adminhost::AdminHost host;
    int result = vpr::adminhost::RunScript(host, file ? *file : std::cin, std::cout);
    host.Stop();
    return result;
}
