#include "vpr/machine/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vpr/machine/kill_point.h"

namespace vpr::machine {

namespace {

std::atomic<WriteLimit> g_limit{nullptr};
std::atomic<unsigned> g_counter{0};
std::atomic<uint64_t> g_flushes{0};

// The process id for temporary names, asked of the kernel once per process
// (a child of fork asks again), since a copy of many small files makes one
// temporary name each.
std::atomic<pid_t> g_pid{0};

pid_t ProcessId() {
    static const bool reset = [] {
        ::pthread_atfork(nullptr, nullptr, [] { g_pid.store(0); });
        return true;
    }();
    (void)reset;
    pid_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = ::getpid();
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

}  // namespace

void SetWriteLimit(WriteLimit limit) { g_limit.store(limit); }

uint64_t WritableBytes(const std::string& hostPath, uint64_t bytes) {
    WriteLimit limit = g_limit.load();
    return limit ? limit(hostPath, bytes) : bytes;
}

AtomicFile::AtomicFile(std::string hostPath) : path_(std::move(hostPath)) {}

AtomicFile::AtomicFile(int folder, std::string name, std::string hostPath)
    : path_(std::move(hostPath)), folder_(folder), name_(std::move(name)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    Discard();
    return false;
}

void AtomicFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlinkat(folder_ >= 0 ? folder_ : AT_FDCWD, temp_.c_str(), 0);
    temp_.clear();
}

std::string AtomicFile::ErrorText() const {
    return "cannot write " + path_ + ": " + std::strerror(error_ != 0 ? error_ : EIO);
}

bool AtomicFile::Open() {
    if (error_ != 0 || fd_ >= 0) return Fail(EINVAL);
    if (!name_.empty()) {
        if (folder_ < 0) return Fail(EBADF);
        struct stat st {};
        if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Start(&st);
        return errno == ENOENT ? Start(nullptr) : Fail(errno);
    }
    if (path_.empty()) return Fail(ENOENT);
    if (path_[0] != '/') {
        // A relative name is taken once, from the folder current now.
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return Fail(errno);
        path_ = std::string(cwd) + (cwd[1] != '\0' ? "/" : "") + path_;
    }
    // A link is followed, so that the file it names is replaced, not the link.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path_.c_str(), resolved) != nullptr) path_ = resolved;
    }
    bool exists = ::stat(path_.c_str(), &st) == 0;
    return Start(exists ? &st : nullptr);
}

bool AtomicFile::OpenLooked(const struct stat* target) {
    if (error_ != 0 || fd_ >= 0) return Fail(EINVAL);
    if (name_.empty() && (path_.empty() || path_[0] != '/')) return Fail(EINVAL);
    if (!name_.empty() && folder_ < 0) return Fail(EBADF);
    return Start(target);
}

bool AtomicFile::Start(const struct stat* target) {
    mode_t mode = 0666;
    replacing_ = target != nullptr;
    // In a folder held open, the target is its name there; else its path.
    int at = folder_ >= 0 ? folder_ : AT_FDCWD;
    const char* targetName = folder_ >= 0 ? name_.c_str() : path_.c_str();
    if (folder_ >= 0 && replacing_ && S_ISLNK(target->st_mode)) return Fail(EACCES);
    if (replacing_ && !S_ISREG(target->st_mode) && !S_ISDIR(target->st_mode)) {
        // A device or a pipe (/dev/null, a terminal) is written as it is;
        // only its writes and close can be checked.
        replacing_ = false;
        fd_ = ::openat(at, targetName, O_WRONLY | O_CLOEXEC | (folder_ >= 0 ? O_NOFOLLOW : 0));
        return fd_ >= 0 || Fail(errno);
    }
    if (replacing_) {
        if (S_ISDIR(target->st_mode)) return Fail(EISDIR);
        // A file the user may not write is not replaced behind its back.
        if (::faccessat(at, targetName, W_OK, 0) != 0) return Fail(errno);
        mode = target->st_mode & 07777;
    }
    std::string folder;
    if (folder_ < 0) {
        size_t slash = path_.rfind('/');
        if (slash != std::string::npos) folder = path_.substr(0, slash + 1);
    }
    // A short name of its own, not the target's with more around it, so that
    // it fits wherever the target's name does.
    char name[64];
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(name, sizeof name, ".vpr%x.%x.tmp", static_cast<unsigned>(ProcessId()), g_counter++);
        temp_ = folder + name;
        fd_ = ::openat(at, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        int error = errno;
        temp_.clear();
        if (error != EEXIST) return Fail(error);
    }
    if (fd_ < 0) return Fail(EEXIST);
    if (replacing_ && ::fchmod(fd_, mode) != 0) return Fail(errno);
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    if (error_ != 0 || fd_ < 0) return Fail(EBADF);
    KillPoint(FileStep::Write);
    size_t allowed = static_cast<size_t>(WritableBytes(path_, bytes.size()));
    size_t done = 0;
    while (done < allowed) {
        ssize_t n = ::write(fd_, bytes.data() + done, allowed - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(errno);
        if (n == 0) return Fail(EIO);
        done += static_cast<size_t>(n);
    }
    written_ += done;
    // A file that will be flushed before the rename starts for the disk as
    // it grows, so that the flush waits for its last part only.
    constexpr uint64_t kWritebackStep = 8 << 20;
    if (replacing_ && written_ - writtenBack_ >= kWritebackStep) {
        (void)::sync_file_range(fd_, static_cast<off_t>(writtenBack_), static_cast<off_t>(written_ - writtenBack_),
                                SYNC_FILE_RANGE_WRITE);
        writtenBack_ = written_;
    }
    return allowed == bytes.size() || Fail(ENOSPC);
}

bool AtomicFile::Commit() {
    if (error_ != 0 || fd_ < 0) return Fail(EBADF);
    // A file that replaces another reaches the disk before the name moves.
    if (replacing_ && !FlushToDisk(fd_)) return Fail(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(errno);
    if (temp_.empty()) return true;  // a device or pipe, written in place
    KillPoint(FileStep::Rename);
    int at = folder_ >= 0 ? folder_ : AT_FDCWD;
    if (::renameat(at, temp_.c_str(), at, folder_ >= 0 ? name_.c_str() : path_.c_str()) != 0) return Fail(errno);
    temp_.clear();
    return true;
}

bool FlushToDisk(int fd) {
    g_flushes.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd) == 0;
}

uint64_t FlushesMade() { return g_flushes.load(std::memory_order_relaxed); }

bool WriteFileAtomically(const std::string& hostPath, std::string_view bytes, std::string* error) {
    AtomicFile file(hostPath);
    if (file.Open() && file.Write(bytes) && file.Commit()) return true;
    if (error) *error = file.ErrorText();
    return false;
}

}  // namespace vpr::machine

namespace vpr::machine {

bool CloseStandardOutput(std::string* error) {
    bool ok = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    int cause = ok ? 0 : errno;
    if (std::fclose(stdout) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (!ok && error) *error = std::string("cannot write the standard output: ") + std::strerror(cause != 0 ? cause : EIO);
    return ok;
}

}  // namespace vpr::machine
