/*
 * Drives a one-entry io_uring through raw system calls and reads its shared memory directly. Open
 * creates the ring with deferred task running, maps the submission and completion rings and the
 * entry array, and stamps the ring with the creating thread's number. Arm writes one poll request
 * and submits it; Quiet reads only shared memory; Collect runs the deferred work and consumes
 * completions, so the next Arm submits anew. Any failing call closes the ring.
 */
#include "poll_ring.h"

#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vpr::win {

namespace {

// Starts at zero and is pre-incremented, so a ring that is open has an id of 1 or more and never
// matches a thread that made none.
std::atomic<uint64_t> gRings{0};  // rings made by this process so far
thread_local uint64_t tRing = 0;  // the ring this thread made (0: none)

unsigned Load(unsigned* at) { return std::atomic_ref<unsigned>(*at).load(std::memory_order_acquire); }
void Store(unsigned* at, unsigned value) { std::atomic_ref<unsigned>(*at).store(value, std::memory_order_release); }

int Enter(int fd, unsigned submit, unsigned flags) {
    return static_cast<int>(::syscall(__NR_io_uring_enter, fd, submit, 0, flags, nullptr, 0));
}

}  // namespace

bool PollRing::Open() {
    Close();
    io_uring_params params{};
    // Completions are the calling thread's deferred work, marked in the ring
    // while they wait for it.
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
    // One entry: at most one poll is outstanding, because Arm returns while armed_ is set.
    fd_ = static_cast<int>(::syscall(__NR_io_uring_setup, 1, &params));
    if (fd_ < 0) return false;
    if (!(params.features & IORING_FEAT_SINGLE_MMAP)) {
        Close();
        return false;
    }
    // Both rings share one mapping, so its size is whichever ends later: the submission index
    // array or the completion entries.
    ringsSize_ = std::max<unsigned long>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                         params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    entriesSize_ = params.sq_entries * sizeof(io_uring_sqe);
    void* rings = ::mmap(nullptr, ringsSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQ_RING);
    void* entries = ::mmap(nullptr, entriesSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES);
    rings_ = rings == MAP_FAILED ? nullptr : rings;
    entries_ = entries == MAP_FAILED ? nullptr : static_cast<io_uring_sqe*>(entries);
    if (rings_ == nullptr || entries_ == nullptr) {
        Close();
        return false;
    }
    char* base = static_cast<char*>(rings_);
    sqFlags_ = reinterpret_cast<unsigned*>(base + params.sq_off.flags);
    sqTail_ = reinterpret_cast<unsigned*>(base + params.sq_off.tail);
    sqMask_ = reinterpret_cast<unsigned*>(base + params.sq_off.ring_mask);
    sqArray_ = reinterpret_cast<unsigned*>(base + params.sq_off.array);
    cqHead_ = reinterpret_cast<unsigned*>(base + params.cq_off.head);
    cqTail_ = reinterpret_cast<unsigned*>(base + params.cq_off.tail);
    id_ = ++gRings;
    tRing = id_;
    return true;
}

void PollRing::Close() {
    if (rings_ != nullptr) ::munmap(rings_, ringsSize_);
    if (entries_ != nullptr) ::munmap(entries_, entriesSize_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    id_ = 0;
    armed_ = false;
    rings_ = nullptr;
    entries_ = nullptr;
}

// A thread that made another ring, or none, holds a different number in tRing and gets false.
bool PollRing::Mine() const { return fd_ >= 0 && tRing == id_; }

void PollRing::Arm(int fd) {
    if (armed_) return;
    // The tail is read plainly because only this thread writes it; the release store at 187
    // publishes the filled entry before the kernel can see the new tail.
    unsigned tail = *sqTail_;
    unsigned index = tail & *sqMask_;
    io_uring_sqe& entry = entries_[index];
    std::memset(&entry, 0, sizeof entry);
    entry.opcode = IORING_OP_POLL_ADD;
    entry.fd = fd;
    entry.poll32_events = POLLIN;
    sqArray_[index] = index;
    Store(sqTail_, tail + 1);
    // A descriptor readable already completes the request at once.
    if (Enter(fd_, 1, 0) != 1) {
        Close();
        return;
    }
    armed_ = true;
}

bool PollRing::Quiet() const {
    // Nothing pending means no deferred work is flagged and every completion posted so far has
    // been consumed.
    return armed_ && (Load(sqFlags_) & IORING_SQ_TASKRUN) == 0 && Load(cqTail_) == *cqHead_;
}

void PollRing::Collect() {
    // Runs the deferred work, which posts the poll's completion.
    if (Enter(fd_, 0, IORING_ENTER_GETEVENTS) < 0) {
        Close();
        return;
    }
    unsigned tail = Load(cqTail_);
    // Moving the head to the tail consumes every completion; a poll request fires once, so it must
    // be armed again.
    if (tail != *cqHead_) {
        armed_ = false;
        Store(cqHead_, tail);
    }
}

}  // namespace vpr::win
