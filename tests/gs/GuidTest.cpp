/*
 * Checks that a Guid's text, its sixteen bytes and its four 32-bit words describe the same value,
 * and that malformed text gives no Guid.
 */
#include "host/gs/Guid.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Guid, TextFormRoundTripsThroughTheBinaryLayout)
{
    const auto g = GS::Guid::FromString("0AEB8D1C-7E91-4295-8797-A2761ECACDBB");
    ASSERT_TRUE(g.has_value());
    // The first three groups are stored low byte first and the last two in text order: 0AEB8D1C
    // becomes 1C 8D EB 0A, while 8797 stays 87 97.
    const std::array<std::uint8_t, 16> expected = {0x1C, 0x8D, 0xEB, 0x0A, 0x91, 0x7E, 0x95, 0x42,
                                                   0x87, 0x97, 0xA2, 0x76, 0x1E, 0xCA, 0xCD, 0xBB};
    EXPECT_EQ(g->Bytes(), expected);
    EXPECT_EQ(g->ToString(), "0AEB8D1C-7E91-4295-8797-A2761ECACDBB");
    EXPECT_EQ(GS::Guid::FromString("{0aeb8d1c-7e91-4295-8797-a2761ecacdbb}"), g);

    const auto words = g->Words();
    EXPECT_EQ(words[0], 0x0AEB8D1Cu);
    EXPECT_EQ(words[1], 0x42957E91u);
    EXPECT_EQ(words[2], 0x76A29787u);
    EXPECT_EQ(words[3], 0xBBCDCA1Eu);
}

TEST(Guid, RefusesMalformedText)
{
    // The first entry lacks a dash but is still 36 characters long, so a length check alone would
    // let it through.
    for (const char* bad : {"", "0AEB8D1C7E91-4295-8797-A2761ECACDBB0", "0AEB8D1C-7E91-4295-8797-A2761ECACDBG",
                            "0AEB8D1C-7E91-4295-8797_A2761ECACDBB", "{0AEB8D1C-7E91-4295-8797-A2761ECACDBB",
                            "0AEB8D1C-7E91-4295-8797-A2761ECACDB"}) {
        EXPECT_FALSE(GS::Guid::FromString(bad).has_value()) << bad;
    }
}

TEST(Guid, NullGuidIsAllZero)
{
    EXPECT_TRUE(GS::Guid().IsNull());
    EXPECT_EQ(GS::NULLGuid.ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(GS::Guid::FromString("00000000-0000-0000-0000-000000000001")->IsNull());
}

} // namespace
