/*
 * Runs the modal dialog that gathers Word documents, decides which can be refreshed and from which
 * project, and leaves the user's choices in result_. The source is a folder or a list of documents
 * chosen singly; LoadResyncDocuments turns it into rows_, which the list, the counts and the final
 * result are all drawn from. Handlers change one piece of state and then call what depends on it:
 * a reload for a new source, a redraw for a new fallback project, and Validate after each.
 * Validate alone decides canResync_ and the message, and OnResync calls it again before it fills
 * result_ and closes. While loading_ is set, most events are ignored.
 */
#include "brevane/ResyncDialog.hpp"

#include "brevane/FileChecks.hpp"
#include "brevane/Settings.hpp"
#include "brevane/WordPackage.hpp"
#include "host/api/AddOnApi.hpp"
#include "shell/kit/OwnIcon.hpp"

#include <algorithm>
#include <map>

namespace BRV {

namespace {

constexpr std::int16_t kResyncDialogId = 29310;
constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr const char* kEmDash = "\xE2\x80\x94";

std::string Quoted(const GS::UniString& text)
{
    return Utf8FromUniString(QuoteUniString(text));
}

// ByProjectNumber, NoProjectRecorded, NotInWorkbook and SeveralColumnsFit share the attention icon
// through the default. A status added later lands there too, with no complaint from the compiler.
std::int16_t StatusIconId(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::WillUpdate: return kWillUpdateIcon;
    case DocumentStatus::OpenInWord: return kOpenInWordIcon;
    case DocumentStatus::NotFromBRV: return kNotFromBrvIcon;
    case DocumentStatus::OnlineOnly: return kOnlineOnlyIcon;
    case DocumentStatus::CantBeRead: return kCantBeReadIcon;
    default: return kAttentionIcon;
    }
}

// Splits at either kind of slash and drops empty pieces, so "/jobs//a/R.docx" gives "jobs", "a"
// and "R.docx". Cutting at single bytes can't split a character, because in UTF-8 the bytes of a
// multi-byte character are never ASCII.
std::vector<std::string> NamesOfPath(const std::string& path)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash find_first_of returns npos; the minimum turns that into the end
        // of the path, so the last name is still taken and the next start lies past the end, which
        // stops the loop.
        const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

} // namespace

// Takes "/a/x/R.docx" and "/b/x/R.docx" from "R.docx" through "x/R.docx", still equal, to
// "a/x/R.docx" and "b/x/R.docx". The names come back in the order of the paths, which
// LoadResyncDocuments needs to pair them by index.
std::vector<std::string> ChosenDocumentNames(const std::vector<std::string>& paths)
{
    std::vector<std::vector<std::string>> parts;
    for (const std::string& path : paths)
        parts.push_back(NamesOfPath(path));
    // How many names, counted from the end of the path, are shown for each document; 1 is the file
    // name alone.
    std::vector<std::size_t> depth(paths.size(), 1);
    const auto nameAt = [&](std::size_t i) {
        const std::vector<std::string>& p = parts[i];
        const std::size_t d = std::min(depth[i], p.size());
        std::string name;
        for (std::size_t k = p.size() - d; k < p.size(); ++k)
            name += (name.empty() ? "" : "/") + p[k];
        // A path with no names in it, such as "/", is shown as it stands rather than as an empty
        // row.
        return name.empty() ? paths[i] : name;
    };
    // Names that repeat take one folder more each round, until they differ or
    // the whole path is shown.
    for (bool grew = true; grew;) {
        grew = false;
        std::map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t i = 0; i < paths.size(); ++i)
            byName[nameAt(i)].push_back(i);
        for (const auto& [name, group] : byName) {
            if (group.size() < 2)
                continue;
            // All members of a group grow together, and a path stops growing once its names are
            // used up. So the same path listed twice keeps two equal names, yet the loop ends,
            // because a round that lengthens nothing is the last.
            for (std::size_t i : group)
                if (depth[i] < parts[i].size()) {
                    ++depth[i];
                    grew = true;
                }
        }
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < paths.size(); ++i)
        names.push_back(nameAt(i));
    return names;
}

// Attaches the observers first, then fills the state and items, and loads the documents at the
// very end. The destructor has to detach whatever is attached here.
ResyncDialog::ResyncDialog(const ResyncDialogInput& input)
    : DG::ModalDialog(ACAPI_GetOwnResModule(), kResyncDialogId, ACAPI_GetOwnResModule()), resync_(*this, kResyncButton),
      cancel_(*this, kResyncCancel), sourceBar_(*this, kSourceBar), source_(*this, kSourcePopUp),
      subfolders_(*this, kResyncSubfolders), documentsBar_(*this, kDocumentsBar), documents_(*this, kDocumentsList),
      fallback_(*this, kFallbackPopUp), saveBar_(*this, kSaveBar), inPlace_(*this, kInPlace), copies_(*this, kCopies),
      copiesPopUp_(*this, kCopiesPopUp), messageBox_(*this, kResyncMessage)
{
    Attach(static_cast<DG::PanelObserver&>(*this));
    resync_.Attach(*this);
    cancel_.Attach(*this);
    documents_.Attach(*this);
    for (DG::PopUp* p : {&source_, &fallback_, &copiesPopUp_})
        p->Attach(*this);
    subfolders_.Attach(*this);
    inPlace_.Attach(*this);
    copies_.Attach(*this);
    for (DG::UserItem* u : {&sourceBar_, &documentsBar_, &saveBar_, &messageBox_})
        u->Attach(*this);

    workbookPath_ = CopyUniString(input.workbookPath);
    workbookProjects_ = input.workbookProjects;
    sourceFolder_ = CopyUniString(input.sourceFolder);

    inPlace_.SetText(Uni("Update in place and keep a backup in \xE2\x80\x9C"
                         "BRV Backups\xE2\x80\x9D"));
    // Keeps the order of Projects(), so one index means the same project in the workbook, in
    // projectTitles_ and, plus one, in the fallback pop-up.
    for (const WorkbookProject& p : Projects())
        projectTitles_.push_back({p.title, p.number});
    fallback_.DeleteAllItems();
    for (const WorkbookColumn& c : projectTitles_)
        fallback_.AppendItem(Uni(c.title));
    // Columns count from 0 and pop-up items from 1: chosen column 2 selects item 3. A column of
    // -1, or one past the last project, selects the first project instead.
    const bool chosenValid =
        input.chosenColumn >= 0 && static_cast<std::size_t>(input.chosenColumn) < projectTitles_.size();
    if (!projectTitles_.empty())
        fallback_.SelectItem(static_cast<std::int16_t>(chosenValid ? input.chosenColumn + 1 : 1));

    const BRVSettings& settings = BRVSettings::Instance();
    subfolders_.SetState(settings.resyncSubfolders);
    // A remembered folder that no longer exists is dropped here, which lets RefreshCopiesPopUp
    // propose another one.
    copiesFolder_ = !settings.copiesFolder.empty() && PathExists(settings.copiesFolder) ? Uni(settings.copiesFolder)
                                                                                        : GS::UniString();
    if (settings.resyncCopies)
        copies_.Select();
    else
        inPlace_.Select();
    // This fixes the field numbers used by the drawing and click code: 1 is the tick, 2 the
    // document, 3 the project, 4 the status.
    SetListHeader(documents_, {{28, ""}, {268, "Document"}, {150, "Project"}, {0, "Status"}});
    RefreshSourcePopUp();
    RefreshCopiesPopUp();
    // Must come last: classification needs projectTitles_ and the subfolders check box, and the
    // Validate at its end reads the radio buttons and the copies folder that RefreshCopiesPopUp
    // may just have picked.
    LoadResyncDocuments();
}

// Undoes the constructor's Attach calls one for one, in reverse order. An item added to one of the
// two has to be added to the other.
ResyncDialog::~ResyncDialog()
{
    for (DG::UserItem* u : {&messageBox_, &saveBar_, &documentsBar_, &sourceBar_})
        u->Detach(*this);
    copies_.Detach(*this);
    inPlace_.Detach(*this);
    subfolders_.Detach(*this);
    for (DG::PopUp* p : {&copiesPopUp_, &fallback_, &source_})
        p->Detach(*this);
    documents_.Detach(*this);
    cancel_.Detach(*this);
    resync_.Detach(*this);
    Detach(static_cast<DG::PanelObserver&>(*this));
}

// Without a workbook it returns a static empty list, so callers can loop over the result or test
// it without a null check, and the reference stays valid.
const std::vector<WorkbookProject>& ResyncDialog::Projects() const
{
    static const std::vector<WorkbookProject> none;
    return workbookProjects_ == nullptr ? none : workbookProjects_->projects;
}

std::size_t ResyncDialog::TickedRows() const
{
    return static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const ResyncRow& r) { return r.ticked; }));
}

// Counts by madeByBRV and not by tickable, the same test ToggleRow uses to let a row be ticked by
// hand.
std::size_t ResyncDialog::RowsMadeByBrv() const
{
    return static_cast<std::size_t>(
        std::count_if(rows_.begin(), rows_.end(), [](const ResyncRow& r) { return r.match.madeByBRV; }));
}

// Rebuilds sourceFolders_ and sourceMap_ together, because OnSourceChosen uses the map to turn the
// selected item into an index of that list. A current folder that isn't among the remembered ones
// is put in front, so that the pop-up can still offer it.
void ResyncDialog::RefreshSourcePopUp()
{
    sourceFolders_ = UniStrings(BRVSettings::Instance().folders);
    if (!sourceFolder_.IsEmpty() &&
        std::find(sourceFolders_.begin(), sourceFolders_.end(), sourceFolder_) == sourceFolders_.end())
        sourceFolders_.insert(sourceFolders_.begin(), sourceFolder_);
    // Holds text only while documents are chosen one by one; it stays empty when a folder is the
    // source.
    const GS::UniString lead = chosenDocuments_.empty()
                                   ? GS::UniString()
                                   : Uni(CountOf(chosenDocuments_.size(), "chosen document", "chosen documents"));
    sourceMap_ = FillFolderPopUp(
        source_, sourceFolders_, sourceFolder_,
        {Uni(std::string("Choose Folder") + kEllipsis), Uni(std::string("Choose Documents") + kEllipsis)}, lead);
}

void ResyncDialog::RefreshCopiesPopUp()
{
    copiesFolders_ = UniStrings(BRVSettings::Instance().folders);
    if (!copiesFolder_.IsEmpty() &&
        std::find(copiesFolders_.begin(), copiesFolders_.end(), copiesFolder_) == copiesFolders_.end())
        copiesFolders_.insert(copiesFolders_.begin(), copiesFolder_);
    // Proposes the first remembered folder that differs from the source, since CheckCopiesFolder
    // refuses the source folder itself. If none differs, the folder stays empty and Validate asks
    // for one.
    if (copiesFolder_.IsEmpty()) {
        const std::string source = NormalizedPathKey(sourceFolder_);
        for (const GS::UniString& folder : copiesFolders_)
            if (NormalizedPathKey(folder) != source) {
                copiesFolder_ = folder;
                break;
            }
    }
    copiesMap_ = FillFolderPopUp(copiesPopUp_, copiesFolders_, copiesFolder_,
                                 {Uni(std::string("Choose Folder") + kEllipsis)}, GS::UniString());
}

// Rebuilds rows_ from nothing in four steps: list the paths, set aside the online-only ones, read
// the others, classify them all. Ticks made by hand are lost, as each row starts again with the
// tick its classification suggests.
void ResyncDialog::LoadResyncDocuments()
{
    // Stops a second load from starting inside the first. The button, list, pop-up and radio
    // handlers test the same flag, because rows_ is empty or half built until it is cleared.
    if (loading_)
        return;
    loading_ = true;
    rows_.clear();
    scanMessage_ = GS::UniString();
    truncated_ = false;

    std::vector<std::pair<std::string, std::string>> listed; // path, name shown
    // Chosen documents win over the folder, which is why choosing a folder has to clear them. The
    // limit on listed documents applies to a folder scan only, so truncated_ stays false here.
    if (!chosenDocuments_.empty()) {
        std::vector<std::string> paths;
        for (const GS::UniString& path : chosenDocuments_)
            paths.push_back(Utf8FromUniString(path));
        const std::vector<std::string> names = ChosenDocumentNames(paths);
        for (std::size_t i = 0; i < paths.size(); ++i)
            listed.emplace_back(paths[i], names[i]);
    } else if (!sourceFolder_.IsEmpty() && PathExists(sourceFolder_)) {
        bool cut = false;
        for (const ScannedDocument& d :
             ScanDocumentFolder(Utf8FromUniString(sourceFolder_), subfolders_.IsChecked(), kMostListedDocuments, cut))
            listed.emplace_back(d.path, d.relativePath);
        truncated_ = cut;
    }

    // Online-only documents aren't passed on for reading. readAt remembers where each path that is
    // read sits in the list: if the second of three is online only, readAt is {0, 2} and the
    // second result belongs to the third document.
    std::vector<bool> online;
    std::vector<std::string> toRead;
    std::vector<std::size_t> readAt;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        online.push_back(IsOnlineOnly(listed[i].first));
        if (!online.back()) {
            toRead.push_back(listed[i].first);
            readAt.push_back(i);
        }
    }
    std::vector<Glance> glances(listed.size());
    if (!toRead.empty()) {
        std::vector<Glance> read;
        const GS::UniString label = Uni(workbookProjects_ == nullptr || workbookProjects_->numberLabel.empty()
                                            ? std::string("Project Number")
                                            : workbookProjects_->numberLabel);
        ReadDocuments(toRead, label, read, scanMessage_);
        // Bounded by both sizes, so if fewer results than paths come back, the remaining documents
        // keep an empty Glance, as the online-only ones do, and are still classified.
        for (std::size_t k = 0; k < read.size() && k < readAt.size(); ++k)
            glances[readAt[k]] = read[k];
    }
    // Taken from the first project alone; without projects the list is empty.
    const std::vector<FieldValue> fields =
        Projects().empty() ? std::vector<FieldValue>() : FieldValuesOf(Projects().front());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ResyncRow row;
        row.path = listed[i].first;
        row.relativeName = listed[i].second;
        // Whether a document is open in Word is asked once, at this moment. The row keeps the
        // answer until the next load, and OnResync passes it on as listedOpenInWord.
        row.match = ClassifyResyncDocument(glances[i], online[i], IsOpenInWord(row.path), projectTitles_, fields);
        row.ticked = row.match.tickable;
        rows_.push_back(row);
    }
    loading_ = false;
    // Subfolders mean something only for a folder, so the check box is disabled while documents
    // are chosen one by one.
    subfolders_.SetStatus(chosenDocuments_.empty());
    DrawDocumentList();
    Validate();
}

ProjectColumnRef ResyncDialog::ResyncColumn(const ResyncRow& row) const
{
    // A column outside the current projects counts as no column here, and the row then uses the
    // fallback.
    const std::int32_t own = row.match.column;
    if (own >= 0 && static_cast<std::size_t>(own) < projectTitles_.size())
        return {own, projectTitles_[static_cast<std::size_t>(own)].title};
    // Pop-up items count from 1, so item 3 stands for index 2.
    const std::int16_t s = fallback_.GetSelectedItem();
    if (s >= 1 && static_cast<std::size_t>(s) <= projectTitles_.size())
        return {s - 1, projectTitles_[static_cast<std::size_t>(s) - 1].title};
    return {};
}

// Fills the list from rows_ in order, so list row r always shows rows_[r - 1]; ToggleRow depends
// on that. Drawing is off meanwhile, so the rows appear together at the end.
void ResyncDialog::DrawDocumentList()
{
    const BrvColors colors = CurrentBrvColors();
    documents_.DisableDraw();
    documents_.DeleteAllItems();
    for (const ResyncRow& row : rows_) {
        documents_.AppendItem();
        const auto r = documents_.GetItemCount();
        const bool ownColumn = row.match.column >= 0;
        documents_.SetTabItemIcon(r, 1, UiKit::OwnIcon(TickIconId(row.ticked, row.match.madeByBRV)));
        documents_.SetTabItemIcon(r, 2, UiKit::OwnIcon(kDocumentIcon));
        documents_.SetTabItemText(r, 2, Uni(row.relativeName));
        // A row's own project shows whether or not it is ticked. The fallback project shows only
        // on a ticked row, since an unticked one won't use it.
        documents_.SetTabItemText(r, 3, ownColumn || row.ticked ? Uni(ResyncColumnTitle(row)) : Uni(kEmDash));
        documents_.SetTabItemIcon(r, 4, UiKit::OwnIcon(StatusIconId(row.match.status)));
        documents_.SetTabItemText(r, 4, Uni(DocumentStatusName(row.match.status)));
        // A document not made by BRV has all its text dimmed. One that was, but has no column of
        // its own, has just the project dimmed, which marks that title as borrowed from the
        // fallback.
        if (!row.match.madeByBRV) {
            for (std::int16_t f = 2; f <= 4; ++f)
                documents_.SetTabItemColor(r, f, colors.secondaryText);
        } else if (!ownColumn) {
            documents_.SetTabItemColor(r, 3, colors.secondaryText);
        }
    }
    SetTickHeaderIcon(documents_, TickedRows(), RowsMadeByBrv());
    documents_.EnableDraw();
    documents_.Redraw();
}

// Takes a list row counted from 1 and ignores anything outside the list, such as 0. A row may be
// ticked by hand when its document was made by BRV, even if classification left it unticked. Only
// the fields that change are rewritten, not the whole list.
void ResyncDialog::ToggleRow(std::int16_t row)
{
    if (row < 1 || static_cast<std::size_t>(row) > rows_.size())
        return;
    ResyncRow& r = rows_[static_cast<std::size_t>(row) - 1];
    if (!r.match.madeByBRV)
        return;
    r.ticked = !r.ticked;
    documents_.SetTabItemIcon(row, 1, UiKit::OwnIcon(TickIconId(r.ticked, true)));
    // Only a borrowed project comes and goes with the tick; a row's own column keeps its text.
    if (r.match.column < 0)
        documents_.SetTabItemText(row, 3, r.ticked ? Uni(ResyncColumnTitle(r)) : Uni(kEmDash));
    SetTickHeaderIcon(documents_, TickedRows(), RowsMadeByBrv());
    documents_.Redraw();
    Validate();
}

// Handles a folder from the list and the two commands, numbered in the order RefreshSourcePopUp
// passes them. Cancelling a file or folder dialog leaves the source and the rows, ticks included,
// as they were.
void ResyncDialog::OnSourceChosen()
{
    const std::int32_t k = SelectedFolderIndex(source_, sourceMap_);
    BRVSettings& settings = BRVSettings::Instance();
    bool reload = false;
    if (k == kFirstCommand) {
        const GS::UniString chosen = ChooseFolder(Uni("Choose the Folder with the Documents"), sourceFolder_);
        if (!chosen.IsEmpty()) {
            AddRecentAfterFirst(settings.folders, Utf8FromUniString(chosen));
            settings.Save();
            sourceFolder_ = chosen;
            chosenDocuments_.clear();
            reload = true;
        }
    } else if (k >= 0 && static_cast<std::size_t>(k) < sourceFolders_.size()) {
        sourceFolder_ = sourceFolders_[static_cast<std::size_t>(k)];
        // Needed even if the folder is the one already set: while chosen documents remain,
        // LoadResyncDocuments doesn't look at the folder.
        chosenDocuments_.clear();
        reload = true;
    } else if (k == kFirstCommand + 1) {
        const std::vector<GS::UniString> chosen =
            ChooseWordFiles(false, Uni("Choose the Documents to Re-sync (.docx)"), sourceFolder_);
        if (!chosen.empty()) {
            chosenDocuments_ = chosen;
            reload = true;
        }
    }
    // Runs after a cancelled choice too, so that the pop-up goes back from the command to the
    // source still in use.
    RefreshSourcePopUp();
    if (reload)
        LoadResyncDocuments();
}

// Works like OnSourceChosen, but the rows don't depend on the copies folder, so validating again
// is enough and the ticks survive.
void ResyncDialog::OnCopiesFolderChosen()
{
    const std::int32_t k = SelectedFolderIndex(copiesPopUp_, copiesMap_);
    if (k == kFirstCommand) {
        const GS::UniString chosen = ChooseFolder(Uni("Choose the Folder for the Copies"), copiesFolder_);
        if (!chosen.IsEmpty()) {
            BRVSettings& settings = BRVSettings::Instance();
            AddRecentAfterFirst(settings.folders, Utf8FromUniString(chosen));
            settings.Save();
            copiesFolder_ = chosen;
        }
    } else if (k >= 0 && static_cast<std::size_t>(k) < copiesFolders_.size()) {
        copiesFolder_ = copiesFolders_[static_cast<std::size_t>(k)];
    }
    RefreshCopiesPopUp();
    Validate();
}

// Returns the reason the copies folder can't be used, or an empty string. It is also empty when
// updating in place or when no folder is set yet, for which Validate has its own message.
std::string ResyncDialog::CheckCopiesFolder() const
{
    if (!copies_.IsSelected() || copiesFolder_.IsEmpty())
        return {};
    const std::string c = NormalizedPathKey(copiesFolder_);
    const std::string same = "Choose another folder for the copies, or update in place.";
    // Documents chosen one by one may lie in different folders, so the copies folder is compared
    // with the parent of each.
    if (!chosenDocuments_.empty()) {
        for (const GS::UniString& document : chosenDocuments_)
            if (NormalizedPathKey(ParentFolder(document)) == c)
                return same;
        return {};
    }
    const std::string s = NormalizedPathKey(sourceFolder_);
    if (s == c)
        return same;
    // Copies below the source matter only when subfolders are scanned. The slash test tells a
    // folder inside from one whose name merely starts alike: with source "/jobs/a", "/jobs/a/out"
    // is refused and "/jobs/ab" is allowed. The size test keeps the index in range, and the root
    // needs its own case because its key already ends in the slash.
    if (subfolders_.IsChecked() && !s.empty() && c.size() > s.size() && c.compare(0, s.size(), s) == 0 &&
        (c[s.size()] == '/' || s == "/"))
        return "The copies folder is inside " + Quoted(LastPathComponent(sourceFolder_)) +
               ", so the copies would be listed next time. Choose a folder outside it.";
    return {};
}

// Recomputes the message, its type, the button and the copies pop-up from the current state; it
// never changes a row. Of the tests below the first that applies wins, and just the last branch
// allows the re-sync. Call it after any change to the ticks, the source, the fallback or the save
// options.
void ResyncDialog::Validate()
{
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t f = 0;
    // Three counts: i rows ticked, j rows not made by BRV, f ticked rows that need the fallback
    // project.
    for (const ResyncRow& row : rows_) {
        i += row.ticked ? 1 : 0;
        j += row.match.madeByBRV ? 0 : 1;
        f += row.ticked && row.match.column < 0 ? 1 : 0;
    }
    const bool copies = copies_.IsSelected();
    canResync_ = false;
    messageType_ = kInformation;
    const std::string copiesRefusal = CheckCopiesFolder();
    // A reading error outranks the rest, and the source is tested before the rows, because a
    // folder that is unset or gone also leaves the list empty and would otherwise be reported as
    // having no documents.
    if (!scanMessage_.IsEmpty()) {
        messageType_ = kError;
        message_ = Utf8FromUniString(scanMessage_);
    } else if (chosenDocuments_.empty() && !(!sourceFolder_.IsEmpty() && PathExists(sourceFolder_))) {
        // A folder not yet chosen is a plain prompt; one that was set but has since gone is an
        // error.
        if (sourceFolder_.IsEmpty()) {
            message_ = "Choose the folder with the documents, or the documents themselves.";
        } else {
            messageType_ = kError;
            message_ = Quoted(LastPathComponent(sourceFolder_)) + " isn't there any more. Choose the folder again.";
        }
    } else if (rows_.empty()) {
        // The hint about subfolders is given only where it can help: a folder was searched and the
        // box is off.
        message_ = subfolders_.IsChecked() || !chosenDocuments_.empty()
                       ? "No Word documents (.docx) here."
                       : "No Word documents (.docx) in this folder. Include subfolders looks further down.";
    } else if (i == 0) {
        message_ = "Tick the documents to re-sync.";
        if (j > 0)
            message_ += " " + std::to_string(j) +
                        (j == 1 ? " document can't be re-synced: see its status."
                                : " documents can't be re-synced: see their status.");
    } else if (copies && copiesFolder_.IsEmpty()) {
        message_ = "Choose the folder for the copies.";
    } else if (!copiesRefusal.empty()) {
        messageType_ = kError;
        message_ = copiesRefusal;
    } else {
        canResync_ = true;
        message_ = CountOf(i, "document", "documents");
        if (copies)
            message_ += " will be saved as copies in " + Quoted(LastPathComponent(copiesFolder_)) + ".";
        else
            message_ += " will be updated in place; each changed one is kept in \xE2\x80\x9C"
                        "BRV Backups\xE2\x80\x9D first.";
        // Names the project that ticked rows without a column will take, so a wrong fallback can
        // be noticed before anything is written. With five ticked and two of them without a
        // column, the text says that 2 use it.
        if (f > 0) {
            const std::int16_t s = fallback_.GetSelectedItem();
            const std::string title = s >= 1 && static_cast<std::size_t>(s) <= projectTitles_.size()
                                          ? projectTitles_[static_cast<std::size_t>(s) - 1].title
                                          : std::string();
            message_ += " " + std::to_string(f) +
                        (f == 1 ? " without its own column uses " : " without their own column use ") +
                        Quoted(Uni(title)) + ".";
        }
        if (j > 0)
            message_ += " " + std::to_string(j) + " can't be re-synced.";
    }
    // Added to whatever message was chosen above, and raises it to a warning unless it is already
    // an error. After a reading error it is left out.
    if (truncated_ && scanMessage_.IsEmpty()) {
        if (messageType_ != kError)
            messageType_ = kWarning;
        message_ += " Only the first " + std::to_string(kMostListedDocuments) + " documents are listed.";
    }
    resync_.SetText(canResync_ ? Uni("Re-sync " + std::to_string(i) + (i == 1 ? " Document" : " Documents"))
                               : Uni("Re-sync Documents"));
    resync_.SetStatus(canResync_);
    copiesPopUp_.SetStatus(copies);
    // These items paint from message_, messageType_, rows_ and the source, so they show new values
    // only once redrawn.
    for (DG::UserItem* u : {&sourceBar_, &documentsBar_, &saveBar_, &messageBox_})
        u->Redraw();
}

// Turns the rows into result_, saves the choices and closes.
void ResyncDialog::OnResync()
{
    // Checked again because a folder may have disappeared since the last event.
    Validate();
    if (!canResync_)
        return;
    result_ = ResyncSetup();
    result_.workbook = CopyUniString(workbookPath_);
    // Unticked rows go into the result too, with the text of their status as the reason in place
    // of a column.
    for (const ResyncRow& row : rows_) {
        ResyncDocumentEntry entry;
        entry.path = row.path;
        entry.relativeName = row.relativeName;
        if (row.ticked) {
            // The column by place and title, so that two columns with one
            // title stay two projects.
            entry.column = ResyncColumn(row);
            entry.listedOpenInWord = row.match.status == DocumentStatus::OpenInWord;
        } else {
            entry.reason = DocumentStatusText(row.match);
        }
        result_.documents.push_back(entry);
    }
    const bool fromFolder = chosenDocuments_.empty();
    // For documents chosen one by one the result has no folder and no subfolders; sourceFolder_
    // may still hold the earlier folder, which must not be reported as the source.
    result_.folder = fromFolder ? Utf8FromUniString(sourceFolder_) : std::string();
    result_.subfolders = fromFolder && subfolders_.IsChecked();
    result_.copies = copies_.IsSelected();
    result_.copiesFolder = result_.copies ? Utf8FromUniString(copiesFolder_) : std::string();

    // These choices are remembered only on a re-sync, so Cancel leaves them as they were; a folder
    // picked in a folder dialog was already saved at that point. The copies folder is kept even
    // when updating in place.
    BRVSettings& settings = BRVSettings::Instance();
    settings.resyncSubfolders = subfolders_.IsChecked();
    settings.resyncCopies = copies_.IsSelected();
    if (!copiesFolder_.IsEmpty())
        settings.copiesFolder = Utf8FromUniString(copiesFolder_);
    if (fromFolder)
        AddRecentAfterFirst(settings.folders, Utf8FromUniString(sourceFolder_));
    settings.Save();
    PostCloseRequest(DG::ModalResponse::Accept);
}

// Grants each request without a check of its own, as OnResync validates before it posts one.
void ResyncDialog::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted)
{
    *accepted = true;
}

void ResyncDialog::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    if (loading_)
        return;
    if (ev.GetSource() == &resync_)
        OnResync();
    else if (ev.GetSource() == &cancel_)
        PostCloseRequest(DG::ModalResponse::Cancel);
}

// A single click ticks only in the tick field, so clicking elsewhere in a row can select it
// without changing its tick.
void ResyncDialog::ListBoxClicked(const DG::ListBoxClickEvent& ev)
{
    if (!loading_ && ev.GetSource() == &documents_ && ev.GetTabFieldUnderMouse() == 1)
        ToggleRow(ev.GetListItem());
}

// A double click toggles the selected row whichever field it hits; with nothing selected,
// ToggleRow's range check drops it.
void ResyncDialog::ListBoxDoubleClicked(const DG::ListBoxDoubleClickEvent& ev)
{
    if (!loading_ && ev.GetSource() == &documents_)
        ToggleRow(documents_.GetSelectedItem());
}

// Ticks all tickable rows or, when they are all ticked already, clears every row, hand-ticked ones
// included. With two of three tickable rows ticked, the first click ticks the third and the next
// clears all three.
void ResyncDialog::ListBoxHeaderItemClicked(const DG::ListBoxHeaderClickEvent& ev)
{
    if (loading_ || ev.GetSource() != &documents_ || ev.GetHeaderItem() != 1)
        return;
    // Also true when no row is tickable, hence the separate test for a ticked row: the click then
    // clears ticks made by hand and otherwise changes nothing.
    const bool allTickable =
        std::all_of(rows_.begin(), rows_.end(), [](const ResyncRow& r) { return !r.match.tickable || r.ticked; });
    const bool anyTicked = TickedRows() > 0;
    for (ResyncRow& row : rows_) {
        if (allTickable && anyTicked)
            row.ticked = false;
        else if (row.match.tickable)
            row.ticked = true;
    }
    DrawDocumentList();
    Validate();
}

void ResyncDialog::PopUpChanged(const DG::PopUpChangeEvent& ev)
{
    if (loading_)
        return;
    if (ev.GetSource() == &source_) {
        OnSourceChosen();
    } else if (ev.GetSource() == &copiesPopUp_) {
        OnCopiesFolderChosen();
    } else if (ev.GetSource() == &fallback_) {
        // The fallback plays no part in classification, so the documents needn't be read again;
        // only the borrowed project titles and the message change.
        DrawDocumentList();
        Validate();
    }
}

// Including subfolders changes which documents are found, so the folder is scanned anew. The
// loading test is inside LoadResyncDocuments.
void ResyncDialog::CheckItemChanged(const DG::CheckItemChangeEvent&)
{
    LoadResyncDocuments();
}

// Switching between in place and copies leaves the rows alone and affects only the message, the
// button and the copies pop-up.
void ResyncDialog::RadioItemChanged(const DG::RadioItemChangeEvent&)
{
    if (!loading_)
        Validate();
}

// Draws the section bars and the message box from the members as they are now, so whoever changes
// those must ask for a redraw, as Validate does.
void ResyncDialog::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    DialogPainter paint(ev);
    const DG::UserItem* item = paint.Item();
    if (item == &sourceBar_) {
        paint.SectionBar("Source", chosenDocuments_.empty()
                                       ? Utf8FromUniString(sourceFolder_)
                                       : CountOf(chosenDocuments_.size(), "chosen document", "chosen documents"));
    } else if (item == &documentsBar_) {
        paint.SectionBar("Documents", std::to_string(rows_.size()) + " found \xC2\xB7 " + std::to_string(TickedRows()) +
                                          " to re-sync");
    } else if (item == &saveBar_) {
        paint.SectionBar("Save", "");
    } else if (item == &messageBox_) {
        paint.MessageBox(messageType_, message_);
    }
}

} // namespace BRV
