/*
 * Draws and runs a palette page with two collapsible sections whose cards grow with their text.
 * Reload reads the project's identity, then glances at the current workbook and picks a column;
 * Refill turns the result into pop-up lines, enabled states and repainted items. Painting,
 * measuring and enabling work from identity_, glance_, chosenColumn_, the shared tool state and
 * the settings, so a change to one of these needs a refill or redraw afterwards. Pop-up choices go
 * into the settings or the tool state first and are then read back. While the tool state is busy,
 * Reload and the buttons do nothing.
 */
#include "brevane/BrevanePage.hpp"
#include "brevane/BrevanePageParts.hpp"

#include "brevane/DialogKit.hpp"
#include "brevane/DocumentBatch.hpp"
#include "brevane/FileChecks.hpp"
#include "brevane/GenerateDialog.hpp"
#include "brevane/PageDrawing.hpp"
#include "brevane/ResyncDialog.hpp"
#include "brevane/Settings.hpp"
#include "brevane/SyncCommand.hpp"
#include "brevane/ToolState.hpp"
#include "core/ShellOpen.hpp"
#include "core/Text.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/Alerts.hpp"
#include "host/dg/Drawing.hpp"
#include "host/dg/FileDialog.hpp"
#include "platform/Clock.hpp"
#include "platform/ShellProgram.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/kit/MakerLinks.hpp"
#include "shell/kit/ModalScope.hpp"
#include "shell/kit/OwnIcon.hpp"
#include "shell/kit/PageLayout.hpp"

#include <algorithm>
#include <cmath>

namespace BRV {

using namespace PageParts;

namespace {

// The height with both sections open and no text taller than designed; LayoutSections subtracts
// what is closed and adds what has grown.
constexpr std::int16_t kPageHeight = 490;
// The widths of the status card and the message line, and of the
// documentation card.
constexpr std::int16_t kWideItem = UiKit::PageLayout::kItemWidth;
// Item 20 starts at x 10, so it ends at 192 and leaves 6 units before item 21 at 198. A wider card
// would run under that button.
constexpr std::int16_t kResultWidth = 182;
constexpr std::size_t kMaxRecentPaths = 6;
constexpr std::size_t kMaxTemplates = 20;

// The values equal the item numbers given to the members in the constructor, and they index
// kDesign and itemTable_. Changing a number means changing it in all of these places.
enum Item : std::int16_t {
    kProjectBar = 1,
    kCard = 2,
    kSync = 9,
    kMessage = 10,
    kDocumentationBar = 11,
    kResult = 20,
    kGuide = 22,
};

// Design positions of items 1 to 22 (resource 29200), by the page layout rule
// of shell/kit/PageLayout.hpp.
struct Design {
    std::int16_t x;
    std::int16_t y;
};
// Entry 0 is a filler, so that an item number can be used as the index without subtracting one.
constexpr Design kDesign[23] = {
    {0, 0},    {10, 12},  {10, 44},  {10, 121},  {52, 116}, {52, 135},  {10, 170}, {52, 165},
    {52, 184}, {10, 216}, {10, 246}, {10, 286},  {10, 323}, {52, 318},  {52, 337}, {10, 372},
    {52, 367}, {52, 386}, {10, 418}, {142, 418}, {10, 448}, {198, 451}, {246, 12},
};
// The project bar is the anchor that LogLayoutOffset measures from, so its design position has to
// agree with the shared page layout.
static_assert(kDesign[kProjectBar].x == UiKit::PageLayout::kMargin &&
              kDesign[kProjectBar].y == UiKit::PageLayout::kHeaderTop);
static_assert(kDesign[kGuide].x == UiKit::PageLayout::kHeaderButtonLeft &&
              kDesign[kGuide].y == UiKit::PageLayout::kHeaderTop);

// Sections: the bar and the first and last item of the body.
struct Section {
    std::int16_t bar;
    std::int16_t first;
    std::int16_t last;
};
// Item 22 lies in neither range, so closing a section never hides it. The first bar is also not
// moved by LayoutSections; the second one is.
constexpr Section kSections[2] = {{kProjectBar, 2, 10}, {kDocumentationBar, 12, 21}};

constexpr const char* kEllipsis = "\xE2\x80\xA6";

PopUpEntry EntryAt(const std::vector<PopUpEntry>& entries, std::int16_t line)
{
    if (line < 1 || static_cast<std::size_t>(line) > entries.size()) {
        return {};
    }
    return entries[static_cast<std::size_t>(line) - 1];
}

// Explorer opened with the file or folder selected.
void RevealInExplorer(const std::string& path)
{
    if (!path.empty()) {
        // The quotes keep a path with spaces together as one argument.
        Platform::ShellOpenProgram(u"explorer.exe", u"/select,\"" + Uni(path).Units() + u"\"");
    }
}

// The host's file or folder chooser; the chosen path, or empty when cancelled.
std::string ChoosePath(DG::FileDialog::Type type, const std::string& title, const std::string& startFolder,
                       const char* filterText = nullptr, const char* patterns = nullptr)
{
    // Lives until the function returns, so it spans the whole time the chooser is open.
    UiKit::ModalScope scope;
    DG::FileDialog dialog(type);
    dialog.SetTitle(Uni(title));
    // The two filter arguments go together: when filterText is given, patterns is used without a
    // check of its own.
    if (filterText != nullptr) {
        dialog.AddFilter(Uni(filterText), Uni(patterns));
    }
    if (!startFolder.empty()) {
        dialog.SetFolder(IO::Location(Uni(startFolder)));
    }
    if (!dialog.Invoke()) {
        return {};
    }
    GS::UniString path;
    // A selection that has no path is reported like a cancel, so callers have one empty result to
    // test.
    if (dialog.GetSelectedFile().ToPath(&path) != NoError) {
        return {};
    }
    return path.ToUtf8();
}

} // namespace

// The order matters here: the items are attached, then itemTable_ and sectionOpen_ are filled, and
// then LayoutSections runs, which dereferences the table and reads the flags. The project has not
// been read at this point; OnShown does that through Reload.
BRVPage::BRVPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem)
    : UiKit::Page(host, tabControl, tabItem, Resources::kBrevanePage), projectBar_(*this, 1), card_(*this, 2),
      workbookIcon_(*this, 3), workbookText_(*this, 4), workbookPopUp_(*this, 5), columnIcon_(*this, 6),
      columnText_(*this, 7), columnPopUp_(*this, 8), sync_(*this, 9), message_(*this, 10), documentationBar_(*this, 11),
      templateIcon_(*this, 12), templateText_(*this, 13), templatePopUp_(*this, 14), folderIcon_(*this, 15),
      folderText_(*this, 16), folderPopUp_(*this, 17), generate_(*this, 18), resync_(*this, 19), result_(*this, 20),
      show_(*this, 21), guide_(*this, 22)
{
    const std::pair<DG::Button*, const char*> buttons[] = {
        {&sync_, "Sync Project Info"},
        {&generate_, "Generate\xE2\x80\xA6"},
        {&resync_, "Re-sync\xE2\x80\xA6"},
        {&show_, "Show"},
    };
    // Counts up along the array above, so Sync gets 29101 and Show 29104. Reordering the array
    // would swap the icons.
    std::int16_t icon = 29101;
    for (const auto& [button, text] : buttons) {
        button->SetText(Uni(text));
        button->SetIcon(UiKit::OwnIcon(icon++));
        button->SetAlignment(1);
        button->Attach(*this);
    }
    guide_.SetText(GS::UniString());
    guide_.SetIcon(UiKit::OwnIcon(29109));
    guide_.Attach(*this);
    for (DG::UserItem* item : {&projectBar_, &card_, &message_, &documentationBar_, &result_}) {
        item->Attach(*this);
    }
    // The two bars are the items with a hover state, so they are the ones that ask for mouse
    // moves.
    projectBar_.EnableMouseMoveEvent();
    documentationBar_.EnableMouseMoveEvent();
    for (DG::PopUp* popUp : {&workbookPopUp_, &columnPopUp_, &templatePopUp_, &folderPopUp_}) {
        popUp->Attach(*this);
    }
    // Slot n holds item number n, with an empty slot 0 to match kDesign. A pointer in the wrong
    // slot would be moved and hidden as another item.
    DG::Item* all[23] = {
        nullptr,        &projectBar_,   &card_,          &workbookIcon_, &workbookText_, &workbookPopUp_,
        &columnIcon_,   &columnText_,   &columnPopUp_,   &sync_,         &message_,      &documentationBar_,
        &templateIcon_, &templateText_, &templatePopUp_, &folderIcon_,   &folderText_,   &folderPopUp_,
        &generate_,     &resync_,       &result_,        &show_,         &guide_};
    std::copy(std::begin(all), std::end(all), itemTable_.begin());
    SetAnchor(&projectBar_, kDesign[kProjectBar].x, kDesign[kProjectBar].y);
    const BRVSettings& settings = BRVSettings::Instance();
    sectionOpen_ = {settings.projectInfoOpen, settings.documentationOpen};

    SetCurrentPage(this);
    LayoutSections(false);
    FillPagePopUps();
    UpdateEnabling();
}

// The page stops being the current one before its items are detached. Whatever the constructor
// attaches has to be detached here, while the members still exist.
BRVPage::~BRVPage()
{
    ClearCurrentPage(this);
    for (DG::PopUp* popUp : {&folderPopUp_, &templatePopUp_, &columnPopUp_, &workbookPopUp_}) {
        popUp->Detach(*this);
    }
    for (DG::UserItem* item : {&result_, &documentationBar_, &message_, &card_, &projectBar_}) {
        item->Detach(*this);
    }
    for (DG::Button* button : {&guide_, &show_, &resync_, &generate_, &sync_}) {
        button->Detach(*this);
    }
}

// Layout.

BRVPage::TextExtras BRVPage::MeasureTextExtras() const
{
    // The same facts and text functions feed UserItemUpdate, so the height is measured for the
    // very text that is painted. The widths, and the last argument of MessageBoxHeight, have to
    // stay in step with the drawing too.
    const PageFacts facts = Facts();
    std::string text;
    MessageLineText(facts, text);
    const auto grow = [](double needed, int designed) {
        // Rounds up and never goes below zero: a card needing 75.2 against 64 grows by 76 - 64 =
        // 12, and one needing 50 stays at its designed height.
        return static_cast<std::int16_t>(std::max(0, static_cast<int>(std::ceil(needed)) - designed));
    };
    return {grow(StatusCardHeight(StatusCardTexts(facts), kWideItem), 64),
            grow(MessageBoxHeight(text, kWideItem, false), 30),
            grow(DocumentationCardHeight(DocumentationCardTexts(facts), kResultWidth), 30)};
}

// Shows or hides the items of both sections, and moves them only while the page is active. A
// layout made while it is inactive therefore sets visibility and height alone, and OnShown lays
// out again to put the items in place.
void BRVPage::LayoutSections(bool notify)
{
    const bool active = IsActive();
    extras_ = MeasureTextExtras();
    // A card or message whose text wraps to more lines grows, and what lies
    // below it moves down.
    const auto below = [this](std::int16_t n) {
        if (n > kCard && n <= kDocumentationBar)
            return static_cast<std::int16_t>(extras_.card + (n > kMessage ? extras_.message : 0));
        return std::int16_t{0};
    };
    // How far the following items move up; a negative value moves them down. With Project Info
    // closed it becomes 240, which puts the Documentation bar at 286 - 240 = 46.
    std::int16_t collapsed = 0;
    for (int s = 0; s < 2; ++s) {
        const Section& section = kSections[s];
        const bool open = sectionOpen_[static_cast<std::size_t>(s)];
        // The growth of an open first section pushes the second one down. A card 12 taller and an
        // unchanged message give -12, so the bar lands at 298 and the page becomes 502 high. A
        // closed section's growth is not counted, because its cards are hidden.
        if (s == 1 && sectionOpen_[0])
            collapsed = static_cast<std::int16_t>(collapsed - extras_.card - extras_.message);
        if (active && s == 1) {
            Place(*itemTable_[static_cast<std::size_t>(section.bar)], kDesign[section.bar].x,
                  static_cast<std::int16_t>(kDesign[section.bar].y - collapsed));
        }
        for (std::int16_t n = section.first; n <= section.last; ++n) {
            DG::Item& item = *itemTable_[static_cast<std::size_t>(n)];
            if (open) {
                if (active) {
                    const auto x = kDesign[n].x;
                    // Inside the first section, the items after the card move down by the card's
                    // growth. The second section already has its shift in collapsed.
                    const auto y = static_cast<std::int16_t>(kDesign[n].y - collapsed + (s == 0 ? below(n) : 0));
                    if (n == kCard)
                        PlaceRect(item, x, y, kWideItem, static_cast<std::int16_t>(64 + extras_.card));
                    else if (n == kMessage)
                        PlaceRect(item, x, y, kWideItem, static_cast<std::int16_t>(30 + extras_.message));
                    else if (n == kResult)
                        PlaceRect(item, x, y, kResultWidth, static_cast<std::int16_t>(30 + extras_.result));
                    else
                        Place(item, x, y);
                }
                item.Show();
            } else {
                item.Hide();
            }
        }
        if (!open) {
            collapsed = static_cast<std::int16_t>(collapsed + sectionHeight_[static_cast<std::size_t>(s)]);
        }
    }
    // The result card sits in the lowest row, so its growth moves no other item and counts only
    // towards the page height.
    if (sectionOpen_[1])
        collapsed = static_cast<std::int16_t>(collapsed - extras_.result);
    if (active) {
        LogLayoutOffset();
    }
    SetHeight(static_cast<std::int16_t>(kPageHeight - collapsed), notify);
}

// Has to give the same height that LayoutSections sets, as the fitting decision is made with it
// before the layout runs. With Documentation closed and no growth it is 490 - 168 = 322. It uses
// the stored extras_ and does not measure again.
int BRVPage::HeightWithOpenSections() const
{
    return kPageHeight + (sectionOpen_[0] ? extras_.card + extras_.message : -sectionHeight_[0]) +
           (sectionOpen_[1] ? extras_.result : -sectionHeight_[1]);
}

// Changes the open flags and redraws the bars, but moves nothing, so a LayoutSections call has to
// follow. With keep at -1 both sections may close; with a section to keep, the page can still be
// too tall at the end.
void BRVPage::CloseSectionsThatDoNotFit(int keep)
{
    // A room of zero or less is treated as no limit.
    if (Room() <= 0) {
        return;
    }
    // The height is checked again before each closing. In a room of 400, a plain page of 490 loses
    // Documentation, fits at 322, and keeps Project Info open.
    for (const int s : {1, 0}) {
        if (HeightWithOpenSections() <= Room()) {
            return;
        }
        if (s != keep && sectionOpen_[static_cast<std::size_t>(s)]) {
            sectionOpen_[static_cast<std::size_t>(s)] = false;
            itemTable_[static_cast<std::size_t>(kSections[s].bar)]->Redraw();
        }
    }
}

void BRVPage::OnRoomChanged()
{
    // Measured first, because the height that is compared with the room includes the growth.
    extras_ = MeasureTextExtras();
    CloseSectionsThatDoNotFit(-1);
    LayoutSections(true);
}

// Writes a log line only when the offset differs from the last one logged, since the layout runs
// often. The starting values of -100000 make the first layout count as a change.
void BRVPage::LogLayoutOffset()
{
    const DG::Rect r = projectBar_.GetRect();
    if (r.left == loggedOffsetX_ + kDesign[kProjectBar].x && r.top == loggedOffsetY_ + kDesign[kProjectBar].y) {
        return;
    }
    loggedOffsetX_ = r.left - kDesign[kProjectBar].x;
    loggedOffsetY_ = r.top - kDesign[kProjectBar].y;
    LogBRV("layout offset " + std::to_string(loggedOffsetX_) + "," + std::to_string(loggedOffsetY_) +
           " (DG coordinates of the page's items)");
}

// Reading the project and the workbook.

std::string BRVPage::CurrentWorkbookPath() const
{
    return FirstOf(BRVSettings::Instance().workbooks);
}

// Reads identity before workbook, because the glance looks for this project's column. Without an
// open project the last identity stays in place; ClearProjectOnPage is what empties it.
void BRVPage::Reload()
{
    BRVToolState& state = ToolState();
    if (state.busy) {
        return;
    }
    if (state.projectOpen) {
        identity_ = ReadProjectIdentity();
    }
    glance_ = GlanceWorkbook(CurrentWorkbookPath(), identity_);
    // The index belonged to the previous glance. It stays -1 unless one of the choices below finds
    // a column in the columns just read.
    chosenColumn_ = -1;
    if (glance_.status == GlanceStatus::Read) {
        // The user's own choice comes first, but only for the same project key and while the
        // column can still be found. Next comes the recognised column, and last the title
        // remembered in the settings for this project.
        const bool manualHere = state.manualColumn >= 0 && state.manualColumnKey == identity_.key &&
                                FindProjectColumn(glance_.columns, ManualColumn(state)).ok;
        const RecognisedColumn recognised = RecogniseColumn(glance_);
        if (manualHere) {
            chosenColumn_ = state.manualColumn;
        } else if (recognised.lookup.ok) {
            chosenColumn_ = recognised.column.index;
        } else if (const BRVProjectEntry* entry = BRVSettings::Instance().FindProject(identity_.key);
                   entry != nullptr && !identity_.key.empty()) {
            // The settings keep a title and not an index, so the column is found again after
            // others were inserted before it. A project with an empty key has no remembered
            // column.
            const ProjectColumnLookup stored = FindColumnByTitle(glance_.columns, entry->column);
            if (stored.ok) {
                chosenColumn_ = stored.index;
            }
        }
    }
    // A manual choice does not outlive its project or a workbook that could not be read; otherwise
    // its index could later point at an unrelated column.
    if (chosenColumn_ < 0 || state.manualColumnKey != identity_.key) {
        state.manualColumn = -1;
    }
    Refill();
}

// RedrawUserItems comes last, as it may also lay the page out again when the new texts need
// another height.
void BRVPage::Refill()
{
    FillPagePopUps();
    UpdateEnabling();
    RedrawUserItems();
}

// The glance and the chosen column stay as they were, and the pop-ups are not refilled. The tool
// state has to say already that no project is open, because UpdateEnabling reads it from there.
void BRVPage::ClearProjectOnPage()
{
    identity_ = ProjectIdentity{};
    UpdateEnabling();
    RedrawUserItems();
}

// Takes over just the two reservation fields. The key is left alone, so the glance and the chosen
// column still belong to it and the workbook need not be read again.
void BRVPage::OnReservationChanged()
{
    const ProjectIdentity again = ReadProjectIdentity();
    identity_.reservation = again.reservation;
    identity_.reservedBy = again.reservedBy;
    UpdateEnabling();
    RedrawUserItems();
}

// The pop-ups.

void BRVPage::FillPathPopUp(DG::PopUp& popUp, std::vector<PopUpEntry>& entries, const std::vector<std::string>& list,
                            std::int16_t icon, const char* emptyText, const char* chooseText)
{
    // Each appended line gets exactly one entry, separators included, since EntryAt finds the
    // entry by line number. Two paths give four lines: entries 0 and 1, an inert separator, and
    // the chooser.
    popUp.DeleteAllItems();
    entries.clear();
    if (list.empty()) {
        popUp.AppendItem(Uni(emptyText));
        entries.push_back({});
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        popUp.AppendItem(Uni(LastPathComponent(list[i])));
        popUp.SetItemIcon(popUp.GetItemCount(), UiKit::OwnIcon(icon));
        entries.push_back({EntryKind::Remembered, static_cast<std::int32_t>(i)});
    }
    popUp.AppendItem(Uni("-"));
    entries.push_back({});
    popUp.AppendItem(Uni(std::string(chooseText) + kEllipsis));
    entries.push_back({EntryKind::Choose, -1});
    // The first line is the current path, as the lists keep the one in use at the front. This also
    // takes the selection off the chooser line.
    popUp.SelectItem(1);
    popUp.Redraw();
}

void BRVPage::FillTemplatePopUp()
{
    const BRVSettings& settings = BRVSettings::Instance();
    std::vector<std::string> ticked;
    // A ticked template that has dropped out of the remembered list is left out here, so the
    // summary counts only templates that also have a line below.
    for (const std::string& t : settings.generateTemplates) {
        if (std::find(settings.templates.begin(), settings.templates.end(), t) != settings.templates.end()) {
            ticked.push_back(t);
        }
    }
    templatePopUp_.DeleteAllItems();
    templateEntries_.clear();
    if (!ticked.empty()) {
        // Three ticked templates read as the first one's file name followed by "+ 2 more".
        std::string summary = LastPathComponent(ticked.front());
        if (ticked.size() >= 2) {
            summary += " + " + std::to_string(ticked.size() - 1) + " more";
        }
        templatePopUp_.AppendItem(Uni(summary));
        templatePopUp_.SetItemIcon(1, UiKit::OwnIcon(29121));
    } else {
        templatePopUp_.AppendItem(Uni(settings.templates.empty() ? "No template" : "No template ticked"));
    }
    // The summary line is inert: picking it changes nothing and the pop-up is just filled again.
    templateEntries_.push_back({});
    if (!settings.templates.empty()) {
        templatePopUp_.AppendItem(Uni("-"));
        templateEntries_.push_back({});
        for (std::size_t i = 0; i < settings.templates.size(); ++i) {
            const std::string& t = settings.templates[i];
            const bool isTicked = std::find(ticked.begin(), ticked.end(), t) != ticked.end();
            templatePopUp_.AppendItem(Uni(LastPathComponent(t)));
            templatePopUp_.SetItemIcon(templatePopUp_.GetItemCount(), UiKit::OwnIcon(isTicked ? 29122 : 29121));
            templateEntries_.push_back({EntryKind::Remembered, static_cast<std::int32_t>(i)});
        }
    }
    templatePopUp_.AppendItem(Uni("-"));
    templateEntries_.push_back({});
    templatePopUp_.AppendItem(Uni(std::string("Choose Templates") + kEllipsis));
    templateEntries_.push_back({EntryKind::Choose, -1});
    templatePopUp_.SelectItem(1);
    templatePopUp_.Redraw();
}

void BRVPage::FillColumnPopUp()
{
    columnPopUp_.DeleteAllItems();
    columnEntries_.clear();
    if (glance_.status != GlanceStatus::Read) {
        columnPopUp_.AppendItem(Uni("\xE2\x80\x94"));
        columnEntries_.push_back({});
        columnPopUp_.SelectItem(1);
        columnPopUp_.Redraw();
        return;
    }
    // The prompt and its separator take two lines while no column is chosen. They disappear after
    // a choice, so a column's line number can't be worked out from its index alone.
    if (chosenColumn_ < 0) {
        columnPopUp_.AppendItem(Uni(std::string("Choose a column") + kEllipsis));
        columnEntries_.push_back({});
        columnPopUp_.AppendItem(Uni("-"));
        columnEntries_.push_back({});
    }
    std::int16_t selected = 1;
    for (std::size_t i = 0; i < glance_.columns.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        columnPopUp_.AppendItem(Uni(glance_.columns[i]));
        if (Contains(glance_.matches, index)) {
            columnPopUp_.SetItemIcon(columnPopUp_.GetItemCount(), UiKit::OwnIcon(29122));
        }
        columnEntries_.push_back({EntryKind::Column, index});
        if (index == chosenColumn_) {
            selected = columnPopUp_.GetItemCount();
        }
    }
    columnPopUp_.SelectItem(selected);
    columnPopUp_.Redraw();
}

void BRVPage::FillPagePopUps()
{
    const BRVSettings& settings = BRVSettings::Instance();
    FillPathPopUp(workbookPopUp_, workbookEntries_, settings.workbooks, 29120, "No workbook", "Choose Workbook");
    FillPathPopUp(folderPopUp_, folderEntries_, settings.folders, 29123, "No folder", "Choose Folder");
    FillTemplatePopUp();
    FillColumnPopUp();
}

// chosenColumn_ is set first because ChosenTitle reads it. If the matches hold just column 3,
// choosing 3 clears the manual choice and choosing 5 sets one; with no match and a known project
// key, the title is saved in the settings instead.
void BRVPage::ChooseColumn(std::int32_t index)
{
    BRVToolState& state = ToolState();
    chosenColumn_ = index;
    const ProjectColumnRef column{index, ChosenTitle()};
    // The one column recognised as this project's needs no remembering; with
    // several candidates, or a column of another project, the choice is kept
    // for this project until the project changes.
    if (glance_.matches.size() == 1 && glance_.matches.front() == index) {
        state.manualColumn = -1;
    } else if (!glance_.matches.empty() || identity_.key.empty()) {
        SetManualColumn(state, column, identity_.key);
    } else {
        BRVSettings& settings = BRVSettings::Instance();
        settings.ProjectForUpdate(identity_.key).column = column.title;
        settings.Save();
        // Cleared so that Reload, which prefers a manual choice, comes to the title just saved.
        state.manualColumn = -1;
    }
    Refill();
}

// Every branch refills the pop-ups, even after a cancelled chooser or an inert line. That puts the
// selection back from the clicked line to the one that shows the current state.
void BRVPage::PopUpChanged(const DG::PopUpChangeEvent& ev)
{
    const DG::PopUp* source = ev.GetSource();
    BRVSettings& settings = BRVSettings::Instance();
    if (source == &workbookPopUp_) {
        const PopUpEntry entry = EntryAt(workbookEntries_, workbookPopUp_.GetSelectedItem());
        // Index 0 is the workbook already in use, so choosing it saves nothing and only reads the
        // workbook again.
        if (entry.kind == EntryKind::Remembered && entry.index > 0 &&
            static_cast<std::size_t>(entry.index) < settings.workbooks.size()) {
            PushRecent(settings.workbooks, settings.workbooks[static_cast<std::size_t>(entry.index)], kMaxRecentPaths);
            settings.Save();
            // The manual column is an index into the previous workbook's columns.
            ToolState().manualColumn = -1;
        } else if (entry.kind == EntryKind::Choose) {
            ChooseWorkbook();
        }
        Reload();
    } else if (source == &columnPopUp_) {
        const PopUpEntry entry = EntryAt(columnEntries_, columnPopUp_.GetSelectedItem());
        if (entry.kind == EntryKind::Column && entry.index >= 0 &&
            static_cast<std::size_t>(entry.index) < glance_.columns.size()) {
            ChooseColumn(entry.index);
        } else {
            FillPagePopUps();
        }
    } else if (source == &templatePopUp_) {
        const PopUpEntry entry = EntryAt(templateEntries_, templatePopUp_.GetSelectedItem());
        // Index 0 counts here, unlike in the path pop-ups, because the first template may be
        // unticked. An index of -1 becomes a huge unsigned number and fails the size test.
        if (entry.kind == EntryKind::Remembered && static_cast<std::size_t>(entry.index) < settings.templates.size()) {
            // Picking one line replaces the whole ticked set with that template; several can be
            // ticked at once through the chooser.
            settings.generateTemplates = {settings.templates[static_cast<std::size_t>(entry.index)]};
            settings.Save();
        } else if (entry.kind == EntryKind::Choose) {
            ChooseTemplates();
        }
        FillPagePopUps();
        UpdateEnabling();
    } else if (source == &folderPopUp_) {
        const PopUpEntry entry = EntryAt(folderEntries_, folderPopUp_.GetSelectedItem());
        if (entry.kind == EntryKind::Remembered && entry.index > 0 &&
            static_cast<std::size_t>(entry.index) < settings.folders.size()) {
            PushRecent(settings.folders, settings.folders[static_cast<std::size_t>(entry.index)], kMaxRecentPaths);
            settings.Save();
        } else if (entry.kind == EntryKind::Choose) {
            ChooseOutputFolder();
        }
        FillPagePopUps();
        UpdateEnabling();
    }
}

// Returns false and leaves the settings alone on cancel. It does not read the new workbook itself;
// the callers follow it with Reload.
bool BRVPage::ChooseWorkbook()
{
    BRVSettings& settings = BRVSettings::Instance();
    const std::string first = FirstOf(settings.workbooks);
    const std::string path =
        ChoosePath(DG::FileDialog::Type::OpenFile, "Choose the Project Info Workbook",
                   first.empty() ? first : Core::FolderOfPath(first), "Excel Files (*.xlsx)", "*.xlsx");
    if (path.empty()) {
        return false;
    }
    PushRecent(settings.workbooks, path, kMaxRecentPaths);
    settings.Save();
    ToolState().manualColumn = -1;
    return true;
}

bool BRVPage::ChooseTemplates()
{
    BRVSettings& settings = BRVSettings::Instance();
    const std::string first = FirstOf(settings.templates);
    std::vector<GS::UniString> chosen;
    {
        UiKit::ModalScope scope; // the palette keeps this page while the chooser is open
        chosen = ChooseWordFiles(true, Uni("Choose the Templates (.dotx, .docx)"),
                                 Uni(first.empty() ? first : Core::FolderOfPath(first)));
    }
    if (chosen.empty()) {
        return false;
    }
    // The first chosen ends up first in the remembered list.
    std::vector<std::string> paths;
    for (const GS::UniString& path : chosen)
        paths.push_back(Utf8FromUniString(path));
    // Pushed in reverse because a pushed path goes to the front: choosing A, B, C pushes C, B, A
    // and leaves A first.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        PushRecent(settings.templates, *it, kMaxTemplates);
    settings.generateTemplates = paths;
    settings.Save();
    return true;
}

bool BRVPage::ChooseOutputFolder()
{
    BRVSettings& settings = BRVSettings::Instance();
    const std::string path = ChoosePath(DG::FileDialog::Type::OpenFolder, "Choose the Output Folder for Documents",
                                        FirstOf(settings.folders));
    if (path.empty()) {
        return false;
    }
    PushRecent(settings.folders, path, kMaxRecentPaths);
    settings.Save();
    return true;
}

// Enabling and painting.

bool BRVPage::CanSync() const
{
    const BRVToolState& state = ToolState();
    // Without Teamwork there is nothing to reserve; with it, the reservation has to be this
    // user's. A chosen column is needed as well, which Generate and Re-sync do not ask for.
    return !state.busy && state.projectOpen && glance_.status == GlanceStatus::Read && chosenColumn_ >= 0 &&
           (identity_.reservation == ReservationState::NotTeamwork ||
            identity_.reservation == ReservationState::ReservedByMe);
}

std::string BRVPage::ShowTarget() const
{
    const DocumentRun run = ProjectDocumentRun(Facts());
    if (!run.present) {
        return {};
    }
    // The file system is asked at each call, so a report deleted since the run falls back to the
    // run's path.
    return PathExists(run.report) ? run.report : run.path;
}

// Works from the present state and keeps nothing, so it can be called at any time. It has to run
// after each change of the busy flag, the glance, the chosen column or the reservation, or the
// buttons keep their old state.
void BRVPage::UpdateEnabling()
{
    const BRVToolState& state = ToolState();
    const bool idle = !state.busy;
    const bool read = glance_.status == GlanceStatus::Read;
    sync_.SetStatus(CanSync());
    generate_.SetStatus(idle && state.projectOpen && read);
    resync_.SetStatus(idle && state.projectOpen && read);
    show_.SetStatus(idle && PathExists(ShowTarget()));
    for (DG::Item* item : {static_cast<DG::Item*>(&workbookPopUp_), static_cast<DG::Item*>(&templatePopUp_),
                           static_cast<DG::Item*>(&folderPopUp_), static_cast<DG::Item*>(&guide_)}) {
        item->SetStatus(idle);
    }
    columnPopUp_.SetStatus(idle && read);
}

void BRVPage::RedrawUserItems()
{
    // New text can wrap to another number of lines. The page is laid out again only when a height
    // really changed; otherwise repainting the items is enough.
    if (MeasureTextExtras() != extras_) {
        extras_ = MeasureTextExtras();
        CloseSectionsThatDoNotFit(-1);
        LayoutSections(true);
    }
    for (DG::UserItem* item : {&projectBar_, &card_, &message_, &documentationBar_, &result_}) {
        item->Redraw();
    }
}

PageFacts BRVPage::Facts() const
{
    // Put together anew on each call, so the texts follow the members and the settings without a
    // copy to keep up to date. The project entry is null when the settings have none for this key.
    return PageFacts{ToolState(), identity_, glance_, chosenColumn_,
                     BRVSettings::Instance().FindProject(identity_.key)};
}

StatusCardContent BRVPage::StatusCard() const
{
    return StatusCardTexts(Facts());
}

MessageType BRVPage::MessageLine(std::string& text) const
{
    return MessageLineText(Facts(), text);
}

DocumentationCardContent BRVPage::DocumentationCard() const
{
    return DocumentationCardTexts(Facts());
}

// Gives 0 or 1, the index into kSections and sectionOpen_, and -1 for anything else; callers test
// for -1 before indexing.
int BRVPage::SectionOfBar(const DG::Item* item) const
{
    if (item == &projectBar_) {
        return 0;
    }
    return item == &documentationBar_ ? 1 : -1;
}

void BRVPage::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    NewDisplay::UserItemUpdateNativeContext context(ev);
    const DG::UserItem* source = ev.GetSource();
    const BrvColors colours = CurrentBrvColors();
    const double w = source->GetWidth();
    const double h = source->GetHeight();
    const PageFacts facts = Facts();
    if (source == &card_) {
        DrawStatusCard(context, w, h, colours, StatusCardTexts(facts));
    } else if (source == &message_) {
        std::string text;
        const MessageType type = MessageLineText(facts, text);
        DrawMessageBox(context, w, h, colours, type, text, false);
    } else if (source == &result_) {
        DrawDocumentationCard(context, w, h, colours, DocumentationCardTexts(facts));
    } else if (const int section = SectionOfBar(source); section >= 0) {
        const bool open = sectionOpen_[static_cast<std::size_t>(section)];
        DrawSectionBar(context, w, h, colours, section == 0 ? "Project Info" : "Documentation",
                       SectionSummary(facts, section, open), open, hoveredBar_ == source);
    }
}

// The mouse and the buttons.

void BRVPage::UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed)
{
    const DG::UserItem* source = ev.GetSource();
    if (source == &card_) {
        // While a command runs the click does nothing, yet it is still reported as processed.
        if (!ToolState().busy) {
            // Without a workbook path the card acts as a shortcut to the chooser. In any other
            // state a click just reads the project and the workbook again.
            if (glance_.status == GlanceStatus::NoPath) {
                ChooseWorkbook();
            }
            Reload();
        }
        if (processed != nullptr) {
            *processed = true;
        }
        return;
    }
    const int section = SectionOfBar(source);
    if (section < 0) {
        return;
    }
    bool& open = sectionOpen_[static_cast<std::size_t>(section)];
    open = !open;
    // The section just opened is kept, so in a small room it is the other one that closes. The
    // settings are written after this and therefore store both flags as they ended up.
    if (open) {
        CloseSectionsThatDoNotFit(section);
    }
    BRVSettings& settings = BRVSettings::Instance();
    settings.projectInfoOpen = sectionOpen_[0];
    settings.documentationOpen = sectionOpen_[1];
    settings.Save();
    LayoutSections(true);
    itemTable_[static_cast<std::size_t>(kSections[section].bar)]->Redraw();
    if (processed != nullptr) {
        *processed = true;
    }
}

// Moves within the same bar are ignored, so a bar is redrawn on entering and not on each move. The
// bar left behind is redrawn too, as its exit event may not have come yet.
void BRVPage::UserItemMouseMoved(const DG::UserItemMouseMoveEvent& ev, bool* /*processed*/)
{
    const DG::UserItem* source = ev.GetSource();
    if (SectionOfBar(source) < 0 || hoveredBar_ == source) {
        return;
    }
    const DG::Item* before = hoveredBar_;
    hoveredBar_ = source;
    if (before != nullptr) {
        // hoveredBar_ is a pointer to const, so the redraw goes through itemTable_, which holds
        // the writable pointer to the same item.
        itemTable_[static_cast<std::size_t>(before == &projectBar_ ? kProjectBar : kDocumentationBar)]->Redraw();
    }
    itemTable_[static_cast<std::size_t>(source == &projectBar_ ? kProjectBar : kDocumentationBar)]->Redraw();
}

void BRVPage::UserItemMouseExited(const DG::UserItemMouseExitEvent& ev)
{
    // A late exit from the bar left earlier must not clear the highlight of the bar now under the
    // mouse. As hoveredBar_ is set only to bars, the section found below is 0 or 1.
    if (hoveredBar_ == nullptr || ev.GetSource() != hoveredBar_) {
        return;
    }
    hoveredBar_ = nullptr;
    const int section = SectionOfBar(ev.GetSource());
    itemTable_[static_cast<std::size_t>(kSections[section].bar)]->Redraw();
}

void BRVPage::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    if (ToolState().busy) {
        return;
    }
    const DG::Item* source = ev.GetSource();
    if (source == &sync_) {
        // The lambda captures nothing and works on the page that RunCommand hands it, not on this.
        RunCommand([](BRVPage& page) { page.SyncFlow(); });
    } else if (source == &generate_) {
        RunCommand([](BRVPage& page) { page.GenerateFlow(); });
    } else if (source == &resync_) {
        RunCommand([](BRVPage& page) { page.ResyncFlow(); });
    } else if (source == &show_) {
        const std::string target = ShowTarget();
        const std::vector<std::string>& folders = BRVSettings::Instance().folders;
        // Checked again at the click, because the button was enabled by an earlier look at the
        // disk. If the target has gone since then, the current output folder is shown instead.
        if (PathExists(target)) {
            RevealInExplorer(target);
        } else if (!folders.empty()) {
            RevealInExplorer(folders.front());
        }
    } else if (source == &guide_) {
        Core::OpenWithShell(Uni(std::string(UiKit::kMakerWebsite) + "/courses/brevane/"));
    }
}

// The palette's notifications.

void BRVPage::OnAppearanceChanged()
{
    RedrawUserItems();
}

void BRVPage::OnShown()
{
    // The layout comes first, as items are placed only while the page is active. Reload then lays
    // out once more if the newly read texts need other heights.
    LayoutSections(true);
    Reload();
}

void BRVPage::OnItemsEnabled()
{
    UpdateEnabling();
}

} // namespace BRV
