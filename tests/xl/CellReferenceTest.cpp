// Cell references as a sheet's cells name themselves ("B7"), the usual ones
// and every other form the reading takes or refuses.
#include "xl/CellValues.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Case {
    std::string ref;
    bool valid;
    std::int32_t row; // zero-based, as read
    std::int32_t col;
};

TEST(CellReferenceTest, ReadAsTheSheetMeantThem)
{
    const Case cases[] = {
        {"A1", true, 0, 0},
        {"b7", true, 6, 1},
        {"Z26", true, 25, 25},
        {"AA10", true, 9, 26},
        {"XFD1048576", true, 1048575, 16383}, // the last cell of a sheet
        {"XFE1", false, 0, 0},                // past the last column
        {"A1048577", false, 0, 0},            // past the last row
        {"AAAA1", false, 0, 0},
        {"A0", false, 0, 0},
        {"A00000001", true, 0, 0}, // leading zeros, more digits than a row has
        {"A12345678", false, 0, 0},
        {"$C$3", true, 2, 2},
        {"C$3", true, 2, 2},
        {" D4\t", true, 3, 3},
        {"D 4", true, 3, 3},
        {"E", true, -1, 4}, // a whole column: the row stays as it was
        {"", false, 0, 0},
        {"5", false, 0, 0},
        {"A-1", false, 0, 0},
        {"A+1", false, 0, 0},
        {"A1B", false, 0, 0},
        {"A1.5", false, 0, 0},
        {"\u00C4" + std::string("1"), false, 0, 0}, // a letter of no column
        {"[1", false, 0, 0},
        {"@1", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t row = -1;
        std::int32_t col = -1;
        EXPECT_EQ(XL::ParseCellReference(c.ref, row, col), c.valid) << c.ref;
        if (c.valid) {
            EXPECT_EQ(row, c.row) << c.ref;
            EXPECT_EQ(col, c.col) << c.ref;
        } else {
            EXPECT_EQ(row, -1) << c.ref << ": a refused reference leaves the cell as it was";
            EXPECT_EQ(col, -1) << c.ref;
        }
    }
}

} // namespace
