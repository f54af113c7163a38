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
#include "shell/kit/PageLayout.hpp"
#include "shell/kit/Painters.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace OVT::PageParts {

using DrawOrderUtils::StackItem;

constexpr std::int16_t kPageHeight = 816;
constexpr std::int16_t kRowHeight = 22;
constexpr std::int16_t kCardWidth = UiKit::PageLayout::kItemWidth;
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

// Design positions of the items, from resource 30200: the page layout rule
// of shell/kit/PageLayout.hpp.
struct Design {
    std::int16_t x;
    std::int16_t y;
};
constexpr Design kDesign[31] = {
    {0, 0},    {10, 12},  {10, 44},   {10, 108}, {142, 108}, {10, 136}, {142, 136}, {10, 164},
    {10, 196}, {10, 205}, {142, 205}, {10, 233}, {10, 267},  {10, 299}, {10, 531},  {10, 570},
    {52, 565}, {52, 584}, {10, 619},  {52, 614}, {52, 633},  {10, 668}, {52, 663},  {52, 682},
    {10, 717}, {52, 712}, {52, 731},  {10, 766}, {52, 761},  {52, 780}, {246, 12},
};
static_assert(kDesign[kOrderBar].x == UiKit::PageLayout::kMargin &&
              kDesign[kOrderBar].y == UiKit::PageLayout::kHeaderTop);
static_assert(kDesign[kGuide].x == UiKit::PageLayout::kHeaderButtonLeft &&
              kDesign[kGuide].y == UiKit::PageLayout::kHeaderTop);

using GuidSet = std::unordered_set<GS::Guid, GS::GuidHash>;

// The width the position column needs for `position`, in the list's font
// with the cell's padding.
inline int PositionColumnWidth(std::int32_t position)
{
    const TE::Font font = DG::GetFont(DG::Font::Small, DG::Font::Plain);
    return static_cast<int>(std::ceil(UiKit::TextWidth(std::to_string(position), font))) + 9;
}

// The row that counts the rows the window leaves out above or below.
inline std::string MoreRowsText(std::size_t count, bool above)
{
    return std::string(above ? "\xE2\x86\x91 " : "\xE2\x86\x93 ") + std::to_string(count) + " more rows " +
           (above ? "above" : "below");
}

} // namespace OVT::PageParts
