/*
 * Finds and strips the program's own entries in a comma-separated load list; an entry counts as
 * its own when it holds "IMPRX" in any case. StripOwnLoadEntries cuts at each comma, keeps the
 * other entries in their order and joins them with single commas.
 */
#include "snapshot/engine/own_load_entries.h"

#include "snapshot/engine/mb_strings.h"

namespace snapshot {

bool HoldsOwnLoadEntry(const std::string& list) { return MBPos("IMPRX", MBUpperCase(list)) != 0; }

std::string StripOwnLoadEntries(const std::string& list) {
    std::string kept;
    bool first = true;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        // An empty entry between two commas is kept as empty.
        std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!HoldsOwnLoadEntry(entry)) {
            if (!first) kept += ",";
            kept += entry;
            first = false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return kept;
}

}  // namespace snapshot
