/*
 * Converts a time value to local fields and finds its local midnight.
 */
#include "snapin/pages/local_date.h"

#include "vpr/win/clock.h"

std::tm LocalTimeOf(int32_t time) {
    std::tm local{};
    vpr::win::ToLocalTime(time, &local);
    return local;
}

int32_t LocalMidnight(int32_t time) {
    std::tm local{};
    if (!vpr::win::ToLocalTime(time, &local)) return time;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Marks daylight saving unknown so it is judged for midnight itself.
    local.tm_isdst = -1;
    return static_cast<int32_t>(vpr::win::FromLocalTime(&local));
}
