// The snapshot tool's own entries in win.ini's start-up list (section
// "windows", key "load", a comma-separated list): the wizard puts itself
// there while a run spans a restart. An entry is the tool's own when its
// upper-case form contains "IMPRX", whichever copy of the program it names.
#pragma once

#include <string>

namespace snapshot {

// The section and key of the list, in win.ini.
constexpr const char* kStartupSection = "windows";
constexpr const char* kStartupLoadKey = "load";

// True when some entry of the list is the tool's own.
bool HoldsOwnLoadEntry(const std::string& list);

// The list without every entry of the tool's own; the other entries stay
// character for character (blanks included), joined with commas in their
// order.
std::string StripOwnLoadEntries(const std::string& list);

}  // namespace snapshot
