#pragma once
// Overmont's palette page (dialog resource 30200): the Draw Order section
// with the selection card, the order buttons, Select Above, Select Below and
// Inspect Point; the stack list (the view's draw order, or the part of it
// under an inspected point, with the heights of MEP elements); the View State
// section. Every user action runs through RunCommand; host events raise the
// pending re-read level that the idle handler carries out. Main thread only.
#include "host/dg/Button.hpp"
#include "host/dg/CheckItems.hpp"
#include "host/dg/Drawing.hpp"
#include "host/dg/Edits.hpp"
#include "host/dg/ListBox.hpp"
#include "host/dg/PopUp.hpp"
#include "host/dg/UserItem.hpp"
#include "overmont/DrawOrderUtils.hpp"
#include "overmont/LayerActions.hpp"
#include "overmont/ViewStateControls.hpp"
#include "shell/kit/Page.hpp"
#include "shell/kit/ThemeColors.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OVT {

// What outlives the page: the sections' open state and the inspected point.
struct OvtUiState {
    std::array<bool, 3> sectionOpen = {true, true, false}; // Draw Order, Stack, View State
    bool inspecting = false;
    double x = 0.0;
    double y = 0.0;
};
OvtUiState& UiState();

struct SelectionCard {
    bool hasSelection = false;
    std::uint16_t iconId = 0;
    GS::UniString title;
    GS::UniString subtitle;
    std::vector<std::int32_t> positions; // of the selected elements in the stack, in stack order
    std::int32_t stackCount = 0;
    // The title and the subtitle wrapped to the card's width; the card grows
    // by a line's height for each line beyond the first.
    std::vector<std::string> titleLines;
    std::vector<std::string> subtitleLines;
};

// Wraps the card's title (at most three lines) and subtitle (at most two) to
// the text room of a card `width` wide.
void WrapSelectionCard(SelectionCard& card, double width);
// The card's height for its wrapped lines: 56 with one line of each.
std::int16_t SelectionCardHeight(const SelectionCard& card);

// The page's colours, from the shared theme.
struct OvtColors {
    bool dark = false;
    std::array<UiKit::Rgba, 11> c{};
};
OvtColors MakeOvtColors(const UiKit::ThemeColors& theme);

// The cells of the card's position strip (0..35) the positions mark.
std::vector<int> PositionStripCells(const std::vector<std::int32_t>& positions, std::int32_t stackCount);

class OVTPage;
// The live page, or null.
OVTPage* CurrentOvtPage();
// Runs the action on the live page at once; nothing without one.
void RunCommand(const std::function<void(OVTPage&)>& onRun);
// "OVT: " + the text to the event log.
void LogOvt(const std::string& text);

class OVTPage final : public UiKit::Page,
                      public DG::ButtonItemObserver,
                      public DG::CheckItemObserver,
                      public DG::UserItemObserver,
                      public DG::ListBoxObserver,
                      public DG::PopUpObserver,
                      public DG::RealEditObserver {
public:
    OVTPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem);
    ~OVTPage() override;

    void OnAppearanceChanged() override;
    void OnIdle() override;
    void OnShown() override;
    void OnItemsEnabled() override;
    void OnRoomChanged() override;

    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override;
    void UserItemMouseMoved(const DG::UserItemMouseMoveEvent& ev, bool* processed) override;
    void UserItemMouseExited(const DG::UserItemMouseExitEvent& ev) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;
    void ListBoxClicked(const DG::ListBoxClickEvent& ev) override;
    void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
    void RealEditChanged(const DG::RealEditChangeEvent& ev) override;

    void LayoutSections(bool tellHost);
    void SetStackColumns();
    void FillStackList(const std::vector<DrawOrderUtils::StackItem>& stack);
    void RereadStack();
    void RereadStackIfChanged();
    void UpdateSelectionCard();
    void HighlightSelectedRows(const std::vector<GS::Guid>& selection);
    void RefreshViewState();

    // From the hub's callbacks.
    void RequestReread(std::int32_t level);
    void OnProjectChanged();
    void RereadAfterDrawing();

    // The actions RunCommand runs.
    void RunOrderAction(int action);
    void SelectStackRow(const GS::Guid& guid);
    void ApplyViewStatePopUp(int index);
    void ApplyCutPlaneFromField();
    void StartInspectPoint();
    void RefreshHeightsAtPoint(const std::vector<GS::Guid>& selection);

    const std::vector<DrawOrderUtils::StackItem>& Stack() const { return stack_; }
    const std::vector<DrawOrderUtils::StackItem>& Rows() const { return rows_; }
    const SelectionCard& Card() const { return card_; }
    std::int32_t Pending() const { return pending_; }
    bool HasHeightColumn() const { return hasHeightColumn_; }
    const CutPlaneField& CutPlane() const { return cutPlane_; }

    // The list holds at most this many of the rows at a time: a window of
    // them around the selection, with a row above and below it that counts
    // the rows left out and shows them when clicked.
    static constexpr std::size_t kListWindow = 2000;
    // The rows the list shows: rows_[WindowStart()] up to WindowEnd().
    std::size_t WindowStart() const { return windowStart_; }
    std::size_t WindowEnd() const { return windowEnd_; }

private:
    void DrawSectionBar(NewDisplay::NativeContext& context, int section) const;
    void DrawSelectionCard(NewDisplay::NativeContext& context) const;
    void DrawCardTexts(NewDisplay::NativeContext& context, double w, const UiKit::Rgba& titleColour,
                       const UiKit::Rgba& subtitleColour) const;
    void RefreshCutPlane(bool force);
    int SectionOfBar(const DG::Item* item) const;
    // The page's height with the list at its least.
    int LeastHeight() const;
    // Docked in too little room for the open sections, closes sections other
    // than `keep` (View State first, then Draw Order, then the stack) until
    // they fit.
    void CloseSectionsThatDoNotFit(int keep);
    // Fills the list with the window of rows from `start`.
    void ShowRowWindow(std::size_t start);
    // Moves the window to the first selected row when it leaves it out.
    void ShowWindowOfSelection(const std::vector<GS::Guid>& selection);
    // The list row (from 1) of rows_[row], 0 when the window leaves it out.
    std::int16_t ListRowOf(std::size_t row) const;
    bool HasMoreAbove() const { return windowStart_ > 0; }
    bool HasMoreBelow() const { return windowEnd_ < rows_.size(); }

    DG::UserItem orderBar_;
    DG::UserItem cardItem_;
    DG::Button bringToFront_;
    DG::Button sendToBack_;
    DG::Button bringForward_;
    DG::Button sendBackward_;
    DG::Button resetOrder_;
    DG::Separator orderSeparator_;
    DG::Button selectAbove_;
    DG::Button selectBelow_;
    DG::PushCheck inspectPoint_;
    DG::UserItem stackBar_;
    DG::ListBox stackList_;
    DG::UserItem viewBar_;
    DG::IconItem cutPlaneIcon_;
    DG::LeftText cutPlaneText_;
    DG::LengthEdit cutPlaneEdit_;
    DG::IconItem structureIcon_;
    DG::LeftText structureText_;
    DG::PopUp structurePopUp_;
    DG::IconItem renovationIcon_;
    DG::LeftText renovationText_;
    DG::PopUp renovationPopUp_;
    DG::IconItem layerCombIcon_;
    DG::LeftText layerCombText_;
    DG::PopUp layerCombPopUp_;
    DG::IconItem moveLayerIcon_;
    DG::LeftText moveLayerText_;
    DG::PopUp moveLayerPopUp_;
    DG::Button guide_;

    CutPlaneField cutPlane_;
    GuidPopUp renovation_;
    AttributePopUp layerComb_;
    LayerActions moveLayer_;

    std::array<DG::Item*, 31> items_{};
    std::vector<DG::Icon> icons_;
    std::vector<DrawOrderUtils::StackItem> stack_;
    std::vector<DrawOrderUtils::StackItem> rows_;
    SelectionCard card_;
    std::int32_t pending_ = 0;
    bool hasHeightColumn_ = false;
    std::array<std::int16_t, 3> sectionHeight_{};
    std::size_t windowStart_ = 0;
    std::size_t windowEnd_ = 0;
    const DG::Item* hovered_ = nullptr;
    std::int32_t loggedOffsetX_ = -100000;
    std::int32_t loggedOffsetY_ = -100000;
    std::int64_t lastTick_ = 0;
};

} // namespace OVT
