// Resource text: the add-on's own resources, and the errors a malformed text gives.
#include "hostsim/ResourceModule.hpp"
#include "hostsim/ElfSection.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

TEST(ResourceModuleTest, ReadsTheAddOnsResourceFolder)
{
    HostSim::ResourceModule module;
    std::string error;
    ASSERT_TRUE(module.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
    EXPECT_EQ(module.IndString(32000, 1)->ToUtf8(), "TALVERO One");
    EXPECT_EQ(module.IndString(32000, 2)->ToUtf8(), "The TALVERO One tools in one palette");
    EXPECT_FALSE(module.IndString(32000, 3));
    EXPECT_FALSE(module.IndString(32000, 0));
    EXPECT_THAT(*module.StringList(32500),
                ElementsAre("TALVERO", "TALVERO One", "Show TALVERO One", "About TALVERO One...", "-",
                            "Generate Mesh from DXF...", "Overmont", "Brevane"));
    EXPECT_THAT(*module.StringList(32501), ElementsAre("TALVERO One"));
    ASSERT_TRUE(module.ModuleId(32500));
    EXPECT_NE(module.ModuleId(32500)->developerID, 0u);
    EXPECT_FALSE(module.ModuleId(32501));
}

TEST(ResourceModuleTest, DecodesEscapesAndKeepsUnknownTypesAsRows)
{
    HostSim::ResourceModule module;
    std::string error;
    ASSERT_TRUE(module.AddText("STR# 1\n  \"a \\\"b\\\" \\\\ \\u00B7 \\u20AC \xC3\xA9\"\nend\n"
                               "DLG# -7\n  Button 1 \"OK\"\n\n  # a comment inside\nend\n",
                               "t", &error))
        << error;
    EXPECT_EQ(module.IndString(1, 1)->ToUtf8(), "a \"b\" \\ \xC2\xB7 \xE2\x82\xAC \xC3\xA9");
    const HostSim::Resource* dialog = module.Find("DLG#", -7);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->rows.size(), 1u);
    ASSERT_EQ(dialog->rows[0].size(), 3u);
    EXPECT_FALSE(dialog->rows[0][0].quoted);
    EXPECT_EQ(dialog->rows[0][2].text, "OK");
    EXPECT_TRUE(dialog->rows[0][2].quoted);
}

struct BadText {
    const char* text;
    const char* error;
};

class ResourceModuleErrorTest : public ::testing::TestWithParam<BadText> {};

TEST_P(ResourceModuleErrorTest, NamesTheLineAndAddsNothing)
{
    HostSim::ResourceModule module;
    std::string error;
    ASSERT_TRUE(module.AddText("STR# 5\n\"kept\"\nend\n", "first", &error));
    EXPECT_FALSE(module.AddText(GetParam().text, "bad.rtxt", &error));
    EXPECT_THAT(error, HasSubstr(GetParam().error));
    EXPECT_FALSE(module.Find("STR#", 1));
    EXPECT_TRUE(module.IndString(5, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ResourceModuleErrorTest,
    ::testing::Values(BadText{"STR# 1\n\"ok\"\nend\nSTR# 2\n\"open\n", "bad.rtxt:5: a quoted text is not closed"},
                      BadText{"STR# 1\n\"ok\"\n", "bad.rtxt:1: resource STR# 1 has no \"end\""},
                      BadText{"STR# 1\nend\nSTR# 1\nend\n", "bad.rtxt:3: resource STR# 1 is defined twice"},
                      BadText{"STR# 1\nend\nSTR# 5\nend\n", "bad.rtxt:3: resource STR# 5 is defined twice"},
                      BadText{"STR# 1\nword\nend\n", "bad.rtxt:1: a string list row must be one quoted text"},
                      BadText{"STR# 1\n\"a\" \"b\"\nend\n", "a string list row must be one quoted text"},
                      BadText{"MDID 1\n1\nend\n", "a module id is one row of two unsigned 32-bit numbers"},
                      BadText{"MDID 1\n1 4294967296\nend\n", "two unsigned 32-bit numbers"},
                      BadText{"STR# 40000\nend\n", "bad.rtxt:1: expected a resource type and number"},
                      BadText{"TOOLONGTYPE 1\nend\n", "expected a resource type and number"},
                      BadText{"\"loose text\"\n", "bad.rtxt:1: expected a resource type and number"},
                      BadText{"STR# 1\n\"\\q\"\nend\n", "bad.rtxt:2: unknown escape \\q"},
                      BadText{"STR# 1\n\"\\u12\"\nend\n", "\\u needs four hexadecimal digits"},
                      BadText{"STR# 1\n\"\\uD800\"\nend\n", "\\u names a surrogate"}));

TEST(ElfSectionTest, ReadsASectionOfThisProgramAndRefusesWhatIsNot)
{
    std::string error;
    const auto self = HostSim::ReadElfSection("/proc/self/exe", ".text", &error);
    ASSERT_TRUE(self) << error;
    EXPECT_FALSE(self->empty());
    EXPECT_FALSE(HostSim::ReadElfSection("/proc/self/exe", ".rsrc", &error));
    EXPECT_THAT(error, HasSubstr("has no section .rsrc"));
    EXPECT_FALSE(HostSim::ReadElfSection(TALVERO_SOURCE_DIR + "/resources/StringLists.rtxt", ".rsrc", &error));
    EXPECT_THAT(error, HasSubstr("not a 64-bit little-endian ELF file"));
    EXPECT_FALSE(HostSim::ReadElfSection("/nonexistent/file", ".rsrc", &error));
    EXPECT_THAT(error, HasSubstr("can't be opened"));
}

} // namespace
