#include "buffered_file.h"

#include <algorithm>

#include "vpr/win/little_endian.h"

namespace snapshot {

void BufferedFile::Reset(HFILE file) {
    file_ = file;
    pending_.clear();
    failed_ = false;
}

void BufferedFile::Write(const void* bytes, size_t count) {
    if (failed_) return;
    auto first = static_cast<const uint8_t*>(bytes);
    // What the piece has no room for sends it first, so that the memory of
    // one piece, taken at the first write, is all the file ever uses.
    if (count > kPiece - pending_.size() && !Flush()) return;
    if (count >= kPiece) {
        WriteThrough(first, count);
        return;
    }
    if (pending_.capacity() < kPiece) pending_.reserve(kPiece);
    pending_.insert(pending_.end(), first, first + count);
}

void BufferedFile::WriteInt(uint32_t value) {
    uint8_t bytes[4];
    vpr::win::PutLe32(bytes, value);
    Write(bytes, sizeof bytes);
}

bool BufferedFile::Flush() {
    if (!failed_ && !pending_.empty()) WriteThrough(pending_.data(), pending_.size());
    pending_.clear();
    return !failed_;
}

void BufferedFile::WriteThrough(const void* bytes, size_t count) {
    // _lwrite takes at most a UINT; a larger block goes in parts.
    auto at = static_cast<const char*>(bytes);
    while (count > 0 && !failed_) {
        UINT part = static_cast<UINT>(std::min<size_t>(count, 0x40000000));
        failed_ = _lwrite(file_, at, part) != part;
        at += part;
        count -= part;
    }
}

}  // namespace snapshot
