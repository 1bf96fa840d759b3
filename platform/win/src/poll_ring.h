// Tells, by a look at memory and without a system call, whether a descriptor
// has become readable since it was armed: one poll request on an io_uring
// whose work the kernel defers to the thread that made the ring. The kernel
// marks that deferred work in the ring's memory (IORING_SQ_TASKRUN) from
// inside the call that makes the descriptor readable, before that call
// returns, whichever process makes it; and the work is only done, and the
// mark only cleared, when that thread collects it here.
//
// Only the thread that made the ring may use it (a thread of its own for
// each ring, as the kernel wants of deferred work); the others ask the
// descriptor with a system call, as where the kernel has no such ring. A
// child made by fork() forgets its parent's ring.
#pragma once

#include <cstdint>

struct io_uring_sqe;

namespace vpr::win {

class PollRing {
public:
    PollRing() = default;
    PollRing(const PollRing&) = delete;
    PollRing& operator=(const PollRing&) = delete;
    ~PollRing() { Close(); }

    // Makes the ring for the calling thread; false when the kernel offers none.
    bool Open();
    // Closes the ring. After fork(), the child's copy of the parent's ring.
    void Close();
    // Whether the calling thread made the open ring.
    bool Mine() const;
    // Arms the poll for `fd` becoming readable; the ring is closed when the
    // kernel refuses it. The ring's thread only.
    void Arm(int fd);
    // True while the poll is armed and has seen nothing: the descriptor has
    // not become readable since it was armed (or since the last Collect with
    // the poll still armed). The ring's thread only.
    bool Quiet() const;
    // Takes what the poll reported: after this, Quiet() is false until the
    // poll is armed again, unless the poll is still armed and saw nothing.
    // The ring's thread only.
    void Collect();

private:
    int fd_ = -1;
    uint64_t id_ = 0;  // this ring's number in the process, never repeated
    bool armed_ = false;
    void* rings_ = nullptr;  // the submission and completion rings in one mapping
    unsigned long ringsSize_ = 0;
    io_uring_sqe* entries_ = nullptr;
    unsigned long entriesSize_ = 0;
    unsigned* sqFlags_ = nullptr;
    unsigned* sqTail_ = nullptr;
    unsigned* sqMask_ = nullptr;
    unsigned* sqArray_ = nullptr;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
};

}  // namespace vpr::win
