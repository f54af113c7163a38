#pragma once
// The host's side of the dialog library: what the host provides to it
// (resources, the modal loop, the scripted user's answers) and what the host
// does to its panels (events, user actions, inspection).
#include "host/dg/DG.hpp"
#include "hostsim/dg/DialogResource.hpp"
#include "hostsim/dg/State.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DGHost {

struct Services {
    // The dialog resource `id` of a resource module; null when there is none.
    std::function<std::shared_ptr<const DialogResource>(GSResModule module, std::int16_t id)> findDialog;
    // The icon `id` of a resource module for the light or dark appearance.
    std::function<std::shared_ptr<const NewDisplay::VectorImage>(GSResModule module, std::int16_t id, bool dark)>
        findIcon;
    // Runs the host's nested loop for a running modal dialog until its close
    // request; must end.
    std::function<void(DG::ModalDialog& dialog)> runModal;
    // The scripted user's next answer of `kind` ("alert", "file", "folder").
    std::function<std::optional<std::string>(const std::string& kind)> takeAnswer;
    // A line the host writes about what it did on its own.
    std::function<void(const std::string& text)> note;
    // The scripted user had no answer for a dialog or alert that needed one.
    std::function<void(const std::string& text)> unanswered;
};
void SetServices(Services services);
void Note(const std::string& text);
// "palette 32200", "dialog 32300", "page 28200"; "static text", "user item".
std::string Describe(const PanelState& panel);
const char* KindName(DG::ItemKind kind);

// The panels that exist, in the order they were made.
std::vector<PanelState*> Panels();
std::vector<DG::Palette*> Palettes();
// The running modal dialogs, the innermost last.
std::vector<DG::ModalDialog*> RunningModals();
DG::ModalDialog* TopModal();
// The page shown on the selected tab of the first tab control of `panel`.
DG::TabPage* CurrentTabPage(const DG::Panel& panel);
ItemState* FindItem(const DG::Panel& panel, std::int16_t index);

// Appearance: switching tells the appearance notifier's subscribers.
void SetDarkMode(bool dark);
bool DarkMode();

// Host events.
void SendIdle();
// The host docks or floats the palette at that client size.
void SetDocked(DG::Palette& palette, bool docked, std::int16_t width, std::int16_t height);
// The user drags the panel's edge and lets go: the size is kept within the grow
// type and the minimum size. The panel is told while the edge moves (unless
// `live` is false: a host that resizes only when the drag ends) and when it is
// let go. Answers whether the size changed.
bool ResizeByUser(DG::Panel& panel, std::int16_t width, std::int16_t height, bool live = true);
// The close box; a modal dialog whose request is accepted closes with Cancel.
bool PressCloseBox(DG::Panel& panel);
// A key; answers whether a hot key took it.
bool PressKey(DG::Panel& panel, std::int32_t key, std::int32_t modifiers = DG::Key::NoModifier);

// What the user does to an item; each answers an empty text when it was done,
// else why not (no such item, disabled, hidden, another kind).
std::string Click(DG::Panel& panel, std::int16_t index); // button, check, radio
std::string MouseDown(DG::Panel& panel, std::int16_t index, DG::Point offset, bool* processed = nullptr,
                      std::int32_t modifiers = DG::Key::NoModifier); // user item
// The mouse moves over a user item (told only while its mouse-move events
// are on), and leaves an item of any kind.
std::string MouseMove(DG::Panel& panel, std::int16_t index, DG::Point offset);
std::string MouseExit(DG::Panel& panel, std::int16_t index);
// The mouse rests on an item: its tooltip goes into `text` (empty: none).
std::string ToolTip(DG::Panel& panel, std::int16_t index, std::string& text);
std::string ChooseEntry(DG::Panel& panel, std::int16_t index, std::int16_t entry); // pop-up, list row
std::string DoubleClickRow(DG::Panel& panel, std::int16_t index, std::int16_t row);
// A click on list row `row` in tab field `field` (the mouse at the field's
// left edge), and the mouse over a row (0: over no row).
std::string ClickRowField(DG::Panel& panel, std::int16_t index, std::int16_t row, std::int16_t field);
std::string HoverRow(DG::Panel& panel, std::int16_t index, std::int16_t row);
std::string ClickHeader(DG::Panel& panel, std::int16_t index, std::int16_t field);
std::string TypeText(DG::Panel& panel, std::int16_t index, const std::string& text); // text and number edits
std::string DragSlider(DG::Panel& panel, std::int16_t index, std::int32_t value);

// The add-on's update handlers of a user item, drawing into `target`.
void DrawUserItem(ItemState& item, NewDisplay::DrawTarget& target);

// Alerts and file dialogs shown so far.
struct AlertRecord {
    std::string kind; // "information", "warning", "error"
    std::string largeText;
    std::string smallText;
    std::vector<std::string> buttons;
    std::int16_t answer = 0;
};
const std::vector<AlertRecord>& Alerts();
struct FileDialogRecord {
    std::string title;
    std::vector<std::string> filters; // "description (patterns)", a group's with " [its file types]"
    std::string answer;               // the chosen path, empty when cancelled
    bool multiple = false;            // several files may be chosen
    bool folder = false;              // a folder browser
    std::string startFolder;          // where it opened; empty: the host's choice
};
const std::vector<FileDialogRecord>& FileDialogs();

// Makes the next `count` calls of a tab-control operation ("AppendItem",
// "InsertItem", "DeleteItem") fail.
void FailNext(const std::string& operation, int count);
bool TakeFailure(const std::string& operation);

// Forgets appearance, failures and records (the panels belong to their owners).
void Reset();

} // namespace DGHost
