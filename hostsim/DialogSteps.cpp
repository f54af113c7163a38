/*
 * Checks and runs the script steps that drive the add-on's palette and modal dialogs as a user or
 * the host would. IsDialogVerb claims a step by its verb, CheckDialogStep tests its arguments, and
 * RunDialogStep carries it out through DGHost and answers with a StepOutcome. The order matters:
 * running dereferences the parsed numbers without testing them again, so a step has to pass the
 * check first. Nothing is kept between steps here; palettes, dialogs and alerts are looked up
 * afresh in DGHost. Both halves read arguments with the same small parsers.
 */
#include "hostsim/DialogSteps.hpp"

#include "hostsim/Renderer.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "hostsim/draw/Recorder.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace HostSim {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to its source file. The checks don't read this text, so a
// changed verb, range or property has to be changed here by hand as well.
const char* const kDialogStepsFormat =
    R"(The palette and dialogs (a target is palette, page: the palette's current page, or dialog:
the innermost open modal dialog; items by their index in the dialog resource). Open and toggle the
palette with "palette OpenPalette", "menu 32500 1" or the Window > Palettes item "menu 32501 1".
While a modal dialog is open, the next lines act on it; the dialog is cancelled, and the run
fails, when the script ends with it still open.

  dock <width> <height>       the host docks the palette at that client size
  float <width> <height>      the host floats the palette again at that client size
  resize <width> <height>     the user drags the palette's edge (within its grow type and minimum)
  theme dark|light            the host switches the appearance (the appearance observers are told)
  click <target> <index>      click a button, check box, push-check or radio button
  mouse <target> <index> <x> <y>
                              mouse down in a user item, at a point relative to its top left
                              (rail tiles: mouse palette 1 22 20)
  choose <target> <index> <n> choose entry n of a pop-up or row n of a list box
  double-click <target> <index> <row>
                              double-click a list box row
  header <target> <index> <field>
                              click a list box's header field
  type <target> <index> <text...>
                              type into a text or number edit
  slide <target> <index> <value>
                              drag a slider to the value
  key <target> <key> [modifiers]
                              press a key: Esc, Return, Enter, Tab, Delete, Left, Right, Up, Down or
                              one character; modifiers cmd, shift, option joined by +
  close-box <target>          click the panel's close box
  snapshot <name> [scale]     write <name>-palette.png of the palette and, while one is open,
                              <name>-dialog.png of the innermost modal dialog into the output
                              folder (scale: pixels per point, default 2)
  expect-item <target> <index> <property> [text...]
                              the item is so: text <text>, contains <text>, enabled, disabled,
                              visible, hidden, checked, unchecked, selected, value <number>
  expect-panel <target> <property> [...]
                              the panel is so: open, closed, visible, hidden, docked, floating,
                              title <text>, size <width> <height>, min-size <width> <height>
  expect-alert <text...>      an alert was shown whose texts contain the text
  row <target> <index> <row> <field>
                              click tab field <field> of list box row <row> (a layer's tick
                              cells, its name, its ridge cell)
  hover <target> <index> <x> <y>
                              the mouse moves over a user item to the point, or over list row y
  leave <target> <index>      the mouse leaves the item
  expect-tooltip <target> <index> [text...]
                              the item's tooltip is the text (none without a text)
  expect-drawn <target> <index> <text...>
                              the texts a user item draws, joined by spaces, contain the text
  expect-item ... rows <n>    a list box has n rows
  expect-item ... cell <row> <field> <text...>
                              a list box cell holds the text)";

namespace {

// A verb listed here also needs its branch in RunDialogStep. The chain at the end of that function
// has no final else, so a verb without a branch would report success and do nothing.
constexpr const char* kVerbsHere[] = {
    "dock",         "float", "resize", "theme", "click",          "mouse",       "choose",      "double-click",
    "header",       "type",  "slide",  "key",   "close-box",      "snapshot",    "expect-item", "expect-panel",
    "expect-alert", "row",   "hover",  "leave", "expect-tooltip", "expect-drawn"};

// Reads the whole text as a decimal number from lo to hi, both included. The end pointer must
// reach the end of the text, so "12x" gives nullopt, as do an empty text, a leading "+" or space,
// and a number too big for 64 bits.
std::optional<std::int64_t> Whole(std::string_view text, std::int64_t lo, std::int64_t hi)
{
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Whole, narrowed to the 16-bit coordinates and indexes of DG. The upper limit is 32767, so the
// cast can't lose anything. Callers pass lo as 1 for sizes and item indexes and 0 for rows and
// fields; without it negative values pass, as a mouse point may need.
std::optional<std::int16_t> Coord(std::string_view text, std::int64_t lo = INT16_MIN)
{
    const auto value = Whole(text, lo, INT16_MAX);
    if (!value)
        return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

bool IsTarget(std::string_view text)
{
    return text == "palette" || text == "page" || text == "dialog";
}

struct KeyName {
    const char* name;
    std::int32_t code;
};

// The names are matched exactly, so "esc" is not a key. Each is longer than one character and so
// can't hide a plain character key.
constexpr KeyName kKeys[] = {{"Esc", DG::Key::Esc},     {"Return", DG::Key::Return}, {"Enter", DG::Key::Enter},
                             {"Tab", DG::Key::Tab},     {"Delete", DG::Key::Delete}, {"Left", DG::Key::Left},
                             {"Right", DG::Key::Right}, {"Up", DG::Key::Up},         {"Down", DG::Key::Down}};

std::optional<std::int32_t> KeyCode(std::string_view text)
{
    for (const KeyName& key : kKeys)
        if (text == key.name)
            return key.code;
    // A single visible ASCII character, 33 to 126, is its own key code: "a" gives 97. Space and
    // control characters are left out.
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) > 32 && static_cast<unsigned char>(text[0]) < 127)
        return static_cast<std::int32_t>(text[0]);
    return std::nullopt;
}

// Turns a list such as "cmd+shift" into a bit mask. The first pass takes "cmd" and leaves "shift";
// the second finds no further plus, takes the rest and empties the text, which ends the loop. An
// unknown or empty part between two signs gives nullopt.
std::optional<std::int32_t> Modifiers(std::string_view text)
{
    std::int32_t mods = 0;
    while (!text.empty()) {
        const std::size_t plus = text.find('+');
        const std::string_view part = text.substr(0, plus);
        if (part == "cmd")
            mods |= DG::Key::Command;
        else if (part == "shift")
            mods |= DG::Key::Shift;
        else if (part == "option")
            mods |= DG::Key::Option;
        else
            return std::nullopt;
        text = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
    }
    return mods;
}

// Admits only names that stay directly inside the output folder once joined to it: without a slash
// or a leading dot, "../x" is refused while "v1.2_a" passes. Snapshot appends its own endings to
// the name.
bool SafeName(std::string_view name)
{
    return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

// The words of `step.rest` from word `first` on, as written.
std::string RestFrom(const SessionStep& step, std::size_t first)
{
    // Skips `first` words, then the blanks after them, and leaves the spacing further on
    // untouched. With first = 2, "palette 4  My  text" moves pos to 7, then 9, then 11 and gives
    // "My  text". This is why typed and expected texts come from here rather than from the split
    // arguments, which would have to be joined again.
    std::size_t pos = 0;
    const std::string& rest = step.rest;
    for (std::size_t word = 0; word < first; ++word) {
        pos = rest.find_first_not_of(" \t", pos);
        pos = rest.find_first_of(" \t", pos);
        // Reached when a skipped word ends the text or is not there at all; either way nothing
        // follows it. A pos of npos passes through the second search unchanged.
        if (pos == std::string::npos)
            return {};
    }
    pos = rest.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? std::string() : rest.substr(pos);
}

// Finds the panel a target word means at this moment. The pointer is borrowed from DGHost and is
// looked up again for each step, since a step may open or close panels. `why` must not be null and
// is written only when the result is null.
DG::Panel* Target(const std::string& name, std::string* why)
{
    const std::vector<DG::Palette*> palettes = DGHost::Palettes();
    // Handled before the test for an empty palette list, so a dialog can be reached in an add-on
    // that has no palette.
    if (name == "dialog") {
        if (DG::ModalDialog* dialog = DGHost::TopModal())
            return dialog;
        *why = "no modal dialog is open";
        return nullptr;
    }
    if (palettes.empty()) {
        *why = "the add-on has no palette";
        return nullptr;
    }
    // With several palettes, only the first is ever the target; "page" means the current page of
    // that same one.
    if (name == "palette")
        return palettes.front();
    if (DG::TabPage* page = DGHost::CurrentTabPage(*palettes.front()))
        return page;
    *why = "the palette shows no page";
    return nullptr;
}

// The texts passed here are empty or begin with " -> ", ready to follow the step's own words.
StepOutcome Done(std::string text = {})
{
    return StepOutcome{true, std::move(text)};
}

StepOutcome NotDone(std::string text)
{
    return StepOutcome{false, std::move(text)};
}

// Takes the first palette and the innermost modal dialog, whichever of them exist, each into its
// own file. It stops at the first picture that fails, and one written before that stays in the
// folder.
StepOutcome Snapshot(const SessionStep& step, const std::filesystem::path& folder)
{
    if (folder.empty())
        return NotDone("snapshots need an output folder");
    // The dereference relies on CheckDialogStep having accepted the scale as a whole number from 1
    // to 8.
    const double scale = step.args.size() > 1 ? static_cast<double>(*Whole(step.args[1], 1, 8)) : 2.0;
    std::vector<std::pair<const DG::Panel*, std::string>> shots;
    const std::vector<DG::Palette*> palettes = DGHost::Palettes();
    if (!palettes.empty())
        shots.emplace_back(palettes.front(), step.args[0] + "-palette.png");
    if (const DG::ModalDialog* dialog = DGHost::TopModal())
        shots.emplace_back(dialog, step.args[0] + "-dialog.png");
    if (shots.empty())
        return NotDone("there is no palette and no dialog to take");
    std::string said;
    for (const auto& [panel, name] : shots) {
        std::string error;
        if (!SnapshotPanel(*panel, folder / name, scale, &error))
            return NotDone("snapshot: " + error);
        // Builds one line for all pictures, such as " -> main-palette.png (240x600 pt),
        // main-dialog.png (520x300 pt)". The sizes are in points, before scaling.
        said += (said.empty() ? " -> " : ", ") + name + " (" + std::to_string(panel->GetClientWidth()) + "x" +
                std::to_string(panel->GetClientHeight()) + " pt)";
    }
    return Done(said);
}

// Compares one property of an item with the script's words. Each branch sets `holds` and also
// `seen`, the actual state in words, so that a failed expectation tells what was found instead.
StepOutcome ExpectItem(const SessionStep& step, DG::Panel& panel)
{
    const auto& a = step.args;
    const std::int16_t index = *Coord(a[1], 1);
    const DGHost::ItemState* item = DGHost::FindItem(panel, index);
    const std::string name = DGHost::Describe(panel.State()) + " item " + std::to_string(index);
    if (item == nullptr)
        return NotDone(DGHost::Describe(panel.State()) + " has no item " + std::to_string(index));
    const std::string& property = a[2];
    // Word 3 is the first after target, index and property. Reading from step.rest keeps inner
    // blanks, so a text with two spaces must be expected with two spaces.
    const std::string text = RestFrom(step, 3);
    const std::string actual = item->text.ToUtf8();
    bool holds = false;
    std::string seen;
    if (property == "text" || property == "contains") {
        holds = property == "text" ? actual == text : actual.find(text) != std::string::npos;
        seen = "its text is \"" + actual + "\"";
    } else if (property == "enabled" || property == "disabled") {
        // One comparison serves both words of a pair. For "disabled" the right side is false, so
        // the expectation holds exactly when the item is not enabled. The pairs below, and those
        // in ExpectPanel, work the same way.
        holds = item->enabled == (property == "enabled");
        seen = item->enabled ? "it is enabled" : "it is disabled";
    } else if (property == "visible" || property == "hidden") {
        holds = item->visible == (property == "visible");
        seen = item->visible ? "it is visible" : "it is hidden";
    } else if (property == "checked" || property == "unchecked") {
        holds = item->checked == (property == "checked");
        seen = item->checked ? "it is checked" : "it is not checked";
    } else if (property == "rows") {
        // An optional without a value equals no number, so an unreadable count fails the
        // expectation instead of matching some default.
        holds = Whole(text, 0, INT16_MAX) == static_cast<std::int64_t>(item->rows.size());
        seen = "it has " + std::to_string(item->rows.size()) + " rows";
    } else if (property == "cell") {
        // Row and field count from 1 in the script, so 0 is free to mean a missing or unreadable
        // number, and the lookup below is then skipped. In "expect-item palette 3 cell 2 1 Name"
        // the row is 2, the field 1, and the wanted text starts at word 5.
        const std::int64_t row = a.size() > 4 ? Whole(a[3], 1, INT16_MAX).value_or(0) : 0;
        const std::int64_t field = a.size() > 4 ? Whole(a[4], 1, INT16_MAX).value_or(0) : 0;
        const std::string want = RestFrom(step, 5);
        std::string cell;
        // Both numbers are tested against the actual sizes before 1 is taken off, as a row may
        // hold fewer texts than the list has header fields.
        if (row > 0 && field > 0 && static_cast<std::size_t>(row) <= item->rows.size()) {
            const auto& texts = item->rows[static_cast<std::size_t>(row) - 1].texts;
            if (static_cast<std::size_t>(field) <= texts.size())
                cell = texts[static_cast<std::size_t>(field) - 1].ToUtf8();
        }
        holds = cell == want;
        seen = "the cell holds \"" + cell + "\"";
    } else if (property == "selected") {
        holds = item->selected;
        // `seen` is shown only when the expectation fails, so the negative wording is enough.
        seen = "it is not selected";
    } else {
        // Only "value" arrives here, because CheckDialogStep refuses unknown properties. A new
        // property therefore needs a branch above as well as an entry in that list. The numbers
        // are compared exactly, with no tolerance.
        const auto value = std::strtod(text.c_str(), nullptr);
        holds = item->value == value;
        seen = "its value is " + std::to_string(item->value);
    }
    return holds ? Done(" -> yes")
                 : NotDone(name + " is not " + property + (text.empty() ? "" : " " + text) + ": " + seen);
}

// Takes the step without a panel, unlike ExpectItem, because "closed" has to succeed precisely
// when there is no panel to find.
StepOutcome ExpectPanel(const SessionStep& step)
{
    const auto& a = step.args;
    const std::string& property = a[1];
    // Asked of TopModal directly, so that a failed "closed" can name the title of the dialog still
    // in the way.
    if (a[0] == "dialog" && (property == "open" || property == "closed")) {
        const bool open = DGHost::TopModal() != nullptr;
        if (open == (property == "open"))
            return Done(" -> yes");
        return NotDone(open ? "a dialog is open: \"" + DGHost::TopModal()->GetTitle().ToUtf8() + "\""
                            : "no dialog is open");
    }
    std::string why;
    DG::Panel* panel = property == "closed" || property == "open" ? nullptr : Target(a[0], &why);
    if (property == "closed" || property == "open") {
        // For the palette and its page, open means that Target finds one; whether it is visible is
        // a separate property. A failed "open" passes on Target's reason.
        const bool exists = Target(a[0], &why) != nullptr;
        return exists == (property == "open") ? Done(" -> yes") : NotDone(exists ? a[0] + " exists" : why);
    }
    if (panel == nullptr)
        return NotDone(why);
    const DGHost::PanelState& s = panel->State();
    bool holds = false;
    std::string seen;
    if (property == "visible" || property == "hidden") {
        holds = s.visible == (property == "visible");
        seen = s.visible ? "it is visible" : "it is hidden";
    } else if (property == "docked" || property == "floating") {
        holds = s.docked == (property == "docked");
        seen = s.docked ? "it is docked" : "it floats";
    } else if (property == "title") {
        const std::string title = RestFrom(step, 2);
        holds = s.title.ToUtf8() == title;
        seen = "its title is \"" + s.title.ToUtf8() + "\"";
    } else {
        // The remaining properties are "size" and "min-size", which differ only in the pair of
        // numbers they read.
        const bool min = property == "min-size";
        const std::int16_t w = min ? s.minWidth : s.width;
        const std::int16_t h = min ? s.minHeight : s.height;
        // The argument count is tested first because a[2] and a[3] are read after it: target,
        // property, width and height make four.
        holds = a.size() == 4 && Coord(a[2]) == w && Coord(a[3]) == h;
        seen = (min ? "its minimum size is " : "its size is ") + std::to_string(w) + "x" + std::to_string(h);
    }
    // RestFrom from word 1 repeats the property with its arguments, as in "palette is not size 200
    // 300: its size is 240x600".
    return holds ? Done(" -> yes") : NotDone(a[0] + " is not " + RestFrom(step, 1) + ": " + seen);
}

} // namespace

bool IsDialogVerb(std::string_view verb)
{
    return std::find(std::begin(kVerbsHere), std::end(kVerbsHere), verb) != std::end(kVerbsHere);
}

// Stands guard for RunDialogStep: whatever that function dereferences must be proved readable
// here, with the same limits. The arguments are indexed without a look at their count, so the
// caller must already have made sure that the verb's required ones are there.
std::string CheckDialogStep(const SessionStep& step)
{
    const auto& a = step.args;
    const std::string& v = step.verb;
    if (v == "dock" || v == "float" || v == "resize") {
        if (!Coord(a[0], 1) || !Coord(a[1], 1))
            return v + " needs a width and a height (1 to 32767)";
    } else if (v == "theme") {
        if (a[0] != "dark" && a[0] != "light")
            return "theme takes dark or light";
    } else if (v == "snapshot") {
        if (!SafeName(a[0]))
            return "a snapshot name has only letters, digits, '-', '_' and '.', and does not begin with '.'";
        if (a.size() > 1 && !Whole(a[1], 1, 8))
            return "the snapshot scale is 1 to 8";
    } else if (v == "expect-alert") {
        // The whole rest of the line is the text to look for, so there is no target or number to
        // test.
        return {};
    } else {
        // The verbs dealt with above have no target; from here on the first argument is one.
        if (!IsTarget(a[0]))
            return v + ": the target is palette, page or dialog";
        // Verbs without an item index return before the index test, which would refuse the key
        // name or the property in a[1].
        if (v == "close-box")
            return {};
        if (v == "key") {
            if (!KeyCode(a[1]))
                return "unknown key " + a[1];
            if (a.size() > 2 && !Modifiers(a[2]))
                return "modifiers are cmd, shift and option, joined by +";
            return {};
        }
        if (v == "expect-panel") {
            static const char* const properties[] = {"open",     "closed", "visible", "hidden",  "docked",
                                                     "floating", "title",  "size",    "min-size"};
            if (std::find(std::begin(properties), std::end(properties), a[1]) == std::end(properties))
                return "expect-panel: unknown property " + a[1];
            if ((a[1] == "size" || a[1] == "min-size") && (a.size() != 4 || !Coord(a[2]) || !Coord(a[3])))
                return "expect-panel " + a[1] + " needs a width and a height";
            return {};
        }
        if (!Coord(a[1], 1))
            return v + ": the item index is a number from 1";
        // A mouse point may be negative, that is, outside the item's top left corner, while the
        // rows and fields below start at 0.
        if (v == "mouse" && (!Coord(a[2]) || !Coord(a[3])))
            return "mouse needs a point: x and y";
        if ((v == "choose" || v == "double-click" || v == "header") && !Coord(a[2], 0))
            return v + " needs a number";
        if ((v == "row" || v == "hover") && (!Coord(a[2], 0) || !Coord(a[3], 0)))
            return v + " needs two numbers";
        // These limits match the cast to 32 bits in RunDialogStep, so the value can't change on
        // its way to the slider.
        if (v == "slide" && !Whole(a[2], INT32_MIN, INT32_MAX))
            return "slide needs a whole number";
        if (v == "expect-item") {
            // Only the property's name is tested. Numbers after "rows" and "cell" are read in
            // ExpectItem, where an unreadable one is handled.
            static const char* const properties[] = {"text",     "contains", "enabled", "disabled",
                                                     "visible",  "hidden",   "checked", "unchecked",
                                                     "selected", "value",    "rows",    "cell"};
            if (std::find(std::begin(properties), std::end(properties), a[2]) == std::end(properties))
                return "expect-item: unknown property " + a[2];
        }
    }
    return {};
}

// Works from the general to the particular: first the verbs that need no panel, then those on the
// palette, then those on a target panel, and last those on one item of it. Each stage reads only
// arguments its verbs have, so a new verb belongs in the stage that fits its arguments.
StepOutcome RunDialogStep(const SessionStep& step, const std::filesystem::path& outputFolder)
{
    const auto& a = step.args;
    const std::string& v = step.verb;
    std::string why;
    if (v == "theme") {
        DGHost::SetDarkMode(a[0] == "dark");
        return Done();
    }
    if (v == "snapshot")
        return Snapshot(step, outputFolder);
    if (v == "expect-alert") {
        // Goes through all alerts DGHost still holds, not just the latest, and a match in either
        // text is enough. Upper and lower case count as different.
        for (const DGHost::AlertRecord& alert : DGHost::Alerts())
            if (alert.largeText.find(step.rest) != std::string::npos ||
                alert.smallText.find(step.rest) != std::string::npos)
                return Done(" -> found");
        return NotDone("no alert was shown containing \"" + step.rest + "\"");
    }
    if (v == "expect-panel")
        return ExpectPanel(step);
    // These verbs name no target: a[0] is already the width, so they have to be handled before
    // a[0] is looked up as one.
    if (v == "dock" || v == "float" || v == "resize") {
        DG::Panel* panel = Target("palette", &why);
        if (panel == nullptr)
            return NotDone(why);
        // The cast holds because Target returns an element of the palette list for "palette", and
        // nothing else.
        auto* palette = static_cast<DG::Palette*>(panel);
        if (v == "resize") {
            // The size in the answer is read back afterwards and may differ from the one asked
            // for. A resize that changes nothing still counts as done; a script that cares follows
            // it with expect-panel.
            const bool changed = DGHost::ResizeByUser(*palette, *Coord(a[0]), *Coord(a[1]));
            return Done(" -> " + std::to_string(palette->GetClientWidth()) + "x" +
                        std::to_string(palette->GetClientHeight()) + (changed ? "" : " (unchanged)"));
        }
        DGHost::SetDocked(*palette, v == "dock", *Coord(a[0]), *Coord(a[1]));
        return Done(" -> " + std::to_string(palette->GetClientWidth()) + "x" +
                    std::to_string(palette->GetClientHeight()));
    }
    DG::Panel* panel = Target(a[0], &why);
    if (panel == nullptr)
        return NotDone(why);
    // A refusal is an answer, not a failure, so the step is done either way. The same goes for a
    // key or a mouse click that is not handled.
    if (v == "close-box")
        return Done(DGHost::PressCloseBox(*panel) ? " -> accepted" : " -> refused");
    // Must come before the index is read below, since a[1] is a key name here and Coord would give
    // an empty optional to dereference.
    if (v == "key") {
        const std::int32_t mods = a.size() > 2 ? *Modifiers(a[2]) : DG::Key::NoModifier;
        return Done(DGHost::PressKey(*panel, *KeyCode(a[1]), mods) ? " -> handled" : " -> not handled");
    }
    if (v == "expect-item")
        return ExpectItem(step, *panel);
    const std::int16_t index = *Coord(a[1], 1);
    if (v == "expect-tooltip") {
        std::string tip;
        // In this and the following DGHost calls an empty string means success and anything else
        // is the reason for failure.
        why = DGHost::ToolTip(*panel, index, tip);
        if (!why.empty())
            return NotDone(why);
        // With no words after the index this is empty, which expects the item to have no tooltip
        // text.
        const std::string want = RestFrom(step, 2);
        return tip == want ? Done(" -> yes") : NotDone("the tooltip is \"" + tip + "\"");
    }
    if (v == "expect-drawn") {
        DGHost::ItemState* item = DGHost::FindItem(*panel, index);
        if (item == nullptr || item->kind != DG::ItemKind::UserItem)
            return NotDone(DGHost::Describe(panel->State()) + " item " + std::to_string(index) + " is no user item");
        // The item is drawn into a recorder instead of a picture, and its text operations are
        // joined in drawing order. Two of them, "Layer" and "3", give "Layer 3", so an expected
        // text may span several operations.
        HostDraw::Recorder recorder;
        DGHost::DrawUserItem(*item, recorder);
        std::string drawn;
        for (const HostDraw::DrawOp& op : recorder.OpsOf(HostDraw::DrawOp::Kind::Text))
            drawn += (drawn.empty() ? "" : " ") + op.text;
        const std::string want = RestFrom(step, 2);
        return drawn.find(want) != std::string::npos ? Done(" -> yes") : NotDone("it draws \"" + drawn + "\"");
    }
    if (v == "leave") {
        why = DGHost::MouseExit(*panel, index);
        return why.empty() ? Done() : NotDone(why);
    }
    if (v == "hover") {
        const DGHost::ItemState* item = DGHost::FindItem(*panel, index);
        // A list box takes only y, as a row number, and x is not used; other items take both
        // numbers as a point.
        if (item != nullptr && item->kind == DG::ItemKind::ListBox)
            why = DGHost::HoverRow(*panel, index, *Coord(a[3], 0));
        else
            why = DGHost::MouseMove(*panel, index, DG::Point{*Coord(a[2], 0), *Coord(a[3], 0)});
        return why.empty() ? Done() : NotDone(why);
    }
    if (v == "row") {
        why = DGHost::ClickRowField(*panel, index, *Coord(a[2], 0), *Coord(a[3], 0));
        return why.empty() ? Done() : NotDone(why);
    }
    if (v == "mouse") {
        // Filled in by MouseDown, and apart from `why`: the click can be delivered without the
        // item making use of it.
        bool processed = false;
        why = DGHost::MouseDown(*panel, index, DG::Point{*Coord(a[2]), *Coord(a[3])}, &processed);
        return why.empty() ? Done(processed ? " -> handled" : " -> not handled") : NotDone(why);
    }
    if (v == "click")
        why = DGHost::Click(*panel, index);
    else if (v == "choose")
        why = DGHost::ChooseEntry(*panel, index, *Coord(a[2], 0));
    else if (v == "double-click")
        why = DGHost::DoubleClickRow(*panel, index, *Coord(a[2], 0));
    else if (v == "header")
        why = DGHost::ClickHeader(*panel, index, *Coord(a[2], 0));
    else if (v == "type")
        why = DGHost::TypeText(*panel, index, RestFrom(step, 2));
    else if (v == "slide")
        why = DGHost::DragSlider(*panel, index, static_cast<std::int32_t>(*Whole(a[2], INT32_MIN, INT32_MAX)));
    // Shared end of the chain above, where each branch leaves its result in `why`.
    return why.empty() ? Done() : NotDone(why);
}

} // namespace HostSim
