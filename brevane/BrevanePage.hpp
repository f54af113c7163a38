#pragma once
// Brevane's palette page (dialog resource 29200): the Project Info section
// (status card, workbook and column pop-ups, Sync, message line) and the
// Documentation section (template and output-folder pop-ups, Generate…,
// Re-sync…, the last documents run and Show), with the Guide button. It reads
// the project and the workbook when shown and when the module says the project
// changed; its buttons start their commands through RunCommand, one at a time.
// Main thread only.
#include "brevane/BatchCommands.hpp"
#include "brevane/PageTexts.hpp"
#include "brevane/ProjectIdentity.hpp"
#include "brevane/WorkbookGlance.hpp"
#include "host/dg/Button.hpp"
#include "host/dg/PopUp.hpp"
#include "host/dg/UserItem.hpp"
#include "shell/kit/Page.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BRV {

// What one line of a pop-up stands for.
enum class EntryKind : std::int32_t {
    Inert = 0,      // a separator or a placeholder
    Remembered = 1, // a remembered workbook, template or folder
    Choose = 2,     // the line that opens the chooser
    Column = 3,     // a workbook column
};

struct PopUpEntry {
    EntryKind kind = EntryKind::Inert;
    std::int32_t index = -1;
};

class BRVPage final : public UiKit::Page,
                      public DG::ButtonItemObserver,
                      public DG::UserItemObserver,
                      public DG::PopUpObserver {
public:
    BRVPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem);
    ~BRVPage() override;

    void OnAppearanceChanged() override;
    void OnShown() override;
    void OnItemsEnabled() override;
    // Docked in too little room for both sections, one of them closes.
    void OnRoomChanged() override;

    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override;
    void UserItemMouseMoved(const DG::UserItemMouseMoveEvent& ev, bool* processed) override;
    void UserItemMouseExited(const DG::UserItemMouseExitEvent& ev) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;

    // Reads the project (when one is open) and the workbook again and chooses
    // the column; nothing while a command runs.
    void Reload();
    // The project closed: its identity is forgotten, the workbook kept.
    void ClearProjectOnPage();
    // Another user reserved or released Project Info.
    void OnReservationChanged();

    void FillPagePopUps();
    void UpdateEnabling();
    void RedrawUserItems();
    void LayoutSections(bool notify);

    std::string CurrentWorkbookPath() const;
    std::string ChosenTitle() const { return ChosenColumnTitle(glance_, chosenColumn_); }
    bool CanSync() const;
    // What Show reveals: the documents run's report when it is there, else its
    // folder; empty without a run.
    std::string ShowTarget() const;

    // The commands behind Sync, Generate… and Re-sync….
    void SyncFlow();
    void GenerateFlow();
    void ResyncFlow();

    const ProjectIdentity& Identity() const { return identity_; }
    const WorkbookGlance& Glance() const { return glance_; }
    std::int32_t ChosenColumn() const { return chosenColumn_; }
    const std::vector<PopUpEntry>& ColumnEntries() const { return columnEntries_; }
    // The facts the texts are made of, as they stand now.
    StatusCardContent StatusCard() const;
    MessageType MessageLine(std::string& text) const;
    DocumentationCardContent DocumentationCard() const;

private:
    bool ChooseWorkbook();
    bool ChooseTemplates();
    bool ChooseOutputFolder();
    void FillPathPopUp(DG::PopUp& popUp, std::vector<PopUpEntry>& entries, const std::vector<std::string>& list,
                       std::int16_t icon, const char* emptyText, const char* chooseText);
    void FillTemplatePopUp();
    void FillColumnPopUp();
    void ChooseColumn(std::int32_t index);
    void StoreDocumentRun(const BatchSummary& summary, bool resynced);
    // The workbook's project columns for a dialog; false after the alert
    // that says why they can't be read.
    bool ReadWorkbookProjects(WorkbookProjects& projects) const;
    // A confirmed dialog's batch, with the page busy meanwhile, its log line
    // and its run recorded.
    void RunBatch(const std::function<BatchSummary()>& batch, bool resynced);
    // Generate (false) or Re-sync (true): the workbook read, the dialog, the batch.
    void DocumentsFlow(bool resynced);
    void LogLayoutOffset();
    void Refill();
    int SectionOfBar(const DG::Item* item) const;
    PageFacts Facts() const;

    DG::UserItem projectBar_;
    DG::UserItem card_;
    DG::IconItem workbookIcon_;
    DG::LeftText workbookText_;
    DG::PopUp workbookPopUp_;
    DG::IconItem columnIcon_;
    DG::LeftText columnText_;
    DG::PopUp columnPopUp_;
    DG::Button sync_;
    DG::UserItem message_;
    DG::UserItem documentationBar_;
    DG::IconItem templateIcon_;
    DG::LeftText templateText_;
    DG::PopUp templatePopUp_;
    DG::IconItem folderIcon_;
    DG::LeftText folderText_;
    DG::PopUp folderPopUp_;
    DG::Button generate_;
    DG::Button resync_;
    DG::UserItem result_;
    DG::Button show_;
    DG::Button guide_;

    std::array<DG::Item*, 23> itemTable_{};
    std::vector<PopUpEntry> workbookEntries_;
    std::vector<PopUpEntry> columnEntries_;
    std::vector<PopUpEntry> templateEntries_;
    std::vector<PopUpEntry> folderEntries_;
    ProjectIdentity identity_;
    WorkbookGlance glance_;
    std::int32_t chosenColumn_ = -1;
    std::array<bool, 2> sectionOpen_ = {true, true};
    std::array<std::int16_t, 2> sectionHeight_ = {240, 168};
    // How much taller than designed the cards and the message line are for
    // their wrapped texts.
    struct TextExtras {
        std::int16_t card = 0;
        std::int16_t message = 0;
        std::int16_t result = 0;
        bool operator==(const TextExtras&) const = default;
    };
    TextExtras MeasureTextExtras() const;
    // The page's height with the sections open as they are.
    int HeightWithOpenSections() const;
    // Docked in too little room, closes the sections other than `keep`
    // (Documentation first) until the page fits.
    void CloseSectionsThatDoNotFit(int keep);
    TextExtras extras_;
    const DG::Item* hoveredBar_ = nullptr;
    std::int32_t loggedOffsetX_ = -100000;
    std::int32_t loggedOffsetY_ = -100000;
};

} // namespace BRV
