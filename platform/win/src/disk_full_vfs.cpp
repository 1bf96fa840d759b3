/*
 * Wraps SQLite's default VFS so that files beneath a disk-full fault can grow only by the
 * DiskSpace left. Registered builds, once, a copy of the default VFS whose xOpen is Open and whose
 * per-file size leaves room for a FaultFile followed by the default VFS's own file. Open lets the
 * default VFS open that trailing file, then places a FaultFile in front of it that points to it.
 * Every I/O method forwards to the trailing file; only Write and ShmMap first charge growth to the
 * shared DiskSpace.
 */
#include "disk_full_vfs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <new>

#include "fault_table.h"

namespace vpr::win {

namespace {

constexpr const char* kVfsName = "vpr-disk-full";

// A file of the VFS: the default VFS's file right behind it does the work.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    std::shared_ptr<DiskSpace> space;  // of the file's disk; null when it is not full
    std::string shmPath;
};

// The default VFS's file starts here, past the FaultFile rounded up to a multiple of 8 (a size of
// 50 gives 56); szOsFile adds this to the default's own size so that SQLite's buffer holds both.
constexpr size_t kRealOffset = (sizeof(FaultFile) + 7) / 8 * 8;

// Set by Registered before any Open can run, since Open is reached only through the VFS that
// Registered registers.
sqlite3_vfs* g_real = nullptr;

FaultFile* Of(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Of(file)->real; }
const sqlite3_io_methods* RealMethods(sqlite3_file* file) { return Real(file)->pMethods; }

int Close(sqlite3_file* file) {
    int result = RealMethods(file)->xClose(Real(file));
    // The FaultFile was placed by placement new in SQLite's buffer, so only its destructor runs
    // here, dropping the shared DiskSpace and the string; the memory stays SQLite's.
    Of(file)->~FaultFile();
    return result;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return RealMethods(file)->xRead(Real(file), buffer, amount, offset);
}

// A write that grows the file takes the space it grows by; what does not fit
// is not written, as a real full disk writes short.
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    FaultFile* f = Of(file);
    sqlite3_int64 size = 0;
    if (f->space && RealMethods(file)->xFileSize(Real(file), &size) == SQLITE_OK && offset + amount > size) {
        // Only bytes past the current end count. With a size of 100, a 50-byte write at offset 80
        // grows the file by 30; at offset 120 it grows it by 50, and the gap before it is not
        // charged.
        sqlite3_int64 growth = offset + amount - (offset > size ? offset : size);
        sqlite3_int64 fits = static_cast<sqlite3_int64>(f->space->Take(static_cast<uint64_t>(growth)));
        if (fits < growth) {
            // The bytes that fit are written from the start of the buffer: with 30 bytes of growth
            // and 10 left, a 50-byte write at 80 writes 30 bytes, up to offset 110.
            int written = amount - static_cast<int>(growth - fits);
            if (written > 0) RealMethods(file)->xWrite(Real(file), buffer, written, offset);
            // The short write's own result is dropped, so SQLITE_FULL is returned either way.
            return SQLITE_FULL;
        }
    }
    return RealMethods(file)->xWrite(Real(file), buffer, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) { return RealMethods(file)->xTruncate(Real(file), size); }
int Sync(sqlite3_file* file, int flags) { return RealMethods(file)->xSync(Real(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return RealMethods(file)->xFileSize(Real(file), size); }
int Lock(sqlite3_file* file, int level) { return RealMethods(file)->xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) { return RealMethods(file)->xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) { return RealMethods(file)->xCheckReservedLock(Real(file), out); }
int FileControl(sqlite3_file* file, int op, void* arg) { return RealMethods(file)->xFileControl(Real(file), op, arg); }
int SectorSize(sqlite3_file* file) { return RealMethods(file)->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return RealMethods(file)->xDeviceCharacteristics(Real(file)); }

// The shared-memory file grows a region at a time; a region that does not fit
// fails as the default VFS fails when the disk refuses it.
int ShmMap(sqlite3_file* file, int region, int regionSize, int extend, void volatile** out) {
    FaultFile* f = Of(file);
    if (f->space && extend) {
        struct stat st {};
        // A shared-memory file that does not exist yet counts as size 0.
        uint64_t size = ::stat(f->shmPath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        // This is the byte just past the requested region: region 2 of 32768 bytes needs the file
        // to reach 98304, and only what the file lacks is taken.
        uint64_t end = static_cast<uint64_t>(region + 1) * static_cast<uint64_t>(regionSize);
        if (end > size && f->space->Take(end - size) < end - size) {
            *out = nullptr;
            return SQLITE_IOERR_SHMSIZE;
        }
    }
    return RealMethods(file)->xShmMap(Real(file), region, regionSize, extend, out);
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return RealMethods(file)->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { RealMethods(file)->xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) { return RealMethods(file)->xShmUnmap(Real(file), deleteFlag); }

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    // An older default file has no fetch; a null page with SQLITE_OK makes SQLite read the page
    // instead.
    if (RealMethods(file)->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return RealMethods(file)->xFetch(Real(file), offset, amount, out);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    if (RealMethods(file)->iVersion < 3) return SQLITE_OK;
    return RealMethods(file)->xUnfetch(Real(file), offset, page);
}

// Declares version 3 so that SQLite calls the shared-memory and fetch methods; Fetch and Unfetch
// cover an older default file.
const sqlite3_io_methods kMethods = {3,         Close,    Read,       Write,     Truncate,   Sync,
                                     FileSize,  Lock,     Unlock,     CheckReservedLock, FileControl,
                                     SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                     ShmUnmap,  Fetch,    Unfetch};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
    // Cleared first so that a failed xOpen that never set it can be told from one that did.
    real->pMethods = nullptr;
    int result = g_real->xOpen(g_real, name, real, flags, outFlags);
    // On failure the outer file's pMethods must be null so that SQLite does not call Close on it;
    // a trailing file that opened anyway is closed here.
    if (result != SQLITE_OK || real->pMethods == nullptr) {
        if (real->pMethods) real->pMethods->xClose(real);
        file->pMethods = nullptr;
        return result != SQLITE_OK ? result : SQLITE_CANTOPEN;
    }
    auto* f = new (file) FaultFile{{&kMethods}, real, nullptr, ""};
    // A null name is a temporary file: it gets no DiskSpace, so its writes are never limited.
    if (name) {
        f->space = FaultTable::SpaceFor(name);
        f->shmPath = std::string(name) + "-shm";
    }
    return SQLITE_OK;
}

sqlite3_vfs* Registered() {
    // Runs once under static initialization; later calls return the same VFS.
    static sqlite3_vfs* vfs = [] {
        g_real = sqlite3_vfs_find(nullptr);
        // The copy keeps the default VFS's other methods; only the name, the file size and xOpen
        // change.
        static sqlite3_vfs faulty = *g_real;
        faulty.pNext = nullptr;
        faulty.zName = kVfsName;
        faulty.szOsFile = static_cast<int>(kRealOffset) + g_real->szOsFile;
        faulty.xOpen = Open;
        // Registered as non-default (0), so only stores that ask for it by name use it.
        sqlite3_vfs_register(&faulty, 0);
        return &faulty;
    }();
    return vfs;
}

}  // namespace

const char* DiskFullVfsFor(const std::string& hostPath) {
    // Null sends the caller to the default VFS, and the faulty VFS is registered only when a fault
    // first needs it.
    if (!FaultTable::SpaceFor(hostPath)) return nullptr;
    return Registered()->zName;
}

}  // namespace vpr::win
