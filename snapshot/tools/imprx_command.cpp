/*
 * A command-line front end to the snapshot engine that parses the arguments into Options, checks
 * which options each command may take, and then runs before, after, make or print. For the three
 * engine commands, Run starts the engine and installs callbacks in Settings() for copy failures
 * and left-out items. It also keeps a ConsoleAnswers object that dismisses the engine's expected
 * message boxes and reports any other box as a failure. The callbacks are removed and the engine
 * stopped before Run returns. Before records the scope and fast flag in the defaults file, and
 * After reads them back, so the first picture decides what the second one covers.
 */
#include "imprx_command.h"

#include <cstring>
#include <functional>

#include "snapshot/engine/check_path.h"
#include "snapshot/engine/definitions.h"
#include "snapshot/engine/engine_settings.h"
#include "snapshot/engine/engine_ui.h"
#include "snapshot/engine/imprx_exports.h"
#include "snapshot/engine/picture_text.h"
#include "snapshot/engine/work_directory.h"
#include "vpr/locale/locale.h"
#include "vpr/machine/machine.h"
#include "vpr/user/message_box.h"
#include "vpr/user/ui_driver.h"
#include "windows.h"

using namespace snapshot;

namespace {

// Progress goes here with --verbose.
FILE* g_progress = nullptr;

void Progress(LPCSTR text) {
    if (g_progress != nullptr) std::fprintf(g_progress, "%s\n", text);
}

char WindowsDriveLetter() {
    char windows[MAX_PATH] = "C";
    // The buffer starts as "C", so 'C' is the answer whenever the call writes nothing into it.
    GetWindowsDirectoryA(windows, sizeof windows);
    return windows[0];
}

bool IsDriveEntry(const std::string& text) {
    return text.size() == 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The drives of a picture's scope that the machine does not map, named in
// one text ("drive Q: is not mapped"); "" when every one is there. A picture
// would list nothing of such a drive, and a template would read that as
// every file of it gone.
std::string UnmappedDrives(const std::vector<std::string>& drives) {
    std::string names;
    size_t count = 0;
    for (const auto& drive : drives) {
        // GetDriveTypeA reports DRIVE_NO_ROOT_DIR when "X:" has no root to open; every other drive
        // type counts as mapped.
        if (GetDriveTypeA(drive.c_str()) != DRIVE_NO_ROOT_DIR) continue;
        // The first name gets no separator; for {"Q:", "R:"} both unmapped the result is "drives
        // Q:, R: are not mapped: nothing was pictured".
        names += (count++ == 0 ? "" : ", ") + drive;
    }
    if (count == 0) return "";
    return (count == 1 ? "drive " : "drives ") + names + (count == 1 ? " is" : " are") +
           " not mapped: nothing was pictured";
}

// The person at the machine, as imprxcmd plays it: the disk and memory
// failures and a template that cannot be made are read and acknowledged.
// Every answer is told on `err`.
class ConsoleAnswers {
public:
    explicit ConsoleAnswers(FILE* err) : err_(err) {
        // One handler per resource text, so a box whose text matches one of these three is
        // answered; the text is loaded from the resource module Run sets first.
        for (UINT id : {kStrDiskWriteFailed, kStrOutOfMemory, kStrTemplateCreateFailed})
            driver_.OnMessageBox(LoadResString(id), [this](const vpr::user::ModalElement& box) {
                std::fprintf(err_, "imprxcmd: %s\n", box.text.c_str());
                std::fflush(err_);
                // Pressing OK lets the engine carry on past the box instead of waiting for a
                // person.
                vpr::user::ui::Click(box.window, IDOK);
            });
    }

    // What nobody expected; empty when all went as planned.
    std::vector<std::string> Failures() const { return driver_.Failures(); }

private:
    FILE* err_;
    vpr::user::UiDriver driver_;
};

bool CanRead(const std::string& path) {
    // Sharing both read and write lets a file another process holds open for writing still count
    // as readable.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::string ErrorText(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_ACCESS_DENIED: return "access is denied";
    case ERROR_SHARING_VIOLATION: return "the file is in use";
    // Any other code is shown as its number, e.g. "error 123".
    default: return "error " + std::to_string(error);
    }
}

// A failed copy, as nobody is there to free space or unlock a file: a file
// that cannot be read is left out (the engine then names it); a copy that
// cannot be written stops the run, which keeps the pictures.
CopyAnswer AnswerFailedCopy(FILE* err, const CopyFailure& failure) {
    // A full disk is always a write failure; otherwise the source is probed, and only an
    // unreadable source is skipped while a readable one means the destination failed.
    if (failure.error != ERROR_DISK_FULL && failure.error != ERROR_HANDLE_DISK_FULL && !CanRead(failure.source)) {
        std::fprintf(err, "imprxcmd: cannot read %s (%s)\n", failure.source.c_str(), ErrorText(failure.error).c_str());
        return CopyAnswer::kIgnore;
    }
    std::fprintf(err, "imprxcmd: cannot write %s (%s)\n", failure.destination.c_str(),
                 ErrorText(failure.error).c_str());
    return CopyAnswer::kStop;
}

}  // namespace

struct ImprxCommand::Options {
    std::string command;
    std::vector<std::string> arguments;
    // 0 means --boot was not given; Run then uses the Windows drive.
    char boot = 0;
    bool verbose = false;
    bool fast = false;
    std::vector<std::string> drives, excludeFiles, excludeDirectories, textFiles;
    std::string name, caption, target;
    // Records that --name appeared even with an empty value, since --name "" sets name to what it
    // already was.
    bool hasName = false;
};

int ImprxCommand::Fail(const std::string& message) {
    std::fprintf(err_, "imprxcmd: %s\n", message.c_str());
    // Exit 1, for a command that was well formed but did not succeed.
    return kImprxFailed;
}

int ImprxCommand::Refuse(const std::string& message) {
    std::fprintf(err_, "imprxcmd: %s (imprxcmd --help shows the usage)\n", message.c_str());
    // Exit 2, for a command line that cannot be run as given.
    return kImprxBadCommandLine;
}

void ImprxCommand::PrintUsage() {
    std::fputs(
        "usage: imprxcmd [--boot X] [--verbose] COMMAND [ARGUMENTS]\n"
        "\n"
        "  before [--drive X:]... [--exclude-file NAME]... [--exclude-dir PATH]...\n"
        "         [--text-file PATH]... [--fast]\n"
        "      takes the first picture, into X:\\imprix.dir\\before on the boot drive\n"
        "      (default: the Windows drive); the default scope plus these\n"
        "  after [--fast]\n"
        "      takes the second picture, with the scope and fast-scan setting of\n"
        "      the first\n"
        "  make TEMPLATE NEWFILESDIR --name NAME [--caption TEXT] [--target DIR]\n"
        "      compares the pictures and writes the template, copying new files into\n"
        "      NEWFILESDIR as 1.fil, 2.fil... (filedef.txt lists them); both folders\n"
        "      are made when missing; the work directory goes when the template is made\n"
        "  print FILE\n"
        "      prints a picture file (files.txt, registry.txt, groups.bin), a record a line\n"
        "\n"
        "--fast leaves HKEY_LOCAL_MACHINE out of both pictures. --verbose reports\n"
        "progress on standard error; what a picture or the template leaves out is\n"
        "named there in any case. Exit status: 0 done, 1 failed, 2 bad command line or\n"
        "no machine.\n",
        out_);
}

int ImprxCommand::Run(int argc, char** argv) {
    // Set before anything loads resource texts (LoadResString, ConsoleAnswers) or starts the
    // engine.
    Settings().resourceModule = GetModuleHandleA(nullptr);
    Options options;
    // Takes the argument after option i and moves i onto it, so the loop skips it; false when the
    // option is the last argument.
    auto value = [&](int& i, std::string* target) {
        if (i + 1 >= argc) return false;
        *target = argv[++i];
        return true;
    };
    // Options, the command and its arguments may come in any order: the first argument not
    // starting with "--" is the command and the rest are its arguments.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], text;
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return kImprxDone;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--fast") {
            options.fast = true;
        } else if (arg == "--boot") {
            // Accepts "D" or "D:"; only the letter is kept.
            if (!value(i, &text) || text.empty() || (text.size() > 1 && !IsDriveEntry(text)))
                return Refuse("--boot takes a drive letter");
            options.boot = text[0];
        } else if (arg == "--drive") {
            if (!value(i, &text) || !IsDriveEntry(text)) return Refuse("--drive takes a drive such as D:");
            options.drives.push_back(text);
        } else if (arg == "--exclude-file" || arg == "--exclude-dir" || arg == "--text-file") {
            if (!value(i, &text) || text.empty()) return Refuse(arg + " takes a value");
            (arg == "--exclude-file" ? options.excludeFiles
             : arg == "--exclude-dir" ? options.excludeDirectories
                                      : options.textFiles)
                .push_back(text);
        } else if (arg == "--name" || arg == "--caption" || arg == "--target") {
            if (!value(i, &text)) return Refuse(arg + " takes a value");
            (arg == "--name" ? options.name : arg == "--caption" ? options.caption : options.target) = text;
            options.hasName = options.hasName || arg == "--name";
        } else if (arg.rfind("--", 0) == 0) {
            return Refuse("unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.arguments.push_back(arg);
        }
    }
    if (options.command.empty()) return Refuse("no command");
    bool scope = !options.drives.empty() || !options.excludeFiles.empty() || !options.excludeDirectories.empty() ||
                 !options.textFiles.empty();
    bool naming = options.hasName || !options.caption.empty() || !options.target.empty();
    size_t wanted = options.command == "make" ? 2 : options.command == "print" ? 1 : 0;
    if (options.command != "before" && options.command != "after" && options.command != "make" &&
        options.command != "print")
        return Refuse("unknown command " + options.command);
    // e.g. "make out.qmt" gives 1 argument where 2 are wanted and is refused.
    if (options.arguments.size() != wanted)
        return Refuse(options.command + " takes " + std::to_string(wanted) + " argument(s)");
    // Scope options belong to before only, naming options to make only, and --fast to before and
    // after.
    if ((scope && options.command != "before") || (naming && options.command != "make") ||
        (options.fast && options.command != "before" && options.command != "after"))
        return Refuse("an option that " + options.command + " does not take");
    if (!vpr::machine::RequireMachine("imprxcmd", err_)) return kImprxBadCommandLine;
    // print needs no engine, so it returns before StartEngine and the callbacks.
    if (options.command == "print") return Print(options);
    if (options.command == "make" && !options.hasName) return Refuse("make needs --name NAME");
    // The name is refused if it holds '.', '+' or '='.
    if (options.command == "make" && options.name.find_first_of(".+=") != std::string::npos)
        return Refuse(LoadResString(kStrInvalidName));

    if (options.boot == 0) options.boot = WindowsDriveLetter();
    std::string error;
    // From here on every return path must reach StopEngine, so each failure after this point flows
    // into result.
    if (!StartEngine(GetModuleHandleA(nullptr), &error)) return Fail(error);
    // Progress() writes only when this is set, so without --verbose the engine's progress text is
    // dropped.
    g_progress = options.verbose ? err_ : nullptr;
    Settings().copyFailed = [this](const CopyFailure& failure) { return AnswerFailedCopy(err_, failure); };
    // What a picture or the template leaves out is named whatever the
    // verbosity, one line each, and counted at the end.
    size_t leftOut = 0;
    // Captures the local counter by reference; the callback is cleared at 245 before leftOut goes
    // out of scope.
    Settings().leftOut = [this, &leftOut](const std::string& text) {
        std::fprintf(err_, "imprxcmd: %s\n", text.c_str());
        ++leftOut;
    };
    int result;
    {
        // ConsoleAnswers lives only for the command itself and is gone before StopEngine.
        ConsoleAnswers answers(err_);
        result = options.command == "before" ? Before(options)
                 : options.command == "after" ? After(options)
                                              : Make(options);
        // Each unexpected box is printed and forces exit 1 even if the command itself returned 0.
        for (const auto& failure : answers.Failures()) result = Fail(failure);
    }
    if (leftOut > 0)
        std::fprintf(err_, "imprxcmd: %zu left out of the %s\n", leftOut,
                     options.command == "make" ? "template" : "picture");
    g_progress = nullptr;
    Settings().copyFailed = nullptr;
    Settings().leftOut = nullptr;
    StopEngine();
    return result;
}

int ImprxCommand::Before(const Options& options) {
    DefinitionLists lists;
    // The default exclusions come first; the user's drives and names are then merged into the
    // sorted lists.
    SetDefaultExclusions(options.boot, WindowsDriveLetter(), &lists);
    for (const auto& drive : options.drives) AddSorted(&lists.drives, drive);
    for (const auto& name : options.excludeFiles) AddSorted(&lists.excludeFiles, name);
    for (const auto& path : options.excludeDirectories) AddSorted(&lists.excludeDirectories, path);
    for (const auto& path : options.textFiles) AddSorted(&lists.textFiles, path);
    // Refused before the work directory is made anew, so that an earlier
    // run's pictures stay.
    std::string unmapped = UnmappedDrives(lists.drives);
    if (!unmapped.empty()) return Fail(unmapped);
    // Deletes the whole work directory, so any earlier before and after pictures are gone from
    // here on.
    IMPRXDeleteHiddenDir(options.boot);
    IMPRXCreateBeforeDir(options.boot);
    std::string error;
    if (!SaveDefinitions(options.boot, lists, &error)) return Fail(error);
    std::string defaults = DefaultsFile(options.boot);
    // The second picture must picture the same hives.
    if (!WritePrivateProfileStringA(kStringsSection, kFastScanKey, options.fast ? "1" : "0", defaults.c_str()))
        return Fail("Unable to write to " + defaults);
    Settings().fastScan = options.fast;
    // Phase 0 is the first picture; the engine reads its scope from the defaults file just
    // written.
    IMPRXTakePicture(options.boot, defaults.c_str(), 0, Progress);
    return kImprxDone;
}

int ImprxCommand::After(const Options& options) {
    std::string defaults = DefaultsFile(options.boot);
    // files.txt in the phase-0 picture directory is taken as the sign that before has run.
    if (GetFileAttributesA((PictureDirectory(options.boot, 0) + "\\files.txt").c_str()) == INVALID_FILE_ATTRIBUTES)
        return Fail("there is no first picture in " + WorkDirectory(options.boot) + " (run imprxcmd before)");
    // A missing key or file reads as 0, i.e. a full scan.
    bool recorded = GetPrivateProfileIntA(kStringsSection, kFastScanKey, 0, defaults.c_str()) != 0;
    // --fast is refused only when it contradicts the first picture; leaving it out after a fast
    // before is allowed, and the recorded flag wins.
    if (options.fast && !recorded)
        return Refuse("--fast: the first picture was taken without it, so the second must be too");
    // A drive of the first picture that is gone now is refused, before an
    // earlier second picture is touched.
    std::string unmapped = UnmappedDrives(ReadSectionKeys(defaults, kDrivesSection));
    if (!unmapped.empty()) return Fail(unmapped);
    Settings().fastScan = recorded;
    IMPRXCreateAfterDir(options.boot);
    IMPRXTakePicture(options.boot, defaults.c_str(), 1, Progress);
    return kImprxDone;
}

int ImprxCommand::Make(const Options& options) {
    // Both phase 0 and phase 1 pictures must exist before anything is written.
    for (long phase : {0L, 1L})
        if (GetFileAttributesA((PictureDirectory(options.boot, phase) + "\\files.txt").c_str()) ==
            INVALID_FILE_ATTRIBUTES)
            return Fail("there are no pictures in " + WorkDirectory(options.boot) +
                        " (run imprxcmd before, the installer and imprxcmd after, then make)");
    const std::string& templatePath = options.arguments[0];
    const std::string& newFiles = options.arguments[1];
    // Only the folder part of the template path is checked, e.g. "C:\OUT" for "C:\OUT\app.qmt"; a
    // bare file name skips the check.
    const char* slash = KMLstrrchr(templatePath.c_str(), '\\');
    if (slash != nullptr && !CheckPathValid(std::string(templatePath.c_str(), slash)))
        return Fail(LoadResString(27) + " " + templatePath);
    if (!CheckPathValid(newFiles)) return Fail(LoadResString(31) + " " + newFiles);
    // These engine settings are filled from --name, --caption and --target before the template is
    // made; caption and target may be empty.
    Settings().distName = options.name;
    Settings().distDesc = options.caption;
    Settings().installDirectory = options.target;
    // Any nonzero engine result counts as failure; the pictures are kept for another make.
    if (IMPRXMakeTemplate(options.boot, templatePath.c_str(), newFiles.c_str(), Progress) != 0)
        return Fail("the template was not made; the pictures stay in " + WorkDirectory(options.boot) +
                    ": mend what is told above (free space, another folder) and run imprxcmd make again");
    return kImprxDone;
}

int ImprxCommand::Print(const Options& options) {
    std::vector<std::string> lines;
    // Lines come back even from a file that is read only in part; whole tells whether it was read
    // to the end.
    bool whole = PictureText(options.arguments[0], &lines);
    // No lines at all is taken as a file that could not be opened.
    if (lines.empty()) return Fail("cannot open " + options.arguments[0]);
    for (const auto& line : lines) std::fprintf(out_, "%s\n", line.c_str());
    // A partial file prints what was read and then exits 1.
    return whole ? kImprxDone : kImprxFailed;
}
