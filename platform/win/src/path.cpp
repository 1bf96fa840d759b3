#include "vpr/win/path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "vpr/machine/code_page.h"
#include "vpr/machine/machine.h"
#include "vpr/win/error.h"
#include "vpr/win/file.h"
#include "file_change_counter.h"
#include "folder_name_index.h"

namespace vpr::win {

namespace {

using vpr::machine::CurrentMachine;
using vpr::machine::Machine;

constexpr size_t kMaxComponent = 255;

unsigned CodePage() {
    auto m = CurrentMachine();
    return m ? m->codePage : 65001;
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }

bool HasDriveLetter(const char* name) {
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

bool IsUncName(const char* name) { return IsSlash(name[0]) && IsSlash(name[1]); }

char UpperAscii(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string NormalHostPath(const std::string& hostPath);
std::string MachineFolderOf(const std::string& host);

// Components of a Windows path split at single-byte separators, stepping
// whole characters so that a double-byte character ending in 0x5C stays whole.
std::vector<std::string> SplitComponents(const std::string& text, unsigned codePage) {
    std::vector<std::string> parts;
    std::string part;
    auto bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    size_t i = 0;
    while (i < text.size()) {
        size_t n = vpr::machine::CharLength(bytes + i, codePage);
        if (n == 0) break;  // an embedded NUL ends the name
        if (n == 1 && IsSlash(text[i])) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.append(text, i, n);
        }
        i += n;
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

bool EndsWithSeparator(const std::string& text, unsigned codePage) {
    auto bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    bool last = false;
    for (size_t i = 0; i < text.size();) {
        size_t n = vpr::machine::CharLength(bytes + i, codePage);
        if (n == 0) break;
        last = n == 1 && IsSlash(text[i]);
        i += n;
    }
    return last;
}

// A full Windows path as its root ("C:" or "\\SERVER\SHARE") and components.
struct WindowsPath {
    std::string root;
    std::vector<std::string> components;
    bool trailingSeparator = false;

    std::string Text() const {
        std::string text = root;
        for (const auto& c : components) text += "\\" + c;
        if (components.empty() || trailingSeparator) text += "\\";
        return text;
    }
};

// Folds "." and ".." (never above the root) and drops the trailing dots and
// spaces Windows ignores.
void AppendComponents(WindowsPath* path, const std::vector<std::string>& parts) {
    for (std::string part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!path->components.empty()) path->components.pop_back();
            continue;
        }
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
        if (!part.empty()) path->components.push_back(part);
    }
}

bool ParseAbsolute(const std::string& text, unsigned codePage, WindowsPath* path);

struct CurrentDirectoryState {
    std::mutex mutex;
    unsigned long generation = 0;
    std::string windows;  // full Windows form
};

CurrentDirectoryState& CurrentDirectoryData() {
    static auto* state = new CurrentDirectoryState;
    return *state;
}

// Where a process starts: in the host's working folder, which its parent
// left it in, when that lies in the machine's folder; anywhere else, where
// no relative name of the machine may lead, at the root of the Windows
// folder's drive.
std::string InitialCurrentDirectory() {
    char cwd[4096];
    std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    auto machine = CurrentMachine();
    if (!machine || MachineFolderOf(NormalHostPath(here)) != "/") return WindowsPathFromHost(here);
    return machine->windowsDirectory.substr(0, 2) + "\\";
}

// The current directory starts as InitialCurrentDirectory says, and starts
// again whenever the process moves to another machine.
std::string CurrentDirectory() {
    auto& s = CurrentDirectoryData();
    unsigned long generation = vpr::machine::MachineGeneration();
    std::lock_guard lock(s.mutex);
    if (s.generation != generation || s.windows.empty()) {
        s.windows = InitialCurrentDirectory();
        s.generation = generation;
    }
    return s.windows;
}

bool ParseAbsolute(const std::string& text, unsigned codePage, WindowsPath* path) {
    const char* name = text.c_str();
    if (HasDriveLetter(name) && IsSlash(name[2])) {
        path->root = std::string(1, UpperAscii(name[0])) + ":";
        AppendComponents(path, SplitComponents(text.substr(2), codePage));
        return true;
    }
    if (IsUncName(name)) {
        auto parts = SplitComponents(text, codePage);
        if (parts.size() < 2) return false;
        path->root = "\\\\" + parts[0] + "\\" + parts[1];
        AppendComponents(path, std::vector<std::string>(parts.begin() + 2, parts.end()));
        return true;
    }
    return false;
}

// Works out the full Windows form of a Windows-form name.
bool ParseWindowsName(const std::string& name, WindowsPath* path) {
    unsigned codePage = CodePage();
    path->trailingSeparator = EndsWithSeparator(name, codePage);
    const char* text = name.c_str();
    if ((HasDriveLetter(text) && IsSlash(text[2])) || IsUncName(text)) {
        if (!ParseAbsolute(name, codePage, path)) return false;
    } else {
        WindowsPath current;
        ParseAbsolute(CurrentDirectory(), codePage, &current);
        std::string rest = name;
        if (HasDriveLetter(text)) {
            // "X:name": relative to the current directory when it is on X:,
            // else to the root of X:.
            std::string drive = std::string(1, UpperAscii(text[0])) + ":";
            if (current.root != drive) current = WindowsPath{drive, {}, false};
            rest = name.substr(2);
        } else if (IsSlash(text[0])) {
            current.components.clear();  // root of the current drive or share
        }
        *path = current;
        path->trailingSeparator = EndsWithSeparator(name, codePage);
        AppendComponents(path, SplitComponents(rest, codePage));
    }
    // "C:" alone or "C:\" has no components and is its root.
    if (path->components.empty()) path->trailingSeparator = false;
    return true;
}

// A name the host path of which is the name itself. Without a machine,
// every name but a Windows one. With one, a host path ("/..." without a
// backslash) of a place in the machine's folder (its root, drives and
// shares), or of a file or folder that exists elsewhere on the host (a
// program or module of the build, which Z: keeps read-only), so that callers
// and tests may name them by their host paths; any other name is read as
// Windows reads it ("/x" is rooted on the current drive), so that nothing
// new lands in the host's folders by a name of that form.
bool IsHostForm(const char* name, bool haveMachine) {
    if (!haveMachine) return !HasDriveLetter(name) && !IsUncName(name);
    if (name[0] != '/' || name[1] == '/' || std::strchr(name, '\\') != nullptr) return false;
    struct stat st;
    return MachineFolderOf(NormalHostPath(name)) != "/" || ::lstat(name, &st) == 0;
}

// Device names, which Windows never takes for files, with or without an
// extension ("NUL", "con.txt", "COM1").
bool IsDeviceName(const std::string& component) {
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = UpperAscii(c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

bool ValidComponent(const std::string& part) {
    for (unsigned char c : part)
        if (c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) return false;
    return true;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Answers for the last component from the kept names of its folder as
// written, when that folder is kept: true with the host path set, without
// looking at the folders on the way. False when the folder is not kept (or
// the name just went), and the components are to be walked.
bool MatchInKeptFolder(const std::string& base, const std::vector<std::string>& components, ResolvedPath* resolved,
                       std::string* host) {
    std::string folder = base;
    for (size_t i = 0; i + 1 < components.size(); ++i) folder = JoinHost(folder, components[i]);
    const std::string& name = components.back();
    std::vector<std::string> same;
    if (!FolderNameIndex::Instance().KeptSameNames(folder, name, CodePage(), &same)) return false;
    std::string candidate = JoinHost(folder, name);
    if (std::binary_search(same.begin(), same.end(), name)) {
        if (::lstat(candidate.c_str(), &resolved->st) != 0) return false;
        if (S_ISLNK(resolved->st.st_mode)) resolved->noLinks = false;
        resolved->found = true;
        *host = candidate;
        return true;
    }
    resolved->missing = ENOENT;
    if (same.empty()) {
        *host = candidate;
    } else {
        resolved->noLinks = false;  // the name in another case was not looked at
        *host = JoinHost(folder, same.front());
    }
    return true;
}

// Finds each component in its host folder without regard to case, noting
// in `resolved` what the look at each one showed. `toRead`: the caller only
// reads, so a name that exists as written may be taken from one look at the
// whole path.
std::string MatchComponents(std::string path, const std::vector<std::string>& components, bool toRead,
                            ResolvedPath* resolved) {
    bool missing = false;
    // The drive's folder itself is not looked at: what lies below it is.
    resolved->noLinks = !components.empty() && path == NormalHostPath(path);
    resolved->found = false;
    if (components.empty()) return path;
    if (toRead) {
        std::string written = path;
        for (const auto& component : components) written = JoinHost(written, component);
        if (::lstat(written.c_str(), &resolved->st) == 0) {
            resolved->noLinks = false;  // the folders on the way were not looked at
            resolved->found = true;
            return written;
        }
    }
    std::string host;
    if (MatchInKeptFolder(path, components, resolved, &host)) return host;
    for (const auto& component : components) {
        std::string candidate = JoinHost(path, component);
        if (missing) {
            path = candidate;
            continue;
        }
        if (::lstat(candidate.c_str(), &resolved->st) == 0) {
            if (S_ISLNK(resolved->st.st_mode)) resolved->noLinks = false;
            resolved->found = true;
            path = candidate;
            continue;
        }
        resolved->missing = errno;
        resolved->found = false;
        // Not there as written: the same name in another case, the first in
        // byte order when there are several.
        std::vector<std::string> same = FolderNameIndex::Instance().SameNames(path, component, CodePage());
        std::string best = same.empty() ? std::string() : same.front();
        if (best.empty()) {
            missing = true;
            path = candidate;
        } else {
            resolved->noLinks = false;  // the name in another case was not looked at
            path = JoinHost(path, best);
        }
    }
    return path;
}

std::string NormalHostPath(const std::string& hostPath) {
    std::filesystem::path path(hostPath);
    if (path.is_relative()) {
        char cwd[4096];
        path = std::filesystem::path(::getcwd(cwd, sizeof cwd) ? cwd : "/") / path;
    }
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// True when `host` is `folder` or lies beneath it.
bool IsUnder(const std::string& host, const std::string& folder) {
    if (folder == "/") return true;
    return host.compare(0, folder.size(), folder) == 0 &&
           (host.size() == folder.size() || host[folder.size()] == '/');
}

// The drive ("C:") or share ("\\SERVER\SHARE") whose host folder holds a
// normal host path (the deepest), and that folder: Z: and "/" when no drive
// of the machine holds it.
void DriveOfHostPath(const std::string& host, std::string* prefix, std::string* folder) {
    *prefix = "Z:";
    folder->assign(1, '/');
    auto machine = CurrentMachine();
    if (!machine) return;
    auto consider = [&](const std::string& root, const std::string& candidate) {
        std::string normal = NormalHostPath(candidate);
        if (IsUnder(host, normal) && (*folder == "/" || normal.size() > folder->size())) {
            *prefix = root;
            *folder = normal;
        }
    };
    for (const auto& [letter, drive] : machine->drives) consider(std::string(1, letter) + ":", drive);
    for (const auto& [share, shareFolder] : machine->uncShares) consider(share, shareFolder);
}

// The folder of the machine that holds a normal host path: its drive's or
// share's, else the machine's own folder (the root, which holds the drives);
// "/" for the rest of the host, which the machine reaches only through Z:.
std::string MachineFolderOf(const std::string& host) {
    std::string prefix, folder;
    DriveOfHostPath(host, &prefix, &folder);
    if (folder != "/") return folder;
    auto machine = CurrentMachine();
    if (machine && IsUnder(host, NormalHostPath(machine->root))) return NormalHostPath(machine->root);
    return "/";
}

// True when the kernel says, in one call, that no part of a host path that
// exists is a symbolic link; false when there is one or it cannot tell.
bool NoLinkOnTheWay(const std::string& host) {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how));
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // The walk stops at the first part that is missing or no folder, after
    // every part before it was found to be no link.
    return errno == ENOENT || errno == ENOTDIR;
}

// The place a host path names on the disk: the links of its existing part
// followed, the rest as written.
std::string RealPlace(const std::string& host) {
    // A plain path with no link on the way is its own place.
    if (PlainPath(host) && NoLinkOnTheWay(host)) return host;
    std::string existing = host, rest;
    for (;;) {
        char real[PATH_MAX];
        if (::realpath(existing.c_str(), real) != nullptr) return std::string(real) + rest;
        size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/") return host;
        rest = existing.substr(slash) + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

void ReportBrokenMachineOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fprintf(stderr, "vpr: no machine: %s\n", vpr::machine::CurrentMachineError().c_str());
    });
}

}  // namespace

bool FullWindowsPath(const char* name, std::string* full) {
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    auto machine = CurrentMachine();
    if (IsHostForm(name, machine != nullptr)) {
        *full = WindowsPathFromHost(name);
        return true;
    }
    WindowsPath path;
    if (!ParseWindowsName(name, &path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    *full = path.Text();
    return true;
}

namespace {

bool Resolve(const char* name, bool toRead, ResolvedPath* resolved) {
    resolved->noLinks = resolved->found = false;
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    auto machine = CurrentMachine();
    if (!machine && vpr::machine::MachineExpected()) ReportBrokenMachineOnce();
    if (IsHostForm(name, machine != nullptr)) {
        resolved->host = name;
        resolved->windows = WindowsPathFromHost(name);
        return true;
    }
    WindowsPath path;
    if (!ParseWindowsName(name, &path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    resolved->windows = path.Text();
    if (resolved->windows.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    for (const auto& component : path.components) {
        if (!ValidComponent(component) || IsDeviceName(component)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        if (component.size() > kMaxComponent) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
    }
    std::string base;
    if (path.root.size() == 2) {
        base = machine ? machine->DriveFolder(path.root[0]) : path.root[0] == 'Z' ? "/" : "";
        if (base.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
    } else {
        std::string share;
        for (char c : path.root) share += UpperAscii(c);
        if (machine) {
            auto it = machine->uncShares.find(share);
            if (it != machine->uncShares.end()) base = it->second;
        }
        if (base.empty()) {
            SetLastError(ERROR_BAD_NETPATH);
            return false;
        }
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    resolved->host = MatchComponents(base, path.components, toRead, resolved);
    return true;
}

}  // namespace

bool ResolvePath(const char* name, ResolvedPath* resolved) { return Resolve(name, false, resolved); }

bool ResolvePathToRead(const char* name, ResolvedPath* resolved) { return Resolve(name, true, resolved); }

bool ResolveHostPath(const char* name, std::string* hostPath) {
    ResolvedPath resolved;
    if (!ResolvePath(name, &resolved)) return false;
    *hostPath = std::move(resolved.host);
    return true;
}

bool StatResolvedPath(const ResolvedPath& path, struct stat* st) {
    if (path.found && !S_ISLNK(path.st.st_mode)) {
        *st = path.st;  // not a link itself: its lstat is its stat
        return true;
    }
    if (path.noLinks) {
        errno = path.missing;
        return false;
    }
    return ::stat(path.host.c_str(), st) == 0;
}

DWORD PathError(int err, const std::string& hostPath) {
    if (err == ENOENT) {
        std::string parent = std::filesystem::path(hostPath).parent_path().string();
        struct stat st;
        if (!parent.empty() && (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return ERROR_PATH_NOT_FOUND;
    }
    return ErrorFromErrno(err);
}

DWORD SetLastPathError(int err, const std::string& hostPath) {
    DWORD code = PathError(err, hostPath);
    SetLastError(code);
    return code;
}

std::string WindowsPathFromHost(const std::string& hostPath) {
    std::string host = NormalHostPath(hostPath);
    std::string prefix, folder;
    DriveOfHostPath(host, &prefix, &folder);
    std::string rest = folder == "/" ? host.substr(1) : host.substr(std::min(host.size(), folder.size() + 1));
    std::string windows = prefix;
    if (!rest.empty() || prefix.size() == 2) windows += "\\";
    for (char c : rest) windows += c == '/' ? '\\' : c;
    return windows;
}

void SplitLastComponent(const std::string& path, std::string* folder, std::string* name) {
    unsigned codePage = CodePage();
    auto bytes = reinterpret_cast<const unsigned char*>(path.c_str());
    size_t cut = std::string::npos;
    for (size_t i = 0; i < path.size();) {
        size_t n = vpr::machine::CharLength(bytes + i, codePage);
        if (n == 0) break;
        if (n == 1 && (IsSlash(path[i]) || (i == 1 && path[i] == ':'))) cut = i;
        i += n;
    }
    if (cut == std::string::npos) {
        folder->clear();
        *name = path;
        return;
    }
    // Keep the separator of a root ("C:\", "\") with the folder.
    bool root = cut <= 2 && (cut == 0 || path[1] == ':');
    *folder = path.substr(0, root ? cut + 1 : cut);
    *name = path.substr(cut + 1);
}

bool SameFileName(const std::string& a, const std::string& b) { return vpr::machine::SameNoCase(a, b, CodePage()); }

// ---- What the machine lets a program do with a place -------------------

namespace {

bool Refused() {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

// True when the place `host` names, links followed, lies in its drive's host
// folder (Z:, the whole host, holds every place).
bool StaysOnItsDrive(const std::string& host, const std::string& driveFolder) {
    if (driveFolder == "/") return true;
    std::string real = RealPlace(host);
    // A path with no link on the way has none in the folders that hold it.
    if (real == host && IsUnder(host, driveFolder)) return true;
    return IsUnder(real, RealPlace(driveFolder));
}

}  // namespace

bool MayListHostPath(const std::string& hostPath) {
    if (!CurrentMachine()) return true;
    std::string host = NormalHostPath(hostPath);
    return StaysOnItsDrive(host, MachineFolderOf(host)) || Refused();
}

// ---- A place about to be changed, held by its folder's descriptor ------

namespace {

// Links followed on the way to one place, as the host allows.
constexpr int kMaxLinks = 40;

std::vector<std::string> HostComponents(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string JoinComponents(std::vector<std::string>::const_iterator begin,
                           std::vector<std::string>::const_iterator end) {
    std::string text;
    for (auto it = begin; it != end; ++it) text += (text.empty() ? "" : "/") + *it;
    return text;
}

// How many leading components of `parts` name `folder`; 0 when they do not.
size_t FolderPrefix(const std::vector<std::string>& parts, const std::string& folder) {
    std::vector<std::string> prefix = HostComponents(folder);
    if (prefix.empty() || prefix.size() > parts.size() || !std::equal(prefix.begin(), prefix.end(), parts.begin()))
        return 0;
    return prefix.size();
}

// One call for a stretch of folders that holds no link: below the folder
// open as `root`, or (AT_FDCWD) an absolute path.
int OpenStretch(int root, const std::string& stretch) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | (root == AT_FDCWD ? 0 : RESOLVE_BENEATH);
    return static_cast<int>(::syscall(SYS_openat2, root, stretch.c_str(), &how, sizeof how));
}

std::string ReadLink(int folder, const char* name) {
    char target[PATH_MAX];
    ssize_t n = ::readlinkat(folder, name, target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

}  // namespace

PlaceToChange::~PlaceToChange() { Close(); }

void PlaceToChange::Close() {
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    checked_ = false;
}

bool PlaceToChange::Open(const char* name, bool followLast) {
    ResolvedPath resolved;
    return ResolvePath(name, &resolved) && Open(resolved, followLast);
}

bool PlaceToChange::Open(const ResolvedPath& resolved, bool followLast) {
    return Walk(resolved.host, followLast, resolved.noLinks ? &resolved : nullptr);
}

bool PlaceToChange::OpenHost(const std::string& hostPath, bool followLast) {
    return Walk(hostPath, followLast, nullptr);
}

bool PlaceToChange::Walk(const std::string& hostPath, bool followLast, const ResolvedPath* seen) {
    Close();
    auto machine = CurrentMachine();
    std::string host = NormalHostPath(hostPath);
    std::string drive = machine ? MachineFolderOf(host) : "/";
    if (drive == "/" && machine && !machine->hostDriveWritable) return Refused();
    size_t slash = host.rfind('/');
    std::string parent = slash == 0 ? "/" : host.substr(0, slash);
    if (drive == "/" || host == drive) {
        // The host's folders as they stand: without a machine, on a
        // writable Z:, or the drive's folder itself.
        int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            SetLastPathError(errno, host);
            return false;
        }
        Take(folder, host.substr(slash + 1), host, drive != "/", false);
        return true;
    }
    // The usual case in one call: no link from the host's root to the
    // place's folder, the drive's own path included (a normal path, without
    // ".."), so that folder lies below the drive's.
    int folder = OpenStretch(AT_FDCWD, parent);
    if (folder >= 0) {
        if (Take(folder, host.substr(slash + 1), host, true, followLast, seen)) return true;
        ::close(folder);
    }
    int root = ::open(drive.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        SetLastPathError(errno, host);
        return false;
    }
    // Else from the drive's folder, a stretch without links at once, then
    // one component at a time.
    std::vector<std::string> rest = HostComponents(std::string_view(host).substr(drive.size() + 1));
    std::vector<std::string> at;  // the folders walked below the drive's, none a link
    int here = root;
    auto moveTo = [&](int fd) {
        if (here != root) ::close(here);
        here = fd;
    };
    if (rest.size() > 1) {
        int fd = OpenStretch(root, JoinComponents(rest.begin(), rest.end() - 1));
        if (fd >= 0) {
            moveTo(fd);
            at.assign(rest.begin(), rest.end() - 1);
            rest.erase(rest.begin(), rest.end() - 1);
        }
    }
    std::string realDrive;
    int links = 0;
    int err = EISDIR;  // a link to the drive's folder itself, or what ".." ends in
    while (!rest.empty()) {
        const std::string part = rest.front();
        if (part == ".") {
            rest.erase(rest.begin());
            continue;
        }
        if (part == "..") {
            // The folder above one reached without links, found again from
            // the drive's folder rather than by "..", which a move could
            // have led elsewhere.
            if (at.empty()) {
                err = EACCES;
                break;
            }
            at.pop_back();
            rest.erase(rest.begin());
            int fd = at.empty() ? root : OpenStretch(root, JoinComponents(at.begin(), at.end()));
            if (fd < 0) {
                err = errno;
                break;
            }
            moveTo(fd);
            continue;
        }
        std::string target;
        if (rest.size() == 1) {
            // The place itself: a link is followed only when asked to.
            std::string placeHost = drive;
            for (const auto& folder : at) placeHost += "/" + folder;
            if (Take(here, part, placeHost + "/" + part, true, followLast)) {
                if (here != root) ::close(root);
                return true;
            }
            target = ReadLink(here, part.c_str());
        } else {
            int fd = ::openat(here, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            struct stat st;
            if (fd < 0 || ::fstat(fd, &st) != 0) {
                err = errno;
                if (fd >= 0) ::close(fd);
                break;
            }
            if (S_ISDIR(st.st_mode)) {
                moveTo(fd);
                at.push_back(part);
                rest.erase(rest.begin());
                continue;
            }
            if (S_ISLNK(st.st_mode)) target = ReadLink(fd, "");
            ::close(fd);
            if (!S_ISLNK(st.st_mode)) {
                err = ENOTDIR;
                break;
            }
        }
        // A link: where it leads is walked on from here (relative) or from
        // the drive's folder (absolute, when it lies there).
        if (target.empty() || ++links > kMaxLinks) {
            err = target.empty() ? EACCES : ELOOP;
            break;
        }
        rest.erase(rest.begin());
        std::vector<std::string> parts = HostComponents(target);
        if (target[0] == '/') {
            size_t skip = FolderPrefix(parts, drive);
            if (skip == 0) {
                if (realDrive.empty()) realDrive = RealPlace(drive);
                skip = FolderPrefix(parts, realDrive);
            }
            if (skip == 0) {
                err = EACCES;
                break;
            }
            parts.erase(parts.begin(), parts.begin() + static_cast<long>(skip));
            at.clear();
            moveTo(root);
        }
        rest.insert(rest.begin(), parts.begin(), parts.end());
    }
    moveTo(root);
    ::close(root);
    SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
    errno = err;
    return false;
}

bool PlaceToChange::Take(int folder, std::string name, std::string host, bool checked, bool followLink,
                         const ResolvedPath* seen) {
    struct stat st {};
    int err = 0;
    if (seen && (seen->found || seen->missing != 0)) {
        // Resolving looked at it (or found it missing in a kept folder): a
        // link put there since is met by O_NOFOLLOW, or renamed over.
        st = seen->st;
        err = seen->found ? 0 : seen->missing;
    } else if (::fstatat(folder, name.c_str(), &st, checked ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        err = errno;
    }
    if (err == 0 && followLink && S_ISLNK(st.st_mode)) return false;
    folder_ = folder;
    checked_ = checked;
    name_ = std::move(name);
    host_ = std::move(host);
    looked_ = st;
    lookedError_ = err;
    return true;
}

bool PlaceToChange::Looked(struct stat* st) const {
    if (lookedError_ != 0) {
        errno = lookedError_;
        return false;
    }
    *st = looked_;
    return true;
}

int PlaceToChange::OpenFile(int flags, unsigned mode) const {
    int fd = ::openat(folder_, name_.c_str(), flags | O_CLOEXEC | (checked_ ? O_NOFOLLOW : 0), mode);
    // A link put in the place's stead since the walk is refused.
    if (fd < 0 && checked_ && errno == ELOOP) errno = EACCES;
    return fd;
}

void PlaceToChange::Rename(std::string name) {
    host_.replace(host_.size() - name_.size(), name_.size(), name);
    name_ = std::move(name);
}

bool PlaceToChange::IsRoot() const {
    // A root is a folder, or a link where a drive's folder is one.
    if (lookedError_ != 0 || !(S_ISDIR(looked_.st_mode) || S_ISLNK(looked_.st_mode))) return false;
    std::vector<std::string> roots{"/"};
    if (auto machine = CurrentMachine()) {
        roots.push_back(machine->root);
        for (const auto& [letter, folder] : machine->drives) roots.push_back(folder);
        for (const auto& [share, folder] : machine->uncShares) roots.push_back(folder);
    }
    std::string host = NormalHostPath(host_);
    for (const std::string& root : roots) {
        if (NormalHostPath(root) == host) return true;
        struct stat st;
        if (S_ISDIR(looked_.st_mode) && ::stat(root.c_str(), &st) == 0 && st.st_dev == looked_.st_dev &&
            st.st_ino == looked_.st_ino)
            return true;
    }
    return false;
}

bool PlaceToChange::Stat(struct stat* st) const {
    return ::fstatat(folder_, name_.c_str(), st, checked_ ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

}  // namespace vpr::win

using vpr::win::CurrentDirectoryData;

extern "C" DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                                         LPSTR* lpFilePart) {
    std::string full;
    if (!vpr::win::FullWindowsPath(lpFileName, &full)) return 0;
    if (nBufferLength < full.size() + 1 || lpBuffer == nullptr) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(lpBuffer, full.c_str(), full.size() + 1);
    if (lpFilePart) {
        std::string folder, name;
        vpr::win::SplitLastComponent(full, &folder, &name);
        *lpFilePart = name.empty() ? nullptr : lpBuffer + (full.size() - name.size());
    }
    return static_cast<DWORD>(full.size());
}

extern "C" DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string current = vpr::win::CurrentDirectory();
    if (nBufferLength < current.size() + 1 || lpBuffer == nullptr) return static_cast<DWORD>(current.size() + 1);
    std::memcpy(lpBuffer, current.c_str(), current.size() + 1);
    return static_cast<DWORD>(current.size());
}

extern "C" BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    vpr::win::ResolvedPath resolved;
    if (!vpr::win::ResolvePath(lpPathName, &resolved)) return FALSE;
    struct stat st;
    if (::stat(resolved.host.c_str(), &st) != 0) {
        vpr::win::SetLastPathError(errno, resolved.host);
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    vpr::win::CurrentDirectory();  // ties the state to this machine first
    auto& s = CurrentDirectoryData();
    std::lock_guard lock(s.mutex);
    s.windows = resolved.windows;
    if (s.windows.size() > 3 && s.windows.back() == '\\') s.windows.pop_back();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
