// The Terranel dialog's number and path texts: offsets read as the user types
// them, lengths with "." as the decimal point, the folder of a path, host
// strings as UTF-8.
#include "terranel/CoordinateText.hpp"

#include <gtest/gtest.h>

#include <string>

namespace TRN {
namespace {

struct CoordinateCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ParseCoordinate, ReadsCommasMinusSignsAndRefusesTheRest)
{
    const CoordinateCase cases[] = {
        {"", true, 0.0},
        {" \t ", true, 0.0},
        {"1,5", true, 1.5},
        {"\xE2\x88\x92"
         "2",
         true, -2.0},
        {" -556610.25\t", true, -556610.25},
        {"+3", true, 3.0},
        {"1e3", true, 1000.0},
        {"1.5.2", false, 7.0},
        {"2 m", false, 7.0},
        {"1,5,0", false, 7.0},
        {"abc", false, 7.0},
        {"inf", false, 7.0},
        {"nan", false, 7.0},
        {"--1", false, 7.0},
    };
    for (const CoordinateCase& c : cases) {
        double value = 7.0;
        EXPECT_EQ(ParseCoordinate(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(CoordinateText, MetresFixedAndFolders)
{
    EXPECT_EQ(FormatMeters3(-0.0004), "0.000");
    EXPECT_EQ(FormatMeters3(-0.0006), "-0.001");
    EXPECT_EQ(FormatMeters3(1234.5), "1234.500");
    EXPECT_EQ(FormatFixed(2.25, 1), "2.2");
    EXPECT_EQ(FormatFixed(1e20, 0), "100000000000000000000");
    EXPECT_EQ(FolderOfPath("C:\\Surveys\\site.dxf"), "C:\\Surveys");
    EXPECT_EQ(FolderOfPath("/data/site.dxf"), "/data");
    EXPECT_EQ(FolderOfPath("site.dxf"), "");
    EXPECT_EQ(Utf8FromUniString(GS::UniString::FromUtf8(std::string("ab\0cd", 5))), "ab");
}

} // namespace
} // namespace TRN
