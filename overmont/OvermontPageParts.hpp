#pragma once
// What the files of the Overmont page share: the items of resource 30200,
// their design positions, the sections, the sizes of the card and the list,
// and small helpers. For overmont/OvermontPage*.cpp and the files of its
// stack list and selection card only.
#include "core/TextConvert.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/Drawing.hpp"
#include "overmont/DrawOrderUtils.hpp"
#include "shell/kit/OwnIcon.hpp"
#include "shell/kit/Painters.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace OVT::PageParts {

using DrawOrderUtils::StackItem;

constexpr std::int16_t kPageHeight = 812;
constexpr std::int16_t kRowHeight = 22;
constexpr std::int16_t kCardWidth = 260;
constexpr std::int16_t kCardHeight = 56;
constexpr std::int16_t kListHeight = 222;
// Docked in little room the list keeps three rows.
constexpr std::int16_t kLeastListHeight = 3 * kRowHeight;

// Item numbers of resource 30200.
enum Item : std::int16_t {
    kOrderBar = 1,
    kCard = 2,
    kBringToFront = 3,
    kSendToBack = 4,
    kBringForward = 5,
    kSendBackward = 6,
    kResetOrder = 7,
    kSelectAbove = 9,
    kSelectBelow = 10,
    kInspectPoint = 11,
    kStackBar = 12,
    kStackList = 13,
    kViewBar = 14,
    kCutPlaneEdit = 17,
    kStructurePopUp = 20,
    kRenovationPopUp = 23,
    kLayerCombPopUp = 26,
    kMoveLayerPopUp = 29,
    kGuide = 30,
};

// Sections: bar item, first and last item shown with it.
struct Section {
    std::int16_t bar;
    std::int16_t first;
    std::int16_t last;
};
constexpr Section kSections[3] = {{kOrderBar, 2, 11}, {kStackBar, 13, 13}, {kViewBar, 15, 29}};

// Design positions of the items, from resource 30200.
struct Design {
    std::int16_t x;
    std::int16_t y;
};
constexpr Design kDesign[31] = {
    {0, 0},    {10, 8},   {10, 40},   {10, 104}, {142, 104}, {10, 132}, {142, 132}, {10, 160},
    {10, 192}, {10, 201}, {142, 201}, {10, 229}, {10, 263},  {10, 295}, {10, 527},  {10, 566},
    {52, 561}, {52, 580}, {10, 615},  {52, 610}, {52, 629},  {10, 664}, {52, 659},  {52, 678},
    {10, 713}, {52, 708}, {52, 727},  {10, 762}, {52, 757},  {52, 776}, {246, 8},
};

inline std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using GuidSet = std::unordered_set<GS::Guid, DrawOrderUtils::GuidHash>;

// The width the position column needs for `position`, in the list's font
// with the cell's padding.
inline int PositionColumnWidth(std::int32_t position)
{
    const TE::Font font = DG::GetFont(DG::Font::Small, DG::Font::Plain);
    return static_cast<int>(std::ceil(Shell::TextWidth(std::to_string(position), font))) + 9;
}

// The row that counts the rows the window leaves out above or below.
inline std::string MoreRowsText(std::size_t count, bool above)
{
    return std::string(above ? "\xE2\x86\x91 " : "\xE2\x86\x93 ") + std::to_string(count) + " more rows " +
           (above ? "above" : "below");
}

} // namespace OVT::PageParts
