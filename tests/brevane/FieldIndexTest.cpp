#include "brevane/FieldIndex.hpp"

#include <gtest/gtest.h>

namespace BRV {
namespace {

TEST(FieldIndex, BookmarkSafeNamesAndFolding)
{
    const std::pair<const char*, const char*> safe[] = {
        {"Project Number", "Project_Number"},
        {"Client's name (short)", "Client_s_name_short"},
        {"  Ann\xC3\xA9"
         "e  ",
         "Ann\xC3\xA9"
         "e"},
        {"2nd Address", "F_2nd_Address"},
        {"A  -  B", "A_B"},
        {"\xC3\x97\xC3\xB7", "Field"},
        {"", "Field"},
        {"N\xC2\xBA", "N"},
        {"\xCE\x94\xD0\x96", "\xCE\x94\xD0\x96"},
    };
    for (const auto& [in, out] : safe) {
        EXPECT_EQ(BookmarkNameForField(in), out) << in;
    }
    EXPECT_EQ(FoldDiacritics("Gr\xC3\xB6\xC3\x9F"
                             "e"),
              "Grose");
    EXPECT_EQ(FoldDiacritics("Stra\xC3\x9F"
                             "e"),
              "Strase");
    EXPECT_EQ(FoldDiacritics("A\xC3\xB1o de construcci\xC3\xB3n"), "Ano de construccion");
    EXPECT_EQ(FoldDiacritics("\xC3\x89"), "e");
    EXPECT_EQ(FoldDiacritics("\xC3\x8C\xC3\x92\xC3\x95\xC3\x99"), "\xC3\x8C\xC3\x92\xC3\x95\xC3\x99");
}

TEST(FieldIndex, BookmarkNames)
{
    EXPECT_EQ(MakeBookmarkName("Project Number", 12, false), "Project_Number__12");
    EXPECT_EQ(MakeBookmarkName("Project Number", 12, true), "Project_Number_1f16__12");
    EXPECT_EQ(MakeBookmarkName("Client Name", 12, true), "Client_Name_65c1__12");
    EXPECT_EQ(MakeBookmarkName("Client-Name", 12, true), "Client_Name_e46b__12");
    EXPECT_EQ(MakeBookmarkName("Project Architect Registration Number Line", 12, false),
              "Project_Architect_Registration__865d__12");
    EXPECT_EQ(MakeBookmarkName("Project Architect Registration Number Line", 1073741823, false),
              "Project_Architect_Regis_865d__1073741823");
}

TEST(FieldIndex, FieldOfBookmark)
{
    const std::vector<FieldValue> fields = {{"Project Number", "1"},
                                            {"Client Name", "a"},
                                            {"Client-Name", "b"},
                                            {"Project Architect Registration Number Line Two", "c"},
                                            {"Caf\xC3\xA9", "d"}};
    const FieldIndex index = BuildFieldIndex(fields);
    EXPECT_FALSE(index.shared[0]);
    EXPECT_TRUE(index.shared[1]);
    EXPECT_EQ(index.Find("Project Number"), 0);
    EXPECT_EQ(index.Find("cafe"), -1); // folding is not case folding
    EXPECT_EQ(index.Find("Caf\xC3\xA8"), 4);
    EXPECT_EQ(FieldOfBookmark(index, "Project_Number__7"), 0);
    EXPECT_EQ(FieldOfBookmark(index, "Project_Number"), 0);
    EXPECT_EQ(FieldOfBookmark(index, "Project_Number__"), -1);
    EXPECT_EQ(FieldOfBookmark(index, "Project_Number__" + std::string(38, '1')), -1);
    std::vector<std::int32_t> both;
    EXPECT_EQ(FieldOfBookmark(index, "Client_Name__4", &both), -2);
    EXPECT_EQ(both, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(FieldOfBookmark(index, "Client_Name_65c1__3"), 1);
    EXPECT_EQ(FieldOfBookmark(index, "Cafe__2"), 4);
    const std::string cut = std::string("Project_Architect_Registration_Number_Line_Two__").substr(0, 40);
    EXPECT_EQ(FieldOfBookmark(index, cut), 3);
    EXPECT_TRUE(HasAnyFieldBookmark({"_GoBack", "Client_Name__9"}, fields));
    EXPECT_FALSE(HasAnyFieldBookmark({"_GoBack"}, fields));
    EXPECT_FALSE(HasAnyFieldBookmark({}, fields));
}

TEST(FieldIndex, MaxScans)
{
    EXPECT_EQ(MaxWordElementId("<a w:id=\"3\"/><b xw:id=\"99\"/><c w:id=\"12\"/>"), 12);
    EXPECT_EQ(MaxWordElementId("w:id=\"50\""), -1);
    EXPECT_EQ(MaxWordElementId("<a/>"), -1);
    EXPECT_EQ(MaxWordElementId("<a w:id=\"2000000000\"/>"), 0x3FFFFFFF);
    EXPECT_EQ(MaxWordElementId("<a w:id='41'/><b w:id=\"7\"/>"), 41); // apostrophes are seen too
    const std::string part = "<w:bookmarkStart w:id=\"1\" w:name=\"Total__1234567890\"/>"
                             "<w:bookmarkStart w:id=\"2\" w:name=\"_\"/>"
                             "<w:bookmarkStart w:id=\"3\" w:name=\"__5\"/>"
                             "<w:bookmarkStart w:id=\"4\" w:name=\"A__B__17\"/>";
    EXPECT_EQ(MaxBookmarkSuffix(part), 17);
    EXPECT_EQ(MaxBookmarkSuffix("<w:p/>"), -1);
}

} // namespace
} // namespace BRV
