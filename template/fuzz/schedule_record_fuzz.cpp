// Fuzz target of the schedule record: the input is a stored "App:Schedule"
// value, optionally followed by 4 bytes of a time to check it at. The record
// is read as the launcher reads it, checked, packed and written back (a
// record read must encode to the bytes it came from, and the writer stores
// exactly the records that keep its invariants), and the
// launcher's schedule check is asked about it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "template/schedule_block.h"
#include "workstation/schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScheduleBlock block = ScheduleBlock::FromStoredValue(data, size);
    auto bytes = block.Encode();
    if (block.type != ScheduleBlock::kNoSchedule && std::memcmp(bytes.data(), data, ScheduleBlock::kSize) != 0) {
        std::fprintf(stderr, "a schedule record does not write back as read\n");
        std::abort();
    }
    // The writer stores exactly the records that keep its invariants, whole.
    std::optional<std::vector<uint8_t>> stored = block.ToStoredValue();
    bool whole = block.type == ScheduleBlock::kNoSchedule ? stored && stored->empty()
                                                          : stored && stored->size() == ScheduleBlock::kSize;
    if (stored.has_value() != block.IsValid() || (stored && !whole)) {
        std::fprintf(stderr, "the writer stores a record it should refuse, or refuses a sound one\n");
        std::abort();
    }
    ScheduleBlock partial;
    partial.Decode(data, size);
    partial.IsValid();

    int64_t now = 0;
    if (size >= ScheduleBlock::kSize + 4) {
        int32_t at;
        std::memcpy(&at, data + ScheduleBlock::kSize, 4);
        now = at;
    }
    for (const ScheduleBlock* s : {&block, &partial}) {
        vpr::launcher::ScheduleOpen(*s, now, "WORKSTATION");
        vpr::launcher::ScheduleOpen(*s, int64_t{s->startDate} + s->startTime, "");
    }
    partial.PackSelectedDates();
    if (partial.type == ScheduleBlock::kSelected && partial.flags == 0 && partial.dayMask == 0 &&
        partial.startTime <= partial.endTime && !partial.IsValid()) {
        // A packed record of selected dates without flags or day mask keeps
        // every invariant.
        std::fprintf(stderr, "a packed record is not valid\n");
        std::abort();
    }
    return 0;
}
