// The memory hints are only hints: whatever block they are given (none, short,
// unaligned, reaching the end of the address space), the block keeps its
// contents and stays usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/Memory.hpp"

namespace {

TEST(Memory, HintsKeepEveryBlockAsItWas)
{
    using Hint = void (*)(const void*, std::size_t);
    const std::pair<const char*, Hint> hints[] = {{"large pages", Platform::AdviseLargePages},
                                                  {"commit", Platform::CommitPages}};
    for (const auto& [name, hint] : hints) {
        SCOPED_TRACE(name);
        hint(nullptr, 0);
        hint(nullptr, std::size_t{64} << 20);
        const std::size_t sizes[] = {1, 4096, (std::size_t{2} << 20) - 1, std::size_t{2} << 20, std::size_t{9} << 20};
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(size);
            std::vector<std::uint32_t> block(size / sizeof(std::uint32_t) + 3);
            std::iota(block.begin(), block.end(), 7u);
            // Unaligned on purpose, and the hint given before and after the block is written.
            hint(reinterpret_cast<const char*>(block.data()) + 1, size);
            for (std::size_t i = 0; i < block.size(); i += 997) {
                ASSERT_EQ(block[i], 7u + static_cast<std::uint32_t>(i));
            }
            std::fill(block.begin(), block.end(), 5u);
            hint(block.data(), block.size() * sizeof(std::uint32_t));
            EXPECT_EQ(std::count(block.begin(), block.end(), 5u), static_cast<std::ptrdiff_t>(block.size()));
        }
        // A length that would run past the end of the address space is ignored.
        const std::uint32_t one = 1;
        hint(&one, SIZE_MAX);
        EXPECT_EQ(one, 1u);
    }
}

TEST(Memory, ReservingLargeKeepsTheListAndMovesItOnlyToGrow)
{
    std::vector<std::uint64_t> list = {3, 1, 4};
    Platform::ReserveLarge(list, std::size_t{3} << 20);
    ASSERT_GE(list.capacity(), std::size_t{3} << 20);
    EXPECT_EQ(list, (std::vector<std::uint64_t>{3, 1, 4}));
    const std::uint64_t* block = list.data();
    list.resize(std::size_t{3} << 20, 9);
    Platform::ReserveLarge(list, 10); // room enough already: nothing moves
    EXPECT_EQ(list.data(), block);
    EXPECT_EQ(list.size(), std::size_t{3} << 20);
    EXPECT_EQ(list[2], 4u);
    EXPECT_EQ(list.back(), 9u);

    std::vector<std::uint8_t> empty;
    Platform::ReserveLarge(empty, 0);
    EXPECT_TRUE(empty.empty());
}

} // namespace
