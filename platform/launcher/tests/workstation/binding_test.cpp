// The shell binds KMAPP32.DLL by name and needs at least 97.6.3.0 and its 23
// entry points. The build is 97.6.3 and the build number.
#include <gtest/gtest.h>

#include <string>

#include "vpr/testing/temp_machine.h"
#include "windows.h"

namespace {

TEST(ShellBindingTest, TheLibraryIs97_6_3AndEveryEntryPointResolves) {
    // Created first so that the load and the version query run against the temporary machine.
    vpr::testing::TempMachine machine;
    HMODULE library = LoadLibraryA("KMAPP32.DLL");
    ASSERT_NE(library, nullptr);
    char path[MAX_PATH] = {};
    // The version is read from the path of the module the loader actually bound by name.
    GetModuleFileNameA(library, path, sizeof path);
    DWORD handle = 0, size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(GetFileVersionInfoA(path, handle, size, block.data()));
    // The root query "\\" returns the fixed file information block.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length));
    // The most significant DWORD holds the major part in its high word and the minor part in its
    // low word, so 0x00610006 is 97.6; the third part is the high word of the least significant
    // DWORD, and the build number in its low word is not checked.
    EXPECT_EQ(info->dwFileVersionMS, 0x00610006u);
    EXPECT_EQ(HIWORD(info->dwFileVersionLS), 3u);
    // Each of the 23 names the shell binds must resolve; a missing one is reported by name and the
    // loop goes on.
    for (const char* name :
         {"KMAPPAllocContextHandle", "KMAPPFreeContextHandle", "KMAPPGetFoldersEx", "KMAPPFreeGetFoldersEx",
          "KMAPPGetObjectAttributes", "KMAPPFreeGetObjectAttributes", "KMAPPProcessApplication",
          "KMAPPGetIconFromHandle", "KMAPPMonitorApplications", "KMAPPGetPersonalFolders",
          "KMAPPCreatePersonalFolder", "KMAPPDeletePersonalFolder", "KMAPPRenamePersonalFolder",
          "KMAPPAddPersonalFolderItem", "KMAPPDeletePersonalFolderItem", "KMAPPReadNRDFolders",
          "KMAPPWriteNRDFolders", "KMAPPReadLauncherConfig", "KMAPPCheckSchedule", "KMAPPRecordLaunch",
          "KMAPPIsInstalled", "KMAPPMarkNotInstalled", "KMAPPLogString"})
        EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
    FreeLibrary(library);
}

}  // namespace
