// The module table as the composition root installs it: which module each
// tool id reaches, and what each module says of itself.
#include "shell/ModuleTable.hpp"
#include "Src/Wiring.hpp"

#include <gtest/gtest.h>

namespace {

// Installs the modules before the first test runs; both the id cases and the table test read what
// WireComponents set up.
class Wired : public ::testing::Environment {
public:
    void SetUp() override { Src::WireComponents(); }
};
// Initialised before main runs the tests, which is when an environment has to be registered.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const kWired = ::testing::AddGlobalTestEnvironment(new Wired);

struct IdCase {
    std::int32_t toolId;
    std::int16_t moduleId;
};

class ModuleAtTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(ModuleAtTest, ReadsTheIdAsUnsigned16BitAndFallsBackToTerranel)
{
    // Only the low 16 bits count: 65538 gives 2 and -65535 gives 1. -1 becomes 65535, which is
    // past the last module and so gives module 0, as 4 does.
    EXPECT_EQ(Shell::ModuleAt(GetParam().toolId).Id(), GetParam().moduleId);
}

INSTANTIATE_TEST_SUITE_P(Ids, ModuleAtTest,
                         ::testing::Values(IdCase{0, 0}, IdCase{1, 1}, IdCase{2, 2}, IdCase{3, 3}, IdCase{4, 0},
                                           IdCase{65535, 0}, IdCase{-1, 0}, IdCase{65536 + 2, 2},
                                           IdCase{-65536 + 1, 1}));

TEST(ModuleTableTest, HoldsTheFourToolsInToolIdOrder)
{
    const Shell::ModuleTable& table = Shell::AllModules();
    const std::int16_t icons[] = {31100, 30100, 29100, 28100};
    // Marks a row that StandaloneIndex has not written.
    constexpr auto kUntouched = static_cast<UiKit::LegacyKind>(-1);
    const UiKit::LegacyKind legacyRows[] = {UiKit::LegacyKind::Terranel, UiKit::LegacyKind::Overmont,
                                            UiKit::LegacyKind::Brevane, kUntouched};
    // The index also reads icons and legacyRows, so a further module needs an entry in both.
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(table[i], nullptr);
        EXPECT_EQ(table[i]->Id(), static_cast<std::int16_t>(i));
        EXPECT_EQ(table[i]->IconId(), icons[i]);
        // Compares addresses: the lookup must hand out the table's own object.
        EXPECT_EQ(table[i], &Shell::ModuleAt(static_cast<std::int32_t>(i)));
        // Set afresh on each pass, or module 3 would show the row left by module 2.
        UiKit::LegacyKind row = kUntouched;
        EXPECT_EQ(table[i]->StandaloneIndex(row), legacyRows[i] != kUntouched);
        EXPECT_EQ(row, legacyRows[i]); // untouched without a legacy row
        // No former standalone add-on was found at start-up.
        EXPECT_FALSE(table[i]->IsPausedForStandalone());
        EXPECT_TRUE(table[i]->ExtraText().IsEmpty());
    }
    // A second call must return the same table, not a rebuilt one.
    EXPECT_EQ(&Shell::AllModules(), &table);
}

} // namespace
