#include "brevane/ProjectColumn.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ProjectColumn, ColumnIsFoundByPlaceAndTitleNeverByTitleAlone)
{
    const std::vector<std::string> titles = {"House A", "Hall", "House A"};
    struct Case {
        BRV::ProjectColumnRef ref;
        bool ok;
        std::int32_t index;
    };
    const Case cases[] = {
        {{2, "House A"}, true, 2},                                // the second of two equal titles stays the second
        {{0, "House A"}, true, 0},   {{1, "House A"}, false, -1}, // title moved: refused, not looked up elsewhere
        {{3, "House A"}, false, -1},                              // column gone
        {{-1, "Hall"}, false, -1},
    };
    for (const Case& c : cases) {
        const BRV::ProjectColumnLookup found = BRV::FindProjectColumn(titles, c.ref);
        EXPECT_EQ(found.ok, c.ok) << c.ref.index << " " << c.ref.title;
        EXPECT_EQ(found.index, c.index);
        EXPECT_EQ(found.ok, found.message.empty());
        if (!found.ok)
            EXPECT_NE(found.message.find(c.ref.title), std::string::npos) << found.message;
    }
    EXPECT_TRUE(BRV::IsTitleAmbiguous(titles, "House A"));
    EXPECT_FALSE(BRV::IsTitleAmbiguous(titles, "Hall"));
}

} // namespace
