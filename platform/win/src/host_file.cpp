/*
 * Gives one host file descriptor a current position and a read buffer, reporting Windows error
 * codes. Every public method takes mutex_, so position_ and buffer_ change together. Read serves
 * small requests from buffer_, which holds the file's bytes from bufferStart_ on, while Write,
 * Truncate and Close empty it, so it never outlives a change made through this handle. Write first
 * asks Fitting how much of the request the shared DiskSpace quota allows, writes that much at
 * position_ and reports ERROR_DISK_FULL for the rest.
 */
#include "host_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vpr/machine/kill_point.h"
#include "vpr/win/error.h"
#include "vpr/win/file.h"

namespace vpr::win {

HostFile::HostFile(int fd, std::shared_ptr<void> shareToken, std::shared_ptr<DiskSpace> space)
    : fd_(fd), shareToken_(std::move(shareToken)), space_(std::move(space)) {}

// Write calls this with mutex_ held. Growth past the file's current size is taken from the shared
// quota under the quota's own mutex, and the count is cut to what the quota allows. For example,
// size 100, position 90, count 20 and 5 bytes left give end 110 and growth 10, which is over 5, so
// the limit 105 cuts count to 15 and growth to 5, leaving 0. Without space_, or when fstat fails,
// nothing is reserved and the count stands.
uint32_t HostFile::Fitting(uint32_t count, uint64_t* growth) {
    *growth = 0;
    if (!space_) return count;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return count;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    std::lock_guard lock(space_->mutex);
    uint64_t end = position_ + count;
    if (end <= size) return count;
    uint64_t grow = end - size;
    if (grow > space_->bytesLeft) {
        uint64_t limit = size + space_->bytesLeft;
        // A position already past the limit gets a count of 0.
        count = limit > position_ ? static_cast<uint32_t>(limit - position_) : 0;
        grow = position_ + count > size ? position_ + count - size : 0;
    }
    space_->bytesLeft -= grow;
    *growth = grow;
    return count;
}

HostFile::~HostFile() {
    if (fd_ >= 0) ::close(fd_);
}

DWORD HostFile::Read(void* buffer, uint32_t count, uint32_t* done) {
    std::lock_guard lock(mutex_);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t copied = 0;
    // A read from the host that comes back short has met the end of the file
    // (or of what a pipe holds now): the call returns what it has, as
    // ReadFile does, without asking again only to be told so.
    bool atEnd = false;
    while (copied < count) {
        uint64_t bufferEnd = bufferStart_ + buffer_.size();
        // The request is served from the buffer while position_ falls inside the bytes it holds;
        // after a Seek elsewhere it simply misses.
        if (position_ >= bufferStart_ && position_ < bufferEnd) {
            size_t offset = position_ - bufferStart_;
            size_t n = std::min<size_t>(count - copied, buffer_.size() - offset);
            std::memcpy(out + copied, buffer_.data() + offset, n);
            copied += n;
            position_ += n;
            continue;
        }
        uint32_t left = count - copied;
        if (left >= kBufferSize) {
            // Large reads bypass the buffer.
            ssize_t n = ::pread(fd_, out + copied, left, static_cast<off_t>(position_));
            if (n < 0) {
                if (errno == EINTR) continue;
                *done = copied;
                return ErrorFromErrno(errno);
            }
            if (n == 0) break;
            copied += static_cast<uint32_t>(n);
            position_ += static_cast<uint64_t>(n);
            if (static_cast<uint32_t>(n) < left) break;
            continue;
        }
        // The last fill came back short, so another would find nothing more.
        if (atEnd) break;
        buffer_.resize(kBufferSize);
        ssize_t n = ::pread(fd_, buffer_.data(), kBufferSize, static_cast<off_t>(position_));
        if (n < 0) {
            // The buffer is cleared before the retry, so bytes never filled by the failed read are
            // not served as data.
            buffer_.clear();
            if (errno == EINTR) continue;
            *done = copied;
            return ErrorFromErrno(errno);
        }
        buffer_.resize(static_cast<size_t>(n));
        bufferStart_ = position_;
        if (n == 0) break;
        atEnd = static_cast<size_t>(n) < kBufferSize;
    }
    *done = copied;
    return ERROR_SUCCESS;
}

DWORD HostFile::Write(const void* buffer, uint32_t count, uint32_t* done) {
    vpr::machine::KillPoint(vpr::machine::FileStep::Write);
    std::lock_guard lock(mutex_);
    // The buffer is dropped so a later Read cannot return bytes that this write replaces.
    buffer_.clear();
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint64_t growth = 0;
    uint32_t fitting = Fitting(count, &growth);
    uint32_t written = 0;
    while (written < fitting) {
        ssize_t n = ::pwrite(fd_, in + written, fitting - written,
                             static_cast<off_t>(position_));
        if (n < 0) {
            if (errno == EINTR) continue;
            *done = written;
            // A handle opened for reading only refuses writes as Windows does.
            return errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
        }
        written += static_cast<uint32_t>(n);
        position_ += static_cast<uint64_t>(n);
    }
    *done = written;
    // A request the quota cut short reads as a full disk, and done tells how much was written.
    return written < count ? ERROR_DISK_FULL : ERROR_SUCCESS;
}

DWORD HostFile::Seek(int64_t offset, int origin, uint64_t* position) {
    std::lock_guard lock(mutex_);
    int64_t base;
    if (origin == FILE_BEGIN) {
        base = 0;
    } else if (origin == FILE_CURRENT) {
        base = static_cast<int64_t>(position_);
    } else if (origin == FILE_END) {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
        base = st.st_size;
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    // A position beyond the end is kept; only one before the start is refused.
    if (base + offset < 0) return ERROR_NEGATIVE_SEEK;
    position_ = static_cast<uint64_t>(base + offset);
    *position = position_;
    return ERROR_SUCCESS;
}

DWORD HostFile::Truncate() {
    std::lock_guard lock(mutex_);
    buffer_.clear();
    if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0) return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD HostFile::Size(uint64_t* size) {
    std::lock_guard lock(mutex_);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
    *size = static_cast<uint64_t>(st.st_size);
    return ERROR_SUCCESS;
}

DWORD HostFile::Close() {
    std::lock_guard lock(mutex_);
    buffer_.clear();
    int fd = fd_;
    // fd_ is set to -1 first so the destructor does not close the descriptor a second time.
    fd_ = -1;
    shareToken_.reset();
    if (fd >= 0 && ::close(fd) != 0) return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

}  // namespace vpr::win
