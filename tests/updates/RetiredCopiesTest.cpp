// The retired copies' names and the version lists made of them: newest first,
// each text once, and what pruning keeps.
#include "updates/InstalledCopies.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

TEST(RetiredCopyName, ReadsOnlyTheNameTheAddOnGivesAVersion)
{
    const struct {
        const char* name;
        const char* version; // nullptr: not a retired copy's name
    } cases[] = {
        {"TALVERO-One 1.2.0.0.retired", "1.2.0.0"}, {"TALVERO-One 01.2.0.9999.retired", "01.2.0.9999"},
        {"TALVERO-One 1.2.0.retired", nullptr},     {"TALVERO-One  1.2.0.0.retired", nullptr},
        {"talvero-one 1.2.0.0.retired", nullptr},   {"TALVERO-One 1.2.0.0.RETIRED", nullptr},
        {"TALVERO-One .retired", nullptr},          {"TALVERO-One 1.2.0.0.retired.retired", nullptr},
    };
    for (const auto& c : cases) {
        std::string version;
        EXPECT_EQ(Updates::ParseRetiredFileName(c.name, &version), c.version != nullptr) << c.name;
        if (c.version != nullptr) {
            EXPECT_EQ(version, c.version);
            EXPECT_EQ(Updates::RetiredFileName(version), c.name);
        }
    }
    EXPECT_EQ(Updates::RetiredFileName("1.2.0"), "");
}

TEST(RetiredVersions, NewestFirstWithEachTextOnce)
{
    const struct {
        std::vector<std::string> list;
        std::vector<std::string> sorted;
    } cases[] = {
        {{}, {}},
        {{"1.1.0.0", "1.3.0.0", "1.2.0.0", "1.10.0.0"}, {"1.10.0.0", "1.3.0.0", "1.2.0.0", "1.1.0.0"}},
        {{"1.2.0.0", "1.2.0.0", "1.1.0.0"}, {"1.2.0.0", "1.1.0.0"}},
        // Two texts of one version, one of them twice and not side by side.
        {{"1.2.0.0", "01.2.0.0", "1.2.0.0"}, {"01.2.0.0", "1.2.0.0"}},
        {{"1.2.0.0", "1.3.0.0", "01.2.0.0", "0001.2.0.0", "1.2.0.0", "01.2.0.0"},
         {"1.3.0.0", "0001.2.0.0", "01.2.0.0", "1.2.0.0"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> list = c.list;
        Updates::SortVersionsNewestFirst(list);
        EXPECT_THAT(list, ElementsAreArray(c.sorted)) << Updates::JoinVersions(c.list);
    }
}

} // namespace
