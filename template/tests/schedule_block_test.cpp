/*
 * Tests of ScheduleBlock's byte form and its rules. Encode writes each field as a little-endian
 * 32-bit word: eleven header words, then the 350 date slots. Decode reads back only the whole
 * words it is given and returns how many. The stored-value pair reads a short, unknown or empty
 * record as no schedule and refuses to write a block that fails IsValid. PackSelectedDates
 * compacts the date table into the form IsValid accepts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "template/schedule_block.h"

namespace {

// Each word becomes four bytes, lowest first, so 0x01020304 gives 04 03 02 01 and -3600, cast to
// uint32_t, gives the bytes of 0xFFFFF1F0.
std::vector<uint8_t> Le32(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(w >> shift));
    }
    return bytes;
}

// Every header field gets a distinct value, and two are negative, so a field written out of place
// or sign-mangled shows up as a byte mismatch.
TEST(ScheduleBlock, FieldsSitAtTheirOffsetsLittleEndian) {
    ScheduleBlock block;
    block.type = ScheduleBlock::kSelected;
    block.flags = ScheduleBlock::kFlagGmt;
    block.startDate = 0x01020304;
    block.endDate = -2;
    block.startTime = 900;
    block.endTime = 86340;
    block.spread = 600;
    block.dayMask = 0x41;
    block.dateCount = 2;
    block.reserved = 0xA5A5A5A5;
    block.timeZone = -3600;
    block.selectedDates[0] = 946684800;
    block.selectedDates[1] = 978307200;
    block.selectedDates[349] = 7;

    auto bytes = block.Encode();
    // kSelected is expected as word 3 and kFlagGmt as word 1; the two dates that follow are slots
    // 0 and 1 of the table.
    auto expectedHeader = Le32({3, 1, 0x01020304, 0xFFFFFFFE, 900, 86340, 600, 0x41, 2, 0xA5A5A5A5,
                                static_cast<uint32_t>(-3600), 946684800, 978307200});
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expectedHeader.size()),
              expectedHeader);
    // Slot 349 is the last of the 350 date slots, so its word must be the record's last four
    // bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), Le32({7}));

    ScheduleBlock back;
    // Decode counts the 32-bit fields it read: 11 header words plus 350 dates gives 361, and
    // encoding the result again reproduces the same bytes, reserved and signed fields included.
    EXPECT_EQ(back.Decode(bytes.data(), bytes.size()), 361u);
    EXPECT_EQ(back.Encode(), bytes);
    EXPECT_EQ(back.timeZone, -3600);
    EXPECT_EQ(back.endDate, -2);
    EXPECT_EQ(back.reserved, 0xA5A5A5A5u);
}

// 17 bytes hold four whole words and one stray byte. Decode stops after four, so startTime, the
// fifth field, keeps the 77 it held before.
TEST(ScheduleBlock, DecodeTakesOnlyWholeFieldsPresent) {
    auto bytes = Le32({2, 0, 10, 20});
    bytes.push_back(0xFF);  // a partial fifth field is ignored
    ScheduleBlock block;
    block.startTime = 77;
    EXPECT_EQ(block.Decode(bytes.data(), bytes.size()), 4u);
    EXPECT_EQ(block.type, 2u);
    EXPECT_EQ(block.endDate, 20);
    EXPECT_EQ(block.startTime, 77u);
}

// A valid block becomes exactly kSize bytes, and reserved survives the round trip; any input
// FromStoredValue cannot take comes back as a type-0 block.
TEST(ScheduleBlock, StoredValueReadsAsNoScheduleUnlessACompleteKnownRecord) {
    ScheduleBlock selected;
    selected.type = ScheduleBlock::kSelected;
    selected.reserved = 9;
    std::vector<uint8_t> stored = selected.ToStoredValue().value_or(std::vector<uint8_t>());
    ASSERT_EQ(stored.size(), ScheduleBlock::kSize);
    ScheduleBlock back = ScheduleBlock::FromStoredValue(stored.data(), stored.size());
    EXPECT_EQ(back.type, ScheduleBlock::kSelected);
    EXPECT_EQ(back.reserved, 9u);

    // Shorter than a record, a type past 3, nothing at all: no schedule.
    EXPECT_EQ(ScheduleBlock::FromStoredValue(stored.data(), stored.size() - 1).type, 0u);
    // The type is the first word's low byte, so 4 puts it past the known types 0 to 3.
    stored[0] = 4;
    EXPECT_EQ(ScheduleBlock::FromStoredValue(stored.data(), stored.size()).type, 0u);
    EXPECT_EQ(ScheduleBlock::FromStoredValue(nullptr, 0).type, 0u);

    // No schedule is stored as no bytes.
    EXPECT_EQ(ScheduleBlock().ToStoredValue(), std::vector<uint8_t>());
}

// Packing keeps nonzero dates in slot order, drops empty slots and later repeats, and zeroes the
// rest. Slots 0, 2, 5 and 349 hold 300, 100, 300 and 200, so the result is 300, 100, 200 with
// dateCount 3. With holes, a repeat and a count of 4, the block is not valid before packing.
TEST(ScheduleBlock, PackKeepsSlotOrderDropsHolesAndRepeats) {
    ScheduleBlock block;
    block.type = ScheduleBlock::kSelected;
    block.selectedDates[0] = 300;
    block.selectedDates[2] = 100;
    block.selectedDates[5] = 300;
    block.selectedDates[349] = 200;
    block.dateCount = 4;
    EXPECT_FALSE(block.IsValid());
    block.PackSelectedDates();
    EXPECT_EQ(block.dateCount, 3u);
    EXPECT_EQ(block.selectedDates[0], 300);
    EXPECT_EQ(block.selectedDates[1], 100);
    EXPECT_EQ(block.selectedDates[2], 200);
    EXPECT_EQ(block.selectedDates[3], 0);
    EXPECT_EQ(block.selectedDates[349], 0);
    EXPECT_TRUE(block.IsValid());

    // A full table: 350 dates and no empty slot; removing one packs it away.
    for (size_t i = 0; i < ScheduleBlock::kMaxSelectedDates; ++i) {
        block.selectedDates[i] = static_cast<int32_t>(86400 * (i + 1));
    }
    block.PackSelectedDates();
    EXPECT_EQ(block.dateCount, 350u);
    block.selectedDates[10] = 0;
    block.PackSelectedDates();
    EXPECT_EQ(block.dateCount, 349u);
    EXPECT_EQ(block.selectedDates[10], 86400 * 12);
    EXPECT_EQ(block.selectedDates[349], 0);
}

// A range may start and end on the same date with endTime before startTime. Cases that switch to
// type 2 also set endTime to 6000 so that only the rule being tested fails.
TEST(ScheduleBlock, TheWriterRefusesWhatBreaksItsInvariants) {
    ScheduleBlock range;
    range.type = ScheduleBlock::kStartStop;
    range.startDate = 1000;
    range.endDate = 1000;
    range.startTime = 5000;  // a date range may end earlier in the day
    range.endTime = 100;
    ASSERT_TRUE(range.IsValid());

    // A label for the failure message and a function that breaks one rule of a valid block.
    struct Case {
        const char* what;
        void (*spoil)(ScheduleBlock&);
    };
    const Case cases[] = {
        {"type 4", [](ScheduleBlock& b) { b.type = 4; }},
        {"unknown flag", [](ScheduleBlock& b) { b.flags = 0x2; }},
        {"GMT with a time zone", [](ScheduleBlock& b) { b.flags = 1; b.timeZone = 3600; }},
        {"start after end", [](ScheduleBlock& b) { b.startDate = 2000; }},
        {"day mask on a date range", [](ScheduleBlock& b) { b.dayMask = 1; }},
        {"GMT on day mask", [](ScheduleBlock& b) { b.type = 2; b.flags = 1; b.endTime = 6000; }},
        {"window ends before it starts", [](ScheduleBlock& b) { b.type = 2; }},
        {"day bit past Saturday", [](ScheduleBlock& b) { b.type = 2; b.endTime = 6000; b.dayMask = 0x80; }},
        {"count without dates", [](ScheduleBlock& b) { b.dateCount = 1; }},
        {"count past 350", [](ScheduleBlock& b) { b.dateCount = 351; }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the valid range, so exactly one change separates
        // it from a block that passes.
        ScheduleBlock spoiled = range;
        c.spoil(spoiled);
        EXPECT_FALSE(spoiled.IsValid()) << c.what;
        // The writer refuses what breaks the invariants.
        EXPECT_FALSE(spoiled.ToStoredValue().has_value()) << c.what;
    }
}

}  // namespace
