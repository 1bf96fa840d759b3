// A stream attribute opened as a file: the one in-memory file object
// (MemoryFile) over the content read when the stream was opened, stored in
// one transaction when the handle is closed (only when something was
// written). It keeps the store alive by itself, so it outlives the context it
// was opened from. A handle opened for writing by a user without the read
// right still holds the stored content (a writer may write over part of it),
// but answers every read with ERROR_ACCESS_DENIED.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vpr/directory/store.h"
#include "vpr/win/memory_file.h"

namespace vpr::directory {

class StreamFile : public win::MemoryFile {
public:
    enum class Access { kRead, kWrite, kReadWrite };

    StreamFile(std::shared_ptr<Store> store, NameParts object, std::string attribute,
               std::vector<uint8_t> content, Access access, uint64_t writeBudget);

    DWORD Read(void* buffer, uint32_t count, uint32_t* done) override;
    DWORD Close() override;

private:
    std::shared_ptr<Store> store_;
    NameParts object_;
    std::string attribute_;
    const bool readable_;
};

}  // namespace vpr::directory
