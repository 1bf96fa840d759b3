/*
 * Keeps the wizard in win.ini's start-up list: each change reads the whole "load" value, removes
 * the wizard's earlier entries that the engine's helpers find, and writes the full value back.
 */
#include "startup_load.h"

#include "snapshot/engine/mb_strings.h"
#include "wizard_status.h"

namespace snapshot {

namespace {

constexpr const char* kWinIni = "win.ini";

void WriteStartupLoad(const std::string& value) { WriteProfileText(kStartupSection, kStartupLoadKey, value, kWinIni); }

}  // namespace

std::string ReadStartupLoad() { return ReadProfileText(kStartupSection, kStartupLoadKey, "", kWinIni); }

void AddToStartupLoad(const std::string& programPath) {
    std::string list = ReadStartupLoad();
    if (HoldsOwnLoadEntry(list)) list = StripOwnLoadEntries(list);
    // An empty list takes the path alone, so no leading comma is written; "a.exe" plus "c:\w.exe"
    // gives "a.exe,c:\w.exe".
    list = list.empty() ? programPath : list + "," + programPath;
    WriteStartupLoad(MBLowerCaseAscii(list));
}

void RemoveFromStartupLoad() {
    std::string list = ReadStartupLoad();
    if (HoldsOwnLoadEntry(list)) list = StripOwnLoadEntries(list);
    WriteStartupLoad(list);
}

}  // namespace snapshot
