// The simulated restart of a machine: the file operations programs left for
// the next start are carried out as the platform would at boot, and the
// restart is recorded in the journal.
#include "vpr/win/restart.h"

#include <fstream>
#include <iterator>

#include "vpr/win/ini_text.h"
#include "pending_file_operations.h"
#include "registry_key.h"
#include "vpr/machine/machine.h"
#include "vpr/win/error.h"
#include "vpr/win/file.h"
#include "vpr/win/path.h"

namespace vpr::win {

namespace {

// NT: the registry list, cleared in the same transaction that reads it.
bool TakeRegistryList(std::vector<PendingFileOperation>* operations, std::string* error) {
    LONG result = ChangeRegistryValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingRenameValue,
                                      [&](std::optional<RegistryValue>* value) -> LONG {
                                          // The stored value is decoded only when present; an
                                          // absent value leaves the list as the caller passed it,
                                          // which is empty from RestartMachine, and still counts
                                          // as success.
                                          if (*value) *operations = DecodePendingList((*value)->data);
                                          value->reset();
                                          return ERROR_SUCCESS;
                                      });
    // Any failure of the registry change, including one returned by the callback, ends here with
    // its Windows code in the message. The caller then stops before any file is touched.
    if (result == ERROR_SUCCESS) return true;
    *error = "cannot read " + std::string(kPendingRenameValue) + " from the registry (error " +
             std::to_string(result) + ")";
    return false;
}

// 95: WININIT.INI's [rename] lines, "target=source" ("NUL" as target: delete),
// after the file has become WININIT.BAK as the start of Windows leaves it.
bool TakeWininitList(const vpr::machine::Machine& machine, std::vector<PendingFileOperation>* operations,
                     std::string* error) {
    std::string ini = machine.windowsDirectory + "\\WININIT.INI";
    std::string bak = machine.windowsDirectory + "\\WININIT.BAK";
    if (GetFileAttributesA(ini.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // A missing WININIT.INI means nothing is pending. Any other failure to read its attributes
        // stops the restart before anything moves.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;  // nothing pending
        *error = "cannot read " + ini + ": " + FileErrorText(GetLastError());
        return false;
    }
    // The rename comes before the read, so the text parsed is WININIT.BAK's. If the rename fails,
    // WININIT.INI stays where it was.
    if (!MoveFileNow(ini.c_str(), bak.c_str(), true, true)) {
        *error = "cannot rename " + ini + " to WININIT.BAK: " + FileErrorText(GetLastError());
        return false;
    }
    std::string host;
    ResolveHostPath(bak.c_str(), &host);
    std::ifstream in(host, std::ios::binary);
    IniText text(std::string(std::istreambuf_iterator<char>(in), {}));
    for (const auto& [target, source] : text.Entries("rename")) {
        PendingFileOperation operation;
        operation.source = source;
        // For example, "NUL=C:\OLD.DLL" gives source C:\OLD.DLL with an empty target, which Apply
        // and DescribeRestartStep treat as a deletion.
        operation.target = SameFileName(target, "NUL") ? std::string() : target;
        // Every WININIT move may replace a file already at its target.
        operation.replace = true;
        operations->push_back(std::move(operation));
    }
    return true;
}

// Carries out one operation; the Windows error, ERROR_SUCCESS when done.
DWORD Apply(const PendingFileOperation& operation) {
    const char* source = operation.source.c_str();
    BOOL done = FALSE;
    if (operation.target.empty()) {
        // A folder named for deletion goes when it is empty.
        DWORD attributes = GetFileAttributesA(source);
        // A missing source returns its lookup error without any attempt at deletion.
        if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
        done = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(source) : DeleteFileA(source);
    } else {
        done = MoveFileNow(source, operation.target.c_str(), operation.replace, true);
    }
    return done ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

std::string DescribeRestartStep(const RestartStep& step) {
    const PendingFileOperation& operation = step.operation;
    // The text reads, for example, "move C:\A -> C:\B (replacing)" or "delete C:\C", and a failure
    // appends its error text.
    std::string text = operation.target.empty()
                           ? "delete " + operation.source
                           : "move " + operation.source + " -> " + operation.target +
                                 (operation.replace ? " (replacing)" : "");
    if (step.error != ERROR_SUCCESS) text += ": failed, " + FileErrorText(step.error);
    return text;
}

bool RestartMachine(std::vector<RestartStep>* steps, std::string* error) {
    steps->clear();
    auto machine = vpr::machine::CurrentMachine();
    if (!machine) {
        *error = "no machine; nothing was restarted";
        return false;
    }
    std::vector<PendingFileOperation> operations;
    // NT4 takes the registry list, and every other platform takes the WININIT list.
    bool taken = machine->platform == vpr::machine::Platform::NT4 ? TakeRegistryList(&operations, error)
                                                                 : TakeWininitList(*machine, &operations, error);
    if (!taken) {
        *error += "; the machine was not restarted";
        return false;
    }

    size_t failed = 0;
    std::string journalError;
    // Every operation is tried in list order. A failure is counted but does not stop the ones
    // after it.
    for (const PendingFileOperation& operation : operations) {
        RestartStep step{operation, Apply(operation)};
        if (step.error != ERROR_SUCCESS) ++failed;
        std::string problem;
        // Only the first journal problem is kept for the message, but recording goes on for every
        // later step.
        if (!machine->Record("restart-file", DescribeRestartStep(step), &problem) && journalError.empty()) {
            journalError = problem;
        }
        steps->push_back(std::move(step));
    }
    std::string problem;
    // The summary counts all operations and the failed ones; with three operations and one failure
    // it reads "3 pending file operations, 1 failed".
    if (!machine->Record("restart", std::to_string(operations.size()) + " pending file operations, " +
                                        std::to_string(failed) + " failed",
                         &problem) &&
        journalError.empty()) {
        journalError = problem;
    }
    // Failed operations alone still return true, since they show only in the steps. False here
    // means only that the journal could not record the restart.
    if (journalError.empty()) return true;
    *error = "the restart was carried out but not recorded: " + journalError;
    return false;
}

}  // namespace vpr::win
