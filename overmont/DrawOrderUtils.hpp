#pragma once
// The draw order of the current view as a stack (position 1 on top), the
// names and icon classes of element types, draw levels, the five draw-order
// commands on the selection, Select Above and Select Below, and the host
// selection. Main thread only; nothing is kept between calls but the cache of
// names of types outside the fixed table.
#include "host/api/ModelTypes.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <vector>

namespace OVT::DrawOrderUtils {

struct StackItem {
    GS::Guid guid;
    std::int32_t position = 0; // 1 = top of the stack; 0 = not in it
    API_ElemType type;
    GS::UniString name;
    bool hasHeight = false; // the height below is valid (the stack at a point)
    double height = 0.0;    // metres, relative to the current story
};

struct ElementSummary {
    bool found = false;
    API_ElemType type;
    GS::UniString name;
};

// The whole draw-order stack of the current view; empty when the host refuses
// the walk.
std::vector<StackItem> BuildDrawOrderStack();
ElementSummary ReadElementSummary(const GS::Guid& guid);
// The smallest and largest stack position of the elements; both 0 when none
// is in the stack.
void SelectionStackRange(const std::vector<StackItem>& stack, const std::vector<GS::Guid>& guids, std::int32_t& minPos,
                         std::int32_t& maxPos);

GS::UniString ElementTypeName(const API_ElemType& type);
GS::UniString ElementDisplayName(const API_ElemType& type);
bool IsMepRoute(const API_ElemType& type);
// 0 none, 1 ventilation, 2 piping, 3 cable carrier.
int MepDomain(const API_ElemType& type);
// 0..24.
int ElementIconClass(const API_ElemType& type);
std::uint16_t ListIconId(int iconClass);
std::uint16_t CardIconId(int iconClass);
inline constexpr std::uint16_t kMultipleCardIcon = 30175;

// 1..14 from the header's draw-index byte, 0 for none.
std::uint16_t DrawLevelOf(const GS::Guid& guid);
// " · Level n" or " · Levels a–b" for 1 to 300 elements; empty otherwise and
// as soon as one has no level.
GS::UniString LevelsText(const std::vector<GS::Guid>& guids);

// The command as one undo step named `undoLabel`; 0 and no host call for no
// elements.
int ExecuteDrawOrderCmd(const std::vector<GS::Guid>& elements, std::int32_t code, const char* undoLabel);
int BringToFront(const std::vector<GS::Guid>& elements);
int BringForward(const std::vector<GS::Guid>& elements);
int SendBackward(const std::vector<GS::Guid>& elements);
int SendToBack(const std::vector<GS::Guid>& elements);
int ResetDefaultOrder(const std::vector<GS::Guid>& elements);
// Everything above the top-most selected element, or below the bottom-most,
// in stack order.
std::vector<GS::Guid> ElementsAbove(const std::vector<GS::Guid>& selection);
std::vector<GS::Guid> ElementsBelow(const std::vector<GS::Guid>& selection);

// The host selection, each element once, in the host's order.
std::vector<GS::Guid> CurrentSelection();
// Replaces the host selection with the elements.
int SelectElements(const std::vector<GS::Guid>& guids);

} // namespace OVT::DrawOrderUtils
