// Which Archicad field a workbook name means and which group a Category means:
// the approximate key, the three matching steps (the indexed matcher must
// decide as the plain one does), standard groups found by their GUID, and the
// Name Order words.
#include "brevane/ProjectInfoTree.hpp"
#include "core/Text.hpp"

#include <gtest/gtest.h>

namespace BRV {
namespace {

TEST(ProjectInfoTree, ApproximateKeys)
{
    // Keys ignore case, accents and the kind or amount of white space, a no-break space included.
    // Sharp s gives a single "s", the AE ligature is lowered but not split, and the emoji passes
    // through. Some literals are broken after an escape because C++ reads hex digits as far as
    // they go, so "\xA7" followed directly by "ade" would be one number.
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"  Fa\xC3\xA7"
         "ade   \xC3\x81rea\xC2\xA0No. ",
         "facade area no."},
        {"Stra\xC3\x9F"
         "e",
         "strase"},
        {"\xC3\x86ther", "\xC3\xA6ther"},
        {"\tA\r\nB", "a b"},
        {"\xC5\xBD"
         "u\xC5\xBE"
         "ek \xF0\x9F\x98\x80",
         "zuzek \xF0\x9F\x98\x80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApproximateFieldKey(c.text), c.key) << c.text;
    }
}

TEST(ProjectInfoTree, MatchingStepsAgreeWithTheIndexedMatcher)
{
    std::vector<TreeField> fields;
    for (const char* name : {"Site Name", "site name", "Building Name", "Lot", "LOT", "Área", "Area", "Lot"}) {
        fields.push_back(TreeField{{}, name, "", 0});
    }
    // The lists run in parallel: keys[i] has to be the key of fields[i].
    std::vector<std::string> keys;
    for (const TreeField& f : fields) {
        keys.push_back(ApproximateFieldKey(f.name));
    }
    const FieldMatcher matcher(fields, keys);
    // The strictest step with a hit decides. "AREA" differs from field 6 only in case, so field 5
    // is not considered although both have the key "area"; "àrea" hits nothing before the keys and
    // then finds both. Several hits are ambiguous except in the exact step, where the first wins.
    const struct {
        const char* name;
        MatchKind kind;
        std::size_t index;
    } cases[] = {
        {"site name", MatchKind::Exact, 1},
        {"SITE NAME", MatchKind::Ambiguous, 0},
        {"building name", MatchKind::CaseDiffers, 2},
        {"Building   Name", MatchKind::Approximate, 2},
        {"lot", MatchKind::Ambiguous, 0},
        {"Lot", MatchKind::Exact, 3}, // the first of two fields of that name
        {"AREA", MatchKind::CaseDiffers, 6},
        {"àrea", MatchKind::Ambiguous, 0},
        {"Parking", MatchKind::NoMatch, 0},
    };
    for (const auto& c : cases) {
        const SyncMatch plain = MatchExcelField(fields, keys, c.name);
        const SyncMatch indexed = matcher.Match(c.name);
        EXPECT_EQ(plain.kind, c.kind) << c.name;
        EXPECT_EQ(indexed.kind, c.kind) << c.name;
        // An index means something only for a single match; the 0 in the other rows is a filler.
        if (c.kind != MatchKind::Ambiguous && c.kind != MatchKind::NoMatch) {
            EXPECT_EQ(plain.fieldIndex, c.index) << c.name;
            EXPECT_EQ(indexed.fieldIndex, c.index) << c.name;
        }
    }
}

TEST(ProjectInfoTree, GroupsByNameStandardGuidAndKey)
{
    GS::Guid details;
    // ASSERT, because the group list below is built with this GUID. The lookup ignores case and
    // doubled spaces.
    ASSERT_TRUE(StandardGroupGuid("project  DETAILS", details));
    EXPECT_EQ(details.ToString(), "5063BA69-BE4B-4AA3-A3E9-AA6703BF0667");
    std::vector<TreeGroup> groups = {{{}, "Extras", {}}, {details, "Projekt", {}}, {{}, "Coûts", {}}};
    EXPECT_EQ(MatchGroup(groups, "Project Details").groupIndex, 1u); // renamed, found by its GUID
    EXPECT_EQ(MatchGroup(groups, "EXTRAS").groupIndex, 0u);
    EXPECT_EQ(MatchGroup(groups, "couts").groupIndex, 2u);
    EXPECT_FALSE(MatchGroup(groups, "Site Details").found);
}

TEST(ProjectInfoTree, FieldRulesAndNameOrder)
{
    EXPECT_TRUE(IsConcatenatedField("client full ADDRESS"));
    EXPECT_FALSE(IsConcatenatedField("Client Name"));
    EXPECT_TRUE(IsFixedPersonOrAddressField("CAD Technician Suffix Title"));
    EXPECT_TRUE(IsFixedPersonOrAddressField("site postal box"));
    EXPECT_FALSE(IsFixedPersonOrAddressField("Site Given Name"));
    std::string code;
    EXPECT_TRUE(NameOrderCode("  family name first ", code));
    EXPECT_EQ(code, "p-f-g-m-s");
    // Only the words are accepted: a code is refused as input, and so is empty text.
    EXPECT_FALSE(NameOrderCode("P-F-G-M-S", code));
    EXPECT_FALSE(NameOrderCode("", code));
    // The way back is more lenient: an empty code reads as the given name first, and an unknown
    // one is shown as it stands.
    EXPECT_EQ(NameOrderDisplay(""), "Given Name First");
    EXPECT_EQ(NameOrderDisplay("p-f-g-m-s"), "Family Name First");
    EXPECT_EQ(NameOrderDisplay("x-y"), "x-y");
    // Quotes are only put around the text; inner quotes and "%s" stay unescaped.
    EXPECT_EQ(Core::DoubleQuoted("a \"b\" %s"), "\"a \"b\" %s\"");
}

} // namespace
} // namespace BRV
