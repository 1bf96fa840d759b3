// Writing and reading picture files.
#include "picture_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "../core/text.h"
#include "snapshot/engine/engine_ui.h"
#include "vpr/win/little_endian.h"

namespace snapshot {

namespace {

// Size of the reader's buffer and of every _lread that fills it.
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

// ---- writer ----

PictureWriter::~PictureWriter() {
    // Only the handle is closed here; gathered bytes reach the file through Close, which flushes
    // first.
    if (file_ != HFILE_ERROR) _lclose(file_);
}

void PictureWriter::Create(const std::string& path) {
    // Closing first lets one writer be reused: a file still open is flushed and closed, with its
    // failure handled as in Close.
    Close();
    file_ = _lcreat(path.c_str(), 0);
    if (file_ == HFILE_ERROR) StopProgram(kStrDiskWriteFailed);
    buffer_.Reset(file_);
}

void PictureWriter::Close() {
    if (file_ == HFILE_ERROR) return;
    // The close is attempted even when the flush failed, and the two failures are reported
    // together.
    bool flushed = buffer_.Flush();
    HFILE file = file_;
    // The handle is cleared before the failure check so that no later Close or the destructor
    // closes it a second time.
    file_ = HFILE_ERROR;
    if (_lclose(file) == HFILE_ERROR || !flushed) StopProgram(kStrDiskWriteFailed);
}

void PictureWriter::StopOnFailedWrite() const {
    if (buffer_.failed()) StopProgram(kStrDiskWriteFailed);
}

void PictureWriter::WriteInt(uint32_t value) {
    buffer_.WriteInt(value);
    StopOnFailedWrite();
}

void PictureWriter::WriteString(const std::string& text) {
    // CutAtCharacter keeps a whole character: a 300-byte string is written as at most 255 bytes,
    // which the reader accepts.
    std::string cut = CutAtCharacter(text, kMaxPictureString);
    WriteBlob(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
}

void PictureWriter::WriteBlob(const uint8_t* bytes, size_t length) {
    // The length prefix and the bytes are both queued before the single failure check.
    buffer_.WriteInt(static_cast<uint32_t>(length));
    buffer_.Write(bytes, length);
    StopOnFailedWrite();
}

void PictureWriter::WriteHeader() {
    WriteInt(kTagHeader);
    WriteString(kPictureHeaderText);
}

void PictureWriter::WriteDirRecord(const std::string& path) {
    WriteInt(kTagDirectory);
    WriteString(path);
}

void PictureWriter::WriteFileRecord(const FileRecord& record) {
    WriteInt(kTagFile);
    WriteInt(record.time);
    WriteInt(record.size);
    // Cut to 128 bytes here, so the 255-byte cut of WriteString never applies to a name.
    WriteString(CutAtCharacter(record.name, kMaxFileName));
}

void PictureWriter::WriteKeyRecord(const std::string& key) {
    WriteInt(kTagKey);
    WriteString(key);
}

void PictureWriter::WriteRegValueRecord(const std::string& name, uint32_t type, const uint8_t* data, size_t length) {
    WriteInt(kTagValue);
    WriteString(name);
    WriteInt(type);
    WriteBlob(data, length);
}

void PictureWriter::WriteGroupItemRecord(const GroupItem& item) {
    WriteInt(kTagGroupItem);
    WriteString(item.group);
    WriteString(item.text1);
    WriteString(item.text2);
    WriteString(item.text3);
    WriteString(item.text4);
    // Written as the bit pattern: -1 becomes 0xFFFFFFFF, which ReadGroupItemRecord casts back to
    // -1.
    WriteInt(static_cast<uint32_t>(item.integer1));
    WriteString(item.text5);
    WriteInt(static_cast<uint32_t>(item.integer2));
}

// ---- reader ----

PictureReader::~PictureReader() { Close(); }

bool PictureReader::Open(const std::string& path) {
    Close();
    HFILE file = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_NONE);
    if (file == HFILE_ERROR) return false;
    // The size is taken once here; Fill ignores anything the file gains after the open.
    LONG end = _llseek(file, 0, FILE_END);
    if (end < 0 || _llseek(file, 0, FILE_BEGIN) != 0) {
        _lclose(file);
        return false;
    }
    file_ = file;
    size_ = static_cast<uint64_t>(end);
    position_ = 0;
    buffered_ = 0;
    bufferStart_ = 0;
    return true;
}

void PictureReader::Close() {
    if (file_ != HFILE_ERROR) _lclose(file_);
    file_ = HFILE_ERROR;
    // Emptying the buffer keeps the inline fast path of ReadTag from matching bytes of the closed
    // file.
    buffered_ = 0;
}

bool PictureReader::Seek(uint64_t position) {
    // The end itself is a valid position; the buffer is kept, and a read refills it only when the
    // new position lies outside.
    if (position > size_) return false;
    position_ = position;
    return true;
}

// Makes the buffer hold the bytes at the position (as many as the file has,
// up to one chunk).
bool PictureReader::Fill() {
    if (position_ >= bufferStart_ && position_ < bufferStart_ + buffered_) return true;
    // _llseek takes a LONG, so a position past 0x7FFFFFFF cannot be sought and counts as a read
    // failure.
    if (position_ >= size_ || position_ > 0x7FFFFFFF) return false;
    if (_llseek(file_, static_cast<LONG>(position_), FILE_BEGIN) != static_cast<LONG>(position_)) return false;
    if (!buffer_) buffer_.reset(new uint8_t[kReadChunk]);
    // A whole chunk is asked for even at the end: a read that large goes
    // straight into the buffer, not through the file's own.
    UINT got = _lread(file_, buffer_.get(), static_cast<UINT>(kReadChunk));
    // An error or an empty read leaves the buffer empty, so the next call tries the file again.
    if (got == static_cast<UINT>(HFILE_ERROR) || got == 0) {
        buffered_ = 0;
        return false;
    }
    // What the file gained since it was opened is not the picture's.
    buffered_ = static_cast<size_t>(std::min<uint64_t>(got, size_ - position_));
    bufferStart_ = position_;
    return true;
}

// Inline: every field is read through it.
inline const uint8_t* PictureReader::Buffered(size_t count) {
    bool inBuffer = position_ >= bufferStart_ && position_ < bufferStart_ + buffered_;
    if (!inBuffer && !Fill()) return nullptr;
    size_t offset = static_cast<size_t>(position_ - bufferStart_);
    // With 100 bytes buffered and the position at offset 95, Buffered(12) returns null because
    // only 5 remain; the caller then uses ReadBytes, which crosses into the next chunk. The
    // position is never moved here.
    return count <= buffered_ - offset ? buffer_.get() + offset : nullptr;
}

bool PictureReader::ReadBytes(void* target, size_t count) {
    // The request is refused up front when it passes the end, so the loop never runs out of file
    // midway on a sound size.
    if (count > size_ - position_) return false;
    auto* out = static_cast<uint8_t*>(target);
    while (count > 0) {
        if (!Fill()) return false;
        size_t offset = static_cast<size_t>(position_ - bufferStart_);
        // Each step copies what the buffer holds past the offset; the next Fill reloads from the
        // advanced position.
        size_t step = std::min(count, buffered_ - offset);
        std::memcpy(out, buffer_.get() + offset, step);
        out += step;
        position_ += step;
        count -= step;
    }
    return true;
}

bool PictureReader::Skip(uint64_t count) {
    // Only the position moves: the next read refills the buffer if the position has left it.
    if (count > size_ - position_) return false;
    position_ += count;
    return true;
}

bool PictureReader::ReadInt(uint32_t* value) {
    if (const uint8_t* buffered = Buffered(4)) {
        *value = vpr::win::GetLe32(buffered);
        position_ += 4;
        return true;
    }
    uint8_t bytes[4];
    if (!ReadBytes(bytes, sizeof bytes)) return false;
    *value = vpr::win::GetLe32(bytes);
    return true;
}

bool PictureReader::ReadString(std::string* text) {
    uint32_t length = 0;
    // A length over 255 is refused before anything is read, which keeps the stack array below
    // large enough.
    if (!ReadInt(&length) || length > kMaxPictureString) return false;
    if (const uint8_t* buffered = Buffered(length)) {
        text->assign(reinterpret_cast<const char*>(buffered), length);
        position_ += length;
        return true;
    }
    char bytes[kMaxPictureString];
    if (!ReadBytes(bytes, length)) return false;
    text->assign(bytes, length);
    return true;
}

bool PictureReader::ReadHeader(std::string* text) {
    uint32_t tag = 0;
    return Seek(0) && ReadTag(&tag) && tag == kTagHeader && ReadString(text);
}

bool PictureReader::ReadFileRecord(FileRecord* record) {
    // Most records lie whole in the buffer: read at once from there.
    const uint8_t* fields = Buffered(12);
    // The layout after the tag: time at 0, size at 4, name length at 8, name at 12. The second
    // Buffered call checks that the whole name lies in the buffer too.
    uint32_t length = fields ? vpr::win::GetLe32(fields + 8) : 0;
    if (fields && length <= kMaxPictureString && Buffered(12 + length)) {
        record->time = vpr::win::GetLe32(fields);
        record->size = vpr::win::GetLe32(fields + 4);
        record->name.assign(reinterpret_cast<const char*>(fields + 12), length);
        position_ += 12 + length;
    } else if (!ReadInt(&record->time) || !ReadInt(&record->size) || !ReadString(&record->name)) {
        return false;
    }
    // A name of 129 to 255 bytes from a picture is cut to 128 at a whole character.
    if (record->name.size() > kMaxFileName) record->name = CutAtCharacter(record->name, kMaxFileName);
    return true;
}

bool PictureReader::ReadKeyRecord(std::string* key) {
    if (!ReadString(key)) return false;
    *key = CutAtCharacter(*key, kMaxKeyKept);
    return true;
}

bool PictureReader::ReadRegValueRecord(RegValueRecord* record) {
    uint32_t length = 0;
    if (!ReadString(&record->name) || !ReadInt(&record->type) || !ReadInt(&length)) return false;
    // The data length is checked against the rest of the file before resize, so a damaged length
    // cannot ask for more memory than the file holds.
    if (length > size_ - position_) return false;
    try {
        record->data.resize(length);
    } catch (const std::bad_alloc&) {
        StopProgram(kStrOutOfMemory);
    }
    // A zero length copies nothing and succeeds, whatever data() returns.
    return ReadBytes(record->data.data(), length);
}

bool PictureReader::ReadGroupItemRecord(GroupItem* item) {
    uint32_t integer1 = 0, integer2 = 0;
    if (!ReadString(&item->group) || !ReadString(&item->text1) || !ReadString(&item->text2) ||
        !ReadString(&item->text3) || !ReadString(&item->text4) || !ReadInt(&integer1) ||
        !ReadString(&item->text5) || !ReadInt(&integer2))
        return false;
    item->integer1 = static_cast<int32_t>(integer1);
    item->integer2 = static_cast<int32_t>(integer2);
    return true;
}

bool PictureReader::ReadFileRecords(std::vector<FileRecord>* files) {
    size_t count = 0;
    bool read = true;
    while (position_ < size_) {
        // The vector grows only past the elements it already has; reused elements keep their name
        // storage.
        if (count == files->size()) files->emplace_back();
        FileRecord& record = (*files)[count];
        // Most records lie whole in the buffer, tag and all: read at once
        // from there.
        const uint8_t* fields = Buffered(16);
        uint32_t length = fields ? vpr::win::GetLe32(fields + 12) : 0;
        // Here the record includes its tag: time at 4, size at 8, name length at 12, name at 16.
        // Only names of at most 128 bytes take this path; longer ones go the slow way and are cut
        // by ReadFileRecord.
        if (fields && length <= kMaxFileName && Buffered(16 + length)) {
            // A record of another kind stops the loop with the position still on its tag, leaving
            // it unread.
            if (vpr::win::GetLe32(fields) != kTagFile) break;
            record.time = vpr::win::GetLe32(fields + 4);
            record.size = vpr::win::GetLe32(fields + 8);
            record.name.assign(reinterpret_cast<const char*>(fields + 16), length);
            position_ += 16 + length;
            ++count;
            continue;
        }
        uint64_t tagStart = position_;
        uint32_t tag = 0;
        if (!ReadTag(&tag)) {
            read = false;
            break;
        }
        if (tag != kTagFile) {
            // The position is restored so the caller reads this record's tag again.
            position_ = tagStart;
            break;
        }
        if (!ReadFileRecord(&record)) {
            read = false;
            break;
        }
        ++count;
    }
    // This drops the spare elements, including one emplaced for a record that was not read.
    files->resize(count);
    return read;
}

bool PictureReader::SkipFileRecord() {
    // Most records lie whole in the buffer: their name's length is read there.
    uint32_t length = 0;
    if (const uint8_t* fields = Buffered(12)) {
        length = vpr::win::GetLe32(fields + 8);
        // Called after the tag: time and size take 8 bytes, then the name length and the name.
        return length <= kMaxPictureString && Skip(12 + uint64_t{length});
    }
    return Skip(8) && ReadInt(&length) && length <= kMaxPictureString && Skip(length);
}

bool PictureReader::SkipFileRecords(uint32_t most, uint32_t* skipped) {
    *skipped = 0;
    while (*skipped < most && position_ < size_) {
        // Most records lie in the buffer as far as their name's length,
        // tag and all: looked at there, the name skipped unread.
        if (const uint8_t* fields = Buffered(16)) {
            // A record of another kind ends the skip successfully, unread.
            if (vpr::win::GetLe32(fields) != kTagFile) return true;
            uint32_t length = vpr::win::GetLe32(fields + 12);
            if (length > kMaxPictureString || !Skip(16 + uint64_t{length})) return false;
        } else {
            uint64_t tagStart = position_;
            uint32_t tag = 0;
            if (!ReadTag(&tag)) return false;
            if (tag != kTagFile) {
                position_ = tagStart;
                return true;
            }
            if (!SkipFileRecord()) return false;
        }
        ++*skipped;
    }
    return true;
}

bool PictureReader::SkipValueRecord() {
    uint32_t length = 0;
    // After the tag: name length and name, 4 bytes of type, then the data length and the data.
    // Skip bounds the data length by the rest of the file, not by 255.
    if (!ReadInt(&length) || length > kMaxPictureString || !Skip(length) || !Skip(4)) return false;
    return ReadInt(&length) && Skip(length);
}

}  // namespace snapshot
