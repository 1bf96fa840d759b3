#include "folder_name_index.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "file_change_counter.h"
#include "vpr/machine/code_page.h"

namespace vpr::win {

namespace {

// A kept folder: names made, removed or renamed in it, or itself renamed or
// removed.
constexpr uint32_t kNamesMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF;
// A folder above it: renamed or removed, so the path leads elsewhere; and
// its names removed or renamed, since a folder that is removed or replaced
// while something holds it (a current folder in it, a file in it open)
// reports nothing itself until the last holder lets go.
constexpr uint32_t kAboveMask = IN_MOVE_SELF | IN_DELETE_SELF | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

bool IsDots(std::string_view name) { return name == "." || name == ".."; }

void AddName(std::vector<std::string>* names, std::string name) {
    auto at = std::lower_bound(names->begin(), names->end(), name);
    if (at == names->end() || *at != name) names->insert(at, std::move(name));
}

// Reads the folder for the names that are `name` without regard to case.
std::vector<std::string> ReadSameNames(const std::string& folder, const std::string& name, unsigned codePage) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view entryName = entry->d_name;
        // Case folding keeps every character's length.
        if (entryName.size() != name.size() || IsDots(entryName)) continue;
        if (vpr::machine::SameNoCase(entryName, name, codePage)) AddName(&names, std::string(entryName));
    }
    ::closedir(dir);
    return names;
}

}  // namespace

FolderNameIndex& FolderNameIndex::Instance() {
    static auto* index = new FolderNameIndex;  // outlives every caller at exit
    return *index;
}

FolderNameIndex::FolderNameIndex() {
    // The child of a fork shares its parent's queue: it starts afresh.
    ::pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                     [] {
                         Instance().Reset();
                         Instance().unavailable_ = false;
                         Instance().mutex_.unlock();
                     });
}

bool FolderNameIndex::Open() {
    if (fd_ >= 0) return true;
    if (unavailable_) return false;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    unavailable_ = fd_ < 0;
    return fd_ >= 0;
}

void FolderNameIndex::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    folders_.clear();
    watched_.clear();
    paths_.clear();
}

std::vector<std::string> FolderNameIndex::SameNames(const std::string& folder, const std::string& name,
                                                    unsigned codePage) {
    std::string folded = vpr::machine::FoldNoCase(name, codePage);
    {
        std::lock_guard lock(mutex_);
        if (const auto* names = Indexed(folder, folded, codePage)) return *names;
    }
    return ReadSameNames(folder, name, codePage);
}

bool FolderNameIndex::KeptSameNames(const std::string& folder, const std::string& name, unsigned codePage,
                                    std::vector<std::string>* same) {
    std::lock_guard lock(mutex_);
    // Reports only ever drop folders: one not kept now is not kept after
    // them, and is answered without reading the queue.
    if (fd_ < 0 || codePage != codePage_ || !folders_.contains(folder)) return false;
    TakeReports();
    auto it = folders_.find(folder);
    if (it == folders_.end()) return false;
    auto found = it->second.find(vpr::machine::FoldNoCase(name, codePage));
    if (found == it->second.end()) {
        same->clear();
    } else {
        *same = found->second;
    }
    return true;
}

// The kept names of `folder` folded as `folded`, reading the folder when it
// is not kept yet; null when it cannot be kept.
const std::vector<std::string>* FolderNameIndex::Indexed(const std::string& folder, const std::string& folded,
                                                         unsigned codePage) {
    static const std::vector<std::string> kNone;
    if (codePage != codePage_) {
        folders_.clear();
        codePage_ = codePage;
    }
    TakeReports();
    auto it = folders_.find(folder);
    if (it == folders_.end()) {
        if (!PlainPath(folder + "/x") || !Open() || !LocalFileSystem(folder)) return nullptr;
        // The folders above first, then the folder, then its names: a
        // change from the watch on is reported and taken in below.
        for (size_t end = folder.rfind('/'); end > 0; end = folder.rfind('/', end - 1))
            if (!Watch(folder.substr(0, end), kAboveMask)) return nullptr;
        if (!Watch(folder, kNamesMask)) return nullptr;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return nullptr;
        Names names;
        while (dirent* entry = ::readdir(dir)) {
            if (!IsDots(entry->d_name))
                AddName(&names[vpr::machine::FoldNoCase(entry->d_name, codePage)], entry->d_name);
        }
        ::closedir(dir);
        folders_[folder] = std::move(names);
        TakeReports();
        it = folders_.find(folder);
        if (it == folders_.end()) return nullptr;  // moved or removed meanwhile
    }
    auto found = it->second.find(folded);
    return found == it->second.end() ? &kNone : &found->second;
}

bool FolderNameIndex::Watch(const std::string& path, uint32_t mask) {
    auto it = watched_.find(path);
    if (it != watched_.end() && (it->second.mask & mask) == mask) return true;
    // IN_DONT_FOLLOW with IN_ONLYDIR refuses a symbolic link.
    int wd = ::inotify_add_watch(fd_, path.c_str(), mask | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD);
    if (wd < 0) return false;
    Watched& watched = watched_[path];
    watched.wd = wd;
    watched.mask |= mask;
    paths_[wd] = path;
    return true;
}

// Drops the path and everything below it: they may now lead elsewhere.
void FolderNameIndex::ForgetBelow(const std::string& path) {
    std::string below = path + "/";
    auto under = [&](const std::string& p) { return p == path || p.compare(0, below.size(), below) == 0; };
    for (auto w = watched_.begin(); w != watched_.end();) {
        if (under(w->first)) {
            paths_.erase(w->second.wd);
            w = watched_.erase(w);
        } else {
            ++w;
        }
    }
    for (auto f = folders_.begin(); f != folders_.end();) f = under(f->first) ? folders_.erase(f) : std::next(f);
}

void FolderNameIndex::TakeReports() {
    if (fd_ < 0) return;
    // What was queued when the look-up began is all it must see. The queue
    // is read without asking its size first: a read that leaves room for
    // the largest report has emptied it (the kernel hands over every report
    // that fits), and an empty queue answers EAGAIN. Only when a read fills
    // the buffer is the size asked, and no more than that is read, so that
    // a host process that keeps changing a watched folder cannot keep the
    // look-up going.
    constexpr size_t kLargestReport = sizeof(inotify_event) + NAME_MAX + 1;
    alignas(inotify_event) char buffer[16384];
    bool sized = false;
    size_t left = 0;  // once sized: the bytes of whole reports still to read
    while (!sized || left > 0) {
        ssize_t n = ::read(fd_, buffer, sized ? std::min(sizeof buffer, left) : sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) {
                // A queue that cannot be read reports nothing more.
                Reset();
                unavailable_ = true;
            }
            return;
        }
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                Reset();  // reports were lost: keep nothing
                return;
            }
            Take(*event);
        }
        if (sized) {
            left -= std::min(left, static_cast<size_t>(n));
        } else {
            if (static_cast<size_t>(n) + kLargestReport <= sizeof buffer) return;
            int queued = 0;
            sized = true;
            left = ::ioctl(fd_, FIONREAD, &queued) == 0 ? static_cast<size_t>(queued) : 0;
        }
    }
}

// One report: a kept folder's name made or gone, or a watched folder moved
// or removed.
void FolderNameIndex::Take(const ::inotify_event& event) {
    auto path = paths_.find(event.wd);
    if (path == paths_.end()) return;
    if (event.mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT)) {
        ForgetBelow(std::string(path->second));
        return;
    }
    if (event.len == 0) return;
    const std::string& at = path->second;  // a parent: ForgetBelow keeps it
    if ((event.mask & IN_ISDIR) && (event.mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) {
        // A folder on the way to kept ones went or was replaced (a folder
        // goes before anything takes its name): what is kept below that
        // name answered for the old one.
        std::string child = (at == "/" ? "/" : at + "/") + event.name;
        if (watched_.contains(child)) ForgetBelow(child);
    }
    auto folder = folders_.find(at);
    if (folder == folders_.end()) return;
    std::string name = event.name;
    std::string folded = vpr::machine::FoldNoCase(name, codePage_);
    auto& names = folder->second[folded];
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        AddName(&names, std::move(name));
    } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        if (names.empty()) folder->second.erase(folded);
    }
}

}  // namespace vpr::win
