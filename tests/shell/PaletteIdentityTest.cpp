// The palette's identity with the host and its callback before the palette exists.
#include "shell/OnePalette.hpp"

#include <gtest/gtest.h>

namespace {

// Pins what the host relies on to address the palette: a reference id derived from the GUID, and a
// callback that returns NoError in every call made here but writes its answer just for its own id.
TEST(PaletteIdentityTest, ReferenceIdIsTheSumOfTheGuidsWords)
{
    EXPECT_EQ(Shell::PaletteGuid().ToString(), "0AEB8D1C-7E91-4295-8797-A2761ECACDBB");
    // The GUID's four 32-bit words as they lie in little-endian memory: 0x0AEB8D1C + 0x42957E91 +
    // 0x76A29787 + 0xBBCDCA1E = 0x17FF16D52, of which the low 32 bits stay.
    EXPECT_EQ(static_cast<std::uint32_t>(Shell::PaletteReferenceId()), 0x7FF16D52u);
}

TEST(PaletteIdentityTest, CallbackAnswersZeroAndOnlyItsOwnReferenceId)
{
    Shell::ResetPaletteRequestCounts();
    // Starts as true so that the false below proves the callback wrote it.
    bool visible = true;
    EXPECT_EQ(Shell::PaletteControl(Shell::PaletteReferenceId(), APIPalMsg_IsPaletteVisible,
                                    reinterpret_cast<std::intptr_t>(&visible)),
              NoError);
    EXPECT_FALSE(visible);

    visible = true;
    EXPECT_EQ(Shell::PaletteControl(Shell::PaletteReferenceId() + 1, APIPalMsg_IsPaletteVisible,
                                    reinterpret_cast<std::intptr_t>(&visible)),
              NoError);
    EXPECT_TRUE(visible); // another window's question is not answered
    // A zero parameter gives no place to write the answer, and the call must still succeed.
    EXPECT_EQ(Shell::PaletteControl(Shell::PaletteReferenceId(), APIPalMsg_IsPaletteVisible, 0), NoError);
}

} // namespace
