// The settings record, the start of the engine and the binding it keeps.
#include "snapshot/engine/engine_settings.h"

#include <cstring>

#include "template_writer_library.h"

namespace snapshot {

namespace {

// The one binding to the template-writer library: StartEngine fills it, StopEngine frees it, and
// WriterLibrary and CreateTemplateFile read it.
TemplateWriterLibrary g_library;

// A directory read into a 255-byte buffer, as the wizard reads it.
std::string WindowsCall(UINT (*call)(LPSTR, UINT)) {
    // The buffer is zeroed first and its size is passed as the limit, so a cut path is never
    // returned.
    char buffer[kDirectoryBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    UINT length = call(buffer, sizeof buffer);
    // A length of 0 means the call failed. A length at or above the buffer size is the size the
    // path would need, so it did not fit. Both give "".
    if (length == 0 || length >= sizeof buffer) return "";
    return buffer;
}

}  // namespace

EngineSettings& Settings() {
    static EngineSettings settings;
    return settings;
}

const TemplateWriterLibrary& WriterLibrary() { return g_library; }

PlatformCode CurrentPlatformCode() {
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    // A failed version query, or any platform other than NT, counts as Windows 95. On NT, major
    // version 3 and below gives the NT 3 code, and anything above gives NT 4.
    if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT) return kPlatformWin95;
    return version.dwMajorVersion <= 3 ? kPlatformNT3 : kPlatformNT4;
}

bool StartEngine(HMODULE resourceModule, std::string* error) {
    // Stopping first lets a second start bind the library anew. When binding fails, the settings
    // keep their earlier values.
    StopEngine();
    if (!BindTemplateWriterLibrary(&g_library, error)) return false;
    EngineSettings& settings = Settings();
    settings.resourceModule = resourceModule;
    settings.windowsDirectory = WindowsCall(GetWindowsDirectoryA);
    settings.systemDirectory = WindowsCall(GetSystemDirectoryA);
    // This is derived from the Windows directory. When that directory could not be read, the
    // result is just "\system16".
    settings.system16Directory = settings.windowsDirectory + "\\system16";
    settings.desktopDirectory = AskDirectory(g_library.GetWinDesktopDir);
    settings.startMenuDirectory = AskDirectory(g_library.GetStartMenuDir);
    settings.commonDesktopDirectory = AskDirectory(g_library.GetCommonWinDesktopDir);
    settings.commonStartMenuDirectory = AskDirectory(g_library.GetCommonStartMenuDir);
    settings.platformCode = CurrentPlatformCode();
    return true;
}

void StopEngine() { FreeTemplateWriterLibrary(&g_library); }

bool CreateTemplateFile(const std::string& path) {
    HFILE handle = HFILE_ERROR;
    // Create must both exist and return 0. Close still runs when Create was missing or failed,
    // with the handle still HFILE_ERROR.
    bool created = g_library.Create != nullptr && g_library.Create(path.c_str(), &handle) == 0;
    if (g_library.Close != nullptr) g_library.Close(handle);
    return created;
}

}  // namespace snapshot
