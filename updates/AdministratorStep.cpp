/*
 * Turns an AdministratorPlan into a single cmd.exe command line that swaps add-on files in several
 * folders under one administrator prompt, and runs it. BuildAdministratorCommand first has
 * PlanAdministratorStep vet the plan, because the builders put names and paths into the command
 * without escaping them. Each folder then gets its own group: leftovers of a stopped swap are
 * settled, the swap is made, and WrapFolderCommands adds the change of folder and the log.
 * RunAdministratorStep reports only whether the process ran to its end, so how each folder fared
 * has to be read from the tagged log lines.
 */
#include "updates/AdministratorStep.hpp"

#include "core/DataFolders.hpp"
#include "core/Text.hpp"
#include "platform/Elevation.hpp"
#include "platform/KnownFolders.hpp"
#include "updates/InstalledCopies.hpp"

namespace Updates {

namespace {

// Bare names, because the commands run inside the Add-Ons folder after its cd. They hold no spaces
// and are used unquoted, so a new value must not need quotes either.
constexpr std::string_view kInstalled = "TALVERO-One.apx";
constexpr std::string_view kNew = "TALVERO-One.new";
constexpr std::string_view kRecord = "TALVERO-One.swap";
// cmd.exe accepts at most 8191 characters. The length is counted in UTF-8 bytes, never fewer than
// the UTF-16 units Windows counts, so non-ASCII paths make the rule stricter, not looser.
constexpr std::size_t kMaxCommandBytes = 8000;

std::string Tag(std::string_view label)
{
    return "[" + std::string(label) + "] ";
}

// Either case passes, since findstr later compares with /i. The digits-only rule also keeps
// characters with a meaning to cmd out of the search text.
bool IsSha256Hex(std::string_view text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// Retired names go into the commands, in one echo even without quotes, so each must pass here
// before a command is built from it.
bool IsRetiredName(std::string_view name)
{
    return ParseRetiredFileName(name);
}

// An empty putBack means there is nothing to put back. Otherwise it may only be the incoming file
// or a retired copy.
bool IsUsableLeftover(const AdminLeftover& leftover)
{
    return leftover.putBack.empty() || leftover.putBack == kNew || IsRetiredName(leftover.putBack);
}

// Every folder group, each after " & ": the body the length rule measures.
std::string FolderGroups(const AdministratorPlan& plan)
{
    std::string body;
    for (const AdminInstallFolder& entry : plan.installFolders) {
        body += " & ";
        body += WrapFolderCommands(entry.label, entry.folder, InstallFolderCommands(entry, plan.systemFolder),
                                   plan.logPath);
    }
    for (const AdminGoBackFolder& entry : plan.goBackFolders) {
        body += " & ";
        body += WrapFolderCommands(entry.label, entry.folder, GoBackFolderCommands(entry), plan.logPath);
    }
    return body;
}

// The single ">" starts the log anew for each run; everything after it appends with ">>".
std::string CommandBody(const AdministratorPlan& plan)
{
    return "echo TALVERO One: as administrator >" + Core::DoubleQuoted(plan.logPath) + FolderGroups(plan);
}

} // namespace

bool IsCmdSafePath(std::string_view text)
{
    // A closing quote right after a backslash is read by many programs as an escaped quote, so
    // "C:\Add-Ons\" would run on into the next argument. This also refuses a drive root such as
    // C:\.
    if (text.empty() || text.back() == '\\')
        return false;
    for (const char ch : text) {
        // Without the cast, the bytes of a non-ASCII letter could be negative and count as control
        // characters. Spaces and parentheses pass as well, since paths are placed inside quotes,
        // whereas "%" would be expanded even there.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127)
            return false;
        switch (c) {
        case '!':
        case '"':
        case '%':
        case '&':
        case '<':
        case '>':
        case '^':
        case '|': return false;
        default: break;
        }
    }
    return true;
}

std::string CheckAdminFolder(std::string_view label, std::string_view folder)
{
    // The label is echoed unquoted into the log, hence one to eight ASCII letters or digits and
    // nothing else.
    bool usable = !label.empty() && label.size() <= 8;
    for (const char c : label) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            usable = false;
    }
    if (!usable)
        return "a folder has no usable label";
    if (!IsCmdSafePath(folder))
        return "the Add-Ons folder of " + std::string(label) + " has a character the administrator step can\u2019t use";
    return {};
}

// The parentheses matter: in cmd, everything after "if ... command &" on the same line still
// belongs to the if, so without them the commands that follow would be skipped when the file is
// missing.
std::string DeleteIfExistsCommand(std::string_view name)
{
    return "(if exist " + Core::DoubleQuoted(name) + " del /f /q " + Core::DoubleQuoted(name) + ")";
}

// The retired name is passed bare and quoted here, while newName is put in as it comes, so a
// caller whose name needs quotes must add them first. An empty retired name means no copy is
// installed, and the incoming file is simply renamed into place, if nothing is there by then.
std::string SwapCommands(std::string_view retiredName, std::string_view newName)
{
    const std::string apx(kInstalled);
    const std::string incoming(newName);
    if (retiredName.empty())
        return "(if not exist " + apx + " ren " + incoming + " " + apx + ")";
    const std::string retired = Core::DoubleQuoted(retiredName);
    // The installed copy is copied to its retired name, then the incoming one
    // replaces it in one rename: the folder never lacks an installed copy.
    // Where that rename is refused (a file in use), the installed copy is
    // renamed away first, with the swap's record beside it until the incoming
    // one took its place (or the old one is back), so that a swap stopped in
    // between is finished or undone by the next run.
    const std::string twoRenames = DeleteIfExistsCommand(retiredName) + " & echo " + std::string(retiredName) + ">" +
                                   std::string(kRecord) + " & ren " + apx + " " + retired + " & (if not exist " + apx +
                                   " ren " + incoming + " " + apx + ") & (if not exist " + apx + " if exist " +
                                   retired + " ren " + retired + " " + apx + ") & del /f /q " + std::string(kRecord);
    // "&&" binds the copy and the move together, and "||" runs the two renames when either fails.
    // Those begin by deleting the retired name again, because the copy may already have created it
    // and ren refuses an existing target.
    return DeleteIfExistsCommand(retiredName) + " & (copy /b /y " + apx + " " + retired + " >nul && move /y " +
           incoming + " " + apx + " >nul || (" + twoRenames + "))";
}

// Each part ends in " & ", so a command must follow the result; with nothing left over it is
// empty. The order counts: the put back comes first, while the file it needs is still there, and
// only then are the record and the incoming file removed. The echo belongs to both ifs, so it is
// logged only when a put back was tried.
std::string LeftoverCommands(const AdminLeftover& leftover, std::string_view tag)
{
    const std::string apx(kInstalled);
    std::string out;
    if (!leftover.putBack.empty()) {
        const std::string from = leftover.putBack == kNew ? std::string(kNew) : Core::DoubleQuoted(leftover.putBack);
        out += "(if not exist " + apx + " if exist " + from + " ren " + from + " " + apx + " & echo " +
               std::string(tag) + "stopped swap settled with " + leftover.putBack + ") & ";
    }
    if (!leftover.putBack.empty() || leftover.removeRecord)
        out += "(if exist " + std::string(kRecord) + " del /f /q " + std::string(kRecord) + ") & ";
    // The incoming file is deleted only while an installed copy exists, as it might otherwise be
    // the last copy in the folder.
    if (leftover.removeNew)
        out += "(if exist " + std::string(apx) + " if exist " + std::string(kNew) + " del /f /q " + std::string(kNew) +
               ") & ";
    return out;
}

std::string InstallFolderCommands(const AdminInstallFolder& entry, std::string_view systemFolder)
{
    const std::string tag = Tag(entry.label);
    // A settle-only folder gets no new build, which is why PlanAdministratorStep doesn't ask for
    // its build path or hash.
    if (entry.leftover.settleOnly)
        return "echo " + tag + "start & " + LeftoverCommands(entry.leftover, tag) + "echo " + tag + "end";
    // certutil and findstr are named by full path because cmd looks in the current folder first,
    // which is the Add-Ons folder here.
    const std::string hash = Core::DoubleQuoted(std::string(systemFolder) + "\\certutil.exe") + " -hashfile " +
                             std::string(kNew) + " SHA256";
    const std::string find = Core::DoubleQuoted(std::string(systemFolder) + "\\findstr.exe") +
                             " /i /c:" + Core::DoubleQuoted(entry.binarySha256);
    const std::string removeNew = "(if exist " + std::string(kNew) + " del /f /q " + std::string(kNew) + ")";
    // The hash is printed once it matched: the log never shows the hash of
    // another file.
    std::string ok = "echo " + tag + "hash ok & " + hash + " & " + SwapCommands(entry.installedRetiredName, kNew);
    // Older copies go only once the swap has visibly worked: an installed copy is there and the
    // incoming file is gone. After a failed swap they all stay.
    if (!entry.retiredNamesToDelete.empty()) {
        ok += " & (if exist " + std::string(kInstalled) + " if not exist " + std::string(kNew) + " del /f /q";
        for (const std::string& name : entry.retiredNamesToDelete)
            ok += " " + Core::DoubleQuoted(name);
        ok += ")";
    }
    // A swap that worked leaves no incoming file, so one still present marks the failure. The
    // closing echo is needed too: it succeeds, so the "|| echo ... MISMATCH" after this group runs
    // only when the hash was not found, not when some command in here failed.
    ok += " & (if exist " + std::string(kNew) + " echo " + tag + "swap NOT done) & echo " + tag + "swap tried";
    // The build comes from the user's folder: a link there is copied as a link
    // (never read through), and only a regular file is hashed and swapped in.
    return "echo " + tag + "start & " + LeftoverCommands(entry.leftover, tag) + removeNew + " & copy /l /b /y " +
           Core::DoubleQuoted(entry.buildPath) + " " + std::string(kNew) + " & (dir /b /a:-d-l " + std::string(kNew) +
           " >nul 2>&1 && (" + hash + " | " + find + " >nul && (" + ok + ") || echo " + tag +
           "hash MISMATCH) || echo " + tag + "build NOT a regular file) & " + removeNew + " & echo " + tag + "end";
}

std::string GoBackFolderCommands(const AdminGoBackFolder& entry)
{
    const std::string tag = Tag(entry.label);
    // Quoted here because SwapCommands puts its incoming name in unchanged. In this direction the
    // retired copy plays the incoming file and the installed one takes currentRetiredName. If the
    // copy is still under its retired name afterwards, the swap did not happen.
    const std::string back = Core::DoubleQuoted(entry.backRetiredName);
    return "echo " + tag + "go back start & " + LeftoverCommands(entry.leftover, tag) + "(if exist " + back + " (" +
           SwapCommands(entry.currentRetiredName, back) + " & (if exist " + back + " echo " + tag +
           "swap NOT done) & echo " + tag + "swap tried" + ") else (echo " + tag + "nothing to go back to))" +
           " & echo " + tag + "end";
}

// "&&" keeps the commands from running in a wrong folder when cd fails. The group must end in a
// command that succeeds, as the "end" echo does, or "folder not reached" would be logged as well.
// The cd stays in force for the next group, so folder and log paths have to be absolute.
std::string WrapFolderCommands(std::string_view label, std::string_view folder, std::string_view commands,
                               std::string_view logPath)
{
    return "(cd /d " + Core::DoubleQuoted(folder) + " && (" + std::string(commands) + ") >>" +
           Core::DoubleQuoted(logPath) + " 2>&1 || echo [" + std::string(label) + "] folder not reached >>" +
           Core::DoubleQuoted(logPath) + ")";
}

// Returns the reason for the user, or an empty string when the plan can be run. The first problem
// found refuses the whole plan, folders that are in order included.
std::string PlanAdministratorStep(const AdministratorPlan& plan)
{
    if (plan.installFolders.empty() && plan.goBackFolders.empty())
        return "nothing to do";
    if (!IsCmdSafePath(plan.systemFolder))
        return "Windows\u2019 system folder is unknown";
    const std::string userFolder = "your user folder has a character the administrator step can\u2019t use";
    if (!IsCmdSafePath(plan.logPath))
        return userFolder;
    for (const AdminInstallFolder& entry : plan.installFolders) {
        if (std::string reason = CheckAdminFolder(entry.label, entry.folder); !reason.empty())
            return reason;
        if (!entry.leftover.settleOnly && !IsCmdSafePath(entry.buildPath))
            return userFolder;
        if (!entry.leftover.settleOnly && !IsSha256Hex(entry.binarySha256))
            return "the release names no usable SHA-256 for " + entry.label;
        // Empty is allowed and means that no copy is installed there.
        if (!entry.installedRetiredName.empty() && !IsRetiredName(entry.installedRetiredName))
            return "the version installed in " + entry.label + " can\u2019t be read";
        // The name this swap retires to must not be on the delete list, or the copy just set aside
        // would be removed right after the swap.
        for (const std::string& name : entry.retiredNamesToDelete) {
            if (!IsRetiredName(name) || name == entry.installedRetiredName)
                return "an older copy in " + entry.label + " has an unexpected name";
        }
        if (!IsUsableLeftover(entry.leftover))
            return "an older copy in " + entry.label + " has an unexpected name";
    }
    for (const AdminGoBackFolder& entry : plan.goBackFolders) {
        if (std::string reason = CheckAdminFolder(entry.label, entry.folder); !reason.empty())
            return reason;
        // The two names must differ: SwapCommands first deletes whatever holds the retired name,
        // which would be the very copy to go back to.
        if (!IsRetiredName(entry.currentRetiredName) || !IsRetiredName(entry.backRetiredName) ||
            entry.currentRetiredName == entry.backRetiredName || !IsUsableLeftover(entry.leftover))
            return "the versions to swap in " + entry.label + " can\u2019t be read";
    }
    if (CommandBody(plan).size() + 32 > kMaxCommandBytes)
        return "too many Archicads for one administrator step";
    return {};
}

std::string BuildAdministratorCommand(const AdministratorPlan& plan)
{
    if (!PlanAdministratorStep(plan).empty())
        return {};
    // With /s, cmd strips just the first and the last quote and leaves the inner ones alone; /d
    // skips AutoRun commands from the registry. The "done" line comes last, so its absence from
    // the log shows a run that stopped early.
    return "/d /s /c \"" + CommandBody(plan) + " & echo TALVERO One: done >>" + Core::DoubleQuoted(plan.logPath) + "\"";
}

std::string AdministratorSystemFolder()
{
    // An unknown folder becomes an empty string, which both PlanAdministratorStep and
    // RunAdministratorStep refuse.
    const std::optional<std::filesystem::path> folder = Platform::SystemFolder();
    if (!folder || folder->empty())
        return {};
    return Core::WideToUtf8(*folder);
}

std::string RunAdministratorStep(const std::string& parameters, std::chrono::milliseconds timeout)
{
    const std::string sys = AdministratorSystemFolder();
    // Empty parameters are what BuildAdministratorCommand returns for a refused plan, so such a
    // plan never reaches the prompt.
    if (sys.empty() || parameters.empty())
        return "the administrator step could not be prepared";
    const Platform::ElevatedRun run = Platform::RunElevated(sys + "\\cmd.exe", parameters, sys, timeout);
    switch (run.outcome) {
    // Empty means only that cmd.exe ended; a hash mismatch or a failed swap ends this way too.
    case Platform::ElevatedOutcome::Ended: return {};
    case Platform::ElevatedOutcome::Cancelled: return "the administrator prompt was cancelled";
    case Platform::ElevatedOutcome::CouldNotOpen:
        return "the administrator prompt could not open (" + std::to_string(run.errorCode) + ")";
    case Platform::ElevatedOutcome::NoProcess: return "the administrator step did not start";
    case Platform::ElevatedOutcome::TimedOut: return "the administrator step did not end in time";
    }
    return "the administrator step did not start";
}

} // namespace Updates
