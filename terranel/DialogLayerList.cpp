// The Terranel dialog's layer list: the glue between the list box, the layer
// table and the dialog's row focus and pipeline.
#include "terranel/TerranelDialog.hpp"

#include "terranel/DialogParts.hpp"
#include "terranel/PreviewTheme.hpp"

namespace TRN {

void TerranelDialog::SetupLayerListHeader()
{
    p_->layerList.SetupHeader(p_->layers);
}

// The order matters: the table and its name index are brought up to date first, the counts then
// work on that table, and the list shows the result. The survey isn't derived here, so LoadDxfFile
// follows this with Recompute.
void TerranelDialog::ApplyShowToggles()
{
    DialogParts& p = *p_;
    const std::array<bool, kLayerKinds> show = {p.options.showPoints, p.options.showLines, p.options.showPolylines,
                                                p.options.showSymbols};
    ShowToggleOutcome outcome =
        TRN::ApplyShowToggles(p.table, p.fileState == FileState::Loaded ? &p.dxf : nullptr, show);
    // SelectedEntities finds an entity's row through this index, so it has to match the table it
    // was returned with.
    p.layerNameIndex = std::move(outcome.layerNameIndex);
    p.symbolsAutoOn = outcome.symbolsAutoOn;
    p.anyNonZeroZ = outcome.anyNonZeroZ;
    SetShowChecks();
    UpdateLayerCounts();
    RefreshLayerList();
}

void TerranelDialog::UpdateLayerCounts()
{
    DialogParts& p = *p_;
    // Without a loaded file the former Z band stays as it is. Recompute makes mesh options for a
    // loaded file alone, so the old band isn't passed on from there.
    if (p.fileState != FileState::Loaded)
        return;
    const ZBand band = TRN::UpdateLayerCounts(p.table, p.dxf, p.options.ignoreZeroZ, p.options.ignoreFarZ);
    p.zBandMin = band.zMin;
    p.zBandMax = band.zMax;
}

void TerranelDialog::RefreshLayerList()
{
    DialogParts& p = *p_;
    LayerListInput input;
    input.fileState = p.fileState;
    input.dxf = p.fileState == FileState::Loaded ? &p.dxf : nullptr;
    input.sort = p.options.sort;
    input.sortReversed = p.options.sortReversed;
    // Either height filter can leave a layer with nothing to import, so one of them being on is
    // enough to ask for empty rows to be hidden.
    input.hideEmpty = p.options.ignoreZeroZ || p.options.ignoreFarZ;
    input.selectedRow = p.selectedRow;
    input.listHoverRow = p.listHoverRow;
    input.previewHoverRow = p.previewHoverRow;
    p.layerList.Refresh(p.layers, p.table, input, PreviewTheme());
}

void TerranelDialog::SetRowBackground(std::int32_t item)
{
    p_->layerList.SetRowBackground(p_->layers, item, PreviewTheme());
}

void TerranelDialog::SetSortArrows()
{
    p_->layerList.SetSortArrows(p_->layers, p_->options.sort, p_->options.sortReversed);
}

void TerranelDialog::SyncListSelection()
{
    p_->layerList.SyncSelection(p_->layers, p_->selectedRow);
}

std::int32_t TerranelDialog::FocusedListItem() const
{
    return p_->layerList.FocusedItem(p_->listHoverRow, p_->previewHoverRow);
}

void TerranelDialog::ListBoxClicked(const DG::ListBoxClickEvent& ev)
{
    DialogParts& p = *p_;
    if (ev.GetSource() != &p.layers)
        return;
    const LayerListClick click =
        p.layerList.Click(p.table, ev.GetListItem(), ev.GetTabFieldUnderMouse(), ev.GetMouseX(), p.selectedRow);
    if (click.selectName)
        SelectLayerRow(click.selectRow);
    // Runs after every click on this list, even one that selected no name, so that the list's
    // selection follows selectedRow.
    SyncListSelection();
    if (click.changed) {
        RefreshLayerList();
        RecomputeIfReady();
    }
}

void TerranelDialog::ListBoxHeaderItemClicked(const DG::ListBoxHeaderClickEvent& ev)
{
    DialogParts& p = *p_;
    if (ev.GetSource() != &p.layers)
        return;
    const LayerHeaderAction action =
        p.layerList.HeaderClick(p.table, p.fileState, ev.GetHeaderItem(), p.options.sort, p.options.sortReversed);
    // The action tells a click without effect from one that needs new rows and one that also needs
    // a new survey, so the points aren't triangulated again without need.
    if (action == LayerHeaderAction::Nothing)
        return;
    RefreshLayerList();
    if (action == LayerHeaderAction::RefreshAndRecompute)
        RecomputeIfReady();
}

void TerranelDialog::ListBoxMouseMoved(const DG::ListBoxMouseMoveEvent& ev)
{
    DialogParts& p = *p_;
    if (ev.GetSource() != &p.layers)
        return;
    p.listHoverRow = p.layerList.RowOfItem(ev.GetListItem());
    UpdateRowFocus();
}

} // namespace TRN
