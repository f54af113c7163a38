/*
 * Carries out one installer request: takes the lock in the cache folder, fetches and unpacks the
 * release unless the request is Go Back, then settles or swaps the copy in each target folder.
 * Folders this process can write are changed at once; the rest are gathered into one plan for a
 * single administrator step. Targets still in play are then read again from disk, and that reading
 * decides success. A failure that stops the whole job goes into the job's error, one folder's
 * failure into its target's message, and an empty message is what lets the later steps go on.
 */
#include "updates/InstallerJob.hpp"

#include "core/DataFolders.hpp"
#include "core/FileIO.hpp"
#include "core/Text.hpp"
#include "core/Version.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/LocalTime.hpp"
#include "platform/LockFile.hpp"
#include "platform/Process.hpp"
#include "platform/UserReach.hpp"
#include "updates/AdministratorStep.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/VersionBlock.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

namespace Updates::Installer {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One minute more than the --max-time of 300 s given to curl, so a slow transfer is normally ended
// by curl itself, with an exit code to report. A retry starts curl's count anew and can still run
// into this limit, which gives -1.
constexpr auto kCurlLimit = 360000ms;
constexpr auto kTarLimit = 300000ms;
constexpr auto kAdministratorLimit = 300000ms;
constexpr int kMaxAdministratorLines = 200;
constexpr std::string_view kLockName = ".installer-lock";

std::string Sha256Of(const fs::path& path)
{
    return UpdateCheck::FileSha256Hex(path);
}

// Gives an empty text when the time can't be converted or formatted, so the callers need no error
// path. A normal result such as "2031-04-05 14:07:09" has 19 characters and fits the buffer with
// its closing NUL.
std::string LocalTimeText()
{
    const std::time_t now = Platform::WallClockNow();
    std::tm local{};
    if (!Platform::ToLocalTime(now, local))
        return {};
    char text[32];
    return std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) > 0 ? text : std::string();
}

// The error is dropped: a file still held open may leave part of the folder behind, and the job
// goes on regardless. A folder that isn't there counts as emptied.
void EmptyFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void WriteResultLine(const InstallJob& job, const InstallTarget& target, const std::string& toVersion)
{
    // The file goes into a folder per major beside the cache folder, not into it: with a cache at
    // "X/cache", Archicad 27 gets "X/Archicad 27/last-swap.txt".
    const fs::path folder =
        Core::Utf8ToPath(job.cacheFolder).parent_path() / ("Archicad " + std::to_string(target.major));
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Four fields parted by bars, for example "admin|1.2.0|1.3.0|2031-04-05 14:07:09". A failed
    // clock leaves the last field empty but keeps its bar. A failed write is ignored, because the
    // swap itself is already done and must not be reported as failed.
    const std::string line = "admin|" + target.fromVersion + "|" + toVersion + "|" + LocalTimeText() + "\n";
    (void)Core::WriteFileAtomic(Core::WideToUtf8(folder / "last-swap.txt"), line);
}

// The build, checked, in place of the installed copy of `installed` (empty:
// none), with the folder never left without an installed copy where a
// replacing rename can be had.
std::string PutBuildInPlace(const fs::path& folder, const fs::path& build, const std::string& sha256,
                            const std::string& installed)
{
    // The build is first copied under its waiting name in the Add-Ons folder itself, so the last
    // step is a rename within one folder and not a long copy over the installed file. What an
    // earlier run left under that name goes first.
    const fs::path incoming = NewCopyPath(folder);
    Platform::RemoveFile(incoming);
    std::error_code ec;
    fs::copy_file(build, incoming, fs::copy_options::overwrite_existing, ec);
    // The bytes are on the device before any rename. Otherwise a power cut could leave the
    // installed name pointing at a file whose contents were never written.
    if (!ec)
        ec = Platform::FlushFileToDevice(incoming);
    if (ec) {
        Platform::RemoveFile(incoming); // a partial copy of a full disk
        return "the new copy could not be written (" + ec.message() + ")";
    }
    NoteSwapStep("wrote the new copy");
    // The copy is hashed, not the unpacked build again: the build passed its check before the copy
    // was made, and this also catches bytes changed or damaged on the way.
    if (Sha256Of(incoming) != sha256) {
        Platform::RemoveFile(incoming);
        return "the new copy does not match the signed manifest";
    }
    std::string error;
    if (installed.empty()) {
        // The caller saw no version, so whatever stands under the installed name now can't be
        // retired by version. The new copy is withdrawn instead of being renamed over it.
        if (Platform::EntryExists(InstalledCopyPath(folder))) {
            Platform::RemoveFile(incoming);
            return "the installed copy\u2019s version can\u2019t be read";
        }
        if (RenameReplacing(incoming, InstalledCopyPath(folder), error)) {
            NoteSwapStep("put the new copy in place");
            return {};
        }
        Platform::RemoveFile(incoming);
        return "the new copy could not take its place (" + error + ")";
    }
    error = ReplaceInstalledCopy(folder, incoming, installed);
    // A new copy left beside a missing installed one is the next run's to
    // settle; beside the installed one it goes.
    if (!error.empty() && Platform::EntryExists(InstalledCopyPath(folder)))
        Platform::RemoveFile(incoming);
    return error;
}

// Go Back in a folder the user may change: the retired copy of `goBack` in
// place of the installed `installed`.
std::string GoBackInFolder(const fs::path& folder, const std::string& installed, const std::string& goBack)
{
    // A version that gives no retired file name can't be swapped, and neither can equal versions:
    // one file would then be both the copy to retire and the copy to bring back.
    if (RetiredFileName(installed).empty() || RetiredFileName(goBack).empty() || installed == goBack)
        return "the versions to swap can\u2019t be read";
    const fs::path back = RetiredCopyPath(folder, goBack);
    // The retired copy must be a plain file under its own name. A link is refused even when it
    // leads to a file, since the rename would put the link in place and not the add-on.
    if (Platform::IsLinkOrReparsePoint(back) || !Platform::GetFileStatus(back).IsRegular())
        return "version " + goBack + " is no longer there";
    const std::string error = ReplaceInstalledCopy(folder, back, installed);
    return error.empty() ? std::string() : "version " + goBack + " could not take its place (" + error + ")";
}

} // namespace

// Only joins paths and touches no disk. With an empty folder it gives the bare file name, which
// the link check for the administrator step relies on.
fs::path AdministratorLogPath(const std::string& addOnsFolder)
{
    return Core::Utf8ToPath(addOnsFolder) / "TALVERO-One-as-administrator.log";
}

void AppendJobLog(InstallJob& job, const std::string& line)
{
    if (!job.log.empty())
        job.log += '\n';
    job.log += line;
}

// The arguments go onto the command line as they are, so each caller quotes its own paths. An
// empty program path gives -1, the same answer as a start that failed, so callers need only
// compare with 0.
int RunSystemTool(const fs::path& program, const std::string& arguments, std::chrono::milliseconds limit)
{
    if (program.empty())
        return -1;
    Platform::ProcessStart start;
    start.program = Core::WideToUtf8(program);
    start.commandLine = Core::DoubleQuoted(Core::WideToUtf8(program)) + " " + arguments;
    const std::optional<int> code = Platform::RunProcess(start, limit);
    return code ? *code : -1;
}

std::string DownloadRelease(InstallJob& job, const fs::path& zipPath)
{
    std::error_code ec;
    fs::create_directories(zipPath.parent_path(), ec);
    // A zip kept by an earlier run is used again only when its hash is the manifest's; a damaged
    // or outdated one under the same name is downloaded anew and replaced.
    if (fs::exists(zipPath, ec) && Sha256Of(zipPath) == job.zipSha256) {
        AppendJobLog(job, "Installer: the zip is in the cache already");
        return {};
    }
    const fs::path part = zipPath.parent_path() / (job.zipFileName + "-installer.part");
    // Removed first, so that what is measured and hashed below can only come from this download.
    fs::remove(part, ec);
    // Redirects are not followed: the zip comes from where the signed
    // manifest says, over the manifest's own scheme.
    std::string args = "--fail --silent --show-error --connect-timeout 30 --max-time 300 --retry 1";
    // With --proto =https curl refuses every other scheme. It is added only for an https address,
    // because any other address would fail under it.
    if (job.zipUrl.starts_with("https://"))
        args += " --proto =https";
    args += " -A " + Core::DoubleQuoted(job.userAgent) + " -o " + Core::DoubleQuoted(Core::WideToUtf8(part)) + " " +
            Core::DoubleQuoted(job.zipUrl);
    const int code = RunSystemTool(UpdateDownload::SystemProgram("curl.exe"), args, kCurlLimit);
    if (code != 0)
        return "the download failed (curl " + std::to_string(code) + ")";
    // The size is compared before the hash, which spares reading a whole file that was cut short.
    // The error is tested first, as the size means nothing when it could not be read.
    const std::uintmax_t size = fs::file_size(part, ec);
    if (ec || static_cast<std::int64_t>(size) != job.zipSize)
        return "the zip has the wrong size";
    if (Sha256Of(part) != job.zipSha256)
        return "the zip does not match the signed manifest";
    std::string error;
    // The zip gets its final name only after both checks, so an interrupted download never stands
    // under the name that the cache test looks at.
    if (!RenameReplacing(part, zipPath, error))
        return "could not keep the zip";
    AppendJobLog(job, "Installer: downloaded " + job.zipFileName);
    return {};
}

std::string UnzipRelease(const fs::path& zipPath, const fs::path& folder)
{
    // Emptied before unpacking, so a build left by a stopped run can't be taken for one from this
    // zip. The folder is then made again because tar's -C needs one that exists.
    EmptyFolder(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const int code = RunSystemTool(UpdateDownload::SystemProgram("tar.exe"),
                                   "-x -f " + Core::DoubleQuoted(Core::WideToUtf8(zipPath)) + " -C " +
                                       Core::DoubleQuoted(Core::WideToUtf8(folder)),
                                   kTarLimit);
    return code == 0 ? std::string() : "could not unzip";
}

// Tells a zip without a build for this major from a build with other bytes, since the user sees
// the text. Being in a checked zip is not enough: the build must also match the hash of its own
// target.
std::string CheckBuildAgainstManifest(const fs::path& build, const InstallTarget& target)
{
    std::error_code ec;
    if (!fs::exists(build, ec))
        return "the zip has no build for Archicad " + std::to_string(target.major);
    if (Sha256Of(build) == target.buildSha256)
        return {};
    return "the build for Archicad " + std::to_string(target.major) + " does not match the signed manifest";
}

void AppendAdministratorLog(InstallJob& job, std::string_view bytes)
{
    int added = 0;
    std::size_t at = 0;
    while (added < kMaxAdministratorLines && at < bytes.size()) {
        // Without a further LF the search gives npos, which is cut to the end of the text; the
        // next start then lies past the end and stops the loop. "a \r\n\nb" thus adds "a" and "b",
        // and skipped empty lines don't count towards the limit.
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        AppendJobLog(job, "Installer: as administrator: " + std::string(line));
        ++added;
    }
}

void ReadAdministratorLog(InstallJob& job, const fs::path& path, fs::file_time_type notBefore)
{
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    // A file that is missing or older than the given time is passed over in silence: the log only
    // helps diagnosis, and the outcome is decided by reading the folders.
    if (ec || written < notBefore)
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    AppendAdministratorLog(job, bytes.str());
}

namespace {

// The folders that go to the administrator, in one plan.
struct AdministratorRoad {
    AdministratorPlan plan;
    // These point into the job's own target list, so that list must not grow or move until the
    // administrator step has ended. A target is entered together with its folder in the plan.
    std::vector<InstallTarget*> targets;
    std::string labels;
};

// Whether the administrator may be asked to change `folder`: empty when so
// (`resolved` is then the folder with every link on the way resolved), else
// the folder's message. The elevated step works only in folders the user
// can't change, and among names that are no links.
std::string CheckFolderForAdministrator(const InstallTarget& target, const std::vector<std::string>& names,
                                        fs::path& resolved)
{
    const std::string label = "Archicad " + std::to_string(target.major);
    const fs::path folder = Core::Utf8ToPath(target.addOnsFolder);
    const Platform::FolderReachInfo reach = Platform::ExamineFolderReach(folder);
    if (reach.reach == Platform::FolderReach::NotAFolder)
        return "the Add-Ons folder of " + label + " can\u2019t be reached";
    // A folder the user can change is never handed to the elevated step, even when writing to it
    // fails just now. A held copy is told apart, because closing the other program cures that.
    if (reach.reach == Platform::FolderReach::Users) {
        if (IsInstalledCopyHeld(folder))
            return "the copy in " + label + " is held open by another program: close it, then try again";
        return "the Add-Ons folder of " + label +
               " can\u2019t be written, and it is yours: no administrator is asked for it";
    }
    // The resolved path is what gets checked here and what the plan receives later, so both speak
    // of the same folder even when the configured path runs through links.
    if (std::string reason = CheckAdminFolder(std::to_string(target.major), Core::WideToUtf8(reach.resolved));
        !reason.empty())
        return reason;
    // The fixed names the step may touch, taken from the path helpers with an empty folder; the
    // caller adds the retired names of this target. Empty names are skipped below, so callers may
    // pass unused ones without testing them.
    std::vector<std::string> all = {std::string(InstalledCopyPath("").filename().string()),
                                    NewCopyPath("").filename().string(), SwapRecordPath("").filename().string(),
                                    AdministratorLogPath("").filename().string()};
    all.insert(all.end(), names.begin(), names.end());
    for (const std::string& name : all) {
        if (!name.empty() && Platform::IsLinkOrReparsePoint(reach.resolved / name))
            return "the Add-Ons folder of " + label + " holds a link named " + name +
                   ": the administrator step doesn\u2019t follow links";
    }
    resolved = reach.resolved;
    return {};
}

AdminLeftover Leftover(const SwapLeftover& pending, bool settleOnly)
{
    return {pending.putBack, pending.removeRecord, pending.removeNew, settleOnly};
}

void AddToRoad(AdministratorRoad& road, InstallTarget& target)
{
    // The labels read "Archicad 27", then "Archicad 27 and 28", and a third target gives "Archicad
    // 27 and 28 and 29".
    road.targets.push_back(&target);
    road.labels +=
        road.labels.empty() ? "Archicad " + std::to_string(target.major) : " and " + std::to_string(target.major);
}

// A swap stopped halfway in the folder: settled here when the folder is the
// user's, else handed to the administrator step with the folder's commands.
// The copy is read as it is once settled.
InstalledCopy ReadSettledCopy(InstallJob& job, const InstallTarget& target, bool writable, SwapLeftover& pending)
{
    const fs::path folder = Core::Utf8ToPath(target.addOnsFolder);
    pending = FindSwapLeftover(folder);
    const std::string label = "Archicad " + std::to_string(target.major);
    if (pending.Any() && writable) {
        std::string done;
        const std::string error = SettleSwapLeftover(folder, pending, done);
        AppendJobLog(job, "Installer: " + label + ": " + (error.empty() ? done : error));
        // Cleared even when settling failed. In a writable folder nothing is left for the
        // administrator, and the copy read next shows what really stands there.
        pending = {};
    }
    InstalledCopy copy = InstalledCopyInfo(folder);
    // The copy that the administrator will put back counts as installed already, with its version.
    // Without this an update would find nothing to update while the installed name is empty.
    if (!pending.putBack.empty()) {
        copy.found = true;
        copy.version = pending.version;
    }
    return copy;
}

// One swap at a time in a folder this process changes itself, among all
// Archicads (the swap at quit takes the same lock).
std::optional<AddOnsFolderLock> LockFolder(const fs::path& folder, bool writable)
{
    // No lock is taken for a folder that goes to the administrator. Callers must therefore tell
    // "no lock needed" (empty) from "lock not got" (present but not held).
    if (!writable)
        return std::nullopt;
    return std::optional<AddOnsFolderLock>(std::in_place, folder, std::chrono::seconds(10));
}

// Either swaps the retired copy in at once, or adds one entry to the plan, or leaves a message or
// the nothing-to-do mark. The folder lock lives until the return, so it covers both the settling
// and the swap.
void PrepareGoBack(InstallJob& job, InstallTarget& target, AdministratorRoad& road)
{
    const std::string label = "Archicad " + std::to_string(target.major);
    const fs::path folder = Core::Utf8ToPath(target.addOnsFolder);
    const bool writable = IsFolderWritable(folder);
    const std::optional<AddOnsFolderLock> folderLock = LockFolder(folder, writable);
    if (folderLock && !folderLock->Held()) {
        target.message = "another Archicad is changing the Add-Ons folder of " + label;
        return;
    }
    SwapLeftover pending;
    const InstalledCopy copy = ReadSettledCopy(job, target, writable, pending);
    if (!copy.found || copy.version.empty()) {
        target.message = "the copy in " + label + " can\u2019t be read";
        return;
    }
    if (copy.version == target.goBackVersion) {
        // Back already (a run stopped before its end): what it left is settled.
        if (!pending.Any()) {
            target.nothingToDo = true;
            return;
        }
        // The version is right but the leftovers still need the administrator. The entry goes
        // among the install folders with no build and the settle-only mark, and the target's old
        // version stays empty, so no result line is written for it.
        AdminInstallFolder settle{std::to_string(target.major), "", "", "", "", {}, Leftover(pending, true)};
        fs::path resolved;
        target.message = CheckFolderForAdministrator(target, {pending.putBack}, resolved);
        if (!target.message.empty())
            return;
        settle.folder = Core::WideToUtf8(resolved);
        road.plan.installFolders.push_back(settle);
        AddToRoad(road, target);
        return;
    }
    target.fromVersion = copy.version;
    if (writable) {
        target.message = GoBackInFolder(folder, target.fromVersion, target.goBackVersion);
        return;
    }
    AdminGoBackFolder entry{std::to_string(target.major), "", RetiredFileName(target.fromVersion),
                            RetiredFileName(target.goBackVersion), Leftover(pending, false)};
    fs::path resolved;
    target.message = CheckFolderForAdministrator(
        target, {entry.currentRetiredName, entry.backRetiredName, pending.putBack}, resolved);
    if (!target.message.empty())
        return;
    entry.folder = Core::WideToUtf8(resolved);
    road.plan.goBackFolders.push_back(entry);
    AddToRoad(road, target);
}

// The build is checked before the folder is locked or read, so a bad build leaves the folder
// untouched, leftovers included. The rest decides between nothing to do, a swap here, and an entry
// in the plan.
void PrepareInstall(InstallJob& job, InstallTarget& target, const fs::path& unpack, AdministratorRoad& road)
{
    const std::string label = "Archicad " + std::to_string(target.major);
    const fs::path folder = Core::Utf8ToPath(target.addOnsFolder);
    const fs::path build = unpack / Core::Utf8ToPath(target.buildPath);
    target.message = CheckBuildAgainstManifest(build, target);
    if (!target.message.empty())
        return;
    const bool writable = IsFolderWritable(folder);
    const std::optional<AddOnsFolderLock> folderLock = LockFolder(folder, writable);
    if (folderLock && !folderLock->Held()) {
        target.message = "another Archicad is changing the Add-Ons folder of " + label;
        return;
    }
    SwapLeftover pending;
    const InstalledCopy copy = ReadSettledCopy(job, target, writable, pending);
    bool settleOnly = false;
    if (job.kind == InstallKind::Install) {
        if (copy.found) {
            target.message = label + " has a TALVERO One already";
            return;
        }
    } else {
        // A folder whose stopped swap waits for the administrator is not left
        // alone: the step settles it on its way.
        if (!pending.Any() && InstalledCopyMatches(folder, target.buildSha256)) {
            target.nothingToDo = true;
            return;
        }
        if (!copy.found) {
            target.message = label + " has no TALVERO One to update";
            return;
        }
        if (copy.version.empty()) {
            target.message = "the copy in " + label + " can\u2019t be read";
            return;
        }
        // An installed 1.4.0 is not replaced by a release 1.3.0: an update never goes down in
        // version. Equal versions with other bytes are left alone as well.
        if (Core::CompareVersions(copy.version, job.version) >= 0) {
            if (!pending.Any()) {
                target.nothingToDo = true;
                return;
            }
            settleOnly = true;
        } else {
            target.fromVersion = copy.version;
        }
    }
    const std::vector<std::string> remove = RetiredCopiesToRemove(copy.retired, target.fromVersion, job.version);
    if (writable) {
        target.message = PutBuildInPlace(folder, build, target.buildSha256, target.fromVersion);
        // Old retired copies are deleted only after the new one is in place. When the swap fails
        // they all stay, so a copy to go back to isn't lost.
        if (target.message.empty())
            DeleteRetiredCopies(folder, remove);
        return;
    }
    AdminInstallFolder entry{std::to_string(target.major),
                             "",
                             Core::WideToUtf8(build),
                             target.buildSha256,
                             target.fromVersion.empty() ? std::string() : RetiredFileName(target.fromVersion),
                             {},
                             Leftover(pending, settleOnly)};
    for (const std::string& v : remove) {
        // A settle-only entry puts no new copy in, so it deletes no retired ones either.
        if (!settleOnly)
            entry.retiredNamesToDelete.push_back(RetiredFileName(v));
    }
    std::vector<std::string> names = entry.retiredNamesToDelete;
    names.push_back(entry.installedRetiredName);
    names.push_back(pending.putBack);
    fs::path resolved;
    target.message = CheckFolderForAdministrator(target, names, resolved);
    if (!target.message.empty())
        return;
    entry.folder = Core::WideToUtf8(resolved);
    road.plan.installFolders.push_back(entry);
    AddToRoad(road, target);
}

void RunAdministratorRoad(InstallJob& job, AdministratorRoad& road)
{
    // Past this test at least one of the two folder lists has an entry, because each target is
    // added right after its folder. That is what makes taking the first element below valid.
    if (road.targets.empty())
        return;
    // The log goes into the first folder of the step, which the user can't
    // change (so nobody can plant a link there for the elevated command to
    // write through) and which was found to be there.
    road.plan.logPath = Core::WideToUtf8(AdministratorLogPath(
        !road.plan.installFolders.empty() ? road.plan.installFolders[0].folder : road.plan.goBackFolders[0].folder));
    // A text from the planning means the step can't be run as planned; the user is then not asked
    // at all, and the text is handled like a failure of the step itself.
    std::string text = PlanAdministratorStep(road.plan);
    if (text.empty()) {
        const fs::file_time_type started = fs::file_time_type::clock::now();
        const std::string command = BuildAdministratorCommand(road.plan);
        AppendJobLog(job, "Installer: asks for an administrator for " + road.labels + " (" +
                              std::to_string(command.size()) + " characters)");
        text = RunAdministratorStep(command, kAdministratorLimit);
        // The log is read where the elevated command wrote it, and only when
        // this run wrote it.
        ReadAdministratorLog(job, road.plan.logPath, started - 2s);
    }
    // One step serves all its folders, so its failure is put on each of them, and none is read
    // again afterwards.
    if (!text.empty()) {
        AppendJobLog(job, "Installer: the administrator step: " + text);
        for (InstallTarget* target : road.targets)
            target->message = text;
    }
}

// Success is taken from the folders and not from the steps' own reports, which also covers an
// elevated step that ended without an error but changed nothing. Targets with a message or nothing
// to do are passed over.
void VerifyTargets(InstallJob& job)
{
    for (InstallTarget& target : job.targets) {
        if (!target.message.empty() || target.nothingToDo)
            continue;
        const std::string label = "Archicad " + std::to_string(target.major);
        const fs::path folder = Core::Utf8ToPath(target.addOnsFolder);
        std::string toVersion;
        if (job.kind == InstallKind::GoBack) {
            toVersion = target.goBackVersion;
            if (InstalledCopyInfo(folder).version != target.goBackVersion)
                target.message = "version " + target.goBackVersion + " did not come back in " + label;
        } else {
            toVersion = job.version;
            if (!InstalledCopyMatches(folder, target.buildSha256))
                target.message = "the copy in " + label + " was not replaced";
        }
        // A first install has no old version and so gets no result line; only a swap from one
        // version to another does.
        if (target.message.empty() && !target.fromVersion.empty())
            WriteResultLine(job, target, toVersion);
    }
}

} // namespace

void RunInstallJob(InstallJob& job)
{
    const fs::path cache = Core::Utf8ToPath(job.cacheFolder);
    if (job.cacheFolder.empty()) {
        job.error = "the installer has no cache folder";
        return;
    }
    std::error_code ec;
    fs::create_directories(cache, ec);
    // One job at a time among this user's Archicads: they share the part
    // file, the unpack folder and the Add-Ons folders.
    Platform::LockFile lock;
    // The lock object lives until the function returns, so it also covers the administrator step
    // and the final clearing of the unpack folder.
    if (!lock.TryOpen(cache / kLockName)) {
        job.error = "another Archicad is installing TALVERO One at the moment: try again once it is done";
        return;
    }
    fs::path unpack;
    if (job.kind != InstallKind::GoBack) {
        const fs::path zip = cache / job.zipFileName;
        job.error = DownloadRelease(job, zip);
        if (!job.error.empty())
            return;
        unpack = cache / ("install-" + job.version);
        job.error = UnzipRelease(zip, unpack);
        if (!job.error.empty()) {
            EmptyFolder(unpack);
            return;
        }
    }

    AdministratorRoad road;
    road.plan.systemFolder = AdministratorSystemFolder();
    for (InstallTarget& target : job.targets) {
        if (job.kind == InstallKind::GoBack)
            PrepareGoBack(job, target, road);
        else
            PrepareInstall(job, target, unpack, road);
    }
    // Must come after the loop, which fills the plan, and before the check of the targets. The
    // unpack folder has to outlast it, since the plan names the builds by their paths in there.
    RunAdministratorRoad(job, road);
    VerifyTargets(job);
    if (!unpack.empty())
        EmptyFolder(unpack);
}

} // namespace Updates::Installer
