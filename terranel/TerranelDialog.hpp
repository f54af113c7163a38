#pragma once
// The Terranel dialog (dialog resource 31300): the user opens a DXF survey,
// chooses layers, entity kinds, filters, placement and trimming, looks at the
// Top view and the 3D view, and generates the Mesh. Run modally with Invoke;
// true when it closed with Accept, and then ResultText holds the summary of the
// mesh that was made. Main thread only.
#include "host/dg/DG.hpp"
#include "terranel/Picking.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace TRN {

struct TerranelSettings;
struct DialogParts;
struct FileCardInfo;
enum class MessageKind : std::int32_t; // DialogCards.hpp

// What lies under the mouse in a preview: nothing, a survey point (index into
// the preview's points), a level-line segment or a dropped point; the layer
// hit, -1 for none.
struct PreviewHit {
    PickKind kind = PickKind::None;
    std::int32_t layer = -1;
    std::int32_t index = -1;
};

class TerranelDialog final : public DG::ModalDialog,
                             public DG::PanelObserver,
                             public DG::ButtonItemObserver,
                             public DG::ListBoxObserver,
                             public DG::CheckItemObserver,
                             public DG::RadioItemObserver,
                             public DG::PopUpObserver,
                             public DG::UserItemObserver,
                             public DG::TextEditObserver,
                             public DG::SliderObserver {
public:
    // `settings` outlives the dialog; `path` (UTF-8, may be empty) is loaded
    // when the dialog opens.
    TerranelDialog(TerranelSettings& settings, const std::string& path);
    ~TerranelDialog() override;

    // The summary of the mesh Generate made; empty until then.
    const std::string& ResultText() const;
    // The message line: its kind and text.
    MessageKind ShownMessageKind() const;
    std::string MessageTextUtf8() const;

    // Panel.
    void PanelClosed(const DG::PanelCloseEvent& ev) override;
    void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
    void PanelOpened(const DG::PanelOpenEvent& ev) override;
    void PanelResized(const DG::PanelResizeEvent& ev) override;
    void PanelResizeExited(const DG::PanelResizeEvent& ev) override;
    void PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool* processed) override;

    // Items.
    void ItemMouseExited(const DG::ItemMouseExitEvent& ev) override;
    void ItemToolTipRequested(const DG::ItemHelpEvent& ev, GS::UniString* toolTipText) override;
    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void ListBoxClicked(const DG::ListBoxClickEvent& ev) override;
    void ListBoxMouseMoved(const DG::ListBoxMouseMoveEvent& ev) override;
    void ListBoxHeaderItemClicked(const DG::ListBoxHeaderClickEvent& ev) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
    void RadioItemChanged(const DG::RadioItemChangeEvent& ev) override;
    void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override;
    void UserItemMouseMoved(const DG::UserItemMouseMoveEvent& ev, bool* processed) override;
    void UserItemMouseExited(const DG::UserItemMouseExitEvent& ev) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;
    void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
    void SliderTracked(const DG::SliderMoveEvent& ev) override;
    void SliderChanged(const DG::SliderMoveEvent& ev) override;

private:
    friend struct DialogParts;

    // Opening, layout, options.
    void LayoutDialog();
    void MoveItem(std::int16_t index, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height);
    // Esc (accept false) or Enter; true when the dialog may close.
    bool CloseRequest(bool accept);
    void LoadOptions();
    void StoreOptions();
    void ResetViews();
    void SetPickMode(bool on);
    void StopPicking();
    void SelectLayerRow(std::int32_t row);
    void SetShowChecks();
    void RefreshRecentPopup();
    void RedrawPreviews();
    void RedrawTopView();
    void OnTrimSliderChanged(const DG::Slider* source);
    void ChooseDxfFile();
    void RecomputeIfReady();
    void ReadOffsetFields();
    void ZoomClicked(std::int16_t index);
    void PreviewMouseDown(const DG::UserItem& item, DG::Point at, bool* processed);
    PreviewHit HitAt(const DG::UserItem& view, float x, float y, bool forPickOrigin) const;
    // A click position in the view's own plane (survey metres for the Top view).
    bool ViewPlaneAt(const DG::UserItem& view, float x, float y, double& u, double& v) const;
    static bool InZScaleCorner(double width, double height, double x, double y);
    static double NextZScaleStep(double current);
    void DrawPreview(NewDisplay::NativeContext& context, const DG::UserItem& view) const;

    // The pipeline.
    void LoadDxfFile(const std::string& path);
    void Recompute();
    void BuildPreviewModel();
    void TrimPreview();
    void UpdateTrimSliders();
    void ValidateSelection();
    void UpdateViewButtons();
    bool UnitHintText();

    // The layer list.
    void SetupLayerListHeader();
    void ApplyShowToggles();
    void UpdateLayerCounts();
    void RefreshLayerList();
    void SetRowBackground(std::int32_t item);
    void SetSortArrows();
    void SyncListSelection();
    std::int32_t FocusedListItem() const;

    // The drawn texts.
    std::string LayersBarDetail() const;
    std::string OptionsBarDetail() const;
    std::string PreviewBarDetail() const;
    std::string TrimEdgeToolTip() const;
    FileCardInfo FileCard() const;

    // Placement and Generate.
    void UpdatePlacementPanel();
    void PickOrigin(std::int32_t index);
    void PickOriginHint();
    void PreviewHoverMoved(const DG::UserItem& view, float x, float y);
    void ClearPreviewHover();
    bool UpdateRowFocus();
    void SetEditTextIfChanged(DG::TextEdit& edit, const std::string& text);
    void GenerateMesh();

    std::unique_ptr<DialogParts> p_;
};

} // namespace TRN
