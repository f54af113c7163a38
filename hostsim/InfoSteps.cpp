/*
 * Carries out the script steps that prepare Project Info and Teamwork, raise project events, and
 * call the add-on's own command. CheckInfoStep judges a step by its words alone, and RunInfoStep
 * then does the work; the run indexes arguments and unwraps parsed numbers without testing them,
 * so a step has to pass the check first. Steps change TheHost().project directly, send a
 * notification after changing it, or join their arguments with newlines into a parameter block for
 * CallOwnCommand. The outcome carries a success flag and a text for the reader.
 */
#include "hostsim/InfoSteps.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/MemoryHandles.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace HostSim {

const char* const kInfoStepsFormat =
    R"(  project-file <path...>|untitled
                              the project's file ('PROJ'); untitled: not saved yet
  info <group> / <field> = [value...]
                              sets a Project Info field, making the group and the field when
                              missing: info Project Details / Project Number = P-100
  info-group <name...>        adds an empty custom group
  info-rename <group> / <new name...>
                              gives a group another name
  info-remove <group> [/ <field>]
                              removes a group or one field
  info-flag computed|fixed|plain <group> / <field>
                              the host computes the field (a value is refused), or the field
                              does not move, or neither
  teamwork off|free|mine|unavailable|server-down|other [user id...]
                              not a Teamwork project, or the state of "ProjectInfo" (other:
                              reserved by the users given)
  teamwork-user <id> <name...>
                              a team member's name
  teamwork-reserve <user id>  another team member reserves "ProjectInfo" (the add-on is told)
  teamwork-release            "ProjectInfo" is released (the add-on is told)
  open-project <number>|- <path...>|untitled
                              the user opens another project: the open one closes, the new
                              one has a new project's Project Info with that Project Number
                              (-: none) and no Teamwork; the add-on gets Close, then Open
  save-project [path...]      the user saves the project, under the path when given (the
                              add-on gets PreSave, then Save)
  expect-info <group> / <field> = [value...]
                              Project Info holds the field with that value
  sync-project-info <workbook> <column index> <column title...>
                              the add-on's Project Info sync of that workbook column
  generate-documents <workbook> <folder> <template> skip|replace|number <columns> <pattern...>
                              the add-on's Generate Documents: one document a project column
                              from the template, into the folder; an existing file is
                              skipped, replaced (old one backed up) or the new one numbered;
                              <columns> is index:title[,index:title...] (0 first), e.g.
                              0:North,2:East; the file-name pattern, e.g. {project} - {template}
  resync-documents <workbook> <folder>
                              the add-on's Re-sync Documents of the folder's documents that
                              match a workbook column, refreshed in place
  generate-dialog [workbook]  opens the add-on's Generate Documents dialog on the first
                              remembered workbook (a workbook given is remembered first); the
                              next lines act on the dialog, and Generate runs the batch
  resync-dialog [workbook [folder]]
                              opens the add-on's Re-sync Documents dialog, listing the folder
                              given or the last output folder; Re-sync runs the batch
                              (relative paths are taken from the script's folder))";

namespace {

// The verbs IsInfoVerb claims for this module. A new verb needs its own branch in RunInfoStep as
// well, because whatever matches no branch there is run as sync-project-info.
constexpr std::string_view kVerbs[] = {"project-file",       "info",
                                       "info-group",         "info-rename",
                                       "info-remove",        "info-flag",
                                       "teamwork",           "teamwork-user",
                                       "expect-info",        "sync-project-info",
                                       "generate-documents", "resync-documents",
                                       "teamwork-reserve",   "teamwork-release",
                                       "open-project",       "save-project",
                                       "generate-dialog",    "resync-dialog"};

// The two flags separate a part that is missing from one that is empty: "A / B =" has a value, the
// empty one, while "A / B" has none. That lets `info` clear a field and still refuse a line
// without the equals sign.
struct FieldPath {
    std::string group;
    std::string field;
    bool hasField = false;
    std::string value;
    bool hasValue = false;
};

// Strips spaces and tabs only; text made of nothing else becomes empty.
std::string Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// "<group> / <field> = <value>" with the parts that are there.
FieldPath ParsePath(std::string_view text)
{
    FieldPath path;
    // The separator is a slash with a space on both sides, and the first one counts. "N/A / Code"
    // therefore gives the group "N/A" and the field "Code".
    const std::size_t slash = text.find(" / ");
    // Without a separator the whole text is the group name, including any equals sign in it.
    if (slash == std::string_view::npos) {
        path.group = Trim(text);
        return path;
    }
    path.group = Trim(text.substr(0, slash));
    std::string_view rest = text.substr(slash + 3);
    const std::size_t equals = rest.find(" =");
    // The equals sign counts only with a space before it and a space or the end of the text after
    // it, so "a=b" and " ==" stay part of the field name. Only the first " =" is looked at.
    if (equals != std::string_view::npos && (equals + 2 == rest.size() || rest[equals + 2] == ' ')) {
        path.hasValue = true;
        // In "Project Number = P-100" `equals` is 14, so the value starts at 17 with "P-100". In
        // "B =" `equals` is 1 and 4 lies past the size of 3, where substr would throw, hence the
        // test. The value is not trimmed, so further spaces are kept.
        path.value = equals + 3 <= rest.size() ? std::string(rest.substr(equals + 3)) : std::string();
        rest = rest.substr(0, equals);
    }
    path.field = Trim(rest);
    // A field name of only blanks counts as no field.
    path.hasField = !path.field.empty();
    return path;
}

// The text after the first `words` words of the step's rest.
std::string After(const SessionStep& step, std::size_t words)
{
    // Works on the raw text and not on the split arguments, so the spacing inside the remainder
    // survives. For the rest "12 My Jobs/a b", skipping one word gives "My Jobs/a b". With too few
    // words the result is empty.
    std::string_view rest = step.rest;
    for (std::size_t i = 0; i < words; ++i) {
        const std::size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            return {};
        const std::size_t end = rest.find_first_of(" \t", start);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    return Trim(rest);
}

std::optional<std::int64_t> Int(std::string_view text, std::int64_t lo, std::int64_t hi)
{
    std::int64_t value = 0;
    // The number has to fill the whole text, so "12a" and "" give nothing, and so does a parsed
    // value below `lo` or above `hi`. Callers pass the limits of the type they cast to, which
    // keeps the cast from changing the value.
    if (text.empty() ||
        std::from_chars(text.data(), text.data() + text.size(), value).ptr != text.data() + text.size() || value < lo ||
        value > hi)
        return std::nullopt;
    return value;
}

InfoGroup& GroupNamed(const std::string& name)
{
    if (InfoGroup* group = TheProjectInfo().FindGroupNamed(name))
        return *group;
    // Appending can move the groups in memory, so references and pointers to groups taken before a
    // call that adds one must not be used afterwards.
    TheProjectInfo().groups.push_back(InfoGroup{TheProjectInfo().NewGuid(), name, {}});
    return TheProjectInfo().groups.back();
}

// The first field with exactly this name wins. The pointer holds only until the group's fields are
// added to or removed.
InfoField* FieldNamed(InfoGroup& group, const std::string& name)
{
    for (InfoField& field : group.fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

StepOutcome Done(std::string text = {})
{
    return {true, std::move(text)};
}

StepOutcome Refused(std::string why)
{
    return {false, std::move(why)};
}

StepOutcome RunTeamwork(const SessionStep& step)
{
    ProjectTeamwork& teamwork = TheHost().project.teamwork;
    const std::string& state = step.args[0];
    // Holders from an earlier step are dropped first; only `mine` and `other` name new ones.
    teamwork.holders.clear();
    // "off" changes nothing but this flag and the holders; the status keeps its last value.
    teamwork.shared = state != "off";
    if (state == "free")
        teamwork.status = APILockableStatus_Free;
    else if (state == "mine") {
        teamwork.status = APILockableStatus_Editable;
        teamwork.holders.push_back(teamwork.me);
    } else if (state == "unavailable")
        teamwork.status = APILockableStatus_NotAvailable;
    else if (state == "server-down")
        teamwork.status = APILockableStatus_NotExist;
    else if (state == "other") {
        teamwork.status = APILockableStatus_Locked;
        // The user ids start after the state word: "other 5 7" makes 5 and 7 the holders.
        // CheckInfoStep has already established that each one parses, so the optional can be
        // unwrapped.
        for (std::size_t i = 1; i < step.args.size(); ++i)
            teamwork.holders.push_back(static_cast<std::int16_t>(*Int(step.args[i], INT16_MIN, INT16_MAX)));
    }
    return Done();
}

// Keeps "no result came back" apart from a result of 0, which is written as "0".
std::string EventResult(const std::optional<GSErrCode>& result)
{
    return result ? std::to_string(*result) : std::string("not asked for");
}

// What another user or the user does that the host tells the add-on about.
StepOutcome RunProjectEventStep(const SessionStep& step)
{
    Host& host = TheHost();
    ProjectModel& project = host.project;
    ProjectTeamwork& teamwork = project.teamwork;
    const std::string& v = step.verb;
    if (v == "teamwork-reserve" || v == "teamwork-release") {
        if (!teamwork.shared)
            return Refused("not a Teamwork project (teamwork free first)");
        const bool reserve = v == "teamwork-reserve";
        // A release has no reserving user, so 0 is sent in the notification. That fits the lower
        // limit of 1 for the id in teamwork-reserve.
        const auto user = reserve ? static_cast<std::int16_t>(*Int(step.args[0], 1, INT16_MAX)) : std::int16_t{0};
        if (reserve && user == teamwork.me)
            return Refused("that is the current user; teamwork mine reserves for them");
        // Status and holders are changed before the notification goes out, so an add-on that
        // queries them from its handler sees the new state.
        teamwork.status = reserve ? APILockableStatus_Locked : APILockableStatus_Free;
        teamwork.holders.clear();
        if (reserve)
            teamwork.holders.push_back(user);
        return Done(" -> " + EventResult(host.notifications.SendReservationChange(ProjectInfoLockableGuid(), user)));
    }
    if (v == "open-project") {
        // The project is marked closed before Close is sent, while its path, info and Teamwork
        // data are still the old ones for a handler that reads them. They are replaced between the
        // two events, and Open is sent only once everything is in place.
        project.open = false;
        const std::string closed = EventResult(host.notifications.SendProjectEvent(APINotify_Close, 0));
        const std::string path = After(step, 1);
        project.filePath = path == "untitled" ? std::string() : path;
        project.info = StandardProjectInfo();
        // A fresh object also discards the member names given by earlier teamwork-user steps.
        project.teamwork = ProjectTeamwork{};
        // The number goes into each group that has a field called "Project Number"; no such field
        // is created where it is missing.
        if (step.args[0] != "-")
            for (InfoGroup& group : project.info.groups)
                if (InfoField* field = FieldNamed(group, "Project Number"))
                    field->value = step.args[0];
        project.open = true;
        const std::string opened = EventResult(host.notifications.SendProjectEvent(APINotify_Open, 0));
        return Done(" -> Close " + closed + ", Open " + opened);
    }
    // What remains is save-project. A given path is stored before PreSave, so both events already
    // see it; without one the current path stays.
    if (!step.rest.empty())
        project.filePath = step.rest;
    const std::string preSave = EventResult(host.notifications.SendProjectEvent(APINotify_PreSave, 0));
    const std::string saved = EventResult(host.notifications.SendProjectEvent(APINotify_Save, 0));
    return Done(" -> PreSave " + preSave + ", Save " + saved);
}

std::string FromScript(const std::string& path, const std::filesystem::path& scriptFolder)
{
    std::filesystem::path full = path;
    // The path is joined and tidied as text, without looking at the disk: "../book.xlsx" with the
    // script folder /jobs/run becomes /jobs/book.xlsx. Absolute paths are left alone, and so are
    // relative ones when there is no script folder.
    if (full.is_relative() && !scriptFolder.empty())
        full = (scriptFolder / full).lexically_normal();
    return full.string();
}

// Calls the add-on's own command with `params` as its parameter block.
StepOutcome CallOwnCommand(const std::string& params)
{
    Host& host = TheHost();
    const APIModulCommandProc handler = host.registrations.CommandHandler(kSyncServiceId, kSyncServiceVersion);
    if (handler == nullptr)
        return Refused("the add-on has no command of its own to take the request");
    // The block is exactly as long as the text and gets no closing null, so the receiver has to
    // take the length from the handle's size.
    GSMemHandle block = AllocateHandle(static_cast<std::int64_t>(params.size()), true);
    if (block == nullptr)
        return Refused("no memory for the parameters");
    std::memcpy(*block, params.data(), params.size());
    // The handler is called directly and not through the event loop, so the step waits until it
    // returns. The block is freed right after that, so it is valid only during the call.
    const GSErrCode result = handler(static_cast<GSHandle>(block), nullptr, false);
    KillHandle(block);
    // A nonzero code from the handler still counts as a step that was carried out; the code
    // appears only in the text. Only a missing handler or a failed allocation refuses the step.
    return Done(" -> " + std::to_string(result));
}

// "0:North,2:East" as index and title lines; empty when it can't be read.
std::string ColumnLines(const std::string& text)
{
    std::string lines;
    std::size_t start = 0;
    // The comparison includes the size so that a trailing comma is noticed: "0:A," has size 4, the
    // second round starts at 4 with an empty item, and the whole text is refused. Empty text is
    // refused the same way in the first round.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        // The first colon splits the item, so a title may contain colons, but a comma always
        // starts the next item.
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos || colon + 1 == item.size() || !Int(item.substr(0, colon), 0, INT32_MAX))
            return {};
        // Each line begins with its newline so that the result can be appended directly to a
        // block: "0:North,2:East" becomes newline, 0, newline, North, newline, 2, newline, East.
        lines += "\n" + item.substr(0, colon) + "\n" + item.substr(colon + 1);
        start = end + 1;
    }
    return lines;
}

// These numbers are sent to the add-on as text in the generate request, so they must not be
// changed on this side alone. An unknown word gives no value, which differs from 0, the number for
// skip.
std::optional<int> PolicyOf(const std::string& word)
{
    if (word == "skip")
        return 0;
    if (word == "replace")
        return 1;
    if (word == "number")
        return 2;
    return std::nullopt;
}

StepOutcome RunDocuments(const SessionStep& step, const std::filesystem::path& scriptFolder)
{
    const std::string workbook = FromScript(step.args[0], scriptFolder);
    const std::string folder = FromScript(step.args[1], scriptFolder);
    if (step.verb == "resync-documents")
        return CallOwnCommand("resync\n" + workbook + "\n" + folder);
    // The block's lines are not in script order: generate, workbook, folder, pattern, policy
    // number, template, then an index line and a title line for each column. The script has the
    // pattern last because it may contain spaces, and After takes all that follows the fifth word.
    return CallOwnCommand("generate\n" + workbook + "\n" + folder + "\n" + After(step, 5) + "\n" +
                          std::to_string(*PolicyOf(step.args[3])) + "\n" + FromScript(step.args[2], scriptFolder) +
                          ColumnLines(step.args[4]));
}

StepOutcome RunDialog(const SessionStep& step, const std::filesystem::path& scriptFolder)
{
    // The verb itself is the first line of the block, followed by whichever paths were given.
    // Without arguments the verb is sent alone.
    std::string params = step.verb;
    for (const std::string& arg : step.args)
        params += "\n" + FromScript(arg, scriptFolder);
    return CallOwnCommand(params);
}

StepOutcome RunSync(const SessionStep& step, const std::filesystem::path& scriptFolder)
{
    // Unlike the other requests, this one has no leading keyword: the workbook path comes first,
    // then the index, then the title, which may contain spaces.
    return CallOwnCommand(FromScript(step.args[0], scriptFolder) + "\n" + step.args[1] + "\n" + After(step, 2));
}

} // namespace

bool IsInfoVerb(std::string_view verb)
{
    for (std::string_view v : kVerbs)
        if (verb == v)
            return true;
    return false;
}

// An empty result means the step is well formed. Only the wording is examined, so a group or field
// that doesn't exist is found out later, when the step runs.
std::string CheckInfoStep(const SessionStep& step)
{
    const std::string& v = step.verb;
    // The dialog steps are settled first because they are valid with no arguments, which the
    // general test below would refuse.
    if (v == "generate-dialog" || v == "resync-dialog") {
        if (step.args.size() > (v == "generate-dialog" ? 1u : 2u))
            return v == "generate-dialog" ? "generate-dialog takes at most a workbook"
                                          : "resync-dialog takes at most a workbook and a folder";
        return {};
    }
    // Past this point args[0] exists for every verb but these two, and the branches below rely on
    // that.
    if (step.args.empty() && v != "save-project" && v != "teamwork-release")
        return v + ": wrong number of arguments";
    const FieldPath path = ParsePath(step.rest);
    if (v == "info" || v == "expect-info") {
        if (path.group.empty() || !path.hasField || !path.hasValue)
            return v + " needs <group> / <field> = [value]";
    } else if (v == "info-rename") {
        // ParsePath is reused here with the new name in the place of the field.
        if (path.group.empty() || !path.hasField)
            return "info-rename needs <group> / <new name>";
    } else if (v == "info-flag") {
        const std::string& flag = step.args[0];
        // The first word is the flag, so the path is parsed from the text after it.
        const FieldPath target = ParsePath(After(step, 1));
        if ((flag != "computed" && flag != "fixed" && flag != "plain") || !target.hasField)
            return "info-flag needs computed, fixed or plain and <group> / <field>";
    } else if (v == "teamwork") {
        const std::string& s = step.args[0];
        if (s != "off" && s != "free" && s != "mine" && s != "unavailable" && s != "server-down" && s != "other")
            return "teamwork takes off, free, mine, unavailable, server-down or other";
        if (s != "other" && step.args.size() > 1)
            return "only teamwork other takes user ids";
        // Only `other` gets here with more than one argument, so for the remaining states the loop
        // does nothing.
        for (std::size_t i = 1; i < step.args.size(); ++i)
            if (!Int(step.args[i], INT16_MIN, INT16_MAX))
                return "a user id is a 16-bit number";
    } else if (v == "teamwork-user") {
        if (step.args.size() < 2 || !Int(step.args[0], INT16_MIN, INT16_MAX))
            return "teamwork-user needs a user id and a name";
    } else if (v == "teamwork-reserve") {
        if (step.args.size() != 1 || !Int(step.args[0], 1, INT16_MAX))
            return "teamwork-reserve needs the user id of another team member";
    } else if (v == "teamwork-release") {
        if (!step.args.empty())
            return "teamwork-release takes nothing";
    } else if (v == "open-project") {
        if (step.args.size() < 2)
            return "open-project needs a Project Number (or -) and a path (or untitled)";
    } else if (v == "sync-project-info") {
        if (step.args.size() < 3 || !Int(step.args[1], INT32_MIN, INT32_MAX))
            return "sync-project-info needs a workbook, a column index and a column title";
    } else if (v == "generate-documents") {
        // Six is the workbook, folder, template, policy, columns and at least one word of pattern.
        // The count is tested first, so that args[3] and args[4] exist when they are read.
        if (step.args.size() < 6 || !PolicyOf(step.args[3]) || ColumnLines(step.args[4]).empty())
            return "generate-documents needs a workbook, a folder, a template, skip, replace or number, "
                   "index:title columns and a file-name pattern";
    } else if (v == "resync-documents") {
        if (step.args.size() != 2)
            return "resync-documents needs a workbook and a folder";
    }
    return {};
}

StepOutcome RunInfoStep(const SessionStep& step, const std::filesystem::path& scriptFolder)
{
    ProjectModel& project = TheHost().project;
    const std::string& v = step.verb;
    // Parsed for every verb, though only those whose whole text is a path use it; info-flag parses
    // its own further down.
    const FieldPath path = ParsePath(step.rest);
    if (v == "project-file") {
        // An empty path is how the project model holds a project that has not been saved.
        project.filePath = step.rest == "untitled" ? std::string() : step.rest;
        return Done();
    }
    if (v == "info") {
        InfoGroup& group = GroupNamed(path.group);
        InfoField* field = FieldNamed(group, path.field);
        if (field == nullptr) {
            const GS::Guid guid = TheProjectInfo().NewGuid();
            // The group is looked up by name again after the new id is drawn, so the field is
            // added through a fresh reference and not the one taken above.
            InfoGroup& again = GroupNamed(path.group);
            again.fields.push_back(InfoField{guid, path.field, path.value, "", false, false});
        } else {
            // An existing field keeps its id and its computed and fixed flags; the script can set
            // a value even where the add-on would be refused.
            field->value = path.value;
        }
        return Done();
    }
    if (v == "info-group") {
        // GroupNamed would quietly return an existing group, so the duplicate has to be caught
        // before it is called.
        if (TheProjectInfo().FindGroupNamed(step.rest) != nullptr)
            return Refused("the group " + step.rest + " is there already");
        GroupNamed(step.rest);
        return Done();
    }
    if (v == "info-rename") {
        InfoGroup* group = TheProjectInfo().FindGroupNamed(path.group);
        if (group == nullptr)
            return Refused("no group " + path.group);
        group->name = path.field;
        return Done();
    }
    if (v == "info-remove") {
        InfoGroup* group = TheProjectInfo().FindGroupNamed(path.group);
        if (group == nullptr)
            return Refused("no group " + path.group);
        if (!path.hasField) {
            // Comparing addresses removes exactly the group that was found, even if another one
            // has the same name.
            std::erase_if(TheProjectInfo().groups, [&](const InfoGroup& g) { return &g == group; });
            return Done();
        }
        // Removes all fields of that name in the group; a count of zero means there was none, and
        // the step is refused.
        if (std::erase_if(group->fields, [&](const InfoField& f) { return f.name == path.field; }) == 0)
            return Refused("no field " + path.field + " in " + path.group);
        return Done();
    }
    if (v == "info-flag") {
        const FieldPath target = ParsePath(After(step, 1));
        InfoGroup* group = TheProjectInfo().FindGroupNamed(target.group);
        InfoField* field = group == nullptr ? nullptr : FieldNamed(*group, target.field);
        if (field == nullptr)
            return Refused("no field " + target.field + " in " + target.group);
        // Both flags are written every time, so `computed` clears `fixed` and the reverse, and
        // `plain` clears both.
        field->computed = step.args[0] == "computed";
        field->fixed = step.args[0] == "fixed";
        return Done();
    }
    if (v == "teamwork")
        return RunTeamwork(step);
    if (v == "teamwork-reserve" || v == "teamwork-release" || v == "open-project" || v == "save-project")
        return RunProjectEventStep(step);
    if (v == "teamwork-user") {
        project.teamwork.users[static_cast<std::int16_t>(*Int(step.args[0], INT16_MIN, INT16_MAX))] = After(step, 1);
        return Done();
    }
    if (v == "expect-info") {
        InfoGroup* group = TheProjectInfo().FindGroupNamed(path.group);
        InfoField* field = group == nullptr ? nullptr : FieldNamed(*group, path.field);
        if (field == nullptr)
            return Refused("Project Info has no field " + path.field + " in " + path.group);
        // The comparison is exact, including case and any extra spaces that ParsePath kept in the
        // expected value.
        if (field->value != path.value)
            return Refused("the field holds \"" + field->value + "\"");
        return Done(" -> found");
    }
    if (v == "generate-documents" || v == "resync-documents")
        return RunDocuments(step, scriptFolder);
    if (v == "generate-dialog" || v == "resync-dialog")
        return RunDialog(step, scriptFolder);
    // Every other verb of kVerbs has returned by now, which leaves sync-project-info.
    return RunSync(step, scriptFolder);
}

} // namespace HostSim
