/*
 * Declares a modal window that is also the observer of its own items, so clicks, pop-up choices,
 * checks and typing arrive as calls on one object. Input comes in through the constructor, and
 * ticks, folder and message are kept as members beside the item wrappers. The const getters expose
 * that state without going through the items. The caller constructs the dialog, invokes it, and
 * reads the outcome while the object still exists.
 */
#pragma once
// The Generate Documents dialog: templates, project columns, output folder,
// file-name pattern and existing-file policy, planned again after every change.
// The page builds its input, runs it modally and, when the user generates,
// hands `result` to RunGenerateBatch.
#include "brevane/BatchCommands.hpp"
#include "brevane/DialogKit.hpp"
#include "brevane/WorkbookGlance.hpp"
#include "host/dg/DG.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <vector>

namespace BRV {

struct GenerateDialogInput {
    GS::UniString workbookPath;
    // Lent by the page; it outlives the dialog.
    const WorkbookProjects* workbookProjects = nullptr;
    std::vector<std::int32_t> openColumns;
    // -1 can't be a column index, so an input left at its default is distinct from one that chose
    // column 0.
    std::int32_t chosenColumn = -1;
};

// The dialog's items, by their index in its resource.
enum GenerateItem : std::int16_t {
    // These numbers must match the resource, and they have gaps: 12, 15 and 19 have no name here.
    // Dropping the explicit values would make kFolderPopUp 12 instead of 13 and shift the items
    // after it.
    kGenerateButton = 1,
    kGenerateCancel = 2,
    kTemplatesBar = 3,
    kTemplatesList = 4,
    kAddTemplates = 5,
    kRemoveTemplate = 6,
    kProjectsBar = 7,
    kProjectsList = 8,
    kSelectAll = 9,
    kOnlyThisProject = 10,
    kOutputBar = 11,
    kFolderPopUp = 13,
    kSubfolders = 14,
    kPattern = 16,
    kExample = 17,
    kTokens = 18,
    kExistingPopUp = 20,
    kGenerateMessage = 21,
};

// The two flags are independent, so a row can stay ticked while its file is absent; ticked and
// existing templates are counted separately for that reason.
struct TemplateRow {
    GS::UniString path;
    bool exists = false;
    bool ticked = false;
};

class GenerateDialog final : public DG::ModalDialog,
                             public DG::PanelObserver,
                             public DG::ButtonItemObserver,
                             public DG::ListBoxObserver,
                             public DG::PopUpObserver,
                             public DG::CheckItemObserver,
                             public DG::TextEditObserver,
                             public DG::UserItemObserver {
public:
    explicit GenerateDialog(const GenerateDialogInput& input);
    ~GenerateDialog() override;
    GenerateDialog(const GenerateDialog&) = delete;
    GenerateDialog& operator=(const GenerateDialog&) = delete;

    // Shows the dialog until the user generates (true) or cancels (false).
    using DG::ModalDialog::Invoke;
    // Refers to a member of the dialog, so copy the setup if it must outlive the dialog. Until the
    // dialog fills it, it holds a default GenerateSetup.
    const GenerateSetup& result() const { return result_; }

    // What the dialog shows now.
    const std::string& MessageText() const { return message_; }
    std::int32_t MessageType() const { return messageType_; }
    bool CanGenerate() const { return canGenerate_; }
    const std::vector<TemplateRow>& TemplateRows() const { return templateRows_; }
    const std::vector<bool>& ProjectTicks() const { return projectTicks_; }
    const GS::UniString& Folder() const { return folder_; }

    // The answer to the close request goes back through `accepted`, as the function returns
    // nothing.
    void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void ListBoxClicked(const DG::ListBoxClickEvent& ev) override;
    void ListBoxDoubleClicked(const DG::ListBoxDoubleClickEvent& ev) override;
    void ListBoxHeaderItemClicked(const DG::ListBoxHeaderClickEvent& ev) override;
    void PopUpChanged(const DG::PopUpChangeEvent& ev) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
    void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;

private:
    void LoadTemplateRows();
    void DrawTemplateList();
    void DrawProjectList();
    void RefreshFolderPopUp();
    void ToggleTemplate(std::int16_t row);
    void ToggleProject(std::int16_t row);
    void AddTemplates();
    void RemoveTemplate();
    void OnGenerate();
    void OnFolderChosen();
    // Const, so planning can be repeated after each change without altering the dialog's state.
    GeneratePlanInput BuildPlanInput() const;
    void StoreTickedTemplates();
    void Validate();
    std::size_t TickedTemplates() const;
    std::size_t ExistingTemplates() const;
    std::size_t TickedProjects() const;
    const std::vector<WorkbookProject>& Projects() const;
    // `column` is unsigned while openColumns_ holds signed numbers: a -1 converted to std::size_t
    // becomes the largest value, which matches no real column.
    bool IsOpenColumn(std::size_t column) const;

    // C++ constructs members in declaration order, so the items exist before the data below them
    // and are destroyed after it.
    DG::Button generate_;
    DG::Button cancel_;
    DG::UserItem templatesBar_;
    DG::ListBox templates_;
    DG::Button addTemplates_;
    DG::Button removeTemplate_;
    DG::UserItem projectsBar_;
    DG::ListBox projects_;
    DG::Button selectAll_;
    DG::Button onlyThisProject_;
    DG::UserItem outputBar_;
    DG::PopUp folderPopUp_;
    DG::CheckBox subfolders_;
    DG::TextEdit pattern_;
    DG::LeftText example_;
    DG::LeftText tokens_;
    DG::PopUp existing_;
    DG::UserItem messageBox_;

    GS::UniString workbookPath_;
    // Borrowed, never to be deleted here.
    const WorkbookProjects* workbookProjects_ = nullptr;
    std::vector<std::int32_t> openColumns_;
    std::int32_t thisProject_ = -1;
    std::vector<TemplateRow> templateRows_;
    // A flag carries no project identity; its position is the only link, so reordering projects
    // without these would move the ticks.
    std::vector<bool> projectTicks_;
    GS::UniString folder_;
    std::vector<std::int32_t> folderMap_;
    std::string message_;
    std::int32_t messageType_ = 0;
    // Starts false, so generating is not allowed until a check sets it.
    bool canGenerate_ = false;
    GenerateSetup result_;
};

} // namespace BRV
