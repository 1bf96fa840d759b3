// vprlaunch: a person's launcher on the machine named by VPR_MACHINE. It
// binds KMAPP32.DLL where the shell extension finds it (the client's Target
// Path on Windows 95, the system folder on NT) and calls it as the shell
// does: log in, list what was granted, run, verify, monitor.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kmapp32.h"
#include "vpr/directory/tree_admin.h"
#include "vpr/locale/locale.h"
#include "vpr/machine/machine.h"
#include "vpr/win/path.h"
#include "vpr/win/registry.h"
#include "windows.h"

namespace {

// Printed to stderr by Usage, which returns 2, and to stdout for --help, which exits 0. The exit
// codes listed are the ones main and the commands return.
const char kUsage[] =
    "usage: vprlaunch COMMAND [ARGUMENTS]\n"
    "  install                    puts the built KMAPP32.DLL where the shell looks for it\n"
    "  login USER [TREE]          logs USER in to TREE (the first attached tree)\n"
    "  logout [TREE]              logs the user out\n"
    "  config                     the user's launcher configuration\n"
    "  folders                    folders, personal folders and applications granted\n"
    "  run APP [TEXT] [--replace ask|yes|no|all]\n"
    "                             distributes and starts an application (TEXT: its\n"
    "                             parameters); --replace answers \"replace this file?\"\n"
    "  verify APP [TEXT]          distributes it again, then starts it\n"
    "  monitor                    notices programs that ended and releases their drives\n"
    "  log                        the launcher's log\n"
    "Exit code: 0 done, 1 the command failed, 2 bad usage or no machine.\n";

// Every command's failure path goes through here, so a command can `return Fail(...)` and its exit
// code is 1 after a "vprlaunch: " line on stderr.
int Fail(const std::string& message) {
    std::fprintf(stderr, "vprlaunch: %s\n", message.c_str());
    return 1;
}

// A tree that could not be read (`what` of it, when given), in the words
// vprdir uses.
int FailTree(const std::string& tree, int status, const std::string& what = "") {
    // Builds "TREE: " + `what` + the status text + " (status)". Folders passes "applications left
    // out of the list: " as `what` when a list still came back.
    return Fail(tree + ": " + what + vpr::directory::StatusText(status) + " (" + std::to_string(status) + ")");
}

// ---- where the library lives ------------------------------------------

// Where the library lies; empty when the machine says nowhere, with the
// reason in `error` when the registry that says it cannot be read.
std::string LibraryPath(std::string* error = nullptr) {
    // With no current machine the result is empty and no error is set, which Bind reports as "not
    // installed".
    auto machine = vpr::machine::CurrentMachine();
    if (!machine) return "";
    // On NT4 the path comes from the system directory and no registry is read, so `error` is never
    // set on that platform.
    if (machine->platform == vpr::machine::Platform::NT4) return machine->SystemDirectory() + "\\KmApp32.dll";
    char folder[MAX_PATH] = {};
    LONG size = sizeof folder;
    // Elsewhere the folder is the registry's Target Path value. `size` goes in as the buffer's
    // byte count.
    LONG result = RegQueryValueA(HKEY_LOCAL_MACHINE, "Network\\Veltrix\\System Config\\Install\\Target Path",
                                 folder, &size);
    // A missing value (ERROR_FILE_NOT_FOUND) means "nowhere", not a failure. Any other failure is
    // described only when the caller passed `error`.
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND && error)
        *error = "the launcher library cannot be found: " + vpr::win::RegistryErrorText(result);
    // Every failure and every empty folder gives "", so a caller must look at `error` first to
    // tell a failure from "nowhere".
    if (result != ERROR_SUCCESS || !folder[0]) return "";
    return std::string(folder) + "\\KmApp32.dll";
}

// ---- the binding --------------------------------------------------------

// The entry points vprlaunch calls: member, exported name.
#define VPR_LAUNCH_ENTRIES(X)                                      \
    X(AllocContextHandle, KMAPPAllocContextHandle)                 \
    X(FreeContextHandle, KMAPPFreeContextHandle)                   \
    X(GetFoldersEx, KMAPPGetFoldersEx)                             \
    X(FreeGetFoldersEx, KMAPPFreeGetFoldersEx)                     \
    X(ProcessApplication, KMAPPProcessApplication)                 \
    X(MonitorApplications, KMAPPMonitorApplications)               \
    X(GetPersonalFolders, KMAPPGetPersonalFolders)                 \
    X(ReadLauncherConfig, KMAPPReadLauncherConfig)                 \
    X(CheckSchedule, KMAPPCheckSchedule)                           \
    X(RecordLaunch, KMAPPRecordLaunch)                             \
    X(MarkNotInstalled, KMAPPMarkNotInstalled)

// Each entry of VPR_LAUNCH_ENTRIES becomes a function pointer typed from the header's own
// declaration (decltype(&name)), and Bind resolves it by its exported name. Adding an entry adds
// both the member and its binding.
struct Library {
    HMODULE module = nullptr;
// Every pointer stays null until Bind succeeds. main binds before it dispatches any command that
// calls them; install and log never call them.
#define VPR_MEMBER(member, name) decltype(&name) member = nullptr;
    VPR_LAUNCH_ENTRIES(VPR_MEMBER)
#undef VPR_MEMBER
    // Bound when there: a library of an earlier release lacks it, and then
    // an empty answer is taken as it always was, as nothing granted.
    decltype(&KMAPPGetLastStatus) getLastStatus = nullptr;

    // An absent KMAPPGetLastStatus reads as 0, so callers take an older library as reporting no
    // failure.
    LONG GetLastStatus() const { return getLastStatus ? getLastStatus() : 0; }

    // Precondition: `*error` is empty on entry, since a non-empty error after LibraryPath is taken
    // as an unreadable registry. The steps run in order (path, load, each entry), and the first
    // failure stops them.
    bool Bind(std::string* error) {
        std::string path = LibraryPath(error);
        if (!error->empty()) return false;
        // An empty path skips LoadLibraryA and falls into the not-installed branch below.
        module = path.empty() ? nullptr : LoadLibraryA(path.c_str());
        if (!module) {
            // Read before any further call can overwrite the thread's last error.
            DWORD loadError = GetLastError();
            // A load reason is asked for only when a path was actually tried. An empty reason is
            // reported as the library not being installed.
            std::string reason = path.empty() ? "" : vpr::win::ModuleLoadFailure();
            if (reason.empty()) {
                *error = "the launcher library is not installed" + (path.empty() ? "" : " at " + path) +
                         " (run vprlaunch install)";
                return false;
            }
            *error = "the launcher library at " + path + " cannot be loaded: " + reason;
            // It needs a symbol this platform no longer has: it was built for another release.
            if (loadError == ERROR_PROC_NOT_FOUND)
                *error += " (a library of another release: vprlaunch install puts this release's in place)";
            return false;
        }
// Resolves the stringized export name. On the first missing export it names the path and that
// export, and returns false with earlier members already bound.
#define VPR_BIND(member, name)                                                     \
    member = reinterpret_cast<decltype(member)>(GetProcAddress(module, #name));    \
    if (!member) {                                                                 \
        *error = path + " lacks " #name;                                           \
        return false;                                                              \
    }
        VPR_LAUNCH_ENTRIES(VPR_BIND)
#undef VPR_BIND
        getLastStatus = reinterpret_cast<decltype(getLastStatus)>(GetProcAddress(module, "KMAPPGetLastStatus"));
        return true;
    }
};

// The one binding shared by every command and helper below. It is filled by main's Bind.
Library g_library;

// A context on `tree` (empty: the machine's first tree), or an error.
DIR_CONTEXT OpenContext(const std::string& tree, std::string* error) {
    // A context above 0 is valid; 0 or below is an error code. When the tree name cannot be set,
    // the handle is freed and replaced by DIR_ERR_NO_CONTEXT, so the checks below see a failure.
    DIR_CONTEXT context = g_library.AllocContextHandle();
    if (context > 0 && !tree.empty() && DirSetContextInfo(context, DIR_KEY_TREE_NAME, tree.c_str()) != DIR_SUCCESS) {
        g_library.FreeContextHandle(context);
        context = DIR_ERR_NO_CONTEXT;
    }
    char user[DIR_MAX_NAME];
    // Whether a current user name can be read is how "logged in" is decided; a context without one
    // is freed.
    if (context > 0 && DirGetCurrentUserName(context, user) != DIR_SUCCESS) {
        g_library.FreeContextHandle(context);
        context = DIR_ERR_NO_CONTEXT;
    }
    // Every failure is reported the same way, whichever step failed. On success the caller owns
    // the context and must FreeContextHandle it.
    if (context <= 0) *error = "nobody is logged in" + (tree.empty() ? "" : " to " + tree) + " (vprlaunch login USER)";
    return context;
}

// The user's launcher configuration, read as the shell reads it: the user's
// record, or its container's when it says to inherit or cannot be read.
LONG ReadConfig(DIR_CONTEXT context, BYTE* record) {
    // The container is the abbreviated name from its first dot on, dot kept. For example,
    // "ann.Sales.Acme" gives ".Sales.Acme"; a name with no dot has no container to fall back to.
    char user[DIR_MAX_NAME] = {}, abbreviated[DIR_MAX_NAME] = {};
    LONG result = DirGetCurrentUserName(context, user);
    if (result == DIR_SUCCESS) {
        DirAbbreviateName(context, user, abbreviated);
        const char* dot = std::strchr(abbreviated, '.');
        std::string container = dot ? dot : "";
        // The user's record is read first, and the container's at most once after it. There is no
        // further climb when the container's record also says to inherit.
        result = g_library.ReadLauncherConfig(context, user, record);
        bool inherit = result == 0 && (KmappConfigGet(record, KMAPP_CONFIG_OFFSET_FLAGS) & KMAPP_CONFIG_USE_INHERITED);
        if ((result != 0 || inherit) && !container.empty())
            result = g_library.ReadLauncherConfig(context, container.c_str(), record);
    }
    // Only levels and interval get defaults. Other fields keep what the record held, which is
    // zeros from the callers here. The non-zero result is still returned so Config can say so.
    if (result != 0) {
        KmappConfigSet(record, KMAPP_CONFIG_OFFSET_LEVELS, KMAPP_CONFIG_DEFAULT_LEVELS);
        KmappConfigSet(record, KMAPP_CONFIG_OFFSET_INTERVAL, KMAPP_CONFIG_DEFAULT_INTERVAL);
    }
    return result;
}

// The inherit levels handed to GetFoldersEx. ReadConfig's result is ignored because a failed read
// has already filled in the default.
DWORD Levels(DIR_CONTEXT context) {
    BYTE record[KMAPP_CONFIG_SIZE] = {};
    ReadConfig(context, record);
    return KmappConfigGet(record, KMAPP_CONFIG_OFFSET_LEVELS);
}

// For example, 0xD01B gives "0xD01B": uppercase with no padding. 16 bytes hold any 32-bit value
// with its prefix.
std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(value));
    return text;
}

// ---- launch statuses and results -------------------------------------------

enum class Replace { Ask, Yes, No, All };
// Set by main from --replace before Run. OnStatus changes it from Ask to All after an "a" answer,
// so later prompts in the same run are answered without asking.
Replace g_replace = Replace::Ask;

// The callback handed to ProcessApplication. `record` points to a different struct per status, and
// the return value is the answer given back to the library.
DWORD OnStatus(DWORD status, void* record) {
    switch (status) {
        case KMAPP_STATUS_REPLACE_FILE: {
            auto* r = static_cast<KmappReplaceStatus*>(record);
            std::printf("  replace %s (%lu bytes, %04u-%02u-%02u %02u:%02u:%02u) with the source (%lu bytes, "
                        "%04u-%02u-%02u %02u:%02u:%02u)?",
                        r->path, static_cast<unsigned long>(r->targetSize), r->targetYear, r->targetMonth,
                        r->targetDay, r->targetHour, r->targetMinute, r->targetSecond,
                        static_cast<unsigned long>(r->sourceSize), r->sourceYear, r->sourceMonth, r->sourceDay,
                        r->sourceHour, r->sourceMinute, r->sourceSecond);
            // Prompts only in Ask mode with a terminal on stdin. Ask without a terminal falls to
            // the automatic answer below, which replaces.
            if (g_replace == Replace::Ask && isatty(STDIN_FILENO)) {
                std::printf(" [y]es, yes to [a]ll, [n]o: ");
                std::fflush(stdout);
                char answer[16] = {};
                // Only an answer starting with n or N declines. Anything else, including end of
                // input (answer stays zeroed), replaces.
                if (std::fgets(answer, sizeof answer, stdin) && (answer[0] == 'n' || answer[0] == 'N')) return 256;
                // "a" replaces this file and switches every later prompt of the run to All.
                if (answer[0] == 'a' || answer[0] == 'A') g_replace = Replace::All;
                return KMAPP_ANSWER_REPLACE;
            }
            // Yes, All, and Ask without a terminal all replace; only No skips. The chosen answer
            // is echoed so the output shows it.
            bool skip = g_replace == Replace::No;
            std::printf(" %s\n", skip ? "no" : "yes");
            return skip ? KMAPP_ANSWER_SKIP : KMAPP_ANSWER_REPLACE;
        }
        case KMAPP_STATUS_FILE_COPIED:
        case KMAPP_STATUS_REGISTRY:
        case KMAPP_STATUS_INI: {
            auto* item = static_cast<KmappItemStatus*>(record);
            // Prints progress such as "file 3/10 TEXT".
            const char* verb = status == KMAPP_STATUS_FILE_COPIED ? "file" : status == KMAPP_STATUS_REGISTRY ? "registry" : "ini";
            std::printf("  %s %lu/%lu %s\n", verb, static_cast<unsigned long>(item->position),
                        static_cast<unsigned long>(item->total), item->text);
            return 0;
        }
        case KMAPP_STATUS_DIR_MADE:
        case KMAPP_STATUS_DIR_REMOVED:
        case KMAPP_STATUS_FILE_DELETED: {
            auto* path = static_cast<KmappPathStatus*>(record);
            const char* verb = status == KMAPP_STATUS_DIR_MADE      ? "directory made"
                               : status == KMAPP_STATUS_DIR_REMOVED ? "directory removed"
                                                                    : "file deleted";
            std::printf("  %s %lu/%lu %s\n", verb, static_cast<unsigned long>(path->position),
                        static_cast<unsigned long>(path->total), path->path);
            return 0;
        }
        default:
            // Statuses not handled above are printed in hex and answered with 0.
            std::printf("  status %s\n", Hex(status).c_str());
            return 0;
    }
}

// What a result means, with the buffer's name and the detail.
std::string Meaning(DWORD result, DWORD detail, const std::string& name) {
    // Only the low 16 bits choose the message; for example, 0x0001D004 takes the 0xD004 case.
    // `name` is the text buffer after the library wrote to it, and a detail of 85 picks the
    // "already in use" wording.
    switch (result & 0xFFFF) {
        case 0: return "launched";
        case 0xD000: return "the application was not granted to you, or cannot be read [" + name + "]";
        case 0xD001: return "invalid drive path [" + name + "]";
        case 0xD002: return "invalid queue path [" + name + "]";
        case 0xD003: return "unable to connect to server [" + name + "]";
        case 0xD004:
            return detail == 85 ? "drive requested is already in use, unable to map drive [" + name + "]"
                                : "unable to map drive [" + name + "]";
        case 0xD006: return "invalid capture parameter [" + name + "]";
        case 0xD009: return "could not launch the program (using " + name + ")";
        case 0xD00A: return "script processing library (" + name + ") could not be found";
        case 0xD013: return "invalid registry settings [" + name + "]";
        case 0xD014: return "invalid INI settings [" + name + "]";
        case 0xD016: return "unable to process registry setting [" + name + "]";
        case 0xD017: return "unable to process INI setting [" + name + "]";
        case 0xD018: return "unable to copy file [" + name + "]";
        case 0xD019: return "unable to delete file [" + name + "]";
        case 0xD01A: return "unable to process text file setting [" + name + "]";
        case 0xD01B: return "distributed; restart Windows to complete it (vprmachine reboot), then run it again";
        case 0xD01C: return "unable to process Group/Shortcut setting [" + name + "]";
        default: return "unknown launch status";
    }
}

// The record of an application among the user's folders (null when none).
KmappApplication* FindRecord(KmappFolder* folders, const std::string& application) {
    // Searches every application of every folder, case-insensitively through KMLstricmp, and the
    // first match wins. A leading dot also matches the name without it: ".Word" finds "Word".
    // `application` must be non-empty because of front().
    for (KmappFolder* folder = folders; folder; folder = folder->next)
        for (KmappApplication* app = folder->applications; app; app = app->next)
            if (KMLstricmp(app->name, application.c_str()) == 0 ||
                (application.front() == '.' && KMLstricmp(app->name, application.c_str() + 1) == 0))
                return app;
    return nullptr;
}

// ---- commands -------------------------------------------------------------

int Install() {
    // The target must be known before anything is copied. A registry failure and "nowhere" are
    // reported apart.
    std::string error;
    std::string path = LibraryPath(&error);
    if (!error.empty()) return Fail(error);
    if (path.empty()) return Fail("the machine says nowhere where the launcher library goes");
    // The build folder lies outside the machine: its Windows name is on Z:.
    std::string built = vpr::win::WindowsPathFromHost(
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/KMAPP32.DLL");
    // FALSE lets the copy overwrite a library already there.
    if (!CopyFileA(built.c_str(), path.c_str(), FALSE))
        return Fail("cannot copy " + built + " to " + path + " (error " + std::to_string(GetLastError()) + ")");
    std::printf("installed %s\n", path.c_str());
    return 0;
}

// Empty when there is no machine or it has no trees; callers treat empty as "no tree".
std::string FirstTree() {
    auto machine = vpr::machine::CurrentMachine();
    return machine && !machine->trees.empty() ? machine->trees.front().name : "";
}

int Login(const std::string& user, std::string tree) {
    if (tree.empty()) tree = FirstTree();
    if (tree.empty()) return Fail("the machine is attached to no directory tree");
    auto current = vpr::machine::CurrentMachine();
    // The facts are changed on a copy, and `current` keeps the prior state for the rollback below.
    vpr::machine::Machine machine = *current;
    std::string error;
    // Both facts are saved and the machine reloaded before OpenContext, which has to see the new
    // user. The short-circuit stops at the first failure with `error` set.
    if (!vpr::machine::SetMachineFact(&machine, "tree." + tree + ".user", user, &error) ||
        !vpr::machine::SetMachineFact(&machine, "tree." + tree + ".authenticated", "1", &error) ||
        !machine.Save(&error) || !vpr::machine::ReloadMachine(&error))
        return Fail(error);
    // The error text is not used here: a failed context makes `status` DIR_ERR_NO_CONTEXT, which
    // is reported through FailTree below.
    DIR_CONTEXT context = OpenContext(tree, &error);
    DirObjectInfo info;
    char complete[DIR_MAX_NAME] = {};
    int status = context > 0 ? DirReadObjectInfo(context, user.c_str(), complete, &info) : DIR_ERR_NO_CONTEXT;
    // The object must exist and have the base class "User"; an object of another class with that
    // name is refused.
    bool known = status == DIR_SUCCESS && std::strcmp(info.baseClass, "User") == 0;
    if (context > 0) g_library.FreeContextHandle(context);
    if (!known) {
        // Rollback: the prior machine is saved and reloaded, and the rollback's own errors are
        // ignored so the original failure is the one reported.
        machine = *current;
        machine.Save(&error);
        vpr::machine::ReloadMachine(&error);
        // A store that cannot be read is no answer about the user.
        if (status != DIR_SUCCESS && status != DIR_ERR_NO_SUCH_OBJECT) return FailTree(tree, status);
        return Fail("no user " + user + " in " + tree);
    }
    // `complete` is the name as the directory completed it, not as typed.
    std::printf("logged in to %s as %s\n", tree.c_str(), complete);
    return 0;
}

int Logout(std::string tree) {
    // With no tree named, the first tree is used. It does not check that anyone was logged in, and
    // it clears the user and sets authenticated to 0.
    if (tree.empty()) tree = FirstTree();
    vpr::machine::Machine machine = *vpr::machine::CurrentMachine();
    std::string error;
    if (!vpr::machine::SetMachineFact(&machine, "tree." + tree + ".user", "", &error) ||
        !vpr::machine::SetMachineFact(&machine, "tree." + tree + ".authenticated", "0", &error) ||
        !machine.Save(&error) || !vpr::machine::ReloadMachine(&error))
        return Fail(error);
    std::printf("logged out of %s\n", tree.c_str());
    return 0;
}

int Config() {
    std::string error;
    // Reads from the default tree only, unlike Folders, which visits every tree.
    DIR_CONTEXT context = OpenContext("", &error);
    if (context <= 0) return Fail(error);
    BYTE record[KMAPP_CONFIG_SIZE] = {};
    LONG result = ReadConfig(context, record);
    g_library.FreeContextHandle(context);
    // The defaults are still printed after this note.
    if (result != 0) std::printf("no launcher configuration (%ld): the defaults\n", static_cast<long>(result));
    std::printf("flags %s\nrefresh interval %lu s\ninherit levels %lu\nmail attribute %s\n",
                Hex(KmappConfigGet(record, KMAPP_CONFIG_OFFSET_FLAGS)).c_str(),
                static_cast<unsigned long>(KmappConfigGet(record, KMAPP_CONFIG_OFFSET_INTERVAL)),
                static_cast<unsigned long>(KmappConfigGet(record, KMAPP_CONFIG_OFFSET_LEVELS)),
                record[KMAPP_CONFIG_OFFSET_MAIL_ATTRIBUTE] ? reinterpret_cast<char*>(record + 32) : "Mailbox ID");
    return 0;
}

void PrintApplications(KmappApplication* app) {
    for (; app; app = app->next) {
        // The schedule is checked before `flags` and `state` are printed, so the printed state
        // follows it.
        g_library.CheckSchedule(app);
        std::printf("    %s  flags %s  active %s\n", app->name, Hex(app->flags).c_str(), Hex(app->state).c_str());
    }
}

// Visits every attached tree. Trees where nobody is logged in are skipped silently, and it fails
// only when no tree gave a context.
int Folders() {
    auto machine = vpr::machine::CurrentMachine();
    KmappFolder* personal = nullptr;
    bool any = false;
    int result = 0;
    for (const auto& tree : machine->trees) {
        std::string error;
        DIR_CONTEXT context = OpenContext(tree.name, &error);
        if (context <= 0) continue;
        any = true;
        std::printf("tree %s (%s)\n", tree.name.c_str(), tree.user.c_str());
        // The returned list belongs to the caller and is released through FreeGetFoldersEx below.
        KmappFolder* folders = g_library.GetFoldersEx(context, nullptr, Levels(context), KMAPP_ASSOC_ALL, 15);
        // Read at once: the schedule checks below are library calls too. A
        // list may lack what the store could not give, so it is asked even
        // when a list came back.
        LONG status = g_library.GetLastStatus();
        for (KmappFolder* folder = folders; folder; folder = folder->next) {
            std::printf("  folder %s  flags %s\n", folder->name, Hex(folder->flags).c_str());
            PrintApplications(folder->applications);
        }
        // Nothing is "no applications" only when the tree could be read.
        if (status != 0) {
            std::fflush(stdout);
            // The result becomes 1 and the loop goes on with the remaining trees; a later tree
            // never sets it back to 0.
            result = FailTree(tree.name, status, folders ? "applications left out of the list: " : "");
        } else if (!folders) {
            std::printf("  no applications\n");
        }
        g_library.FreeGetFoldersEx(folders);
        // Personal folders are written into `personal` for each tree and printed only after every
        // tree's list.
        g_library.GetPersonalFolders(context, tree.name.c_str(), KMAPP_ASSOC_ALL, &personal);
        g_library.FreeContextHandle(context);
    }
    if (!any) return Fail("nobody is logged in (vprlaunch login USER)");
    for (KmappFolder* folder = personal; folder; folder = folder->next) {
        std::printf("personal folder %s\n", folder->name);
        PrintApplications(folder->applications);
    }
    g_library.FreeGetFoldersEx(personal);
    return result;
}

// Order: context on the default tree, folder list to find the record, mark it not installed when
// verifying so it is distributed again, record the launch, process, and record again with 0 when
// it failed.
int Run(const std::string& application, const std::string& text, bool verify) {
    std::string error;
    DIR_CONTEXT context = OpenContext("", &error);
    if (context <= 0) return Fail(error);
    // Every bit is set in the association mask, where Folders passes KMAPP_ASSOC_ALL.
    KmappFolder* folders = g_library.GetFoldersEx(context, nullptr, Levels(context), ~DWORD{0}, 15);
    KmappApplication* record = FindRecord(folders, application);
    // An application missing from the list is neither marked nor recorded, but ProcessApplication
    // is still called by name.
    if (verify && record) g_library.MarkNotInstalled(FirstTree().c_str(), record->context);
    if (record) g_library.RecordLaunch(record, 1);
    // TEXT is cut to 1254 bytes, so the last byte of the zeroed 1255-byte buffer always ends the
    // string. The library may overwrite the buffer with the name that Meaning shows.
    std::vector<char> buffer(1255, '\0');
    text.copy(buffer.data(), 1254);
    DWORD detail = 0;
    std::printf("%s %s\n", verify ? "verifying" : "running", application.c_str());
    DWORD result = g_library.ProcessApplication(context, application.c_str(), &detail, buffer.data(), 1254,
                                                     &OnStatus);
    // The launch is recorded with 0 when the low 16 bits are neither 0 nor 1152.
    if (record && (result & 0xFFFF) != 0 && (result & 0xFFFF) != 1152) g_library.RecordLaunch(record, 0);
    g_library.FreeGetFoldersEx(folders);
    g_library.FreeContextHandle(context);
    std::string meaning = Meaning(result, detail, buffer.data());
    // The error number is shown only when both the result and the detail are non-zero.
    std::string why = result != 0 && detail != 0 ? " (error " + std::to_string(detail) + ")" : "";
    std::printf("result %s: %s%s\n", Hex(result).c_str(), meaning.c_str(), why.c_str());
    // Any non-zero result exits 1, including 0xD01B ("distributed; restart").
    return result == 0 ? 0 : 1;
}

std::string LogPath() {
    auto machine = vpr::machine::CurrentMachine();
    // The log file in the machine's Windows directory, as a host path. It is empty without a
    // machine.
    return machine ? machine->HostPathAsWritten(machine->windowsDirectory + "\\" + KMAPP_LOG_FILE) : "";
}

// Shows only what MonitorApplications appends to the log: the log's size is taken first and
// reading starts from there.
int Monitor() {
    std::string path = LogPath();
    std::ifstream before(path, std::ios::ate);
    // A log absent before the call gives offset 0, so a log created during the call is shown
    // whole.
    std::streamoff seen = before ? static_cast<std::streamoff>(before.tellg()) : 0;
    g_library.MonitorApplications();
    std::ifstream after(path);
    after.seekg(seen);
    std::string line;
    bool any = false;
    while (std::getline(after, line)) {
        // Drops the CR of CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::printf("%s\n", line.c_str());
        any = true;
    }
    if (!any) std::printf("no program ended\n");
    return 0;
}

int Log() {
    // Needs no library. A missing log prints nothing and still exits 0.
    std::ifstream in(LogPath());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    // Help is recognized only as the first argument. It is checked before RequireMachine, so it
    // works without a machine.
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::string command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Every other command needs a machine and exits 2 without one.
    if (!vpr::machine::RequireMachine("vprlaunch", stderr)) return 2;
    // Takes no arguments and runs before Bind, since it is what puts the library in place.
    if (command == "install") return rest.empty() ? Install() : Usage();

    bool known = command == "login" || command == "logout" || command == "config" || command == "folders" ||
                 command == "run" || command == "verify" || command == "monitor" || command == "log";
    if (!known) return Usage();
    // Options of run and verify.
    if (command == "run" || command == "verify") {
        std::vector<std::string> positional;
        for (size_t i = 0; i < rest.size(); ++i) {
            // --replace may appear anywhere among run's arguments and consumes the next one; the
            // last one given wins.
            if (rest[i] == "--replace") {
                if (i + 1 >= rest.size()) return Usage();
                const std::string& how = rest[++i];
                if (how == "ask") g_replace = Replace::Ask;
                else if (how == "yes") g_replace = Replace::Yes;
                else if (how == "no") g_replace = Replace::No;
                else if (how == "all") g_replace = Replace::All;
                else return Usage();
            } else {
                positional.push_back(rest[i]);
            }
        }
        // APP is required and TEXT is optional; anything more is bad usage.
        if (positional.empty() || positional.size() > 2) return Usage();
        rest = positional;
    } else if ((command == "login" && (rest.empty() || rest.size() > 2)) ||
               (command == "logout" && rest.size() > 1) ||
               ((command == "config" || command == "folders" || command == "monitor" || command == "log") &&
                !rest.empty())) {
        return Usage();
    }
    // Dispatched before Bind, so the log can be read even when the library cannot be loaded.
    if (command == "log") return Log();
    std::string error;
    if (!g_library.Bind(&error)) return Fail(error);
    if (command == "login") return Login(rest[0], rest.size() > 1 ? rest[1] : "");
    if (command == "logout") return Logout(rest.empty() ? "" : rest[0]);
    if (command == "config") return Config();
    if (command == "folders") return Folders();
    if (command == "monitor") return Monitor();
    // Only run and verify remain here; verify differs only in the flag.
    return Run(rest[0], rest.size() > 1 ? rest[1] : "", command == "verify");
}
