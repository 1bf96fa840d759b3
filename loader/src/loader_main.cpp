/*
 * Runs one loader session. It reads the switches, refuses safe mode unless uninstalling, loads the
 * resource library only at its exact version and checks the platform. It then either uninstalls,
 * or checks the required files and the target directory before installing. Once loaded, the
 * resource library supplies every text until UnloadResources restores the loader's own handle on
 * each exit after that point. After installing, a needed restart is asked for instead of starting
 * the extension; otherwise the desktop is refreshed and the shell is asked to load the extension.
 */
#include "loader_main.h"

#include "afxwin.h"
#include "installation.h"
#include "loader_resource.h"
#include "module/module_utilities.h"
#include "shellapi.h"
#include "uninstall.h"

namespace {

// The one version of the resource library the loader takes: 97.9.30.0.
constexpr ULONGLONG kResourceVersion = (97ULL << 48) | (9ULL << 32) | (30ULL << 16);
// The same version as text, for the wrong-version message.
constexpr char kResourceVersionText[] = "97,09,30,0";
// 3600 tries at 500 ms each make half an hour before the slower loop takes over.
constexpr int kFirstRetries = 3600;
constexpr DWORD kFirstRetryMilliseconds = 500;
constexpr DWORD kLaterRetryMilliseconds = 1000;

HINSTANCE g_resources = nullptr;

bool HasSwitch(const std::string& commandLine, char letter) {
    // Setting and clearing bit 0x20 gives the lower and upper case of a letter, so 'u' finds "/u"
    // or "/U" anywhere in the command line.
    const char lower[] = {'/', static_cast<char>(letter | 0x20), '\0'};
    const char upper[] = {'/', static_cast<char>(letter & ~0x20), '\0'};
    return commandLine.find(lower) != std::string::npos || commandLine.find(upper) != std::string::npos;
}

void UnloadResources() {
    if (!g_resources) return;
    // The resource handle goes back to the loader's own module before the library is freed, so no
    // later text is read from an unloaded module.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    FreeLibrary(g_resources);
    g_resources = nullptr;
}

}  // namespace

void StartExtension(bool retryForever) {
    HRESULT result = SHLoadInProc(kExtensionClsid);
    // Any answer other than E_FAIL ends the waiting, whether it is success or another error.
    for (int retry = 0; result == E_FAIL && retry < kFirstRetries; ++retry) {
        Sleep(kFirstRetryMilliseconds);
        result = SHLoadInProc(kExtensionClsid);
    }
    while (retryForever && result == E_FAIL) {
        Sleep(kLaterRetryMilliseconds);
        result = SHLoadInProc(kExtensionClsid);
    }
}

int LoaderWinMain(const std::string& commandLine, const std::string& loaderDirectory) {
    // Must come first, so that the summary is empty and LoaderDirectory is set before any file is
    // looked up.
    StartLoaderRun(loaderDirectory);
    const bool uninstallMode = HasSwitch(commandLine, 'u');
    const bool retryForever = HasSwitch(commandLine, 'n');
    SilentMode = HasSwitch(commandLine, 's');

    // Safe mode stops everything except uninstalling, before any file or registry entry is
    // touched.
    if (GetSystemMetrics(SM_CLEANBOOT) != 0 && !uninstallMode) return -1;

    bool allowed = true;
    std::string resourcePath;
    if (FindResourceFile("VprExpRs.dll", &resourcePath)) {
        // Only an exact match of all four fields is loaded. A missing library is no refusal, and
        // texts then come from the loader itself.
        if (GetFileVersion(resourcePath.c_str()) == kResourceVersion) {
            g_resources = LoadLibraryA(resourcePath.c_str());
            if (g_resources) AfxSetResourceHandle(g_resources);
        } else {
            AddStatusMessage(IDS_WRONG_VERSION, resourcePath.c_str(), kResourceVersionText);
            // A wrong version blocks installing but not uninstalling, because the uninstall branch
            // never reads allowed.
            allowed = false;
        }
    }

    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version) || !(version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ||
                                      (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 4))) {
        UnloadResources();
        return 0;
    }
    // Set only after the check, so installation sees either the 95 family or NT 4.
    PlatformId = version.dwPlatformId;

    CoInitialize(nullptr);
    if (uninstallMode) {
        Uninstall();
    } else {
        for (const char* name : {"KMApp32.dll", "VprExp32.dll"}) {
            if (!FileBesideLoader(name)) {
                AddStatusMessage(IDS_MUST_BE_PRESENT, name);
                allowed = false;
            }
        }
        // On 95 the client's directory is where everything goes; without it
        // nothing is registered or copied.
        std::string target;
        if (allowed && !GetInstallTargetDir(&target)) {
            AddStatusMessage(IDS_MUST_BE_PRESENT, kTargetPathFullName);
            allowed = false;
        }
        if (allowed) {
            bool failed = false;
            const bool restart = InstallAndRegister(target, &failed);
            if (failed) ShowStatusMessages();
            // With a restart pending, the extension is neither started nor the desktop refreshed.
            if (restart) {
                AskRestart(IDS_REBOOT_TO_UPDATE);
            } else {
                NotifyShellDesktop();
                StartExtension(retryForever);
            }
        } else {
            AddStatusMessage(IDS_FAILED_TO_LOAD);
            ShowStatusMessages();
        }
    }
    CoUninitialize();
    UnloadResources();
    return 1;
}
