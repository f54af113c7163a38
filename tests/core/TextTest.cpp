// The shared text helpers.
#include "core/Text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(TrimSpace, TrimsSpaceTabCarriageReturnAndLineFeedAtBothEnds)
{
    const std::pair<std::string, std::string> cases[] = {
        {"  a b \r\n", "a b"}, {" \t ", ""},   {"", ""},          {"a", "a"},
        {"\n\r\tx\t\r\n", "x"}, {"a\tb", "a\tb"}, {"\va\f", "\va\f"}, // other control bytes stay
        {std::string("\0a", 2), std::string("\0a", 2)},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(Core::TrimSpace(text), want) << text;
}

} // namespace
