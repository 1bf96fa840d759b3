// Writing a file in large pieces. What is written gathers in memory and goes
// to the file with one write when a piece is full or Flush is called; a
// write of a whole piece or more goes straight through. A write the file
// refuses is kept: what comes after it is dropped, and Flush and failed()
// report it, so that a writer checks where it needs its bytes in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "windows.h"

namespace snapshot {

class BufferedFile {
public:
    static constexpr size_t kPiece = 64 * 1024;

    // Starts over on `file`, which the caller keeps open and closes: nothing
    // gathered, no failure.
    void Reset(HFILE file);
    void Write(const void* bytes, size_t count);
    void WriteInt(uint32_t value);  // 32 bits, little-endian
    // Writes what gathered; false when that or an earlier write failed.
    bool Flush();
    bool failed() const { return failed_; }

private:
    void WriteThrough(const void* bytes, size_t count);

    HFILE file_ = HFILE_ERROR;
    std::vector<uint8_t> pending_;
    bool failed_ = false;
};

}  // namespace snapshot
