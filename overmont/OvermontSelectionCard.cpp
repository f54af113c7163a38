// The Overmont page's selection card: its texts from the host selection and
// the stack, and the controls the selection enables.
#include "overmont/OvermontPage.hpp"
#include "overmont/OvermontPageParts.hpp"

#include <algorithm>
#include <cstdio>

namespace OVT {

using namespace PageParts;

// Matches the host selection with stack_ by guid and builds the card's texts in a local card,
// which replaces card_ in one go. The controls and the list follow from the same pass, so card,
// buttons and highlight agree on one reading of the selection.
void OVTPage::UpdateSelectionCard()
{
    const std::vector<GS::Guid> selection = DrawOrderUtils::CurrentSelection();
    const std::size_t n = selection.size();
    const auto stackCount = static_cast<std::int32_t>(stack_.size());
    const GuidSet selected(selection.begin(), selection.end());

    SelectionCard card;
    card.stackCount = stackCount;
    std::vector<GS::Guid> matched;
    std::vector<GS::UniString> names;
    // Zero means that no selected element was found in the stack. This relies on stack positions
    // starting at 1.
    std::int32_t first = 0;
    std::int32_t last = 0;
    API_ElemType firstType;
    GS::UniString firstName;
    for (const StackItem& item : stack_) {
        if (selected.count(item.guid) == 0)
            continue;
        card.positions.push_back(item.position);
        matched.push_back(item.guid);
        // First and last are taken in the order of stack_, so they bound the selection only while
        // stack_ is sorted by position.
        if (first == 0) {
            first = item.position;
            firstType = item.type;
            firstName = item.name;
        }
        last = item.position;
        if (std::find(names.begin(), names.end(), item.name) == names.end())
            names.push_back(item.name);
    }
    char buf[64];
    if (n == 0) {
        card.title = Core::UniStringFromUtf8("No element selected");
        card.subtitle = Core::UniStringFromUtf8("Select in the plan or click a row below");
    } else if (n == 1 && first != 0) {
        card.iconId = DrawOrderUtils::CardIconId(DrawOrderUtils::ElementIconClass(firstType));
        card.title = firstName + DrawOrderUtils::LevelsText(matched);
        std::snprintf(buf, sizeof buf, "Position %d of %d", first, stackCount);
        card.subtitle = Core::UniStringFromUtf8(buf);
    } else if (n == 1) {
        // The element has no row in stack_, so its name and type are read by guid. If that fails,
        // icon class 19 and a plain word stand in.
        const DrawOrderUtils::ElementSummary summary = DrawOrderUtils::ReadElementSummary(selection.front());
        card.iconId = DrawOrderUtils::CardIconId(summary.found ? DrawOrderUtils::ElementIconClass(summary.type) : 19);
        card.title = summary.found ? summary.name : Core::UniStringFromUtf8("Element");
        card.subtitle = Core::UniStringFromUtf8("Not in this view's stack");
    } else {
        card.iconId = DrawOrderUtils::kMultipleCardIcon;
        std::snprintf(buf, sizeof buf, "%u elements", static_cast<unsigned>(n));
        GS::UniString title =
            Core::UniStringFromUtf8(buf) + DrawOrderUtils::LevelsText(matched) + Core::UniStringFromUtf8(": ");
        for (std::size_t i = 0; i < names.size(); ++i)
            title = title + (i > 0 ? Core::UniStringFromUtf8(", ") : GS::UniString()) + names[i];
        card.title = title;
        // The title counts the whole selection, the positions only its members in the stack: three
        // elements, two of them at 4 and 9 of 20, give "3 elements" and "Positions 4–9 of 20".
        if (first == 0) {
            card.subtitle = Core::UniStringFromUtf8("Not in this view's stack");
        } else if (first == last) {
            std::snprintf(buf, sizeof buf, "Position %d of %d", first, stackCount);
            card.subtitle = Core::UniStringFromUtf8(buf);
        } else {
            std::snprintf(buf, sizeof buf, "Positions %d\xE2\x80\x93%d of %d", first, last, stackCount);
            card.subtitle = Core::UniStringFromUtf8(buf);
        }
    }
    card.hasSelection = n > 0;
    WrapSelectionCard(card, cardItem_.GetWidth());
    card_ = card;
    cardItem_.Redraw();

    const bool any = n > 0;
    for (DG::Item* item : {static_cast<DG::Item*>(&bringToFront_), static_cast<DG::Item*>(&sendToBack_),
                           static_cast<DG::Item*>(&bringForward_), static_cast<DG::Item*>(&sendBackward_),
                           static_cast<DG::Item*>(&resetOrder_), static_cast<DG::Item*>(&moveLayerPopUp_)})
        item->SetStatus(any);
    // With positions 3 and 7 of 7 selected, above is enabled and below is not. A selection outside
    // the stack leaves both at 0 and disables both.
    selectAbove_.SetStatus(any && first > 1);
    selectBelow_.SetStatus(any && last > 0 && last < stackCount);

    if (SelectionCardHeight(card_) != cardItem_.GetHeight())
        LayoutSections(true);
    // The window moves first because it deletes and rebuilds the list items. Highlight and height
    // cells written before that would be lost.
    ShowWindowOfSelection(selection);
    HighlightSelectedRows(selection);
    RefreshHeightsAtPoint(selection);
    RefreshCutPlane(false);
}

} // namespace OVT
