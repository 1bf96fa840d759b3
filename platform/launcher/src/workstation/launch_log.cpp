/*
 * Writes launch log lines: each line gets a local timestamp, the user and the application (a dash
 * for either when empty) and goes to a log file in the Windows folder. When the application's
 * flags ask for it, the same line also goes to the application's own error log. LogForApplication
 * reads those attributes and the context's current user, then WriteLog builds the line and
 * AppendLine writes it. KMAPPLogString is the C entry point and turns null strings into empty
 * ones.
 */
#include "launch_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "../well_known_folders.h"
#include "app_attributes.h"
#include "grants.h"
#include "vpr/win/clock.h"
#include "vpr/win/path.h"

namespace vpr::launcher {

namespace {

// Appends one whole line with one write, so that lines of several processes
// never mix.
void AppendLine(const std::string& windowsPath, const std::string& line) {
    vpr::win::PlaceToChange place;
    // Any failure to open or write drops the line without a report, so logging never fails its
    // caller.
    if (!place.Open(windowsPath.c_str())) return;
    int fd = place.OpenFile(O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0) return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

std::string Stamp() {
    std::tm tm{};
    vpr::win::ToLocalTime(vpr::win::CurrentTime(), &tm);
    char text[64];  // room for any int the fields could hold
    // std::tm counts years from 1900 and months from 0, hence the additions.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace

std::string LogFilePath() { return WellKnownFolderPath(WellKnownFolder::Windows) + "\\" + KMAPP_LOG_FILE; }

void WriteLog(const std::string& user, const std::string& application, const std::string& text,
              const std::string& errorLog) {
    std::string line = Stamp() + " " + (user.empty() ? "-" : user) + " " + (application.empty() ? "-" : application) +
                       ": " + text + "\r\n";
    AppendLine(LogFilePath(), line);
    if (!errorLog.empty()) AppendLine(errorLog, line);
}

void LogForApplication(DIR_CONTEXT context, const std::string& application, const std::string& text) {
    AppAttributes attributes;
    std::string errorLog;
    // The line also goes to App:Error Log Path only when the read succeeds and bit 0x400 of
    // App:Flags is set; otherwise only the common log gets it.
    if (!application.empty() &&
        ReadAppAttributes(context, application, {"App:Flags", "App:Error Log Path"}, &attributes) == DIR_SUCCESS &&
        (attributes.flags & 0x400))
        errorLog = attributes.errorLogPath;
    WriteLog(CurrentUser(context), application, text, errorLog);
}

}  // namespace vpr::launcher

extern "C" void KMAPPLogString(DIR_CONTEXT context, LPCSTR application, DWORD /*reserved*/, LPCSTR text) {
    vpr::launcher::LogForApplication(context, application ? application : "", text ? text : "");
}
