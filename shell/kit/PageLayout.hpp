#pragma once
// The one layout rule of the palette's pages, floating or docked. A page is
// 280 points wide; its items keep a margin of 10 from its left and right
// edges, so an item is at most 260 wide. The page's header (its title, or the
// bar of its first section) is its first item: 24 high, 12 below the page's
// top, as wide as the items, less a button beside it; the items under it
// start 8 below it. A page without a header starts its first item where the
// header would.
#include <cstdint>

namespace UiKit::PageLayout {

inline constexpr std::int16_t kPageWidth = 280;
inline constexpr std::int16_t kMargin = 10;
inline constexpr std::int16_t kItemWidth = kPageWidth - 2 * kMargin;
inline constexpr std::int16_t kRight = kPageWidth - kMargin;
inline constexpr std::int16_t kHeaderTop = 12;
inline constexpr std::int16_t kHeaderHeight = 24;
inline constexpr std::int16_t kHeaderBottom = kHeaderTop + kHeaderHeight;
inline constexpr std::int16_t kBelowHeader = kHeaderBottom + 8;
// Between an item and the next one of the same column.
inline constexpr std::int16_t kGap = 4;

// The header's width when a square button of the header's height sits at its
// right end (a page's Guide button).
inline constexpr std::int16_t kHeaderWidthBesideButton = kItemWidth - kHeaderHeight - kGap;
inline constexpr std::int16_t kHeaderButtonLeft = kRight - kHeaderHeight;

} // namespace UiKit::PageLayout
