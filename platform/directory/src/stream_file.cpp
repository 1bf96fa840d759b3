/*
 * Presents a stored stream attribute as an in-memory file (MemoryFile) whose content is written
 * back to the store on close, and only if the handle changed it. Reads are refused when the handle
 * was opened write-only. Writes fail once the given write budget is used up.
 */
#include "stream_file.h"

#include <limits>

#include "vpr/directory/client.h"
#include "vpr/win/error.h"

namespace vpr::directory {

namespace {
// Streams are addressed with 32-bit offsets by the file calls.
constexpr uint64_t kMaxStreamSize = std::numeric_limits<int32_t>::max();
}  // namespace

StreamFile::StreamFile(std::shared_ptr<Store> store, NameParts object, std::string attribute,
                       std::vector<uint8_t> content, Access access, uint64_t writeBudget)
    : MemoryFile(std::move(content)),
      store_(std::move(store)),
      object_(std::move(object)),
      attribute_(std::move(attribute)),
      readable_(access != Access::kWrite) {
    // The 32-bit limit is applied before the budget and the read-only flag, so every handle gets
    // the same size ceiling whatever its access.
    SetCapacity(kMaxStreamSize);
    FailWritesAfter(writeBudget);
    if (access == Access::kRead) SetReadOnly();
}

DWORD StreamFile::Read(void* buffer, uint32_t count, uint32_t* done) {
    if (readable_) return MemoryFile::Read(buffer, count, done);
    *done = 0;
    return ERROR_ACCESS_DENIED;
}

DWORD StreamFile::Close() {
    MemoryFile::Close();
    // The base close runs first. A handle that wrote nothing, such as every read-only one, returns
    // here without starting a store transaction.
    if (!Changed()) return ERROR_SUCCESS;
    // Any store status other than DIR_SUCCESS becomes ERROR_WRITE_FAULT, so the caller of the file
    // close sees a Win32 error and not a DIR_ code.
    return store_->WriteStream(object_, attribute_, Contents()) == DIR_SUCCESS ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

}  // namespace vpr::directory
