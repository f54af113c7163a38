// The rail's tiles: where they sit, which one a click hits, and when each
// carries its mark.
#include "shell/RailLayout.hpp"
#include "messages/Messages.hpp"
#include "tests/shell/PaletteFixture.hpp"
#include "tests/support/LegacyFacts.hpp"
#include "updates/LegacyScan.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/Updater.hpp"

#include <gtest/gtest.h>

namespace {

// Checks the rail's geometry against literal figures, then the conditions for each tile's mark.
// Position and hit band follow from the tile index, the click's y and the rail's height alone, so
// the first two tests need no set-up. The mark tests read statuses that static setters write, so
// their fixture wires the components first and resets the statuses after each test.
TEST(RailLayoutTest, BottomTilesFollowTheRailButNeverRiseAbove212)
{
    for (int tile = 0; tile < 5; ++tile)
        EXPECT_EQ(Shell::RailTileTop(tile, 390), 8 + 40 * tile);
    // The top of tile 5 is the height minus 82, but at least 212: a height of 200 would give 118
    // and so yields 212, 294 gives exactly 212, and 390 gives 308. Tile 6 sits 40 below it.
    EXPECT_EQ(Shell::RailTileTop(5, 200), 212);
    EXPECT_EQ(Shell::RailTileTop(6, 200), 252);
    EXPECT_EQ(Shell::RailTileTop(5, 294), 212);
    EXPECT_EQ(Shell::RailTileTop(5, 390), 308);
    EXPECT_EQ(Shell::RailTileTop(6, 390), 348);
}

TEST(RailLayoutTest, BandsRunFromFourAboveATileTo36BelowIt)
{
    struct Case {
        double y;
        int tile;
    };
    // A band includes its first y but not its end: tile 0, with its top at 8, takes 4 up to just
    // under 44, where tile 1 begins.
    const Case cases[] = {{3, -1},   {4, 0},   {43, 0},  {44, 1},  {203, 4}, {204, -1},
                          {303, -1}, {304, 5}, {343, 5}, {344, 6}, {383, 6}, {384, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Shell::RailTileAt(c.y, 390), c.tile) << c.y;
    // a short rail: a 4 pt gap between Korvane's band and Notifications' at 212
    EXPECT_EQ(Shell::RailTileAt(207.5, 200), -1);
    EXPECT_EQ(Shell::RailTileAt(208, 200), 5);
    EXPECT_EQ(Shell::RailTileAt(248, 200), 6);
}

class RailMarksTest : public ::testing::Test {
protected:
    void SetUp() override { Src::WireComponents(); }
    void TearDown() override { PaletteFixture::ResetStatuses(); }
};

TEST_F(RailMarksTest, HomeMarksAnOfferedUpdateOrAnUndoneSwap)
{
    using Download = Updates::UpdateDownload::DownloadStatusType;
    struct Case {
        bool available;
        Download download;
        Updates::LastSwap swap;
        bool mark;
    };
    // An offer marks the tile before its download starts and again once staged. The swap counts
    // independently, so the last row is marked although its download alone would give no mark.
    const Case cases[] = {
        {false, Download::None, {}, false},
        {true, Download::None, {}, true},
        {true, Download::Downloading, {}, false},
        {true, Download::Declined, {}, false}, // chosen not to install
        {true, Download::Staged, {}, true},
        {false, Download::None, {true, false}, true},
        {false, Download::None, {true, true}, false},
        {false, Download::None, {false, false}, false},
        {true, Download::Downloading, {true, false}, true},
    };
    for (const Case& c : cases) {
        Updates::UpdateCheck::SetUpdateAvailableForTesting(c.available);
        Updates::UpdateDownload::SetDownloadStatusForTesting({c.download});
        Updates::SetLastSwapForTesting(c.swap);
        EXPECT_EQ(Shell::HomeHasMark(), c.mark)
            << c.available << " " << static_cast<int>(c.download) << " " << c.swap.fresh << c.swap.done;
    }
}

TEST_F(RailMarksTest, ToolsMarkAPauseAndNotificationsHideWhileShown)
{
    // Overmont's standalone add-on, active
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Overmont, TestSupport::MakeLegacyFacts(true, false));
    // Brevane's, switched off at start-up
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Brevane, TestSupport::MakeLegacyFacts(true, true));
    // row 0 belongs to no tool
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::None, TestSupport::MakeLegacyFacts(true, false));
    EXPECT_FALSE(Shell::ToolHasMark(0));
    EXPECT_TRUE(Shell::ToolHasMark(1));
    EXPECT_FALSE(Shell::ToolHasMark(2));
    EXPECT_FALSE(Shell::ToolHasMark(3)); // Korvane never

    EXPECT_FALSE(Shell::NotificationsHasMark(false));
    TestSupport::HoldUnreadMessages(2);
    // The same two unread messages give a mark or none depending only on the argument.
    EXPECT_TRUE(Shell::NotificationsHasMark(false));
    EXPECT_FALSE(Shell::NotificationsHasMark(true));
}

} // namespace
