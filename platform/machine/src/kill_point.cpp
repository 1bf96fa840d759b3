/*
 * Arms a single kill from VPR_KILL_AT_STEP, read once per process, and counts the steps of each
 * kind in atomic counters; the step whose count equals N sends SIGKILL to this process.
 */
#include "vpr/machine/kill_point.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vpr::machine {

namespace {

constexpr const char* kKindNames[] = {"write", "rename", "delete"};
constexpr int kNoKind = -1;

struct KillAt {
    int kind = kNoKind;
    long step = 0;
};

KillAt ReadKillAt() {
    KillAt at;
    const char* text = std::getenv("VPR_KILL_AT_STEP");
    if (text == nullptr) return at;
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) return at;
    // An unknown kind leaves kind at kNoKind, so nothing is ever killed.
    for (int kind = 0; kind < 3; ++kind) {
        size_t length = std::strlen(kKindNames[kind]);
        if (static_cast<size_t>(colon - text) == length && std::strncmp(text, kKindNames[kind], length) == 0)
            at.kind = kind;
    }
    at.step = std::strtol(colon + 1, nullptr, 10);
    return at;
}

std::atomic<long> g_steps[3];

}  // namespace

void KillPoint(FileStep step) {
    static const KillAt at = ReadKillAt();
    int kind = static_cast<int>(step);
    if (at.kind != kind) return;
    // Counts start at 1, so an N of 0, a negative N or one that does not parse never fires.
    if (g_steps[kind].fetch_add(1) + 1 == at.step) ::kill(::getpid(), SIGKILL);
}

}  // namespace vpr::machine
