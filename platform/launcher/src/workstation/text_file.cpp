/*
 * Reads and writes whole text files named by Windows paths: reading maps the path to a host path
 * and splits it into lines, dropping one trailing carriage return from each, and writing joins the
 * lines with CRLF and replaces the file through an AtomicFile. Each failure returns false with a
 * Windows error set.
 */
#include "text_file.h"

#include <cerrno>
#include <fstream>

#include "vpr/machine/atomic_file.h"
#include "vpr/win/error.h"
#include "vpr/win/path.h"

namespace vpr::launcher {

bool ReadTextLines(const std::string& windowsPath, std::vector<std::string>* lines) {
    lines->clear();
    std::string host;
    if (!vpr::win::ResolveHostPath(windowsPath.c_str(), &host)) return false;
    std::ifstream in(host, std::ios::binary);
    if (!in) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : vpr::win::ErrorFromErrno(errno));
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
    }
    return true;
}

bool WriteTextLines(const std::string& windowsPath, const std::vector<std::string>& lines) {
    vpr::win::PlaceToChange place;
    if (!place.Open(windowsPath.c_str())) return false;
    std::string text;
    // Every line, the last included, ends in CRLF, so reading the file back gives the same lines.
    for (const std::string& line : lines) text += line + "\r\n";
    vpr::machine::AtomicFile file(place.folder(), place.name(), place.host());
    if (file.Open() && file.Write(text) && file.Commit()) return true;
    SetLastError(vpr::win::ErrorFromErrno(file.error() ? file.error() : EIO));
    return false;
}

}  // namespace vpr::launcher
