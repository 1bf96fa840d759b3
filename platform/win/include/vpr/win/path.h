// The one place where a file name given to the layer becomes a host path.
//
// How a name is read:
//  - With a machine (VPR_MACHINE or a machine made current): a name that
//    starts with a single "/", holds no backslash and lies in the machine's
//    folder (its root, or a drive's or share's host folder) or names a place
//    that exists elsewhere on the host is a host path, taken as it stands
//    (the machine's files, and the build's programs, by their host paths). Every other name is a
//    Windows name: "X:\..." through the drive table (Z: is the host's "/"),
//    "\\SERVER\SHARE\..." through the machine's [UNC] table, "\..." and
//    "/..." from the root of the current drive, "X:name" and plain names
//    relative to the process's current directory, which starts in the host's
//    working folder only when that lies on a drive of the machine other than
//    Z:, else at the root of the Windows folder's drive.
//    Device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension)
//    are refused as components (ERROR_INVALID_NAME). Both slash kinds separate components; "."
//    and ".." fold lexically; trailing dots and spaces of a component are
//    dropped. Each existing component is matched on disk without regard to
//    case (the exact name first, else the first match in byte order); the
//    components from the first missing one on keep the case given, so new
//    files and folders are made with it.
//  - Without a machine: a name with a drive letter is a Windows name on the
//    only drive there is, Z:; every other name is a host path as it stands,
//    so host tools and tests work unchanged.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "vpr/win/types.h"

namespace vpr::win {

struct ResolvedPath {
    std::string host;     // the host path to act on
    std::string windows;  // the full Windows form of the name
    // What matching a Windows name on disk learned, so that callers need not
    // ask the host again (a host-form name is not looked at): `noLinks` when
    // no component below the drive's folder is a symbolic link, each looked
    // at (lstat) or in a folder the kept folder names vouch for; `found`
    // when the last one was looked at and is there, with `st` its lstat;
    // with `noLinks` and not `found`, `missing` holds the errno that showed
    // a component missing.
    bool noLinks = false;
    bool found = false;
    int missing = 0;
    struct stat st {};
};

// Resolves a name; false with the last error set when it cannot be
// (ERROR_PATH_NOT_FOUND for an unmapped drive, ERROR_BAD_NETPATH for an
// unknown share, ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE).
bool ResolvePath(const char* name, ResolvedPath* resolved);
// The same for a caller that only reads the place: a name that exists as
// written is found with one look at the whole path, which cannot tell
// whether a link lies on the way, so `noLinks` is then false.
bool ResolvePathToRead(const char* name, ResolvedPath* resolved);
bool ResolveHostPath(const char* name, std::string* hostPath);
// The stat of a resolved place: what resolving learned when that tells, else
// asked of the host. False with errno set when there is no such place.
bool StatResolvedPath(const ResolvedPath& path, struct stat* st);

// Whether the machine lets a program list a place: false with
// ERROR_ACCESS_DENIED where host links lead outside the host folder of the
// place's drive or share (or of the machine, for a place in its root);
// always true without a machine. Changes go through PlaceToChange.
bool MayListHostPath(const std::string& hostPath);

// A place about to be created, written, renamed or deleted, held as a
// descriptor of the folder it lies in and its name there, so that the change
// goes through that descriptor (openat, renameat, unlinkat) and lands where
// the drive check walked, whatever another process swaps on the way
// meanwhile. The folder is opened in one openat2 that refuses links when
// none lies on its host path; else the walk starts at the descriptor of the
// place's drive (or share, or the machine's own folder), a stretch without
// links at once, then one component at a time without following links; a
// link on the way, or the place itself when `followLast`, is followed only
// when where it leads lies in that folder, and refused
// (ERROR_ACCESS_DENIED) otherwise. Z: is refused unless the machine makes it
// writable; there, and without a machine, the folder is opened by its path
// as it stands.
class PlaceToChange {
public:
    PlaceToChange() = default;
    ~PlaceToChange();
    PlaceToChange(const PlaceToChange&) = delete;
    PlaceToChange& operator=(const PlaceToChange&) = delete;

    // A name as ResolvePath reads it; false with the last error set.
    bool Open(const char* name, bool followLast = true);
    // A host path already resolved.
    bool OpenHost(const std::string& hostPath, bool followLast = true);
    // A name resolved: what resolving saw of the place itself, where it saw
    // no link, stands for a look at it.
    bool Open(const ResolvedPath& resolved, bool followLast = true);

    int folder() const { return folder_; }
    const std::string& name() const { return name_; }
    // The host path of the place (after the links followed): for messages
    // and for what is kept by path beside the file (attributes, faults).
    const std::string& host() const { return host_; }

    // openat in the folder, never following a link the walk did not check;
    // -1 with errno set.
    int OpenFile(int flags, unsigned mode = 0666) const;
    // What the walk saw of the place itself (its lstat, or its stat where
    // links are not checked); false with errno set when it was not there.
    bool Looked(struct stat* st) const;
    // The same, asked of the host now.
    bool Stat(struct stat* st) const;
    // Another name in the same folder (the case given to a rename).
    void Rename(std::string name);
    // Whether the place is a folder the machine stands on, which is never
    // removed or moved: the host folder of a drive (Z:'s, the host's "/",
    // too) or share, or the machine's own folder. Told by what the walk saw
    // (device and inode), so that every spelling of one is caught, and by
    // its host path, for a drive's folder that is itself a link.
    bool IsRoot() const;

private:
    void Close();
    // Takes `name` in the folder open as `folder` as the place, looking at it
    // once; false, taking nothing, when it is a link and `followLink`.
    bool Take(int folder, std::string name, std::string host, bool checked, bool followLink,
              const ResolvedPath* seen = nullptr);
    bool Walk(const std::string& hostPath, bool followLast, const ResolvedPath* seen);

    int folder_ = -1;
    bool checked_ = false;  // links were checked: none is followed from here
    std::string name_;
    std::string host_;
    struct stat looked_ {};
    int lookedError_ = ENOENT;
};

// The Windows error for a failed host call on a resolved path: a missing
// name in a missing folder is ERROR_PATH_NOT_FOUND, as on Windows.
DWORD PathError(int err, const std::string& hostPath);
// Sets the last error from PathError and returns it.
DWORD SetLastPathError(int err, const std::string& hostPath);

// The full Windows form of a name, worked out without touching the disk.
bool FullWindowsPath(const char* name, std::string* full);

// The Windows name of a host path: under the drive whose folder holds it
// (the deepest one), else under a UNC share, else under Z:.
std::string WindowsPathFromHost(const std::string& hostPath);

// Splits a Windows path after its last separator: "C:\A\B.TXT" -> "C:\A", "B.TXT".
void SplitLastComponent(const std::string& path, std::string* folder, std::string* name);

// Compares two names as the machine's file system does: without regard to
// case, a double-byte character only equal to itself.
bool SameFileName(const std::string& a, const std::string& b);

}  // namespace vpr::win
