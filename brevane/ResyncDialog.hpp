#pragma once
// The Re-sync Documents dialog: the documents found in a folder or chosen one
// by one, each with its workbook column and whether it can be refreshed, and
// where the refreshed documents go. The page builds its input, runs it
// modally and, when the user re-syncs, hands `result` to RunResyncBatch.
#include "brevane/BatchCommands.hpp"
#include "brevane/DialogKit.hpp"
#include "brevane/WorkbookGlance.hpp"
#include "host/dg/DG.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <vector>

namespace BRV {

struct ResyncDialogInput {
    GS::UniString workbookPath;
    // Lent by the page; it outlives the dialog.
    const WorkbookProjects* workbookProjects = nullptr;
    std::int32_t chosenColumn = -1;
    GS::UniString sourceFolder;
};

// The dialog's items, by their index in its resource.
enum ResyncItem : std::int16_t {
    kResyncButton = 1,
    kResyncCancel = 2,
    kSourceBar = 3,
    kSourcePopUp = 5,
    kResyncSubfolders = 6,
    kDocumentsBar = 7,
    kDocumentsList = 8,
    kFallbackPopUp = 10,
    kSaveBar = 11,
    kInPlace = 12,
    kCopies = 13,
    kCopiesPopUp = 14,
    kResyncMessage = 15,
};

// At most this many documents of a folder are listed.
inline constexpr std::size_t kMostListedDocuments = 500;

struct ResyncRow {
    std::string path;
    std::string relativeName;
    ResyncMatch match;
    bool ticked = false;
};

class ResyncDialog final : public DG::ModalDialog,
                           public DG::PanelObserver,
                           public DG::ButtonItemObserver,
                           public DG::ListBoxObserver,
                           public DG::PopUpObserver,
                           public DG::CheckItemObserver,
                           public DG::RadioItemObserver,
                           public DG::UserItemObserver {
public:
    explicit ResyncDialog(const ResyncDialogInput& input);
    ~ResyncDialog() override;
    ResyncDialog(const ResyncDialog&) = delete;
    ResyncDialog& operator=(const ResyncDialog&) = delete;

    // Shows the dialog until the user re-syncs (true) or cancels (false).
    using DG::ModalDialog::Invoke;
    const ResyncSetup& result() const { return result_; }

    // What the dialog shows now.
    const std::string& MessageText() const { return message_; }
    std::int32_t MessageType() const { return messageType_; }
    bool CanResync() const { return canResync_; }
    const std::vector<ResyncRow>& Rows() const { return rows_; }
    const GS::UniString& CopiesFolder() const { return copiesFolder_; }

    void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void ListBoxClicked(const DG::ListBoxClickEvent& ev) override;
    void ListBoxDoubleClicked(const DG::ListBoxDoubleClickEvent& ev) override;
    void ListBoxHeaderItemClicked(const DG::ListBoxHeaderClickEvent& ev) override;
    void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
    void RadioItemChanged(const DG::RadioItemChangeEvent& ev) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;

private:
    void LoadResyncDocuments();
    void DrawDocumentList();
    void RefreshSourcePopUp();
    void RefreshCopiesPopUp();
    void ToggleRow(std::int16_t row);
    void OnSourceChosen();
    void OnCopiesFolderChosen();
    // The column a row is re-synced from (its own, else the fallback's):
    // place and title; index -1 when there is none.
    ProjectColumnRef ResyncColumn(const ResyncRow& row) const;
    std::string ResyncColumnTitle(const ResyncRow& row) const { return ResyncColumn(row).title; }
    std::string CheckCopiesFolder() const;
    void Validate();
    void OnResync();
    std::size_t TickedRows() const;
    std::size_t RowsMadeByBrv() const;
    const std::vector<WorkbookProject>& Projects() const;

    DG::Button resync_;
    DG::Button cancel_;
    DG::UserItem sourceBar_;
    DG::PopUp source_;
    DG::CheckBox subfolders_;
    DG::UserItem documentsBar_;
    DG::ListBox documents_;
    DG::PopUp fallback_;
    DG::UserItem saveBar_;
    DG::RadioButton inPlace_;
    DG::RadioButton copies_;
    DG::PopUp copiesPopUp_;
    DG::UserItem messageBox_;

    GS::UniString workbookPath_;
    const WorkbookProjects* workbookProjects_ = nullptr;
    std::vector<WorkbookColumn> projectTitles_;
    GS::UniString sourceFolder_;
    std::vector<GS::UniString> chosenDocuments_;
    std::vector<GS::UniString> sourceFolders_;
    std::vector<std::int32_t> sourceMap_;
    GS::UniString copiesFolder_;
    std::vector<GS::UniString> copiesFolders_;
    std::vector<std::int32_t> copiesMap_;
    std::vector<ResyncRow> rows_;
    bool truncated_ = false;
    bool loading_ = false;
    GS::UniString scanMessage_;
    std::string message_;
    std::int32_t messageType_ = 0;
    bool canResync_ = false;
    ResyncSetup result_;
};

// The names chosen documents are listed under: the file name, and where
// several chosen documents share one, as many of their folders' names before
// it as tell them apart ('/' between them).
std::vector<std::string> ChosenDocumentNames(const std::vector<std::string>& paths);

} // namespace BRV
