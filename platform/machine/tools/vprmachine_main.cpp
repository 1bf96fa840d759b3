// vprmachine: creates an emulated workstation, shows its facts and changes them.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "vpr/machine/atomic_file.h"
#include "vpr/machine/machine.h"
#include "vpr/win/error.h"
#include "vpr/win/file.h"
#include "vpr/win/path.h"
#include "vpr/win/process.h"
#include "vpr/win/profile.h"
#include "vpr/win/registry.h"
#include "vpr/win/restart.h"

namespace {

using vpr::machine::Machine;

// Printed whole to standard output for help and to standard error after every usage error, so its
// list of commands and keys is the one a user sees for kCommands and the keys SetMachineFact
// takes.
constexpr const char* kUsage =
    "usage: vprmachine COMMAND [ARGUMENTS]\n"
    "\n"
    "  create DIR [--platform 95|nt4] [--user NAME] [--computer NAME]\n"
    "             [--drive X=HOSTDIR ...] [--codepage 65001|1252|932] [--mapi]\n"
    "      makes a new machine in DIR (absent or empty)\n"
    "  show [--machine DIR]\n"
    "      prints the facts of the machine ($VPR_MACHINE unless --machine)\n"
    "  set [--machine DIR] KEY VALUE\n"
    "      changes one fact; KEY is one of platform, version, servicepack,\n"
    "      codepage, computer, user, safemode, hostwritable (1: Z:, the host's\n"
    "      /, may be written through the machine; 0, the default: read-only),\n"
    "      windows, screen.width,\n"
    "      screen.height, screen.icon, screen.smallicon, screen.menucheck,\n"
    "      drive.X (empty VALUE removes it), unc.\\\\SERVER\\SHARE,\n"
    "      tree.NAME.store, tree.NAME.user, tree.NAME.authenticated\n"
    "  reg [--machine DIR] export [KEY] FILE\n"
    "      writes KEY (e.g. HKEY_CURRENT_USER\\Software; default: the whole\n"
    "      registry) as REGEDIT4 text to FILE; a FILE that cannot be written\n"
    "      whole is left as it was\n"
    "  reg [--machine DIR] import FILE\n"
    "      applies the REGEDIT4 text in FILE; a malformed line is left out and\n"
    "      named (exit status 1), the other values are applied; a text without\n"
    "      its header or past Windows' limits changes nothing\n"
    "  copy [--machine DIR] HOSTFILE WINDOWSPATH\n"
    "      puts a copy of a host file at a Windows path of the machine, making\n"
    "      its folders; a file that already holds the same bytes is left alone\n"
    "  mkdir [--machine DIR] WINDOWSPATH\n"
    "      makes a folder of the machine and the folders above it\n"
    "  ini [--machine DIR] FILE SECTION KEY VALUE\n"
    "      sets one value of an ini file of the machine (a bare name is a file\n"
    "      of the Windows folder), keeping every other line\n"
    "  reboot [--machine DIR]\n"
    "      restarts the machine: carries out the file operations left for the next\n"
    "      start (NT: PendingFileRenameOperations; 95: WININIT.INI [rename]) in\n"
    "      order and records the restart in the journal; an operation that fails\n"
    "      is reported and dropped, the others still run (exit status 1)\n"
    "  logon [--machine DIR] [--wait]\n"
    "      logs the user on: starts the programs of win.ini's [windows] \"load\"\n"
    "      (minimised) and \"run\" lists; with --wait waits for each and says how\n"
    "      it ended (exit status 1 when one cannot start or ends non-zero)\n";

// A failure of the work itself, as against a wrong command line: exit status 1, with no usage
// text.
int Fail(const std::string& message) {
    std::cerr << "vprmachine: " << message << "\n";
    return 1;
}

// A wrong command line: exit status 2, the message and then the whole usage text on standard
// error, so a script can tell it apart from a failure (1).
int UsageError(const std::string& message) {
    std::cerr << "vprmachine: " << message << "\n\n" << kUsage;
    return 2;
}

// Takes "--machine DIR" out of the arguments; otherwise $VPR_MACHINE.
bool MachineRoot(std::vector<std::string>* args, std::string* root, std::string* error) {
    // Only the first "--machine" is taken, wherever it stands; for show, set and the like,
    // {"--machine", "/m", "KEY", "V"} leaves root "/m" and args {"KEY", "V"}.
    for (size_t i = 0; i < args->size(); ++i) {
        if ((*args)[i] != "--machine") continue;
        if (i + 1 == args->size()) {
            *error = "--machine needs a folder";
            return false;
        }
        *root = (*args)[i + 1];
        // The flag and its folder both leave the vector, so each command's own argument count sees
        // only its own words.
        args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i) + 2);
        return true;
    }
    // An empty VPR_MACHINE counts as unset, so a root is never the empty string.
    const char* env = std::getenv("VPR_MACHINE");
    if (env == nullptr || *env == '\0') {
        *error = "no machine: set VPR_MACHINE or give --machine DIR";
        return false;
    }
    *root = env;
    return true;
}

int Create(std::vector<std::string> args) {
    vpr::machine::CreateOptions options;
    std::string dir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the word after the option and moves i past it, so the loop does not see it again;
        // false when the option is the last word.
        auto value = [&](std::string* out) {
            if (i + 1 == args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--platform") {
            if (!value(&v) || !vpr::machine::ParsePlatform(v, &options.platform))
                return UsageError("--platform takes 95 or nt4");
        } else if (arg == "--user") {
            if (!value(&options.userName)) return UsageError("--user needs a name");
        } else if (arg == "--computer") {
            if (!value(&options.computerName)) return UsageError("--computer needs a name");
        } else if (arg == "--codepage") {
            char* end = nullptr;
            if (!value(&v)) return UsageError("--codepage needs a number");
            // The end check turns away trailing characters ("65001x"), and the emptiness check
            // turns away "", where strtoul reads nothing and leaves end at the start.
            unsigned long cp = std::strtoul(v.c_str(), &end, 10);
            if (*end != '\0' || v.empty()) return UsageError("--codepage needs a number");
            options.codePage = static_cast<unsigned>(cp);
        } else if (arg == "--drive") {
            // At least three characters with '=' second, so the letter is one character and the
            // host folder is not empty: "D=/srv/data" gives letter 'D' and folder "/srv/data"; a
            // later --drive for the same letter replaces the earlier one.
            if (!value(&v) || v.size() < 3 || v[1] != '=')
                return UsageError("--drive takes LETTER=HOSTDIR, e.g. D=/srv/data");
            options.drives[v[0]] = v.substr(2);
        } else if (arg == "--mapi") {
            options.mapi = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return UsageError("create takes one folder");
        }
    }
    // The folder is checked only after every option is read, so options may come before or after
    // it.
    if (dir.empty()) return UsageError("create needs a folder");
    std::string error;
    if (!vpr::machine::CreateMachine(dir, options, &error)) return Fail(error);
    return 0;
}

int Show(std::vector<std::string> args) {
    std::string root, error;
    if (!MachineRoot(&args, &root, &error)) return UsageError(error);
    if (!args.empty()) return UsageError("show takes no argument " + args[0]);
    Machine m;
    // The stored facts are only read; show writes nothing back.
    if (!vpr::machine::LoadMachine(root, &m, &error)) return Fail(error);
    std::cout << "root=" << m.root << "\n"
              << "platform=" << vpr::machine::PlatformName(m.platform) << "\n"
              << "version=" << m.majorVersion << "." << m.minorVersion << "." << m.buildNumber << "\n"
              << "servicepack=" << m.servicePack << "\n"
              << "codepage=" << m.codePage << "\n"
              << "computer=" << m.computerName << "\n"
              << "user=" << m.userName << "\n"
              << "safemode=" << (m.safeMode ? 1 : 0) << "\n"
              << "hostwritable=" << (m.hostDriveWritable ? 1 : 0) << "\n"
              << "windows=" << m.windowsDirectory << "\n"
              << "system=" << m.SystemDirectory() << "\n"
              << "screen.width=" << m.screen.width << "\n"
              << "screen.height=" << m.screen.height << "\n"
              << "screen.icon=" << m.screen.icon << "\n"
              << "screen.smallicon=" << m.screen.smallIcon << "\n"
              << "screen.menucheck=" << m.screen.menuCheck << "\n";
    for (const auto& [letter, folder] : m.drives) std::cout << "drive." << letter << "=" << folder << "\n";
    // Z: is printed as a fixed line after the drives of the machine, as the host's root.
    std::cout << "drive.Z=/\n";
    for (const auto& [share, folder] : m.uncShares) std::cout << "unc." << share << "=" << folder << "\n";
    for (const auto& t : m.trees) {
        std::cout << "tree." << t.name << ".store=" << t.storeFile << "\n"
                  << "tree." << t.name << ".user=" << t.user << "\n"
                  << "tree." << t.name << ".authenticated=" << (t.authenticated ? 1 : 0) << "\n";
    }
    // The registry and journal paths come from the Machine's own methods, not from stored facts.
    std::cout << "registry=" << m.RegistryFile() << "\n"
              << "journal=" << m.JournalFile() << "\n";
    return 0;
}

int Set(std::vector<std::string> args) {
    std::string root, error;
    if (!MachineRoot(&args, &root, &error)) return UsageError(error);
    if (args.size() != 2) return UsageError("set takes KEY VALUE");
    Machine m;
    if (!vpr::machine::LoadMachine(root, &m, &error)) return Fail(error);
    // A rejected KEY or VALUE returns before Save, so the machine's files are left as they were;
    // only a fact accepted here is written.
    if (!vpr::machine::SetMachineFact(&m, args[0], args[1], &error)) return Fail(error);
    if (!m.Save(&error)) return Fail(error);
    return 0;
}

// The registry of the machine as REGEDIT4 text.
int Reg(std::vector<std::string> args) {
    std::string root, error;
    if (!MachineRoot(&args, &root, &error)) return UsageError(error);
    // UseMachine runs before the subcommand is looked at, so a bad root fails with status 1 even
    // when the words after it are wrong.
    if (!vpr::machine::UseMachine(root, &error)) return Fail(error);
    if (args.size() >= 2 && args.size() <= 3 && args[0] == "export") {
        // With two words the key is "", the whole registry: "export out.reg" exports everything,
        // "export HKEY_CURRENT_USER out.reg" one key; the file is the last word either way.
        std::string key = args.size() == 3 ? args[1] : "";
        if (vpr::win::ExportRegistryFile(key.c_str(), args.back(), &error) != ERROR_SUCCESS) return Fail(error);
        return 0;
    }
    if (args.size() == 2 && args[0] == "import") {
        std::ifstream in(args[1], std::ios::binary);
        if (!in) return Fail("cannot read " + args[1]);
        // Room for the whole file first: a text grown as it is read would
        // hold up to twice its size at once.
        std::string text;
        std::error_code sizeError;
        // A failed size lookup only loses the reservation; the text is still read in full below.
        auto size = std::filesystem::file_size(args[1], sizeError);
        if (!sizeError) text.reserve(size);
        text.assign(std::istreambuf_iterator<char>(in), {});
        // bad() and not fail(): reading to the end sets the fail bit on every good read, while
        // bad() marks a real read error.
        if (in.bad()) return Fail("cannot read " + args[1]);
        std::vector<std::string> skipped;
        // A result other than success fails the command with the importer's words; skipped lines
        // are reported only when the import as a whole went through.
        if (vpr::win::ImportRegistryText(text, &error, &skipped) != ERROR_SUCCESS) return Fail(args[1] + ": " + error);
        // The other values are in; each malformed line was left out.
        for (const std::string& line : skipped) std::cerr << "vprmachine: " << args[1] << ": " << line << ": skipped\n";
        return skipped.empty() ? 0 : 1;
    }
    return UsageError("reg takes export [KEY] FILE or import FILE");
}

// A simulated restart; prints one line per pending file operation.
int Reboot(std::vector<std::string> args) {
    std::string root, error;
    if (!MachineRoot(&args, &root, &error)) return UsageError(error);
    if (!args.empty()) return UsageError("reboot takes no argument " + args[0]);
    if (!vpr::machine::UseMachine(root, &error)) return Fail(error);
    std::vector<vpr::win::RestartStep> steps;
    // The steps are printed even when the restart failed, so the user sees which operations ran
    // before the error.
    bool restarted = vpr::win::RestartMachine(&steps, &error);
    size_t failed = 0;
    for (const auto& step : steps) {
        bool ok = step.error == ERROR_SUCCESS;
        (ok ? std::cout : std::cerr) << (ok ? "" : "vprmachine: ") << vpr::win::DescribeRestartStep(step) << "\n";
        if (!ok) ++failed;
    }
    // A failed restart is reported after its steps and ends with status 1, without the summary
    // line.
    if (!restarted) return Fail(error);
    std::cout << "restarted: " << steps.size() << " pending file operations, " << failed << " failed\n";
    if (failed == 0) return 0;
    std::cerr << "vprmachine: failed operations are dropped, as Windows drops them at start; "
                 "the journal keeps them\n";
    return 1;
}

// The folder part of a Windows path, "" when it has none.
std::string WindowsFolder(const std::string& path) {
    // Example: "C:\\A\\B.TXT" gives "C:\\A", "C:\\X" gives "C:", and "X" with no backslash gives
    // "".
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Makes a Windows folder and the folders above it.
bool MakeFolders(const std::string& path) {
    // Recursion stops at "" or at a drive root such as "C:" or "C:\\": for "C:\\A\\B" it climbs to
    // "C:", then makes C:\A and then C:\A\B on the way back.
    if (path.empty() || (path.size() <= 3 && path.size() >= 2 && path[1] == ':')) return true;
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A path that already exists succeeds only if it is a folder; an existing file of that name
    // fails without any attempt to create.
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The parents are made first, since CreateDirectoryA makes one level only; a failure leaves
    // GetLastError for the caller to report.
    return MakeFolders(WindowsFolder(path)) && CreateDirectoryA(path.c_str(), nullptr);
}

bool ReadHostFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    // bad() rather than fail(), since reading to the end of the stream sets the fail bit even when
    // every byte was read.
    return !in.bad();
}

int Copy(std::vector<std::string> args) {
    std::string root, error;
    if (!MachineRoot(&args, &root, &error)) return UsageError(error);
    if (args.size() != 2) return UsageError("copy takes HOSTFILE WINDOWSPATH");
    if (!vpr::machine::UseMachine(root, &error)) return Fail(error);
    const std::string& target = args[1];
    std::string wanted, present, host;
    if (!ReadHostFile(args[0], &wanted)) return Fail("cannot read " + args[0]);
    // If the Windows path resolves to a host file that already holds the wanted bytes, nothing is
    // written; a path that does not resolve or cannot be read just falls through to the copy.
    if (vpr::win::ResolveHostPath(target.c_str(), &host) && ReadHostFile(host, &present) && present == wanted) return 0;
    if (!MakeFolders(WindowsFolder(target)))
        return Fail("cannot make the folder of " + target + ": " + vpr::win::FileErrorWords(GetLastError()));
    // The host file is read through Z:; the copy replaces the target in one
    // step, never leaving a cut file.
    std::string source = vpr::win::WindowsPathFromHost(std::filesystem::absolute(args[0]).string());
    // FALSE lets the copy replace an existing target instead of failing.
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE))
        return Fail("cannot copy " + args[0] + " to " + target + ": " + vpr::win::FileErrorWords(GetLastError()));
    return 0;
}

int MakeFolder(std::vector<std::string> args) {
    std::string root, error;
    if (!MachineRoot(&args, &root, &error)) return UsageError(error);
    if (args.size() != 1) return UsageError("mkdir takes WINDOWSPATH");
    if (!vpr::machine::UseMachine(root, &error)) return Fail(error);
    // An existing folder is success, so mkdir can be run again on the same path.
    if (!MakeFolders(args[0])) return Fail("cannot make " + args[0]);
    return 0;
}

int Ini(std::vector<std::string> args) {
    std::string root, error;
    if (!MachineRoot(&args, &root, &error)) return UsageError(error);
    if (args.size() != 4) return UsageError("ini takes FILE SECTION KEY VALUE");
    if (!vpr::machine::UseMachine(root, &error)) return Fail(error);
    const std::string &file = args[0], &section = args[1], &key = args[2], &value = args[3];
    // The buffer holds value.size() + 1 characters and a terminator, so a longer stored value is
    // cut to one character more than value and its length then differs: for "abc", a stored
    // "abcdef" comes back as "abcd" with length 4, not 3.
    std::vector<char> present(value.size() + 2);
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", present.data(),
                                            static_cast<DWORD>(present.size()), file.c_str());
    // Length and text must both match; a match skips the write, so the file keeps its exact bytes.
    if (length == value.size() && value == present.data()) return 0;  // nothing to change
    // A file name without a folder is taken by the profile functions as a file of the Windows
    // folder, as the usage says.
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()))
        return Fail("cannot write " + file + ": " + vpr::win::FileErrorWords(GetLastError()));
    return 0;
}

// A win.ini [windows] value of any length.
std::string WindowsValue(const char* key) {
    std::vector<char> buffer(256);
    for (;;) {
        // A value cut to fit comes back with length size - 1, so length + 1 < size means it fit
        // whole: a 300-character value gives 255 in 256, then fits in 512.
        DWORD length = GetProfileStringA("windows", key, "", buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length + 1 < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// The command lines of a comma-separated list, without their surrounding blanks.
std::vector<std::string> CommandLines(const std::string& list) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "<=" so the piece after the last comma is read too; blank pieces are dropped. "a.exe, ,b.exe
    // " gives {"a.exe", "b.exe"}, and "" gives no lines.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string line = list.substr(start, comma - start);
        size_t first = line.find_first_not_of(" \t");
        // find_last_not_of cannot fail here, since first found a non-blank character.
        if (first != std::string::npos) lines.push_back(line.substr(first, line.find_last_not_of(" \t") - first + 1));
        start = comma + 1;
    }
    return lines;
}

// What Windows starts when a user logs on: the "load" programs (minimised)
// and the "run" programs of win.ini [windows].
int Logon(std::vector<std::string> args) {
    std::string root, error;
    if (!MachineRoot(&args, &root, &error)) return UsageError(error);
    bool wait = false;
    for (const auto& arg : args) {
        // Any word but --wait is a usage error; --wait may be repeated.
        if (arg != "--wait") return UsageError("logon takes --wait, not " + arg);
        wait = true;
    }
    if (!vpr::machine::UseMachine(root, &error)) return Fail(error);
    // The programs run on this machine too.
    ::setenv("VPR_MACHINE", root.c_str(), 1);
    struct Started {
        std::string line;
        HANDLE process;
    };
    std::vector<Started> started;
    int status = 0;
    // Every "load" program starts before every "run" program, each list in its written order.
    for (const char* key : {"load", "run"}) {
        // The line is taken by value because CreateProcessA gets a writable command line through
        // line.data().
        for (std::string line : CommandLines(WindowsValue(key))) {
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESHOWWINDOW;
            constexpr WORD kShowMinimizedInactive = 7;  // SW_SHOWMINNOACTIVE of the window system
            startup.wShowWindow = std::string(key) == "load" ? kShowMinimizedInactive : SW_SHOWNORMAL;
            PROCESS_INFORMATION info = {};
            // A program that cannot start is reported and sets status 1, but the rest of both
            // lists still start.
            if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
                std::cerr << "vprmachine: cannot start " << line << " (error " << GetLastError() << ")\n";
                status = 1;
                continue;
            }
            // Only the process handle is needed, to wait on and to close; the thread handle is
            // closed at once.
            CloseHandle(info.hThread);
            std::cout << "started: " << line << "\n";
            started.push_back({line, info.hProcess});
        }
    }
    // The "started" lines reach the output before any wait, which may be long.
    std::cout.flush();
    // Without --wait the handles are only closed and the programs keep running; with it, the waits
    // go one at a time in start order, and any non-zero exit code sets status 1.
    for (const Started& program : started) {
        if (wait) {
            WaitForSingleObject(program.process, INFINITE);
            DWORD code = 0;
            GetExitCodeProcess(program.process, &code);
            std::cout << "ended: " << program.line << " (exit code " << code << ")\n";
            if (code != 0) status = 1;
        }
        CloseHandle(program.process);
    }
    return status;
}

// One command of the tool: its name on the command line and the function that runs it with the
// words after that name.
struct Command {
    const char* name;
    int (*run)(std::vector<std::string> args);
};

// Names are matched exactly and in this order; the first match runs.
constexpr Command kCommands[] = {
    {"create", Create},
    {"show", Show},
    {"set", Set},
    {"reg", Reg},
    {"copy", Copy},
    {"mkdir", MakeFolder},
    {"ini", Ini},
    {"reboot", Reboot},
    {"logon", Logon},
};

}  // namespace

int main(int argc, char** argv) {
    // With no command at all, the result is a usage error with status 2.
    if (argc < 2) return UsageError("no command");
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        std::cout << kUsage;
        return 0;
    }
    // The words after the command name go to the command, moved and not copied.
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& command : kCommands) {
        if (name != command.name) continue;
        int status = command.run(std::move(args));
        // What was printed must have reached the standard output whole.
        std::string error;
        // Flushed before CloseStandardOutput so its check covers every byte the command printed.
        std::cout.flush();
        // A failure here ends with status 1 even when the command itself returned 0.
        if (!vpr::machine::CloseStandardOutput(&error)) return Fail(error);
        return status;
    }
    // A name that matches no entry of kCommands is a usage error with status 2.
    return UsageError("unknown command " + name);
}
