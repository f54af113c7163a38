/*
 * Lets the user tick templates and workbook columns, choose a folder, a name pattern and a rule
 * for existing files, and turns this into a setup for generating documents. The template rows and
 * project ticks hold the state, and the list boxes are drawn from them. Handlers that change the
 * state end in Validate, which plans the batch and sets the message, the example and the Generate
 * button. OnGenerate validates once more, fills result_ and then closes the dialog. Added
 * templates and folders are saved at once, the pattern, subfolder choice and file rule only on
 * Generate.
 */
#include "brevane/GenerateDialog.hpp"

#include "brevane/FileChecks.hpp"
#include "brevane/FileNamePattern.hpp"
#include "brevane/Settings.hpp"
#include "host/api/AddOnApi.hpp"
#include "shell/kit/OwnIcon.hpp"

#include <algorithm>

namespace BRV {

namespace {

constexpr std::int16_t kGenerateDialogId = 29300;
constexpr std::size_t kMostTemplates = 20;
constexpr std::size_t kMostFolders = 6;
// Limits what can be typed; the 120 code points of SanitizeFileName are a separate limit on a
// cleaned name.
constexpr std::int32_t kMostPatternLength = 255;
constexpr const char* kDefaultPattern = "{project} - {template}";
constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr const char* kEmDash = "\xE2\x80\x94";

} // namespace

// Fills the dialog in a set order: observers, labels, template rows and project ticks, then the
// saved output choices. Validate comes last because it reads all of these.
GenerateDialog::GenerateDialog(const GenerateDialogInput& input)
    : DG::ModalDialog(ACAPI_GetOwnResModule(), kGenerateDialogId, ACAPI_GetOwnResModule()),
      generate_(*this, kGenerateButton), cancel_(*this, kGenerateCancel), templatesBar_(*this, kTemplatesBar),
      templates_(*this, kTemplatesList), addTemplates_(*this, kAddTemplates), removeTemplate_(*this, kRemoveTemplate),
      projectsBar_(*this, kProjectsBar), projects_(*this, kProjectsList), selectAll_(*this, kSelectAll),
      onlyThisProject_(*this, kOnlyThisProject), outputBar_(*this, kOutputBar), folderPopUp_(*this, kFolderPopUp),
      subfolders_(*this, kSubfolders), pattern_(*this, kPattern), example_(*this, kExample), tokens_(*this, kTokens),
      existing_(*this, kExistingPopUp), messageBox_(*this, kGenerateMessage)
{
    Attach(static_cast<DG::PanelObserver&>(*this));
    for (DG::Button* b : {&generate_, &cancel_, &addTemplates_, &removeTemplate_, &selectAll_, &onlyThisProject_})
        b->Attach(*this);
    templates_.Attach(*this);
    projects_.Attach(*this);
    folderPopUp_.Attach(*this);
    existing_.Attach(*this);
    subfolders_.Attach(*this);
    pattern_.Attach(*this);
    for (DG::UserItem* u : {&templatesBar_, &projectsBar_, &outputBar_, &messageBox_})
        u->Attach(*this);

    workbookPath_ = CopyUniString(input.workbookPath);
    workbookProjects_ = input.workbookProjects;
    openColumns_ = input.openColumns;

    addTemplates_.SetText(Uni(std::string("Add Templates") + kEllipsis));
    addTemplates_.SetIcon(UiKit::OwnIcon(kAddIcon));
    addTemplates_.SetAlignment(kIconBesideText);
    removeTemplate_.SetText(Uni("Remove"));
    removeTemplate_.SetIcon(UiKit::OwnIcon(kRemoveIcon));
    removeTemplate_.SetAlignment(kIconBesideText);
    selectAll_.SetText(Uni("Select All"));
    selectAll_.SetIcon(UiKit::OwnIcon(kSelectAllIcon));
    selectAll_.SetAlignment(kIconBesideText);
    onlyThisProject_.SetText(Uni("Only This Project"));
    onlyThisProject_.SetIcon(UiKit::OwnIcon(kThisProjectIcon));
    onlyThisProject_.SetAlignment(kIconBesideText);

    tokens_.SetText(Uni("Tokens: {project}  {template}  {date}, and any Excel field as {{Field Name}}"));
    // An open column goes before the chosen one. With open columns 3 and 5 and chosen column 2,
    // Only This Project means 3, while the tick set below goes to 2.
    thisProject_ = !openColumns_.empty() ? openColumns_.front() : input.chosenColumn;

    SetListHeader(templates_, {{28, ""}, {300, "Template"}, {0, "Folder"}});
    SetListHeader(projects_, {{28, ""}, {300, "Excel column"}, {130, "Project Number"}, {0, ""}});
    LoadTemplateRows();
    // One tick for each project, by index. DrawProjectList reads projectTicks_[i] for every
    // project, so the sizes must agree before it runs.
    projectTicks_.assign(Projects().size(), false);
    if (input.chosenColumn >= 0 && static_cast<std::size_t>(input.chosenColumn) < projectTicks_.size())
        projectTicks_[static_cast<std::size_t>(input.chosenColumn)] = true;
    DrawTemplateList();
    DrawProjectList();

    const BRVSettings& settings = BRVSettings::Instance();
    folder_ = settings.folders.empty() ? GS::UniString() : Uni(settings.folders.front());
    RefreshFolderPopUp();
    subfolders_.SetState(settings.generateSubfolders);
    pattern_.SetMaxLength(kMostPatternLength);
    pattern_.SetText(Uni(settings.pattern.empty() ? std::string(kDefaultPattern) : settings.pattern));
    existing_.DeleteAllItems();
    for (const char* policy : {"Skip them", "Replace, keep a backup", "Add a number"})
        existing_.AppendItem(Uni(policy));
    // Pop-up items count from 1, so the policy's value plus 1 picks its item. The order of the
    // texts above, the enum's values and the mapping in BuildPlanInput have to change together.
    existing_.SelectItem(static_cast<std::int16_t>(static_cast<std::int32_t>(settings.existing) + 1));
    Validate();
}

// Undoes the constructor's attachments in exact reverse order. A control attached there needs its
// Detach here, while the control and this observer both still exist.
GenerateDialog::~GenerateDialog()
{
    for (DG::UserItem* u : {&messageBox_, &outputBar_, &projectsBar_, &templatesBar_})
        u->Detach(*this);
    pattern_.Detach(*this);
    subfolders_.Detach(*this);
    existing_.Detach(*this);
    folderPopUp_.Detach(*this);
    projects_.Detach(*this);
    templates_.Detach(*this);
    for (DG::Button* b : {&onlyThisProject_, &selectAll_, &removeTemplate_, &addTemplates_, &cancel_, &generate_})
        b->Detach(*this);
    Detach(static_cast<DG::PanelObserver&>(*this));
}

const std::vector<WorkbookProject>& GenerateDialog::Projects() const
{
    // A static empty list, so that a reference can be returned when there is no workbook.
    static const std::vector<WorkbookProject> none;
    return workbookProjects_ == nullptr ? none : workbookProjects_->projects;
}

bool GenerateDialog::IsOpenColumn(std::size_t column) const
{
    return std::find(openColumns_.begin(), openColumns_.end(), static_cast<std::int32_t>(column)) != openColumns_.end();
}

std::size_t GenerateDialog::TickedTemplates() const
{
    return static_cast<std::size_t>(
        std::count_if(templateRows_.begin(), templateRows_.end(), [](const TemplateRow& r) { return r.ticked; }));
}

std::size_t GenerateDialog::ExistingTemplates() const
{
    // Rows whose file was missing can't be ticked, so this count, not the number of rows, is the
    // full count for the header's tick.
    return static_cast<std::size_t>(
        std::count_if(templateRows_.begin(), templateRows_.end(), [](const TemplateRow& r) { return r.exists; }));
}

std::size_t GenerateDialog::TickedProjects() const
{
    return static_cast<std::size_t>(std::count(projectTicks_.begin(), projectTicks_.end(), true));
}

// Rebuilds the rows from the settings alone. Ticks not yet in generateTemplates are lost here,
// which is why AddTemplates stores them first.
void GenerateDialog::LoadTemplateRows()
{
    const BRVSettings& settings = BRVSettings::Instance();
    templateRows_.clear();
    for (const std::string& path : settings.templates) {
        TemplateRow row;
        row.path = Uni(path);
        row.exists = PathExists(path);
        row.ticked = row.exists && std::find(settings.generateTemplates.begin(), settings.generateTemplates.end(),
                                             path) != settings.generateTemplates.end();
        templateRows_.push_back(row);
    }
    // With nothing ticked, the first template is taken as the default, but only if its file is
    // there; later rows aren't tried.
    if (TickedTemplates() == 0 && !templateRows_.empty() && templateRows_.front().exists)
        templateRows_.front().ticked = true;
}

void GenerateDialog::DrawTemplateList()
{
    const BrvColors colors = CurrentBrvColors();
    templates_.DisableDraw();
    templates_.DeleteAllItems();
    for (const TemplateRow& row : templateRows_) {
        templates_.AppendItem();
        // The count after appending is the new row's number, from 1. Row r shows templateRows_[r -
        // 1], and ToggleTemplate and RemoveTemplate rely on this.
        const auto r = templates_.GetItemCount();
        templates_.SetTabItemIcon(r, 1, UiKit::OwnIcon(TickIconId(row.ticked, row.exists)));
        templates_.SetTabItemIcon(r, 2, UiKit::OwnIcon(kDocumentIcon));
        templates_.SetTabItemText(r, 2, LastPathComponent(row.path));
        templates_.SetTabItemText(r, 3,
                                  row.exists ? ParentFolder(row.path) : Uni("Not found: remove it, then add it again"));
        if (!row.exists) {
            templates_.SetTabItemColor(r, 2, colors.secondaryText);
            templates_.SetTabItemColor(r, 3, colors.warningColour);
        }
    }
    SetTickHeaderIcon(templates_, TickedTemplates(), ExistingTemplates());
    templates_.EnableDraw();
    templates_.Redraw();
}

void GenerateDialog::DrawProjectList()
{
    const std::vector<WorkbookProject>& projects = Projects();
    projects_.DisableDraw();
    projects_.DeleteAllItems();
    for (std::size_t i = 0; i < projects.size(); ++i) {
        projects_.AppendItem();
        const auto r = projects_.GetItemCount();
        projects_.SetTabItemIcon(r, 1, UiKit::OwnIcon(TickIconId(projectTicks_[i], true)));
        projects_.SetTabItemText(r, 2, Uni(projects[i].title));
        projects_.SetTabItemText(r, 3, Uni(projects[i].number));
        if (IsOpenColumn(i)) {
            projects_.SetTabItemIcon(r, 4, UiKit::OwnIcon(kOpenProjectIcon));
            projects_.SetTabItemText(r, 4, Uni("Open project"));
        }
    }
    SetTickHeaderIcon(projects_, TickedProjects(), projects.size());
    projects_.EnableDraw();
    projects_.Redraw();
}

void GenerateDialog::RefreshFolderPopUp()
{
    // folderMap_ belongs to this filling of the pop-up. Refill after a change to the folder list,
    // or SelectedFolderIndex would read a choice through an outdated map.
    folderMap_ = FillFolderPopUp(folderPopUp_, UniStrings(BRVSettings::Instance().folders), folder_,
                                 {Uni(std::string("Choose Folder") + kEllipsis)}, GS::UniString());
}

void GenerateDialog::ToggleTemplate(std::int16_t row)
{
    // Rows count from 1, so a smaller number is no row; the test also keeps the index below in
    // range.
    if (row < 1 || static_cast<std::size_t>(row) > templateRows_.size())
        return;
    TemplateRow& r = templateRows_[static_cast<std::size_t>(row) - 1];
    if (!r.exists)
        return;
    r.ticked = !r.ticked;
    // One icon and the header change, so the list isn't rebuilt and keeps its selection.
    templates_.SetTabItemIcon(row, 1, UiKit::OwnIcon(TickIconId(r.ticked, true)));
    SetTickHeaderIcon(templates_, TickedTemplates(), ExistingTemplates());
    templates_.Redraw();
    Validate();
}

// Works like ToggleTemplate, except that any project can be ticked, so the header counts against
// all of them.
void GenerateDialog::ToggleProject(std::int16_t row)
{
    if (row < 1 || static_cast<std::size_t>(row) > projectTicks_.size())
        return;
    const std::size_t i = static_cast<std::size_t>(row) - 1;
    projectTicks_[i] = !projectTicks_[i];
    projects_.SetTabItemIcon(row, 1, UiKit::OwnIcon(TickIconId(projectTicks_[i], true)));
    SetTickHeaderIcon(projects_, TickedProjects(), projectTicks_.size());
    projects_.Redraw();
    Validate();
}

void GenerateDialog::AddTemplates()
{
    const GS::UniString start = templateRows_.empty() ? GS::UniString() : ParentFolder(templateRows_.front().path);
    const std::vector<GS::UniString> chosen = ChooseWordFiles(true, Uni("Add Templates (.dotx, .docx)"), start);
    if (chosen.empty())
        return;
    std::vector<std::string> ticked;
    for (const TemplateRow& row : templateRows_)
        if (row.ticked)
            ticked.push_back(Utf8FromUniString(row.path));
    BRVSettings& settings = BRVSettings::Instance();
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        PushRecent(settings.templates, Utf8FromUniString(*it), kMostTemplates);
    for (const GS::UniString& path : chosen)
        ticked.push_back(Utf8FromUniString(path));
    settings.generateTemplates.clear();
    // A file both ticked and chosen again is stored once: ticked A with A and B chosen gives A, B.
    for (const std::string& path : ticked)
        if (std::find(settings.generateTemplates.begin(), settings.generateTemplates.end(), path) ==
            settings.generateTemplates.end())
            settings.generateTemplates.push_back(path);
    // Saved at once, so added templates stay in the list even when the dialog is cancelled.
    settings.Save();
    LoadTemplateRows();
    DrawTemplateList();
    Validate();
}

// Removes the selected row, whether ticked or not, from the list and the settings; the file on
// disk isn't touched.
void GenerateDialog::RemoveTemplate()
{
    const std::int16_t row = templates_.GetSelectedItem();
    if (row < 1 || static_cast<std::size_t>(row) > templateRows_.size())
        return;
    BRVSettings& settings = BRVSettings::Instance();
    const std::string path = Utf8FromUniString(templateRows_[static_cast<std::size_t>(row) - 1].path);
    std::erase(settings.templates, path);
    templateRows_.erase(templateRows_.begin() + (row - 1));
    StoreTickedTemplates();
    settings.Save();
    DrawTemplateList();
    // Keeps a row selected so that Remove can be pressed again: after removing row 2 of 3, row 2
    // is selected, and after row 3 of 3, also row 2.
    if (!templateRows_.empty())
        templates_.SelectItem(std::min<std::int16_t>(row, static_cast<std::int16_t>(templateRows_.size())));
    Validate();
}

// Changes the settings in memory only; both callers save afterwards. Ticking a row doesn't come
// here, so a tick alone isn't stored until one of them runs.
void GenerateDialog::StoreTickedTemplates()
{
    BRVSettings& settings = BRVSettings::Instance();
    settings.generateTemplates.clear();
    for (const TemplateRow& row : templateRows_)
        if (row.ticked)
            settings.generateTemplates.push_back(Utf8FromUniString(row.path));
}

void GenerateDialog::OnFolderChosen()
{
    const std::int32_t k = SelectedFolderIndex(folderPopUp_, folderMap_);
    BRVSettings& settings = BRVSettings::Instance();
    if (k == kFirstCommand) {
        const GS::UniString chosen = ChooseFolder(Uni("Choose the Folder for the Documents"), folder_);
        if (!chosen.IsEmpty()) {
            PushRecent(settings.folders, Utf8FromUniString(chosen), kMostFolders);
            settings.Save();
            folder_ = chosen;
        }
    } else if (k >= 0 && static_cast<std::size_t>(k) < settings.folders.size()) {
        folder_ = Uni(settings.folders[static_cast<std::size_t>(k)]);
    }
    // Also needed when the chooser was cancelled: the pop-up would otherwise go on showing the
    // command instead of the folder.
    RefreshFolderPopUp();
    Validate();
}

// Takes a snapshot of the dialog. Validate and OnGenerate both use it, so what is planned on
// screen and what goes into result_ follow the same rules.
GeneratePlanInput GenerateDialog::BuildPlanInput() const
{
    GeneratePlanInput input;
    for (const TemplateRow& row : templateRows_)
        if (row.ticked && row.exists) {
            // The file's stem serves as the template's name: "C:\T\Offer.dotx" gives "Offer".
            const std::string path = Utf8FromUniString(row.path);
            input.templates.push_back({path, FileStemOf(path)});
        }
    const std::vector<WorkbookProject>& projects = Projects();
    for (std::size_t i = 0; i < projects.size() && i < projectTicks_.size(); ++i)
        if (projectTicks_[i])
            input.projects.push_back(projects[i]);
    input.folder = Utf8FromUniString(folder_);
    input.subfolders = subfolders_.IsChecked();
    input.pattern = Utf8FromUniString(pattern_.GetText());
    const std::int16_t policy = existing_.GetSelectedItem();
    // Items 2 and 3 are named here; item 1 or no selection gives Skip, the choice that leaves
    // existing files as they are.
    input.existing = policy == 2   ? ExistingFilePolicy::Replace
                     : policy == 3 ? ExistingFilePolicy::AddNumber
                                   : ExistingFilePolicy::Skip;
    input.date.clear();
    return input;
}

// The folder is asked for first, then the ticks; a plan is made only when both are there.
// canGenerate_ starts false and turns true only for a plan that makes at least one document.
void GenerateDialog::Validate()
{
    const GeneratePlanInput input = BuildPlanInput();
    const std::size_t t = input.templates.size();
    const std::size_t p = input.projects.size();
    canGenerate_ = false;
    std::string example = kEmDash;
    if (folder_.IsEmpty()) {
        messageType_ = kInformation;
        message_ = "Choose the folder for the documents.";
    } else if (t >= 1 && p >= 1) {
        const GeneratePlan plan = PlanGenerate(input, workbookProjects_ == nullptr ? std::vector<std::string>()
                                                                                   : workbookProjects_->fieldNames);
        if (!plan.message.empty()) {
            messageType_ = kError;
            message_ = plan.message;
        } else {
            // n counts the whole plan and m the documents that would be made. The product in the
            // message shows n, the button shows m.
            const std::int32_t m = CountDocumentsToMake(plan);
            const std::size_t n = plan.items.size();
            message_ = CountOf(t, "template", "templates") + " \xC3\x97 " + CountOf(p, "project", "projects") + " = " +
                       CountOf(n, "document", "documents") + ".";
            const std::int32_t e = plan.existingCount;
            std::int32_t w = 0;
            // With e = 2 under Skip this adds " 2 already exist and will be skipped."; with e = 1
            // it is " 1 already exists and will be skipped.".
            if (e > 0) {
                message_ += " " + std::to_string(e) + (e == 1 ? " already exists" : " already exist");
                if (input.existing == ExistingFilePolicy::Skip) {
                    message_ += " and will be skipped.";
                } else if (input.existing == ExistingFilePolicy::Replace) {
                    message_ += ": replaced, the old files kept in \xE2\x80\x9C"
                                "BRV Backups\xE2\x80\x9D.";
                    // w stays 0 under the other policies, so files open in Word count only where
                    // they would be replaced.
                    w = plan.openInWordCount;
                    if (w > 0)
                        message_ +=
                            " " + std::to_string(w) + (w == 1 ? " is" : " are") + " open in Word and will be skipped.";
                } else {
                    message_ += ": the new ones get a number.";
                }
            }
            // Files open in Word give a warning but don't block: with m = 4 and w = 1 the button
            // is still enabled.
            if (m == 0 || w > 0) {
                messageType_ = kWarning;
                if (m == 0)
                    message_ += " Nothing to generate.";
            } else {
                messageType_ = kInformation;
            }
            canGenerate_ = m > 0;
            if (!plan.items.empty())
                example = plan.items.front().relativeName;
            const std::int32_t made = std::max(m, 0);
            generate_.SetText(Uni("Generate " + std::to_string(made) + (made == 1 ? " Document" : " Documents")));
        }
    } else {
        messageType_ = kInformation;
        message_ = templateRows_.empty() ? std::string("Add the templates to fill with Add Templates") + kEllipsis
                                         : std::string("Tick at least one template and one project.");
    }
    // Without ticks or a folder an earlier count would be out of date, so the plain label returns.
    // A plan that makes nothing keeps "Generate 0 Documents".
    if (!canGenerate_ && (t == 0 || p == 0 || folder_.IsEmpty()))
        generate_.SetText(Uni("Generate Documents"));
    generate_.SetStatus(canGenerate_);
    removeTemplate_.SetStatus(!templateRows_.empty());
    onlyThisProject_.SetStatus(thisProject_ >= 0 && static_cast<std::size_t>(thisProject_) < Projects().size());
    example_.SetText(Uni("Example: " + example));
    // The bars and the message box are painted from members in UserItemUpdate, so new values show
    // only after a redraw.
    for (DG::UserItem* u : {&templatesBar_, &projectsBar_, &outputBar_, &messageBox_})
        u->Redraw();
}

void GenerateDialog::OnGenerate()
{
    // Planned again at the click, so the decision doesn't rest on the last event's canGenerate_.
    Validate();
    if (!canGenerate_)
        return;
    const GeneratePlanInput input = BuildPlanInput();
    // Starts from an empty setup, since columns are appended below and those of an earlier call
    // would stay.
    result_ = GenerateSetup();
    result_.workbook = CopyUniString(workbookPath_);
    result_.templates = input.templates;
    // The ticked columns by place and title, so that two columns with one
    // title stay two projects.
    const std::vector<WorkbookProject>& projects = Projects();
    for (std::size_t i = 0; i < projects.size() && i < projectTicks_.size(); ++i)
        if (projectTicks_[i])
            result_.columns.push_back({static_cast<std::int32_t>(i), projects[i].title});
    result_.folder = input.folder;
    result_.subfolders = input.subfolders;
    result_.pattern = input.pattern;
    result_.existing = input.existing;

    // Only now do the pattern, subfolder choice and file rule reach the settings, so a cancelled
    // dialog leaves them as they were.
    BRVSettings& settings = BRVSettings::Instance();
    StoreTickedTemplates();
    settings.pattern = input.pattern;
    settings.generateSubfolders = input.subfolders;
    settings.existing = result_.existing;
    PushRecent(settings.folders, input.folder, kMostFolders);
    settings.Save();
    PostCloseRequest(DG::ModalResponse::Accept);
}

// Lets each close request through, since OnGenerate has checked the choices before it posts
// Accept.
void GenerateDialog::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted)
{
    *accepted = true;
}

void GenerateDialog::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    const DG::Item* source = ev.GetSource();
    if (source == &generate_) {
        OnGenerate();
    } else if (source == &cancel_) {
        PostCloseRequest(DG::ModalResponse::Cancel);
    } else if (source == &addTemplates_) {
        AddTemplates();
    } else if (source == &removeTemplate_) {
        RemoveTemplate();
    } else if (source == &selectAll_) {
        std::fill(projectTicks_.begin(), projectTicks_.end(), true);
        DrawProjectList();
        Validate();
    } else if (source == &onlyThisProject_) {
        std::fill(projectTicks_.begin(), projectTicks_.end(), false);
        if (thisProject_ >= 0 && static_cast<std::size_t>(thisProject_) < projectTicks_.size())
            projectTicks_[static_cast<std::size_t>(thisProject_)] = true;
        DrawProjectList();
        Validate();
    }
}

void GenerateDialog::ListBoxClicked(const DG::ListBoxClickEvent& ev)
{
    // Only the tick column toggles. A click elsewhere changes no tick, so a row can be selected
    // for RemoveTemplate.
    if (ev.GetTabFieldUnderMouse() != 1)
        return;
    if (ev.GetSource() == &templates_)
        ToggleTemplate(ev.GetListItem());
    else if (ev.GetSource() == &projects_)
        ToggleProject(ev.GetListItem());
}

// Toggles the selected row whichever column was hit; a row number below 1 is dropped by the toggle
// methods.
void GenerateDialog::ListBoxDoubleClicked(const DG::ListBoxDoubleClickEvent& ev)
{
    DG::ListBox* list = ev.GetSource();
    const std::int16_t row = list->GetSelectedItem();
    if (list == &templates_)
        ToggleTemplate(row);
    else if (list == &projects_)
        ToggleProject(row);
}

void GenerateDialog::ListBoxHeaderItemClicked(const DG::ListBoxHeaderClickEvent& ev)
{
    if (ev.GetHeaderItem() != 1)
        return;
    if (ev.GetSource() == &templates_) {
        // Missing files count as ticked here; otherwise one of them would keep all false and the
        // header could never clear the list. With A ticked and B missing, all is true and A is
        // cleared.
        const bool all = std::all_of(templateRows_.begin(), templateRows_.end(),
                                     [](const TemplateRow& r) { return !r.exists || r.ticked; });
        for (TemplateRow& row : templateRows_)
            row.ticked = !all && row.exists;
        DrawTemplateList();
    } else if (ev.GetSource() == &projects_) {
        const bool all = TickedProjects() == projectTicks_.size();
        std::fill(projectTicks_.begin(), projectTicks_.end(), !all);
        DrawProjectList();
    } else {
        return;
    }
    Validate();
}

void GenerateDialog::PopUpChanged(const DG::PopUpChangeEvent& ev)
{
    // OnFolderChosen ends in Validate itself; the file rule is read from its pop-up by
    // BuildPlanInput.
    if (ev.GetSource() == &folderPopUp_)
        OnFolderChosen();
    else if (ev.GetSource() == &existing_)
        Validate();
}

void GenerateDialog::CheckItemChanged(const DG::CheckItemChangeEvent&)
{
    Validate();
}

// Plans again at each edit, so the example and a pattern fault follow the typing.
void GenerateDialog::TextEditChanged(const DG::TextEditChangeEvent&)
{
    Validate();
}

void GenerateDialog::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    DialogPainter paint(ev);
    const DG::UserItem* item = paint.Item();
    if (item == &templatesBar_) {
        // The total includes rows with missing files, unlike the count behind the header's tick.
        paint.SectionBar("Templates",
                         std::to_string(TickedTemplates()) + " of " + std::to_string(templateRows_.size()) + " ticked");
    } else if (item == &projectsBar_) {
        paint.SectionBar("Projects",
                         std::to_string(TickedProjects()) + " of " + std::to_string(projectTicks_.size()) + " ticked");
    } else if (item == &outputBar_) {
        paint.SectionBar("Output", Utf8FromUniString(folder_));
    } else if (item == &messageBox_) {
        paint.MessageBox(messageType_, message_);
    }
}

} // namespace BRV
