// The list view's item sequence against a vector doing the same: inserts
// and erases anywhere across many chunks, walks and jumps by index, moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chunked_sequence.h"

namespace {

using vpr::user::ChunkedSequence;

void ExpectSame(const ChunkedSequence<std::string>& sequence, const std::vector<std::string>& model) {
    ASSERT_EQ(sequence.size(), model.size());
    // A walk forward, then jumps from the back.
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(sequence[i], model[i]) << i;
    for (size_t i = model.size(); i-- > 0;) ASSERT_EQ(sequence[i], model[i]) << i;
}

TEST(ChunkedSequenceTest, InsertsAndErasesAnywhereKeepTheOrderOfAVector) {
    constexpr size_t kChunk = ChunkedSequence<std::string>::kChunk;
    struct Case {
        const char* name;
        // Where the n-th insert goes among `size` items.
        size_t (*place)(size_t n, size_t size, uint32_t random);
    };
    const Case cases[] = {
        {"at the end", [](size_t, size_t size, uint32_t) { return size; }},
        {"at the front", [](size_t, size_t, uint32_t) { return size_t{0}; }},
        {"in the middle", [](size_t, size_t size, uint32_t) { return size / 2; }},
        {"anywhere", [](size_t, size_t size, uint32_t random) { return random % (size + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkedSequence<std::string> sequence;
        std::vector<std::string> model;
        uint32_t seed = 11;
        auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        for (size_t n = 0; n < 6 * kChunk; ++n) {
            size_t at = c.place(n, model.size(), next());
            sequence.insert(at, std::to_string(n));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), std::to_string(n));
            // Each index read between changes, as a binary search does.
            size_t probe = next() % model.size();
            ASSERT_EQ(sequence[probe], model[probe]) << n;
            if (n % 3 == 2) {
                size_t gone = next() % model.size();
                sequence.erase(gone);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(gone));
            }
        }
        ExpectSame(sequence, model);
        // Erased down to nothing from anywhere, then filled again.
        while (!model.empty()) {
            size_t gone = next() % model.size();
            sequence.erase(gone);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(gone));
            if (model.size() % 97 == 0) ExpectSame(sequence, model);
        }
        EXPECT_TRUE(sequence.empty());
        sequence.push_back("again");
        EXPECT_EQ(sequence[0], "again");
    }
}

TEST(ChunkedSequenceTest, AMovedSequenceLeavesAnEmptyOneThatStillWorks) {
    ChunkedSequence<std::string> first;
    for (int i = 0; i < 1000; ++i) first.push_back(std::to_string(i));
    std::string& kept = first[700];
    ChunkedSequence<std::string> second = std::move(first);
    EXPECT_EQ(second.size(), 1000u);
    EXPECT_EQ(&second[700], &kept);  // items are not moved, nor copied
    EXPECT_TRUE(first.empty());
    first.insert(0, "new");
    EXPECT_EQ(first[0], "new");
    EXPECT_EQ(first.size(), 1u);
    second.insert(0, "front");
    EXPECT_EQ(&second[701], &kept);  // an insert before it moves no item
    second.clear();
    EXPECT_TRUE(second.empty());
}

}  // namespace
