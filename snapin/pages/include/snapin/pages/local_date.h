// Time values (seconds since 1970) as local dates, for the calendar and the
// date dialogs.
#pragma once

#include <cstdint>
#include <ctime>

// The local calendar time of a time value; all zero when it has none.
std::tm LocalTimeOf(int32_t time);
// The local midnight at the start of the time value's day; the value itself
// when it has no local time.
int32_t LocalMidnight(int32_t time);
