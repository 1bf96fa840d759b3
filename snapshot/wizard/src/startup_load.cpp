#include "startup_load.h"

#include "snapshot/engine/mb_strings.h"
#include "wizard_status.h"

namespace snapshot {

namespace {

constexpr const char* kWinIni = "win.ini";
constexpr const char* kWindowsSection = "windows";
constexpr const char* kLoadKey = "load";

bool HoldsOwnEntry(const std::string& text) { return MBPos("IMPRX", MBUpperCase(text)) != 0; }

void WriteStartupLoad(const std::string& value) { WriteProfileText(kWindowsSection, kLoadKey, value, kWinIni); }

}  // namespace

std::string StripOwnLoadEntries(const std::string& list) {
    std::string kept;
    bool first = true;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!HoldsOwnEntry(entry)) {
            if (!first) kept += ",";
            kept += entry;
            first = false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return kept;
}

std::string ReadStartupLoad() { return ReadProfileText(kWindowsSection, kLoadKey, "", kWinIni); }

void AddToStartupLoad(const std::string& programPath) {
    std::string list = ReadStartupLoad();
    if (HoldsOwnEntry(list)) list = StripOwnLoadEntries(list);
    list = list.empty() ? programPath : list + "," + programPath;
    WriteStartupLoad(MBLowerCaseAscii(list));
}

void RemoveFromStartupLoad() {
    std::string list = ReadStartupLoad();
    if (HoldsOwnEntry(list)) list = StripOwnLoadEntries(list);
    WriteStartupLoad(list);
}

}  // namespace snapshot
