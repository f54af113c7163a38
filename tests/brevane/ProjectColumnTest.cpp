#include "brevane/ProjectColumn.hpp"
#include "brevane/ToolState.hpp"
#include "brevane/WorkbookGlance.hpp"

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
    // The second of two equal titles stays the second; a title that moved is
    // refused, not looked up elsewhere; a column that is gone is refused.
    const Case cases[] = {
        {{2, "House A"}, true, 2},   {{0, "House A"}, true, 0}, {{1, "House A"}, false, -1},
        {{3, "House A"}, false, -1}, {{-1, "Hall"}, false, -1},
    };
    for (const Case& c : cases) {
        const BRV::ProjectColumnLookup found = BRV::FindProjectColumn(titles, c.ref);
        EXPECT_EQ(found.ok, c.ok) << c.ref.index << " " << c.ref.title;
        EXPECT_EQ(found.index, c.index);
        EXPECT_EQ(found.ok, found.message.empty());
        if (!found.ok) {
            EXPECT_NE(found.message.find(c.ref.title), std::string::npos) << found.message;
        }
    }
    EXPECT_TRUE(BRV::IsTitleAmbiguous(titles, "House A"));
    EXPECT_FALSE(BRV::IsTitleAmbiguous(titles, "Hall"));
}

// Recognition hands over the one matching column with its title; several
// matching columns are refused, and a choice by hand keeps its title.
TEST(ProjectColumn, RecognitionAndTheManualChoiceCarryTheTitle)
{
    BRV::WorkbookGlance glance;
    glance.columns = {"House A", "Hall", "House A"};
    glance.matches = {1};
    const BRV::RecognisedColumn one = BRV::RecogniseColumn(glance);
    ASSERT_TRUE(one.lookup.ok);
    EXPECT_EQ(one.column.index, 1);
    EXPECT_EQ(one.column.title, "Hall");
    glance.matches = {0, 2};
    const BRV::RecognisedColumn two = BRV::RecogniseColumn(glance);
    EXPECT_FALSE(two.lookup.ok);
    EXPECT_EQ(two.lookup.message, "The workbook has 2 columns for the open project (\"House A\", \"House A\"). "
                                  "Choose the column by hand.");
    glance.matches.clear();
    EXPECT_FALSE(BRV::RecogniseColumn(glance).lookup.ok);

    BRV::BRVToolState state;
    BRV::SetManualColumn(state, {2, "House A"}, "number:P-1");
    EXPECT_EQ(BRV::ManualColumn(state).index, 2);
    EXPECT_EQ(BRV::ManualColumn(state).title, "House A");
    EXPECT_EQ(state.manualColumnKey, "number:P-1");
}

} // namespace
