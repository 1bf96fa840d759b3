// Attributes, folders, deleting, moving and copying files by name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attribute_store.h"
#include "fault_table.h"
#include "file_open.h"
#include "pending_file_operations.h"
#include "share_table.h"
#include "vpr/machine/atomic_file.h"
#include "vpr/machine/kill_point.h"
#include "vpr/machine/machine.h"
#include "vpr/win/error.h"
#include "vpr/win/file.h"
#include "vpr/win/handle_table.h"
#include "vpr/win/path.h"

using vpr::win::AttributeStore;
using vpr::win::FaultTable;
using vpr::win::FileFault;

namespace {

// Resolves a name to read it and looks at what it names; false with the
// last error set.
bool Look(LPCSTR name, vpr::win::ResolvedPath* path, struct stat* st) {
    if (!vpr::win::ResolvePathToRead(name, path)) return false;
    if (!vpr::win::StatResolvedPath(*path, st)) {
        vpr::win::SetLastPathError(errno, path->host);
        return false;
    }
    return true;
}

bool Look(LPCSTR name, std::string* host, struct stat* st) {
    vpr::win::ResolvedPath path;
    if (!Look(name, &path, st)) return false;
    *host = std::move(path.host);
    return true;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL Succeed() {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// A file some handle of this process holds without allowing deletion, or
// that a test made busy, cannot be deleted, moved or replaced.
bool IsBusy(const std::string& host, const struct stat& st) {
    return FaultTable::Has(host, FileFault::Busy) ||
           !vpr::win::ShareTable::Instance().MayDelete({st.st_dev, st.st_ino});
}

// Empties the folder `name` in the folder open as `at` of its attribute
// store when nothing else is in it, through one descriptor opened without
// following a link, so that the store removed is the one of the folder
// looked at: 0, or the errno (ENOTEMPTY when it holds anything else, ELOOP
// or ENOTDIR when a link or file stands there now).
int ClearEmptyFolder(int at, const std::string& name) {
    int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        return err;
    }
    int result = 0;
    while (dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0 && std::strcmp(n, AttributeStore::kFileName) != 0) {
            result = ENOTEMPTY;
            break;
        }
    }
    if (result == 0) ::unlinkat(::dirfd(dir), AttributeStore::kFileName, 0);
    ::closedir(dir);
    return result;
}

// Changes the mode of a file held as a place through a descriptor of the
// file itself, so that a link put in its stead since the walk is refused
// (EACCES), never followed; a file its owner may not read changes too.
bool ChangeMode(const vpr::win::PlaceToChange& place, mode_t mode) {
    int fd = place.OpenFile(O_PATH);  // where links are checked, a link is opened as itself
    if (fd < 0) return false;
    struct stat st;
    bool changed = false;
    if (::fstat(fd, &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            errno = EACCES;
        } else {
            // fchmod refuses an O_PATH descriptor; its /proc name is the file itself.
            std::string self = "/proc/self/fd/" + std::to_string(fd);
            changed = ::chmod(self.c_str(), mode) == 0;
        }
    }
    int err = errno;
    ::close(fd);
    errno = err;
    return changed;
}

// The name a new name gets when it names the existing file itself in
// another case ("a.txt" renamed to "A.TXT"): the case given.
std::string GivenCase(LPCSTR given) {
    std::string folder, name;
    vpr::win::SplitLastComponent(given, &folder, &name);
    return name;
}

// Opens the place a name names to change it, and looks at it; false with
// the last error set. `followLast`: a link there is followed (to write the
// file it names), else the link itself is the place.
bool LookToChange(LPCSTR name, vpr::win::PlaceToChange* place, struct stat* st, bool followLast) {
    if (!place->Open(name, followLast)) return false;
    if (!place->Looked(st)) {
        vpr::win::SetLastPathError(errno, place->host());
        return false;
    }
    return true;
}

// Writes the bytes of the host file `from` to a temporary file beside `to`
// and renames it over `to` once whole, with the source's time of last write,
// mode and stored attribute entry, so that a failure or a kill at any moment
// leaves the old target as it was. A failed copy removes the temporary file.
// `target`: the stat of the target as CopyFileA found it, null when absent.
bool CopyWhole(const vpr::win::ResolvedPath& from, const struct stat& source, std::optional<DWORD> entry,
               const vpr::win::PlaceToChange& to, const struct stat* target) {
    bool replacing = target != nullptr;
    uint32_t input = vpr::win::OpenResolvedFile(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (input == 0) return false;
    auto in = vpr::win::HandleTable::Instance().GetAs<vpr::win::FileObject>(input);
    // The temporary file is made and renamed in the target's folder as the
    // drive check found it.
    vpr::machine::AtomicFile out(to.folder(), to.name(), to.host());
    DWORD error = out.OpenLooked(target) ? ERROR_SUCCESS : vpr::win::PathError(out.error(), to.host());
    static constexpr uint32_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> buffer(new char[kChunk]);  // not cleared: every byte used is read first
    while (error == ERROR_SUCCESS) {
        uint32_t got = 0;
        error = in->Read(buffer.get(), kChunk, &got);
        if (error != ERROR_SUCCESS || got == 0) break;
        if (!out.Write(std::string_view(buffer.get(), got))) error = vpr::win::ErrorFromErrno(out.error());
        if (got < kChunk) break;  // a read stops short only at the end
    }
    _lclose(static_cast<HFILE>(input));
    if (error == ERROR_SUCCESS) {
        struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(out.descriptor(), times);
        if (AttributeStore::Attributes(entry, source) & FILE_ATTRIBUTE_READONLY) {
            ::fchmod(out.descriptor(), source.st_mode & 07555);
        } else if (source.st_mode & 0111) {
            ::fchmod(out.descriptor(), (source.st_mode & 0777) | S_IWUSR);  // a copied program still runs
        }
        if (out.Commit()) {
            // The copy takes the source's entry; without one it has the default.
            if (entry) {
                AttributeStore::Store(to, false, *entry);
            } else if (replacing) {
                AttributeStore::Forget(to);
            }
            return true;
        }
        error = vpr::win::ErrorFromErrno(out.error());
    }
    SetLastError(error);
    return false;
}

}  // namespace

extern "C" DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    std::string host;
    struct stat st;
    if (!Look(lpFileName, &host, &st)) return INVALID_FILE_ATTRIBUTES;
    SetLastError(ERROR_SUCCESS);
    return AttributeStore::Attributes(host, st);
}

extern "C" BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    vpr::win::PlaceToChange place;
    struct stat st;
    if (!LookToChange(lpFileName, &place, &st, true)) return FALSE;
    bool isFolder = S_ISDIR(st.st_mode);
    if (!isFolder) {
        // Read-only of a file is the host mode: no write permission for anyone.
        mode_t mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~0222) : (st.st_mode | 0200);
        if ((mode & 07777) != (st.st_mode & 07777) && !ChangeMode(place, mode & 07777))
            return Fail(vpr::win::PathError(errno, place.host()));
    }
    if (!AttributeStore::Store(place, isFolder, dwFileAttributes)) return Fail(ERROR_ACCESS_DENIED);
    return Succeed();
}

extern "C" BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    vpr::win::PlaceToChange place;
    if (!place.Open(lpPathName, false)) return FALSE;
    if (::mkdirat(place.folder(), place.name().c_str(), 0777) != 0) {
        if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : vpr::win::ErrorFromErrno(errno));
    }
    return Succeed();
}

extern "C" BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    vpr::win::PlaceToChange place;
    struct stat st;
    if (!LookToChange(lpPathName, &place, &st, false)) return FALSE;
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (place.IsRoot()) return Fail(ERROR_ACCESS_DENIED);
    if (FaultTable::Has(place.host(), FileFault::Busy)) return Fail(ERROR_SHARING_VIOLATION);
    if (int err = ClearEmptyFolder(place.folder(), place.name())) {
        if (err == ENOTEMPTY) return Fail(ERROR_DIR_NOT_EMPTY);
        return Fail(err == ELOOP || err == ENOTDIR ? ERROR_DIRECTORY : vpr::win::PathError(err, place.host()));
    }
    // A link put in the folder's place since the check is refused as one found there.
    if (::unlinkat(place.folder(), place.name().c_str(), AT_REMOVEDIR) != 0)
        return Fail(errno == ENOTDIR ? ERROR_DIRECTORY : vpr::win::ErrorFromErrno(errno));
    AttributeStore::Forget(place);
    return Succeed();
}

extern "C" BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    vpr::win::PlaceToChange place;
    struct stat st;
    if (!LookToChange(lpFileName, &place, &st, false)) return FALSE;
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (IsBusy(place.host(), st)) return Fail(ERROR_SHARING_VIOLATION);
    vpr::machine::KillPoint(vpr::machine::FileStep::Delete);
    if (::unlinkat(place.folder(), place.name().c_str(), 0) != 0)
        return Fail(vpr::win::PathError(errno, place.host()));
    AttributeStore::Forget(place);
    return Succeed();
}

namespace vpr::win {

BOOL MoveFileNow(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, bool replace, bool copyAllowed) {
    PlaceToChange from, to;
    struct stat source, target;
    if (!LookToChange(lpExistingFileName, &from, &source, false)) return FALSE;
    if (from.IsRoot()) return Fail(ERROR_ACCESS_DENIED);
    if (!to.Open(lpNewFileName, false)) return FALSE;
    if (to.Looked(&target)) {
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
            to.Rename(GivenCase(lpNewFileName));  // the same file under another case
        } else if (!replace) {
            return Fail(ERROR_ALREADY_EXISTS);
        } else if (S_ISDIR(source.st_mode) || S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)) {
            return Fail(ERROR_ACCESS_DENIED);  // only a file replaces, and only a writable one
        } else if (IsBusy(to.host(), target)) {
            return Fail(ERROR_SHARING_VIOLATION);
        }
    }
    if (IsBusy(from.host(), source)) return Fail(ERROR_SHARING_VIOLATION);
    vpr::machine::KillPoint(vpr::machine::FileStep::Rename);
    if (::renameat(from.folder(), from.name().c_str(), to.folder(), to.name().c_str()) == 0) {
        AttributeStore::Move(from, to);
        return Succeed();
    }
    if (errno != EXDEV || S_ISDIR(source.st_mode) || !copyAllowed) {
        if (errno == EXDEV) return Fail(ERROR_NOT_SAME_DEVICE);
        return Fail(PathError(errno, to.host()));
    }
    // Another host file system: a file moves as a copy and a delete.
    if (!CopyFileA(lpExistingFileName, lpNewFileName, !replace)) return FALSE;
    if (!DeleteFileA(lpExistingFileName)) return FALSE;
    return Succeed();
}

BOOL ReplaceFileWhole(LPCSTR lpWrittenFileName, LPCSTR lpTargetFileName) {
    // The written file reaches the disk before it takes an old file's place,
    // so that a crash leaves the old file or the whole new one; a new name
    // loses nothing and is not waited for. A plain move never flushes.
    PlaceToChange target, written;
    struct stat st;
    if (target.Open(lpTargetFileName, false) && target.Looked(&st)) {
        if (!written.Open(lpWrittenFileName, false)) return FALSE;
        int fd = written.OpenFile(O_RDONLY | O_NONBLOCK);
        if (fd < 0) return Fail(PathError(errno, written.host()));
        bool flushed = vpr::machine::FlushToDisk(fd);
        int err = errno;
        ::close(fd);
        if (!flushed) return Fail(ErrorFromErrno(err));
    }
    return MoveFileNow(lpWrittenFileName, lpTargetFileName, true, false);
}

std::string WrittenBeside(const std::string& target) {
    std::string folder, name;
    SplitLastComponent(target, &folder, &name);
    // The target's name stands in it by a hash (FNV-1a), not as it is, so
    // that the name stays short whatever the target's length.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    char written[16];
    std::snprintf(written, sizeof written, "~%08X.TMP", hash);
    if (folder.empty()) return written;
    // The separator the target has after its folder, kept with a root's.
    char last = folder.back();
    bool kept = last == '\\' || last == '/' || last == ':';
    return folder + (kept ? std::string() : std::string(1, target[folder.size()])) + written;
}

}  // namespace vpr::win

extern "C" BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    return vpr::win::MoveFileNow(lpExistingFileName, lpNewFileName, false, true);
}

extern "C" BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    // Windows 95 has the entry point but not the function; its programs list
    // renames for the next start in WININIT.INI themselves.
    auto machine = vpr::machine::CurrentMachine();
    if (machine && machine->platform == vpr::machine::Platform::Win95) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        if (dwFlags & MOVEFILE_COPY_ALLOWED) return Fail(ERROR_INVALID_PARAMETER);
        return vpr::win::SchedulePendingMove(lpExistingFileName, lpNewFileName, replace);
    }
    if (lpNewFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    return vpr::win::MoveFileNow(lpExistingFileName, lpNewFileName, replace, (dwFlags & MOVEFILE_COPY_ALLOWED) != 0);
}

extern "C" BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    // The source is resolved once and read by what that saw; the target's
    // folder is walked to once and written through.
    vpr::win::ResolvedPath from;
    vpr::win::PlaceToChange to;
    struct stat source, target;
    if (!Look(lpExistingFileName, &from, &source)) return FALSE;
    if (S_ISDIR(source.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!to.Open(lpNewFileName)) return FALSE;
    bool exists = to.Looked(&target);
    if (exists) {
        if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) return Fail(ERROR_SHARING_VIOLATION);
        // What opening the target to write it over would meet.
        if (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
        if (FaultTable::Has(to.host(), FileFault::Busy) ||
            !vpr::win::ShareTable::Instance().Open({target.st_dev, target.st_ino}, GENERIC_WRITE, 0))
            return Fail(ERROR_SHARING_VIOLATION);
    }
    if (!CopyWhole(from, source, AttributeStore::Entry(from.host), to, exists ? &target : nullptr)) return FALSE;
    return Succeed();
}
