/*
 * Reads a text file whole and splits it into lines, and looks up key=value lines. Lines are
 * written through TextFileWriter, which pairs an HFILE with a BufferedFile. Create or
 * OpenForAppend opens a writer, WriteLine feeds it, and Close flushes the gathered bytes before
 * closing the handle; the destructor calls Close too.
 */
#include "text_file.h"

#include "text.h"

namespace snapshot {

bool ReadTextLines(const std::string& path, std::vector<std::string>* lines) {
    lines->clear();
    HFILE file = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_NONE);
    if (file == HFILE_ERROR) return false;
    std::string content;
    char chunk[64 * 1024];
    // A read error stops reading, but the bytes already read are still split into lines, and the
    // function returns false.
    bool ok = true;
    for (;;) {
        UINT got = _lread(file, chunk, sizeof chunk);
        if (got == static_cast<UINT>(HFILE_ERROR)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        content.append(chunk, got);
    }
    _lclose(file);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos) end = content.size();
        // A last line without LF still counts, and an empty file gives no lines.
        if (end > start && content[end - 1] == '\r') --end;
        lines->push_back(content.substr(start, end - start));
        start = next;
    }
    return ok;
}

std::string LookupListValue(const std::vector<std::string>& lines, const std::string& key) {
    std::string upperKey = UpperCase(key);
    for (const auto& line : lines)
        if (UpperCase(KeyOfLine(line)) == upperKey) return ValueOfLine(line);
    return "";
}

std::string KeyOfLine(const std::string& line) {
    size_t equals = line.find('=');
    return equals == std::string::npos ? line : line.substr(0, equals);
}

std::string ValueOfLine(const std::string& line) {
    size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

TextFileWriter::~TextFileWriter() { Close(); }

bool TextFileWriter::Opened(HFILE file) {
    file_ = file;
    buffer_.Reset(file);
    return file != HFILE_ERROR;
}

bool TextFileWriter::Create(const std::string& path) {
    // An open file is flushed and closed before its handle is replaced.
    Close();
    return Opened(_lcreat(path.c_str(), 0));
}

bool TextFileWriter::OpenForAppend(const std::string& path) {
    Close();
    // When the file cannot be opened, it is created instead.
    if (!Opened(_lopen(path.c_str(), OF_WRITE | OF_SHARE_DENY_NONE))) return Create(path);
    // New lines must go after the old content. If the seek fails, the file is closed and false is
    // returned.
    if (_llseek(file_, 0, FILE_END) < 0) {
        Close();
        return false;
    }
    return true;
}

bool TextFileWriter::WriteLine(const std::string& line) {
    if (file_ == HFILE_ERROR) return false;
    buffer_.Write(line.data(), line.size());
    buffer_.Write("\r\n", 2);
    return !buffer_.failed();
}

bool TextFileWriter::Close() {
    if (file_ == HFILE_ERROR) return true;
    bool flushed = buffer_.Flush();
    HFILE file = file_;
    // The handle is cleared before closing, so a second Close returns true at once.
    file_ = HFILE_ERROR;
    // The result is false when either the flush or the close failed.
    return _lclose(file) != HFILE_ERROR && flushed;
}

bool AppendLine(const std::string& path, const std::string& line) {
    TextFileWriter writer;
    // The steps stop at the first failure; the writer's destructor still closes an opened file.
    return writer.OpenForAppend(path) && writer.WriteLine(line) && writer.Close();
}

}  // namespace snapshot
