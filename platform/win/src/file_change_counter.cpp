#include "file_change_counter.h"

#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace vpr::win {

namespace {

// The file: its bytes, times, mode or links changed, or it was renamed or removed.
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// Its folder: a name made, removed or renamed in it (the file replaced or
// renamed away), or the folder itself renamed or removed.
constexpr uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF;
// A folder above it: renamed or removed, so the path leads elsewhere; and
// its names removed or renamed, since a folder on the way that is removed or
// replaced while something holds it reports nothing itself until the last
// holder lets go. Only a name that is a folder on the way counts.
constexpr uint32_t kAboveMask = IN_MOVE_SELF | IN_DELETE_SELF | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

bool LocalFileSystem(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case TMPFS_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

bool PlainPath(const std::string& path) {
    if (path.size() < 2 || path[0] != '/' || path.back() == '/' || path.rfind('/') == 0) return false;
    if (path.find("//") != std::string::npos || path.find("/./") != std::string::npos ||
        path.find("/../") != std::string::npos) {
        return false;
    }
    std::string leaf = path.substr(path.rfind('/') + 1);
    return leaf != "." && leaf != "..";
}

FileChangeCounter& FileChangeCounter::Instance() {
    static auto* counter = new FileChangeCounter;  // outlives every caller at exit
    return *counter;
}

FileChangeCounter::FileChangeCounter() {
    // The child of a fork shares its parent's queue; it must neither take
    // the parent's reports nor trust its copies to them.
    ::pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                     [] {
                         Instance().AfterFork();
                         Instance().mutex_.unlock();
                     });
}

void FileChangeCounter::AfterFork() {
    ring_.Close();
    ringTried_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unavailable_ = false;
    folders_.clear();
    folderPaths_.clear();
    ++count_;  // no copy of the parent's moments answers here
}

bool FileChangeCounter::Open() {
    if (fd_ >= 0) return true;
    if (unavailable_) return false;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    unavailable_ = fd_ < 0;
    return fd_ >= 0;
}

bool FileChangeCounter::Watch(const std::string& hostPath, uint64_t* moment) {
    std::lock_guard lock(mutex_);
    if (!PlainPath(hostPath) || !Open()) return false;
    // What is queued is taken in first: a folder kept by the path that has
    // gone since is forgotten before it could stand for the one there now.
    CountLocked();
    // The folders first, its own and then each one above.
    size_t slash = hostPath.rfind('/');
    for (size_t end = slash; end > 0; end = hostPath.rfind('/', end - 1)) {
        std::string folder = hostPath.substr(0, end);
        if (!WatchFolder(folder, end == slash ? kFolderMask : kAboveMask, end == slash)) return false;
    }
    // A change to the file from here on is either reported on the file's own
    // watch or, when the file is replaced, on its folder's.
    *moment = CountLocked();
    struct stat st {};
    if (::inotify_add_watch(fd_, hostPath.c_str(), kFileMask | IN_DONT_FOLLOW | IN_MASK_ADD) < 0) {
        return errno == ENOENT;  // a file made later shows in the folder
    }
    // The watch is on the name's own file; a symbolic link's target could
    // change unreported.
    return ::lstat(hostPath.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

bool FileChangeCounter::WatchFolder(const std::string& path, uint32_t mask, bool checkFileSystem) {
    auto it = folders_.find(path);
    if (it != folders_.end() && (it->second.mask & mask) == mask) return true;
    if (checkFileSystem && !LocalFileSystem(path)) return false;
    // IN_DONT_FOLLOW with IN_ONLYDIR refuses a symbolic link.
    int wd = ::inotify_add_watch(fd_, path.c_str(), mask | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD);
    if (wd < 0) return false;
    Folder& folder = folders_[path];
    folder.wd = wd;
    folder.mask |= mask;
    folderPaths_[wd] = path;
    return true;
}

void FileChangeCounter::ForgetFolder(int wd) {
    auto it = folderPaths_.find(wd);
    if (it == folderPaths_.end()) return;
    // The path and every folder below it may now lead to other folders.
    std::string below = it->second + "/";
    for (auto f = folders_.begin(); f != folders_.end();) {
        if (f->first == it->second || f->first.compare(0, below.size(), below) == 0) {
            // Its watch goes too, so that a folder that is no longer on the
            // way reports nothing more.
            ::inotify_rm_watch(fd_, f->second.wd);
            if (f->second.wd != wd) folderPaths_.erase(f->second.wd);
            f = folders_.erase(f);
        } else {
            ++f;
        }
    }
    folderPaths_.erase(it);
}

bool FileChangeCounter::Counts(const inotify_event& event) {
    auto it = folderPaths_.find(event.wd);
    if (it == folderPaths_.end()) return true;  // a watched file's own report
    if (event.mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT)) {
        ForgetFolder(event.wd);
        return true;
    }
    auto own = folders_.find(it->second);
    bool counts = own != folders_.end() && (own->second.mask & IN_CREATE) != 0;  // the folder of a watched file
    // A folder goes before anything takes its name.
    if (event.len > 0 && (event.mask & IN_ISDIR) && (event.mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) {
        auto child = folders_.find(it->second + "/" + event.name);
        if (child != folders_.end()) {
            ForgetFolder(child->second.wd);  // a folder on the way went or was replaced
            counts = true;
        }
    }
    return counts;
}

uint64_t FileChangeCounter::Count() {
    std::lock_guard lock(mutex_);
    return CountLocked();
}

uint64_t FileChangeCounter::CountLocked() {
    if (fd_ < 0) return count_;
    // The first thread to count makes the ring; on its thread a quiet ring
    // says that nothing was queued since the queue was last found empty.
    if (!ringTried_) {
        ringTried_ = true;
        ring_.Open();
    }
    bool mine = ring_.Mine();
    if (mine && ring_.Quiet()) return count_;
    // What the ring saw is taken before the queue is read, and the ring is
    // armed again after, so that a report queued in between is not missed:
    // a poll armed on a queue that has something completes at once.
    if (mine) ring_.Collect();
    uint64_t count = ReadQueue();
    if (ring_.Mine()) ring_.Arm(fd_);
    return count;
}

uint64_t FileChangeCounter::ReadQueue() {
    // Asking for the size of the queue costs less than a read that finds it
    // empty, the usual answer; a report queued before this call is counted
    // in it all the same.
    int queued = 0;
    bool sized = ::ioctl(fd_, FIONREAD, &queued) == 0;
    if (sized && queued == 0) return count_;
    // Only what was queued then is read (whole reports): a host process
    // that keeps changing a watched folder must not keep this call going.
    size_t left = sized ? static_cast<size_t>(queued) : SIZE_MAX;
    alignas(inotify_event) char buffer[4096];
    bool reported = false;
    while (left > 0) {
        ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) {
                // A queue that cannot be read reports nothing more: stop
                // trusting it.
                ring_.Close();
                ::close(fd_);
                fd_ = -1;
                unavailable_ = true;
                folders_.clear();
                folderPaths_.clear();
                reported = true;
            }
            break;
        }
        left -= std::min(left, static_cast<size_t>(n));
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (Counts(*event)) reported = true;
        }
    }
    if (reported) ++count_;
    return count_;
}

}  // namespace vpr::win
