// The full disks tests inject (vpr/win/file_fault.h) as SQLite stores meet
// them: a store opened beneath such a disk reaches its files through a VFS
// that lets them grow only by the space left, failing as a real full disk
// does (a short write is SQLITE_FULL, a shared-memory file that cannot grow
// SQLITE_IOERR_SHMSIZE).
#pragma once

#include <string>

namespace vpr::win {

// The name of that VFS when a disk-full fault covers `hostPath`, else null
// (the default VFS).
const char* DiskFullVfsFor(const std::string& hostPath);

}  // namespace vpr::win
