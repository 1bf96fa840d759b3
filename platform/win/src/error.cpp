/*
 * Keeps the Windows last-error code per thread and maps host errno values to Windows codes and
 * Windows codes to words. ErrorFromErrno does the mapping; SetLastErrorFromErrno applies it and
 * stores the result, and FileErrorWords builds on FileErrorText.
 */
#include <cerrno>
#include <string>

#include "vpr/win/error.h"

namespace {
// Per thread, so each thread sees only the error its own calls set; it starts at success.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

extern "C" DWORD WINAPI GetLastError(void) { return t_lastError; }
extern "C" void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

namespace vpr::win {

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EROFS: return ERROR_WRITE_PROTECT;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case EBUSY:
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
        case EIO: return ERROR_GEN_FAILURE;
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        // Any errno without a case here is reported as a general failure, the same as EIO.
        default: return ERROR_GEN_FAILURE;
    }
}

std::string FileErrorText(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return "the file does not exist";
        case ERROR_PATH_NOT_FOUND: return "the folder does not exist";
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return "the target exists";
        case ERROR_ACCESS_DENIED: return "access is denied";
        case ERROR_SHARING_VIOLATION: return "the file is in use";
        case ERROR_DIR_NOT_EMPTY: return "the folder is not empty";
        case ERROR_INVALID_NAME: return "the name is not valid";
        case ERROR_DISK_FULL: return "the disk is full";
        // A code without words comes back as "error" and the number, e.g. "error 5000".
        default: return "error " + std::to_string(error);
    }
}

std::string FileErrorWords(DWORD error) {
    std::string words = FileErrorText(error);
    // Text that is already the bare number stays as it is; other text gets the number appended,
    // e.g. "the disk is full (error N)".
    return words.rfind("error ", 0) == 0 ? words : words + " (error " + std::to_string(error) + ")";
}

// Returns the code it stored, so a caller can set the last error and return it in one step.
DWORD SetLastErrorFromErrno(int err) {
    DWORD code = ErrorFromErrno(err);
    SetLastError(code);
    return code;
}

}  // namespace vpr::win
