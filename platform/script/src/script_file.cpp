/*
 * Loads a whole script file into memory and hands it back as a string stream, or returns null with
 * a message for a folder, an unreadable file, or one holding a NUL byte.
 */
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "vpr/script/script_session.h"
#include "vpr/win/error.h"

namespace vpr::script {

std::unique_ptr<std::istream> OpenScriptFile(const std::string& path, std::string* problem) {
    std::error_code ec;
    // The error code absorbs filesystem failures, so a missing path gives false here and is then
    // reported by the open that follows.
    if (std::filesystem::is_directory(path, ec)) {
        *problem = "the script " + path + " is a folder, not a file";
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *problem = "cannot read the script " + path + ": " + win::FileErrorWords(win::ErrorFromErrno(errno));
        return nullptr;
    }
    // The whole file is read before the NUL check, so a binary file is refused before any of its
    // lines runs.
    std::string text(std::istreambuf_iterator<char>(file), {});
    // Text has no NUL byte; what does is never shown line by line.
    if (text.find('\0') != std::string::npos) {
        *problem = "the script " + path + " is not a text file";
        return nullptr;
    }
    return std::make_unique<std::istringstream>(std::move(text));
}

}  // namespace vpr::script
