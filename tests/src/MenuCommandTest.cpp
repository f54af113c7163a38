// The menu handler: which menu item asks the palette or a tool for what.
#include "tests/src/HostFixture.hpp"

#include <gmock/gmock.h>

#include <array>

namespace {

// One menu choice and what it should lead to: how many palette toggles, how many runs of the about
// box and, per tool id, how many requests to show that tool. The fixture's SetUp resets the
// counts, so each row states totals for a single call of the handler.
struct MenuCase {
    std::int16_t menu;
    std::int32_t item;
    int toggles;
    int aboutRuns;
    std::array<int, 4> toolShows;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MenuCase; a failed case then names its menu and item.
void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << "menu " << c.menu << " item " << c.item;
}

class MenuCommandTest : public HostFixture, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuCommandTest, ItemDoesWhatTheMenuTableSays)
{
    Start();
    const MenuCase& c = GetParam();
    // The handler registered for menu 32500 gets every row, even those naming 32501, 32000 or
    // -32500. The menu id in the params therefore has to decide the outcome, not the menu the
    // handler was found under.
    const HostSim::MenuRegistration* menu = Host().registrations.Menu(32500);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->handler, nullptr);
    API_MenuParams params;
    params.menuItemRef.menuResID = c.menu;
    params.menuItemRef.itemIndex = c.item;
    // Items that ask for nothing, such as 0, -1 or 7, must still return NoError.
    EXPECT_EQ(menu->handler(&params), NoError);

    const Shell::PaletteRequests& asked = Shell::PaletteRequestCounts();
    EXPECT_EQ(asked.toggles, c.toggles);
    EXPECT_EQ(asked.aboutRuns, c.aboutRuns);
    EXPECT_EQ(asked.toolShows, c.toolShows);
}

INSTANTIATE_TEST_SUITE_P(
    Items, MenuCommandTest,
    // Item 4 runs the Terranel dialog instead of showing its tab.
    ::testing::Values(MenuCase{32500, 1, 1, 0, {0, 0, 0, 0}}, MenuCase{32501, 1, 1, 0, {0, 0, 0, 0}},
                      MenuCase{32500, 2, 0, 1, {0, 0, 0, 0}}, MenuCase{32500, 3, 0, 0, {0, 0, 0, 0}},
                      MenuCase{32500, 4, 0, 0, {0, 0, 0, 0}}, MenuCase{32500, 5, 0, 0, {0, 1, 0, 0}},
                      MenuCase{32500, 6, 0, 0, {0, 0, 1, 0}}, MenuCase{32500, 7, 0, 0, {0, 0, 0, 0}},
                      MenuCase{32500, 0, 0, 0, {0, 0, 0, 0}}, MenuCase{32500, -1, 0, 0, {0, 0, 0, 0}},
                      MenuCase{32501, 2, 0, 0, {0, 0, 0, 0}}, MenuCase{32501, 4, 0, 0, {0, 0, 0, 0}},
                      MenuCase{32000, 1, 0, 0, {0, 0, 0, 0}}, MenuCase{-32500, 4, 0, 0, {0, 0, 0, 0}}),
    [](const auto& param) {
        // GoogleTest allows no minus sign in a test name and wants each name unique, so signs
        // become words: {-32500, 4} gives Menu32500NegativeItem4 and {32500, -1} gives
        // Menu32500ItemMinus1.
        const MenuCase& c = param.param;
        return "Menu" + std::to_string(c.menu < 0 ? -c.menu : c.menu) + (c.menu < 0 ? "Negative" : "") + "Item" +
               (c.item < 0 ? "Minus" + std::to_string(-c.item) : std::to_string(c.item));
    });

using MenuToggleTest = HostFixture;

TEST_F(MenuToggleTest, BothMenusShowAndHideTheSamePalette)
{
    Start();
    // Asks the palette itself through its message handler. The flag starts false, so true can only
    // come from the answer.
    auto visible = [] {
        bool flag = false;
        EXPECT_EQ(Host().registrations.SendPaletteMessage(0x7FF16D52, APIPalMsg_IsPaletteVisible, &flag), NoError);
        return flag;
    };
    EXPECT_FALSE(visible());
    EXPECT_EQ(Host().registrations.SelectMenuItem(32500, 1), NoError);
    EXPECT_TRUE(visible());
    EXPECT_EQ(Host().registrations.SelectMenuItem(32501, 1), NoError);
    EXPECT_FALSE(visible());
    // The palette's build lines come first; Home, shown first, logs where its
    // items sit between the two.
    std::vector<std::string> log = Log();
    // With the layout line gone, shown and hidden become neighbours and can be compared as the
    // last two lines.
    std::erase_if(log, [](const std::string& line) { return line.starts_with("Palette: Pages: layout offset"); });
    EXPECT_THAT(std::vector<std::string>(log.end() - 2, log.end()),
                ::testing::ElementsAre("Palette: Menu: shown", "Palette: Menu: hidden"));
    // The debug text is not filtered, so here the layout line must stand between the two.
    EXPECT_THAT(Host().DebugText(),
                ::testing::EndsWith("TALVERO One: Menu: shown\nTALVERO One: Pages: layout offset 0,0 "
                                    "(tab control at 44,0; fix point was 4, now top left)\n"
                                    "TALVERO One: Menu: hidden\n"));
    EXPECT_EQ(Host().registrations.MenuItemText(32500, 1), "Show TALVERO One");
    // Starts at -1 so that the 0 expected below must have been written by the call.
    std::int32_t flags = -1;
    EXPECT_EQ(Host().registrations.GetMenuItemFlags(32501, 1, &flags), NoError);
    EXPECT_EQ(flags, 0);
}

} // namespace
