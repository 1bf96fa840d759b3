/*
 * Holds the faults tests inject as a list of host paths, each with a kind and, for a full disk, a
 * DiskSpace shared by every lookup beneath it. The list is made on first use and seeded from the
 * environment, so a started program sees its test's full disk; it is read and changed under one
 * mutex. Static initialization also installs FaultWriteLimit, so writes by the machine library
 * draw on the same DiskSpace.
 */
#include "fault_table.h"

#include <cstdlib>
#include <vector>

#include "vpr/machine/atomic_file.h"
#include "vpr/win/path.h"

namespace vpr::win {

namespace {

struct Fault {
    std::string hostPath;
    FileFault kind;
    std::shared_ptr<DiskSpace> space;
};

std::mutex g_mutex;

// A program a test starts finds its full disk in its environment.
std::vector<Fault>* FaultsFromEnvironment() {
    auto* faults = new std::vector<Fault>;
    const char* folder = std::getenv(kDiskFullVariable);
    // Only an absolute path is taken, and the seeded disk starts with no bytes left, so any growth
    // beneath it fails.
    if (folder != nullptr && folder[0] == '/')
        faults->push_back({folder, FileFault::DiskFull, std::make_shared<DiskSpace>()});
    return faults;
}

std::vector<Fault>& Faults() {
    // Allocated and never freed, so the list stays usable from other objects' destructors at exit.
    static auto* faults = FaultsFromEnvironment();
    return *faults;
}

bool Covers(const std::string& faultPath, const std::string& hostPath) {
    // Matches whole path components: fault /a/b covers /a/b and /a/b/c but not /a/bc, and fault /
    // covers every absolute path.
    return hostPath.compare(0, faultPath.size(), faultPath) == 0 &&
           (hostPath.size() == faultPath.size() || hostPath[faultPath.size()] == '/' || faultPath == "/");
}

// Output files and the journal, written by the machine library, see the same
// full disks as files written through handles.
uint64_t FaultWriteLimit(const std::string& hostPath, uint64_t bytes) {
    auto space = FaultTable::SpaceFor(hostPath);
    return space ? space->Take(bytes) : bytes;
}

// Runs at static initialization; the bool exists only so that the call happens.
const bool g_writeLimitSet = (vpr::machine::SetWriteLimit(&FaultWriteLimit), true);

}  // namespace

bool InjectFileFault(const char* name, FileFault fault, uint64_t bytesLeft) {
    std::string host;
    if (!ResolveHostPath(name, &host)) return false;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    std::shared_ptr<DiskSpace> space;
    if (fault == FileFault::DiskFull) {
        space = std::make_shared<DiskSpace>();
        space->bytesLeft = bytesLeft;
    }
    std::lock_guard lock(g_mutex);
    // Faults are only appended and lookups take the first match, so an earlier fault over a path
    // wins over a later one.
    Faults().push_back({host, fault, space});
    return true;
}

void ClearFileFaults() {
    std::lock_guard lock(g_mutex);
    Faults().clear();
}

bool FaultTable::Has(const std::string& hostPath, FileFault fault) {
    std::lock_guard lock(g_mutex);
    for (const auto& f : Faults())
        if (f.kind == fault && Covers(f.hostPath, hostPath)) return true;
    return false;
}

std::shared_ptr<DiskSpace> FaultTable::SpaceFor(const std::string& hostPath) {
    std::lock_guard lock(g_mutex);
    for (const auto& f : Faults())
        if (f.kind == FileFault::DiskFull && Covers(f.hostPath, hostPath)) return f.space;
    return nullptr;
}

}  // namespace vpr::win
