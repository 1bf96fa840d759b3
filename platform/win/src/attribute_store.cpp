/*
 * Keeps the Windows attributes that the host cannot hold in a text file named
 * AttributeStore::kFileName inside each folder, one line per name. Reads take a shared flock and
 * parse the whole file; changes take an exclusive flock, rewrite the whole file, and unlink it
 * once no entry is left. A name whose stored bits equal its default gets no entry. The attributes
 * reported join an entry, or the default, with the host mode. Changes go through a PlaceToChange's
 * folder descriptor, while reads go by path.
 */
#include "attribute_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "vpr/win/file.h"

namespace vpr::win {

namespace {

// A file's read-only bit is not stored, since the owner write bit gives it; a folder's has no host
// counterpart, so it is kept here.
constexpr DWORD kStoredForFile = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kStoredForFolder = kStoredForFile | FILE_ATTRIBUTE_READONLY;

// A plain file with only archive set therefore needs no entry.
DWORD DefaultFor(bool isFolder) { return isFolder ? 0 : FILE_ATTRIBUTE_ARCHIVE; }

// "a/b" gives "a" and "b"; "/x" gives "/" and "x"; "x" gives "." and "x".
void Split(const std::string& hostPath, std::string* folder, std::string* name) {
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = hostPath;
    } else {
        *folder = slash == 0 ? "/" : hostPath.substr(0, slash);
        *name = hostPath.substr(slash + 1);
    }
}

// Special-cased so that the root gives "/name" rather than "//name".
std::string StorePath(const std::string& folder) {
    return folder == "/" ? std::string("/") + AttributeStore::kFileName : folder + "/" + AttributeStore::kFileName;
}

// One line per entry: the attributes in hex, a tab, the name.
std::map<std::string, DWORD> Parse(const std::string& text) {
    std::map<std::string, DWORD> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        char* stop = nullptr;
        // The hex number must end exactly at the tab ("22\tA.TXT" gives A.TXT = 0x22; "2z\tA" is
        // skipped); a later line for a name overwrites an earlier one.
        unsigned long value = std::strtoul(line.c_str(), &stop, 16);
        if (stop != line.c_str() + tab) continue;
        entries[line.substr(tab + 1)] = static_cast<DWORD>(value);
    }
    return entries;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    off_t offset = 0;
    // pread leaves the descriptor's offset alone; a read error ends the loop with what was read so
    // far.
    while ((n = ::pread(fd, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

// The store of a folder: by its path, or in a folder held open as `at`.
struct StoreFile {
    int at = AT_FDCWD;
    std::string path;
};

StoreFile StoreOf(const std::string& folder) { return {AT_FDCWD, StorePath(folder)}; }
StoreFile StoreOf(const PlaceToChange& place) { return {place.folder(), AttributeStore::kFileName}; }

std::map<std::string, DWORD> ReadStore(const StoreFile& store) {
    int fd = ::openat(store.at, store.path.c_str(), O_RDONLY | O_CLOEXEC);
    // A store that is missing or cannot be opened reads as no entries, so every name takes its
    // default.
    if (fd < 0) return {};
    ::flock(fd, LOCK_SH);
    auto entries = Parse(ReadAll(fd));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return entries;
}

// Changes the store of one folder under its lock; an empty store goes away.
template <class Change>
bool Update(const StoreFile& store, Change change) {
    // Held open, the folder is the one the drive check walked to, and a link
    // in the store's place is not followed.
    int fd = ::openat(store.at, store.path.c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | (store.at == AT_FDCWD ? 0 : O_NOFOLLOW), 0666);
    // O_CREAT makes the file even for a change that leaves it empty, which the unlink below then
    // removes.
    if (fd < 0) return false;
    ::flock(fd, LOCK_EX);
    auto entries = Parse(ReadAll(fd));
    change(entries);
    std::string text;
    for (const auto& [name, value] : entries) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(value));
        text += std::string(hex) + "\t" + name + "\n";
    }
    bool ok = true;
    // The file is unlinked while still locked, and a failed unlink still counts as success.
    if (text.empty()) {
        ::unlinkat(store.at, store.path.c_str(), 0);
    } else {
        // Truncating first keeps a shorter text from leaving the tail of the old one behind.
        ok = ::ftruncate(fd, 0) == 0 &&
             ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

// Keeps the stored part (`kept`) of `attributes` for `name`, or no entry
// when that is the default.
bool Set(const StoreFile& store, const std::string& name, DWORD kept, DWORD fallback, DWORD attributes) {
    DWORD stored = attributes & kept;
    if (stored == fallback) {
        // Looking first avoids Update creating a store only to delete it when the name had no
        // entry.
        if (ReadStore(store).count(name) == 0) return true;
        return Update(store, [&](std::map<std::string, DWORD>& entries) { entries.erase(name); });
    }
    return Update(store, [&](std::map<std::string, DWORD>& entries) { entries[name] = stored; });
}

}  // namespace

DWORD AttributeStore::Attributes(const std::string& hostPath, const struct stat& st) {
    std::string folder, name;
    Split(hostPath, &folder, &name);
    return Attributes(ReadStore(StoreOf(folder)), name, st);
}

std::map<std::string, DWORD> AttributeStore::ReadFolder(const std::string& folder) { return ReadStore(StoreOf(folder)); }

DWORD AttributeStore::Attributes(const std::map<std::string, DWORD>& folderStore, const std::string& name,
                                 const struct stat& st) {
    auto it = folderStore.find(name);
    return Attributes(it == folderStore.end() ? std::nullopt : std::optional<DWORD>(it->second), st);
}

std::optional<DWORD> AttributeStore::Entry(const std::string& hostPath) {
    std::string folder, name;
    Split(hostPath, &folder, &name);
    auto entries = ReadStore(StoreOf(folder));
    auto it = entries.find(name);
    return it == entries.end() ? std::nullopt : std::optional<DWORD>(it->second);
}

DWORD AttributeStore::Attributes(std::optional<DWORD> entry, const struct stat& st) {
    bool isFolder = S_ISDIR(st.st_mode);
    DWORD attributes = entry ? *entry : DefaultFor(isFolder);
    // Example: a file with entry HIDDEN and mode 0444 gives HIDDEN | READONLY; a folder without an
    // entry gives DIRECTORY alone.
    attributes &= isFolder ? kStoredForFolder : kStoredForFile;
    if (isFolder) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (!(st.st_mode & S_IWUSR)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    // No bits at all is reported as FILE_ATTRIBUTE_NORMAL.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool AttributeStore::Store(const PlaceToChange& place, bool isFolder, DWORD attributes) {
    return Set(StoreOf(place), place.name(), isFolder ? kStoredForFolder : kStoredForFile, DefaultFor(isFolder),
               attributes);
}

// With kept and fallback both 0, stored always equals fallback, so this only removes the entry.
void AttributeStore::Forget(const PlaceToChange& place) { Set(StoreOf(place), place.name(), 0, 0, 0); }

void AttributeStore::Move(const PlaceToChange& from, const PlaceToChange& to) {
    auto entries = ReadStore(StoreOf(from));
    auto it = entries.find(from.name());
    if (it == entries.end()) {
        // The target could still hold an entry under that name, so it is dropped to give the moved
        // place its defaults.
        Forget(to);
        return;
    }
    DWORD value = it->second;
    // Written to the target before the source is forgotten, so for a moment both folders hold the
    // entry.
    Update(StoreOf(to), [&](std::map<std::string, DWORD>& target) { target[to.name()] = value; });
    Forget(from);
}

}  // namespace vpr::win
