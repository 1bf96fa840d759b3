#include "vpr/win/little_endian.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Fields at an odd offset, with every byte distinct, so that a swapped,
// shifted or sign-extended byte shows.
TEST(LittleEndianTest, FieldsAreStoredLowByteFirstAtAnyOffset) {
    uint8_t bytes[8] = {};
    vpr::win::PutLe32(bytes + 1, 0xF1E2D3C4u);
    vpr::win::PutLe16(bytes + 5, 0xB5A6u);
    const uint8_t expected[8] = {0x00, 0xC4, 0xD3, 0xE2, 0xF1, 0xA6, 0xB5, 0x00};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
    EXPECT_EQ(vpr::win::GetLe32(bytes + 1), 0xF1E2D3C4u);
    EXPECT_EQ(vpr::win::GetLe16(bytes + 5), 0xB5A6u);
}

}  // namespace
