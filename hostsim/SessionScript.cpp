/*
 * Parses a session script and plays it against the simulated host, keeping a transcript and a list
 * of failures. Parse checks every line against kVerbs and CheckArgs before anything runs, so the
 * Run functions can dereference parsed arguments without testing them. Play then hands the steps
 * to RunStep, which loads the add-on if the command needs it, lets Run find the handler for the
 * verb, and collects the host's notes and the scripted user's failures. While a modal dialog is
 * open the host calls StepInsideModal, which takes the next steps from the same position, next_,
 * so steps can nest inside one another. A failed step is recorded and playing goes on; Play ends
 * by unloading the add-on and reports whether the failure list is empty.
 */
#include "hostsim/SessionScript.hpp"

#include "hostsim/DialogSteps.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/InfoSteps.hpp"
#include "hostsim/ModelSteps.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "platform/Registry.hpp"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace HostSim {

// Text for the reader of a script; nothing in the parser looks at it. What is accepted, and with
// how many arguments, is decided by kVerbs and CheckArgs, so a change there has to be carried over
// here by hand.
const char* const kSessionScriptFormat =
    R"(Session script: one command a line; blank lines and lines starting with # are skipped.

  start                       load steps done: CheckEnvironment, RegisterInterface, Initialize
                              (otherwise they run before the first command that needs the add-on)
  stop                        FreeData (otherwise it runs after the last line)
  menu <menu id> <item>       choose a menu item: menu 32500 1
  palette <message> [ref id]  a palette message to the add-on's modeless window: ClosePalette,
                              HidePalette_Begin, HidePalette_End, DisableItems_Begin,
                              DisableItems_End, OpenPalette, IsPaletteVisible, or a code
  project <event> [param]     a project event: New, NewAndReset, Open, PreSave, Save, Close, Quit,
                              SendChanges, ReceiveChanges, ChangeProjectDB, ChangeWindow,
                              ChangeFloor, or a code
  select <guid>|none          the selection changes
  new-element <guid> [type] [event]
                              a new element is made
  view-opened <guid>          a view is opened
  reservation <guid> <owner>  the reservation of an object changes
  wait <ms>                   run the event loop for that long (posted calls, timers, idle ticks)
  wait-log <ms> <text...>     run the event loop until the add-on's event log has a line
                              containing the text; the run fails when none comes within <ms>
  fail <host call> <code> [first argument]
                              that host call answers the code (0 makes it work again); with a
                              first argument only the calls whose first argument reads so:
                              fail RegisterMenu 0x81060001 32501
  handback deliver|drop|refuse [code]
                              CallFromEventLoop calls the command from the event loop (deliver,
                              the default), accepts and never calls (drop), or answers the code
                              (refuse, default 0x81060388)
  host-folder <folder>        the host's program folder (relative to the script's folder): its
                              executable <folder>/Archicad.exe, its add-ons in <folder>/Add-Ons
  registry <file>|none        the registry under HKEY_CURRENT_USER is this JSON file (relative to
                              the script's folder; the format: platform/Registry.hpp) from now on
  addon <developer id> <local id> loaded|has-command|other-version|gone
                              another add-on the host has loaded, by its module id, and what its
                              add-on communication test answers: the command is not supported
                              (loaded), 0 (has-command), the command version is not supported
                              (other-version); gone: the host no longer has it loaded
  answer <kind> <value...>    queue an answer of the scripted user for a dialog or alert
  project-name <name...>      the open project's name
  expect-log <text...>        the add-on's event log has a line containing the text
  expect-debug <text...>      the debug output contains the text (\n for a line feed)
  expect-report <text...>     the report window contains the text
  expect-call <signature...>  the host-call record holds the call: expect-call RegisterMenu(32500, 0, 0, 0)
  model-load <file>           the project's elements and views from a JSON file (relative to the
                              script's folder)
  model-build <count>         a project of that many elements of every kind
  model-select <element...>|none
                              the user selects elements (GUIDs, or the numbers of the elements in
                              the order they were made, from 1)
  model-window <kind>         the current window: floor-plan, section, detail, 3d, elevation
  model-story <index>         the current story
  expect-project <text...>    the project dump contains the text

Numbers are decimal or 0x hexadecimal; codes may be negative.

Answers of the scripted user: "answer alert <button number or text>" for the next alert,
"answer file <path>" (relative to the script's folder, or to the current one when the file is only there; "answer file <path> | <path>" for a dialog that takes several files), "answer folder <path>" for the next folder browser ("{out}" at the start of a path stands for the session's output folder), or "answer file cancel" and "answer folder cancel". An alert or file dialog
without an answer takes its last button or cancels, and the run fails. "answer elevation yes|no|never"
answers every administrator prompt from then on (consents, declines, leaves it open).)";

namespace {

// Argument counts are in words separated by blanks, not counting the verb. Commands that end in
// free text have maxArgs -1 and read it from the step's rest, where the spacing is kept.
struct Verb {
    const char* name;
    int minArgs;
    int maxArgs; // -1: any number
    // When set, RunStep loads the add-on before the step, and Run refuses the step once the add-on
    // is unloaded.
    bool needsAddOn;
};

// minArgs is also what lets CheckArgs and the Run functions index args directly: lowering it here
// means adding a size test there. "fail", "handback" and "registry" don't need the add-on, so they
// can be set up before it loads and take effect during its load steps.
constexpr Verb kVerbs[] = {
    {"start", 0, 0, false},
    {"stop", 0, 0, false},
    {"menu", 2, 2, true},
    {"palette", 1, 2, true},
    {"project", 1, 2, true},
    {"select", 1, 1, true},
    {"new-element", 1, 3, true},
    {"view-opened", 1, 1, true},
    {"reservation", 2, 2, true},
    {"wait", 1, 1, true},
    {"wait-log", 2, -1, true},
    {"fail", 2, 3, false},
    {"handback", 1, 2, false},
    {"answer", 2, -1, false},
    {"project-name", 1, -1, false},
    {"expect-log", 1, -1, false},
    {"expect-debug", 1, -1, false},
    {"expect-report", 1, -1, false},
    {"expect-call", 1, -1, false},
    {"dock", 2, 2, true},
    {"float", 2, 2, true},
    {"resize", 2, 2, true},
    {"theme", 1, 1, true},
    {"click", 2, 2, true},
    {"mouse", 4, 4, true},
    {"choose", 3, 3, true},
    {"double-click", 3, 3, true},
    {"header", 3, 3, true},
    {"type", 3, -1, true},
    {"slide", 3, 3, true},
    {"key", 2, 3, true},
    {"close-box", 1, 1, true},
    {"snapshot", 1, 2, true},
    {"expect-item", 3, -1, false},
    {"expect-panel", 2, 4, false},
    {"expect-alert", 1, -1, false},
    {"row", 4, 4, true},
    {"hover", 4, 4, true},
    {"leave", 2, 2, true},
    {"expect-tooltip", 2, -1, false},
    {"expect-drawn", 3, -1, false},
    {"host-folder", 1, 1, false},
    {"registry", 1, 1, false},
    {"addon", 3, 3, false},
    {"project-file", 1, -1, false},
    {"info", 1, -1, false},
    {"info-group", 1, -1, false},
    {"info-rename", 1, -1, false},
    {"info-remove", 1, -1, false},
    {"info-flag", 2, -1, false},
    {"teamwork", 1, -1, false},
    {"teamwork-user", 2, -1, false},
    {"teamwork-reserve", 1, 1, true},
    {"teamwork-release", 0, 0, true},
    {"open-project", 2, -1, true},
    {"save-project", 0, -1, true},
    {"expect-info", 1, -1, false},
    {"sync-project-info", 3, -1, true},
    {"generate-documents", 6, -1, true},
    {"resync-documents", 2, 2, true},
    {"generate-dialog", 0, 1, true},
    {"resync-dialog", 0, 2, true},
    {"model-load", 1, -1, false},
    {"model-build", 1, 1, false},
    {"model-select", 1, -1, true},
    {"model-window", 1, 1, true},
    {"model-story", 1, 1, true},
    {"expect-project", 1, -1, false},
};

// Names match whole and in their exact case; nullptr means that the script has an unknown command.
const Verb* FindVerb(std::string_view name)
{
    for (const Verb& verb : kVerbs)
        if (name == verb.name)
            return &verb;
    return nullptr;
}

// The code is 64 bits wide so that a named code and the result of Number share one type in
// NamedOrNumber.
struct NamedCode {
    const char* name;
    std::int64_t code;
};

// Used in both directions: NamedOrNumber reads a name from the script and NameOf writes it into
// the transcript, so an event given as a code is still shown by its name.
constexpr NamedCode kProjectEvents[] = {
    {"New", APINotify_New},
    {"NewAndReset", APINotify_NewAndReset},
    {"Open", APINotify_Open},
    {"PreSave", APINotify_PreSave},
    {"Save", APINotify_Save},
    {"Close", APINotify_Close},
    {"Quit", APINotify_Quit},
    {"SendChanges", APINotify_SendChanges},
    {"ReceiveChanges", APINotify_ReceiveChanges},
    {"ChangeProjectDB", APINotify_ChangeProjectDB},
    {"ChangeWindow", APINotify_ChangeWindow},
    {"ChangeFloor", APINotify_ChangeFloor},
};

constexpr NamedCode kPaletteMessages[] = {
    {"ClosePalette", APIPalMsg_ClosePalette},         {"HidePalette_Begin", APIPalMsg_HidePalette_Begin},
    {"HidePalette_End", APIPalMsg_HidePalette_End},   {"DisableItems_Begin", APIPalMsg_DisableItems_Begin},
    {"DisableItems_End", APIPalMsg_DisableItems_End}, {"OpenPalette", APIPalMsg_OpenPalette},
    {"IsPaletteVisible", APIPalMsg_IsPaletteVisible},
};

// A decimal or 0x hexadecimal number, optionally negative, within [lo, hi].
std::optional<std::int64_t> Number(std::string_view text, std::int64_t lo, std::int64_t hi)
{
    // The sign is taken off before the prefix is looked at, so -0x10 reads as -16. The digits are
    // then parsed as unsigned, which refuses a second minus.
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // "0x" alone is too short for a prefix; it is read as decimal, stops at the x and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    if (text.empty() ||
        std::from_chars(text.data(), text.data() + text.size(), value, base).ptr != text.data() + text.size())
        return std::nullopt;
    // Keeps the conversion to a signed value and its negation below from overflowing.
    if (value > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    if (signedValue < lo || signedValue > hi)
        return std::nullopt;
    return signedValue;
}

// An error code: any 32-bit pattern, written as a signed or unsigned number.
std::optional<GSErrCode> Code(std::string_view text)
{
    // The range spans both spellings of a 32-bit pattern: 0x81060388 and -2130312312 have the same
    // bits and give the same code.
    const auto value = Number(text, INT32_MIN, UINT32_MAX);
    if (!value)
        return std::nullopt;
    return static_cast<GSErrCode>(static_cast<std::uint32_t>(*value));
}

// Names are tried first, then a number from 0 to UINT32_MAX, so events and messages without a name
// in the table can be sent too. A negative number is refused.
template <std::size_t N>
std::optional<std::int64_t> NamedOrNumber(std::string_view text, const NamedCode (&table)[N])
{
    for (const NamedCode& entry : table)
        if (text == entry.name)
            return entry.code;
    return Number(text, 0, UINT32_MAX);
}

// The reverse of NamedOrNumber; a code that isn't in the table comes back as decimal digits.
template <std::size_t N>
std::string NameOf(std::int64_t code, const NamedCode (&table)[N])
{
    for (const NamedCode& entry : table)
        if (entry.code == code)
            return entry.name;
    return std::to_string(code);
}

std::optional<GS::Guid> GuidArg(std::string_view text)
{
    return GS::Guid::FromString(text);
}

// Why the arguments of `step` are wrong; empty when they are right.
std::string CheckArgs(const SessionStep& step)
{
    // Parse calls this only after the argument count has passed, so a[0] up to the verb's minArgs
    // can be read freely; arguments beyond that need a size test. The ranges here and in the Run
    // functions must agree: those dereference the result of Number unasked, and a value let
    // through here but refused there would be an empty optional.
    const auto& a = step.args;
    const std::string& v = step.verb;
    if (v == "menu") {
        if (!Number(a[0], INT16_MIN, INT16_MAX) || !Number(a[1], INT32_MIN, INT32_MAX))
            return "menu needs a menu id and an item number";
    } else if (v == "palette") {
        if (!NamedOrNumber(a[0], kPaletteMessages))
            return "unknown palette message " + a[0];
        if (a.size() > 1 && !Number(a[1], INT32_MIN, UINT32_MAX))
            return "the reference id must be a number";
    } else if (v == "project") {
        if (!NamedOrNumber(a[0], kProjectEvents))
            return "unknown project event " + a[0];
        if (a.size() > 1 && !Number(a[1], INT32_MIN, INT32_MAX))
            return "the parameter must be a number";
    } else if (v == "select") {
        if (a[0] != "none" && !GuidArg(a[0]))
            return "select needs a GUID or none";
    } else if (v == "new-element" || v == "view-opened" || v == "reservation") {
        if (!GuidArg(a[0]))
            return v + " needs a GUID";
        // The owner of a reservation is a 16-bit number; the type and event of new-element are
        // 32-bit. view-opened takes one argument, so its loop has nothing to do.
        for (std::size_t i = 1; i < a.size(); ++i)
            if (!Number(a[i], v == "reservation" ? INT16_MIN : INT32_MIN, v == "reservation" ? INT16_MAX : INT32_MAX))
                return v + ": " + a[i] + " is not a number in range";
    } else if (v == "wait" || v == "wait-log") {
        // The limit is one hour; RunWaitStep repeats it when it reads the number.
        if (!Number(a[0], 0, 3'600'000))
            return v + " needs milliseconds (0 to 3600000)";
    } else if (v == "fail") {
        if (!Code(a[1]))
            return "fail needs a host call and a code";
    } else if (v == "handback") {
        if (a[0] != "deliver" && a[0] != "drop" && a[0] != "refuse")
            return "handback takes deliver, drop or refuse";
        // A code after deliver or drop is refused rather than ignored: "handback drop 5" is an
        // error, "handback refuse 5" is not.
        if (a.size() > 1 && (a[0] != "refuse" || !Code(a[1])))
            return "only refuse takes a code";
    } else if (v == "answer" && a[0] == "elevation") {
        if (a.size() != 2 || (a[1] != "yes" && a[1] != "no" && a[1] != "never"))
            return "answer elevation takes yes, no or never";
    } else if (v == "addon") {
        if (!Number(a[0], 0, UINT32_MAX) || !Number(a[1], 0, UINT32_MAX))
            return "addon needs a developer id and a local id";
        if (a[2] != "loaded" && a[2] != "has-command" && a[2] != "other-version" && a[2] != "gone")
            return "addon takes loaded, has-command, other-version or gone";
    } else if (IsDialogVerb(v)) {
        return CheckDialogStep(step);
    } else if (IsInfoVerb(v)) {
        return CheckInfoStep(step);
    } else if (IsModelVerb(v)) {
        return CheckModelStep(step);
    }
    return {};
}

// Only \n is turned into a line feed. Other backslashes stay, so a\tb is searched for with its
// backslash and its t.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// An empty result means that nobody was there to take the event, which the transcript keeps apart
// from an answer of 0: "-> not asked for" against "-> 0".
std::string Result(const std::optional<GSErrCode>& result, const char* nobody)
{
    return result ? "-> " + std::to_string(*result) : std::string("-> ") + nobody;
}

} // namespace

std::optional<SessionScript> SessionScript::Parse(std::string_view text, std::string* error)
{
    SessionScript script;
    int lineNo = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        ++lineNo;
        // getline leaves the '\r' of a CRLF line. It isn't among the blanks trimmed below, so it
        // would end up in rest, and an empty line would count as an unknown command.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::size_t last = line.find_last_not_of(" \t");
        const std::string body = line.substr(first, last - first + 1);
        SessionStep step;
        // Counts blank and comment lines too, so messages name the line as an editor shows it.
        step.line = lineNo;
        std::istringstream words(body);
        words >> step.verb;
        for (std::string word; words >> word;)
            step.args.push_back(word);
        const std::size_t gap = body.find_first_of(" \t");
        // rest keeps the spacing that args loses: "expect-log two  words" gives the args "two" and
        // "words" but the rest "two  words". The body has no trailing blanks, so something other
        // than a blank always follows the gap.
        if (gap != std::string::npos)
            step.rest = body.substr(body.find_first_not_of(" \t", gap));
        const Verb* verb = FindVerb(step.verb);
        std::string why;
        if (verb == nullptr)
            why = "unknown command " + step.verb;
        else if (static_cast<int>(step.args.size()) < verb->minArgs ||
                 (verb->maxArgs >= 0 && static_cast<int>(step.args.size()) > verb->maxArgs))
            why = step.verb + ": wrong number of arguments";
        else
            why = CheckArgs(step);
        // The first mistake rejects the whole script, so no step runs before a later line is found
        // to be wrong.
        if (!why.empty()) {
            if (error != nullptr)
                *error = "line " + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

SessionPlayer::SessionPlayer(const AddOnExportTable& entries, std::filesystem::path eventLog)
    : session_(entries), eventLog_(std::move(eventLog))
{}

std::string SessionPlayer::AnswerPaths(const std::string& value) const
{
    std::string out;
    std::size_t start = 0;
    while (start <= value.size()) {
        // Without a further bar this is the end of the value; start then moves one past it and the
        // loop ends. An empty value still goes through once and gives an empty text.
        const std::size_t bar = std::min(value.find('|', start), value.size());
        std::string part = value.substr(start, bar - start);
        const std::size_t first = part.find_first_not_of(' ');
        part = first == std::string::npos ? std::string() : part.substr(first, part.find_last_not_of(' ') - first + 1);
        if (part.rfind("{out}", 0) == 0 && !outputFolder_.empty()) {
            // Joined as text because the part left after the five characters of "{out}" begins
            // with a slash, and path's own / operator would take that for an absolute path and
            // drop the folder.
            part = (outputFolder_.string() + part.substr(5));
        } else if (!scriptFolder_.empty() && !part.empty() && std::filesystem::path(part).is_relative()) {
            const std::filesystem::path beside = (scriptFolder_ / part).lexically_normal();
            std::error_code ec;
            // The path beside the script wins unless the file is found only in the current folder.
            // A file in neither place gets the path beside the script, so that is also where a
            // file yet to be written goes.
            if (std::filesystem::exists(beside, ec) || !std::filesystem::exists(part, ec))
                part = beside.string();
        }
        // The test for the first part looks at start as well as out, so an empty first part still
        // gets its bar and the parts keep their places.
        out += (out.empty() && start == 0 ? "" : " | ") + part;
        start = bar + 1;
    }
    return out;
}

void SessionPlayer::Say(const std::string& text)
{
    transcript_.push_back(text);
}

// The file is opened afresh on each call, so lines added since the last search are seen. The
// search goes line by line, so a text can't span two lines; a log that doesn't exist yet simply
// holds nothing.
bool SessionPlayer::EventLogHas(const std::string& text) const
{
    std::ifstream in(eventLog_, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Records the failure and returns; playing isn't interrupted. The text goes into both lists, so
// the transcript shows it at the place where it happened.
void SessionPlayer::Fail(const SessionStep& step, const std::string& why)
{
    const std::string text = "line " + std::to_string(step.line) + ": " + why;
    failures_.push_back(text);
    Say("FAILED " + text);
}

void SessionPlayer::TakeHostNotes()
{
    // notesSeen_ counts the notes already copied, so each appears once. This relies on the host's
    // list only growing while the player lives.
    const std::vector<std::string> notes = TheHost().Notes();
    for (; notesSeen_ < notes.size(); ++notesSeen_)
        Say("host: " + notes[notesSeen_]);
}

void SessionPlayer::EnsureStarted()
{
    if (started_)
        return;
    // Set before Start, not after: a step played from a modal dialog during loading comes through
    // here again and must not load a second time. It stays set even when loading fails, so loading
    // is tried once.
    started_ = true;
    Say("load: CheckEnvironment, RegisterInterface, Initialize");
    session_.Start();
    const API_EnvirParams& env = session_.Environment();
    Say("  CheckEnvironment -> " + std::to_string(session_.AddOnType()) + " (\"" + env.addOnInfo.name.ToUtf8() +
        "\", \"" + env.addOnInfo.description.ToUtf8() + "\", version " + env.addOnInfo.version.ToUtf8() + ")");
    Say("  RegisterInterface -> " + std::to_string(session_.RegisterResult()));
    // Initialize has a result to show only when the session got as far as running.
    if (session_.Running())
        Say("  Initialize -> " + std::to_string(session_.InitializeResult()));
    TakeHostNotes();
}

void SessionPlayer::Stop()
{
    if (stopped_)
        return;
    // Set even when nothing was loaded, after which a later Stop does nothing. Both callers
    // therefore call EnsureStarted first.
    stopped_ = true;
    if (!started_)
        return;
    // Compares the state before and after, so the unload line is written only when this very call
    // made FreeData run.
    const bool called = !session_.FreeDataCalled();
    const GSErrCode result = session_.Stop();
    if (called && session_.FreeDataCalled())
        Say("unload: FreeData -> " + std::to_string(result));
    TakeHostNotes();
}

// Copies what the scripted user couldn't do since the last call, such as an alert without an
// answer. With a step the failure carries its line; without one, at the end of Play, it stands
// alone.
void SessionPlayer::TakeUserFailures(const SessionStep* step)
{
    const std::vector<std::string> failures = TheHost().UserFailures();
    for (; userFailuresSeen_ < failures.size(); ++userFailuresSeen_) {
        if (step != nullptr) {
            Fail(*step, failures[userFailuresSeen_]);
        } else {
            failures_.push_back(failures[userFailuresSeen_]);
            Say("FAILED " + failures[userFailuresSeen_]);
        }
    }
}

void SessionPlayer::RunStep(const SessionStep& step)
{
    const Verb* verb = FindVerb(step.verb);
    // Loading comes before Run, so that its own lines precede the step's in the transcript.
    if (verb != nullptr && verb->needsAddOn)
        EnsureStarted();
    Run(step);
    TakeHostNotes();
    // Taken after each step so that a failure is charged to the step that caused it. Steps nested
    // in a modal dialog pass through here first and take theirs before the outer step does.
    TakeUserFailures(&step);
}

// Plays one step for an open modal dialog. False means there is nothing left to play, either
// because the script has run out or because Play isn't active.
bool SessionPlayer::StepInsideModal()
{
    if (script_ == nullptr || next_ >= script_->steps.size())
        return false;
    // next_ moves on before the step runs, so a dialog opened by that step continues with the one
    // after it.
    RunStep(script_->steps[next_++]);
    return true;
}

// The script is kept by pointer for the length of the call. started_, stopped_ and the failures
// aren't reset here, so a player serves one script.
bool SessionPlayer::Play(const SessionScript& script)
{
    script_ = &script;
    next_ = 0;
    TheHost().modalUser = [this] { return StepInsideModal(); };
    // next_ is read anew each time round because a step may use up others: if step 3 opens a modal
    // dialog and steps 4 and 5 run inside it, the loop goes on with step 6.
    while (next_ < script.steps.size())
        RunStep(script.steps[next_++]);
    // The callback holds this player, so it is removed before the player can go away. No steps are
    // left for it by now.
    TheHost().modalUser = nullptr;
    // A script that never needed the add-on, even an empty one, still loads and unloads it once.
    EnsureStarted();
    Stop();
    TakeUserFailures(nullptr);
    script_ = nullptr;
    return failures_.empty();
}

// A menu command, a palette message or a notification the host sends.
bool SessionPlayer::RunEventStep(const SessionStep& step, const std::string& echo)
{
    Host& host = TheHost();
    const std::string& v = step.verb;
    const auto& a = step.args;
    if (v == "menu") {
        const auto id = static_cast<std::int16_t>(*Number(a[0], INT16_MIN, INT16_MAX));
        const auto item = static_cast<std::int32_t>(*Number(a[1], INT32_MIN, INT32_MAX));
        Say(echo + " " + Result(host.registrations.SelectMenuItem(id, item), "no handler of that menu"));
    } else if (v == "palette") {
        const auto message = static_cast<API_PaletteMessageID>(*NamedOrNumber(a[0], kPaletteMessages));
        std::int32_t ref = 0;
        // -1 and 4294967295 name the same reference id, as the number goes through an unsigned
        // 32-bit value. Without an id the first registered window is meant, or 0 when there is
        // none.
        if (a.size() > 1)
            ref = static_cast<std::int32_t>(static_cast<std::uint32_t>(*Number(a[1], INT32_MIN, UINT32_MAX)));
        else if (!host.registrations.Windows().empty())
            ref = host.registrations.Windows().begin()->first;
        bool visible = false;
        const auto result = host.registrations.SendPaletteMessage(ref, message, &visible);
        std::string text = "palette " + NameOf(message, kPaletteMessages) + " " + Result(result, "no such window");
        // The visible flag is shown only when a window took the message and the message asks for
        // it; otherwise it would just be the starting value.
        if (result && message == APIPalMsg_IsPaletteVisible)
            text += visible ? " (visible)" : " (not visible)";
        Say(text);
    } else if (v == "project") {
        const auto event = static_cast<API_NotifyEventID>(*NamedOrNumber(a[0], kProjectEvents));
        const auto param = a.size() > 1 ? static_cast<std::int32_t>(*Number(a[1], INT32_MIN, INT32_MAX)) : 0;
        // The project's state changes before the event is sent, so a handler that asks the host
        // during the event sees the new state. Events such as Save leave it alone.
        if (event == APINotify_Close)
            host.project.open = false;
        else if (event == APINotify_New || event == APINotify_NewAndReset || event == APINotify_Open)
            host.project.open = true;
        Say("project " + NameOf(event, kProjectEvents) + " " +
            Result(host.notifications.SendProjectEvent(event, param), "not asked for"));
    } else if (v == "select") {
        const std::optional<GS::Guid> guid = a[0] == "none" ? std::nullopt : GuidArg(a[0]);
        // "none" reaches the add-on as a null pointer, the sign that nothing is selected.
        Say(echo + " " + Result(host.notifications.SendSelectionChange(guid ? &*guid : nullptr), "not asked for"));
    } else if (v == "new-element") {
        // Type and event are 0 when left out.
        const auto type = a.size() > 1 ? static_cast<std::int32_t>(*Number(a[1], INT32_MIN, INT32_MAX)) : 0;
        const auto event = a.size() > 2 ? static_cast<std::int32_t>(*Number(a[2], INT32_MIN, INT32_MAX)) : 0;
        Say(echo + " " + Result(host.notifications.SendNewElement(*GuidArg(a[0]), type, event), "not asked for"));
    } else if (v == "view-opened") {
        Say(echo + " " + Result(host.notifications.SendViewOpened(*GuidArg(a[0])), "not asked for"));
    } else if (v == "reservation") {
        const auto owner = static_cast<std::int16_t>(*Number(a[1], INT16_MIN, INT16_MAX));
        Say(echo + " " + Result(host.notifications.SendReservationChange(*GuidArg(a[0]), owner), "not asked for"));
    } else {
        return false;
    }
    return true;
}

// The event loop runs for a time, or until the event log holds a line.
bool SessionPlayer::RunWaitStep(const SessionStep& step, const std::string& echo)
{
    Host& host = TheHost();
    const std::string& v = step.verb;
    const auto& a = step.args;
    if (v == "wait") {
        // The host's counter runs on through the session, so the difference gives the ticks of
        // this wait alone.
        const std::uint64_t ticksBefore = host.loop.IdleTicks();
        host.loop.RunFor(std::chrono::milliseconds(*Number(a[0], 0, 3'600'000)));
        Say(echo + " -> " + std::to_string(host.loop.IdleTicks() - ticksBefore) + " idle ticks");
    } else if (v == "wait-log") {
        // Skips the first word of rest and the blanks after it: from "2000 tool  ready" remains
        // "tool  ready" with both spaces. The two required arguments make sure that there is such
        // a text.
        const std::string text = step.rest.substr(step.rest.find_first_not_of(" \t", step.rest.find_first_of(" \t")));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(*Number(a[0], 0, 3'600'000));
        // Searched once before the loop runs, so a line written by an earlier step counts, and a
        // wait of 0 ms is a plain check.
        bool found = EventLogHas(text);
        while (!found && std::chrono::steady_clock::now() < end) {
            // Runs in slices of 50 ms because the log has to be read again between them. The log
            // is searched after the last slice too, and the wait may overrun its time by about one
            // slice.
            host.loop.RunFor(std::chrono::milliseconds(50));
            found = EventLogHas(text);
        }
        if (found)
            Say(echo + " -> found");
        else
            Fail(step, "the event log " + eventLog_.string() + " has no line containing \"" + text + "\" after " +
                           a[0] + " ms");
    } else {
        return false;
    }
    return true;
}

// What the host and the scripted user will do: failures, handbacks, answers, folders, add-ons.
bool SessionPlayer::RunSetupStep(const SessionStep& step, const std::string& echo)
{
    Host& host = TheHost();
    const std::string& v = step.verb;
    const auto& a = step.args;
    if (v == "fail") {
        // Stays empty without a third argument, which makes the failure hold for every call of
        // that name.
        std::optional<std::string> firstArg;
        if (a.size() > 2)
            firstArg = a[2];
        host.record.FailCall(a[0], *Code(a[1]), firstArg);
        Say(echo);
    } else if (v == "handback") {
        if (a[0] == "deliver")
            host.SetHandback(HandbackMode::Deliver);
        else if (a[0] == "drop")
            host.SetHandback(HandbackMode::Drop);
        else
            host.SetHandback(HandbackMode::Refuse, a.size() > 1 ? *Code(a[1]) : APIERR_REFUSEDCMD);
        Say(echo);
    } else if (v == "answer" && a[0] == "elevation") {
        // The administrator prompt is the platform's (platform/Elevation.hpp):
        // the answer holds for every prompt from now on.
        setenv("TALVERO_ELEVATION", a[1].c_str(), 1);
        Say(echo);
    } else if (v == "answer") {
        // rest begins with the kind, so the search for the value starts right behind it: "alert 2"
        // gives "2", and a button text keeps its inner spaces.
        std::string value = step.rest.substr(step.rest.find_first_not_of(" \t", a[0].size()));
        // "cancel" is the one value here that isn't a path; resolved like the others it would turn
        // into a file name in the script's folder.
        if ((a[0] == "file" || a[0] == "folder") && value != "cancel")
            value = AnswerPaths(value);
        host.QueueAnswer(a[0], value);
        Say(echo);
    } else if (v == "host-folder" || v == "registry") {
        std::filesystem::path target = step.rest;
        if (target.is_relative() && !scriptFolder_.empty())
            target = (scriptFolder_ / target).lexically_normal();
        if (v == "host-folder") {
            // Settings passed through the environment hold for the whole process and aren't put
            // back when the script ends.
            setenv("TALVERO_HOST_EXE", (target / "Archicad.exe").c_str(), 1);
        } else if (step.rest == "none") {
            unsetenv("TALVERO_REGISTRY");
        } else {
            std::ifstream in(target, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // The file is checked before the variable is set, so a bad one fails the step and
            // leaves the registry that was in use.
            const std::optional<std::string> why =
                in ? Platform::Registry::CheckRegistryFile(text.str()) : std::optional<std::string>("can't be read");
            if (why) {
                Fail(step, echo + ": " + target.string() + ": " + *why);
                // True means that the verb was handled here, not that the step succeeded; false
                // would send it on to the other handlers.
                return true;
            }
            setenv("TALVERO_REGISTRY", target.c_str(), 1);
        }
        Say(echo);
    } else if (v == "addon") {
        const API_ModulID id{static_cast<std::uint32_t>(*Number(a[0], 0, UINT32_MAX)),
                             static_cast<std::uint32_t>(*Number(a[1], 0, UINT32_MAX))};
        // An earlier entry with the same id is dropped first, so a repeated command replaces the
        // answer instead of adding a second entry. "gone" stops at that.
        std::erase_if(host.loadedAddOns, [&](const LoadedAddOn& addOn) { return addOn.id == id; });
        if (a[2] != "gone")
            host.loadedAddOns.push_back({id, a[2] == "has-command"     ? NoError
                                             : a[2] == "other-version" ? APIERR_MODULCMDVERSNOTSUPPORTED
                                                                       : APIERR_MODULCMDNOTSUPPORTED});
        Say(echo);
    } else if (v == "project-name") {
        host.project.name = step.rest;
        Say(echo);
    } else {
        return false;
    }
    return true;
}

// An expectation on the event log, the debug output, the report window or the host calls.
bool SessionPlayer::RunExpectStep(const SessionStep& step, const std::string& echo)
{
    Host& host = TheHost();
    const std::string& v = step.verb;
    if (v == "expect-log") {
        if (EventLogHas(step.rest))
            Say(echo + " -> found");
        else
            Fail(step, "the event log " + eventLog_.string() + " has no line containing \"" + step.rest + "\"");
    } else if (v == "expect-debug" || v == "expect-report") {
        const std::string text = v == "expect-debug" ? host.DebugText() : host.ReportText();
        // The debug output and the report are searched as one text, so with \n an expectation can
        // span lines. The event log is searched line by line and isn't unescaped.
        if (text.find(Unescape(step.rest)) != std::string::npos)
            Say(echo + " -> found");
        else
            Fail(step, std::string(v == "expect-debug" ? "the debug output" : "the report window") +
                           " does not contain \"" + step.rest + "\"");
    } else if (v == "expect-call") {
        // Takes the rest of the line unsplit, because a signature such as RegisterMenu(32500, 0,
        // 0, 0) has spaces in it.
        if (host.record.HasSignature(step.rest))
            Say(echo + " -> found");
        else
            Fail(step, "no host call " + step.rest + " was made");
    } else {
        return false;
    }
    return true;
}

void SessionPlayer::Run(const SessionStep& step)
{
    const std::string& v = step.verb;
    // The command as the script has it, except that the gap after the verb is one space; it opens
    // most transcript lines of the step.
    const std::string echo = step.verb + (step.rest.empty() ? "" : " " + step.rest);

    if (v == "start") {
        EnsureStarted();
        return;
    }
    if (v == "stop") {
        // Steps also run inside modal dialogs, and there the add-on's call that opened the dialog
        // hasn't returned yet. Unloading now would pull the add-on away beneath it.
        if (DGHost::TopModal() != nullptr) {
            Fail(step, "stop: a modal dialog is still open");
            return;
        }
        // RunStep doesn't load for stop, so a script that begins with it gets its load steps here
        // before FreeData.
        EnsureStarted();
        Stop();
        return;
    }
    // The add-on isn't loaded a second time after stop. Commands that don't need it still run, so
    // the log and the host calls left by FreeData can be checked.
    if (v != "expect-log" && v != "expect-debug" && v != "expect-report" && v != "expect-call" &&
        v != "expect-project" && stopped_ && FindVerb(v)->needsAddOn) {
        Fail(step, echo + ": the add-on is no longer loaded");
        return;
    }
    // Each handler returns false only for a verb that isn't its own, so the chain ends at the
    // first one that knows the verb, whether or not the step succeeded.
    if (RunEventStep(step, echo) || RunWaitStep(step, echo) || RunSetupStep(step, echo) || RunExpectStep(step, echo))
        return;
    if (IsDialogVerb(v)) {
        // The outcome's text has two uses: when done it is appended directly to the echo,
        // otherwise it is the reason of the failure. Dialog steps get the output folder; info and
        // model steps get the script's folder.
        const StepOutcome outcome = RunDialogStep(step, outputFolder_);
        if (outcome.done)
            Say(echo + outcome.text);
        else
            Fail(step, echo + ": " + outcome.text);
    } else if (IsInfoVerb(v)) {
        const StepOutcome outcome = RunInfoStep(step, scriptFolder_);
        if (outcome.done)
            Say(echo + outcome.text);
        else
            Fail(step, echo + ": " + outcome.text);
    } else if (IsModelVerb(v)) {
        std::string text;
        if (RunModelStep(step, scriptFolder_, &text))
            Say(echo + text);
        else
            Fail(step, echo + ": " + text);
    }
}

} // namespace HostSim
