/*
 * Carries an add-on update through one session: start-up repairs a half-done swap and reads back
 * what earlier sessions left, and quit either goes back to a retired copy or installs the staged
 * build. State lives in one in-memory struct mirrored by small one-line marker files in the
 * staging folder, so a choice made now survives to the next start. InitUpdater has to run before
 * the rest, because it sets the staging folder on which markers and the staged build depend.
 * SwapAtQuitAll acts only once NoteQuitEvent has been called. Versions found on disk are cached
 * elsewhere, hence the repeated RefreshInstalledState calls around changes.
 */
#include "updates/Updater.hpp"

#include "core/BuildFacts.hpp"
#include "core/DataFolders.hpp"
#include "core/EventLog.hpp"
#include "core/FileIO.hpp"
#include "core/Version.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/LocalTime.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/Installer.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Updates {

namespace {

namespace fs = std::filesystem;

// An empty string in goBack or dontInstall means no such choice is pending; both mirror a marker
// file, while quitSeen lasts for this session only.
struct UpdaterState {
    // Empty until InitUpdater runs, and also when no updates folder is available; markers are then
    // neither read nor written and no staged build is reported.
    fs::path stagingFolder;
    std::string goBack;
    std::string dontInstall;
    bool quitSeen = false;
    LastSwap lastSwap;
};

UpdaterState& U()
{
    static UpdaterState state;
    return state;
}

void Log(const std::string& text)
{
    Core::LogEvent("Updater: " + text);
}

// Marker files live in the staging folder; without one there are none.
std::string Marker(const char* name)
{
    if (U().stagingFolder.empty())
        return {};
    return Core::WideToUtf8(U().stagingFolder / name);
}

// With an empty staging folder this is a bare relative name, which would point into the current
// folder. Callers therefore touch the file only after StagedVersion has returned a version, since
// that function tests the folder first.
fs::path StagedPath()
{
    return U().stagingFolder / "TALVERO-One.apx";
}

void RemoveMarker(const char* name)
{
    const std::string path = Marker(name);
    if (!path.empty())
        Platform::RemoveFile(Core::Utf8ToPath(path));
}

// If the local time can't be had, the buffer stays empty. The swap line then ends in an empty
// fourth field, which ParseLastSwap still counts as a piece.
std::string LocalTimestamp()
{
    std::tm local{};
    char text[32] = "";
    if (Platform::ToLocalTime(Platform::WallClockNow(), local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Leaves the result under the name InitUpdater looks for, so the next start reports it as fresh.
// Fields are separated by bars: outcome, from, to, time and, after a failure, the error.
void WriteSwapLine(const std::string& line)
{
    const std::string path = Marker("last-swap.txt");
    if (!path.empty())
        WriteOneLineFile(path, line);
}

// How long the swap at quit waits while another Archicad changes the folder.
std::chrono::milliseconds& LockWait()
{
    static std::chrono::milliseconds wait{10000};
    return wait;
}

// Any one of three signs is enough: a swap record left behind, the installed file missing, or a
// new copy not yet moved into place. It only looks, so it can run before the folder's lock is
// taken.
bool SwapLooksInterrupted(const fs::path& folder)
{
    return Platform::EntryExists(SwapRecordPath(folder)) || !Platform::EntryExists(InstalledCopyPath(folder)) ||
           Platform::EntryExists(NewCopyPath(folder));
}

// A swap stopped halfway in the folder (a killed host, or every rename
// refused) is finished or undone, under the folder's lock.
void FinishInterrupted(const fs::path& folder)
{
    if (folder.empty())
        return;
    const SwapRepair repair = FinishInterruptedSwap(folder);
    if (!repair.done.empty() || !repair.problem.empty())
        Log(repair.LogText());
}

bool IsWithdrawnDowngrade(const std::string& staged)
{
    const UpdateCheck::UpdateStatus& status = UpdateCheck::GetUpdateStatus();
    return status.hasAnswer && status.signedAnswer && status.thisVersionWithdrawn &&
           status.verdict == UpdateCheck::ReleaseVerdict::NewerAvailable && staged == status.latest;
}

} // namespace

// "self|1.4.0|1.5.0|time" gives ok with from 1.4.0 and to 1.5.0. "failed|1.4.0|1.5.0|time|reason"
// gives ok false and the reason as error. Fewer than four pieces, as from an empty line, yields a
// default LastSwap.
LastSwap ParseLastSwap(std::string_view line)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = line.find('|', start);
        pieces.emplace_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    LastSwap swap;
    if (pieces.size() < 4)
        return swap;
    swap.ok = pieces[0] == "self" || pieces[0] == "admin";
    swap.done = swap.ok;
    swap.from = pieces[1];
    swap.to = pieces[2];
    if (pieces.size() >= 5)
        swap.error = pieces[4];
    return swap;
}

// A missing or unreadable file and an empty first line all give an empty string, so callers treat
// them alike. Trailing carriage returns and spaces go, because the result is compared with version
// strings exactly.
std::string ReadFirstLine(const std::string& path)
{
    std::string text;
    if (path.empty() || !Core::ReadWholeFile(path, text))
        return {};
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The folder may not exist before the first marker is written, so it is created here; an error
// from that is ignored and the write is still tried.
void WriteOneLineFile(const std::string& path, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(Core::Utf8ToPath(path).parent_path(), ec);
    Core::WriteFileAtomic(path, text + "\n");
}

// The order matters: the installed state is read first because it supplies the Add-Ons folder, the
// repair comes before any version is relied on, and the staging folder is set before the first
// marker is read.
void InitUpdater()
{
    UpdaterState& u = U();
    InitInstalledState();
    if (const fs::path folder = OwnAddOnsFolderPath(); !folder.empty() && SwapLooksInterrupted(folder)) {
        // A zero wait keeps start-up from stalling behind another process; the repair is then left
        // to a later start or to the quit step.
        const AddOnsFolderLock lock(folder, std::chrono::milliseconds(0));
        if (lock.Held())
            FinishInterrupted(folder);
        else
            Log("an interrupted swap in the Add-Ons folder is left for now: another Archicad is changing it, or it "
                "needs an administrator");
        RefreshInstalledState();
    }
    u.stagingFolder = UpdateDownload::StagingFolder();

    // last-swap.txt holds a result no session has read yet. Renaming it to last-swap.shown.txt
    // keeps the details for GoBackCandidate while making it fresh for one start only; if the
    // rename fails, the next start finds it and treats it as fresh again.
    const std::string line = ReadFirstLine(Marker("last-swap.txt"));
    if (!line.empty()) {
        RemoveMarker("last-swap.shown.txt");
        // The record may come from the elevated step's writer: on the device
        // before it is renamed.
        Platform::FlushFileToDevice(Core::Utf8ToPath(Marker("last-swap.txt")));
        std::string ignored;
        RenameReplacing(Core::Utf8ToPath(Marker("last-swap.txt")), Core::Utf8ToPath(Marker("last-swap.shown.txt")),
                        ignored);
        u.lastSwap = ParseLastSwap(line);
        u.lastSwap.fresh = true;
        Log("last swap " + line);
    } else {
        u.lastSwap = ParseLastSwap(ReadFirstLine(Marker("last-swap.shown.txt")));
    }
    u.dontInstall = ReadFirstLine(Marker("skip.txt"));
    u.goBack = ReadFirstLine(Marker("go-back.txt"));
    // A pending Go Back is dropped when that version is already installed or its retired copy is
    // gone, since the quit step would have nothing to bring back.
    if (!u.goBack.empty() && (u.goBack == InstalledVersion() || !HasRetiredCopy(u.goBack))) {
        RemoveMarker("go-back.txt");
        u.goBack.clear();
    }
    const std::string running = RunningVersion();
    const fs::path folder = OwnAddOnsFolderPath();
    // Old retired copies are cleared only when the fresh swap succeeded and its target is the
    // version now running, so the new build has at least loaded before earlier ones are deleted.
    if (UpdatesBySelfFlag() && u.lastSwap.fresh && u.lastSwap.ok && u.lastSwap.to == running) {
        const std::vector<std::string> list = RetiredCopiesToRemove(RetiredVersions(), "", InstalledVersion());
        if (!list.empty()) {
            DeleteRetiredCopies(folder, list);
            Log("removed the old retired copies " + JoinVersions(list));
            RefreshInstalledState();
        }
    }
    // A staged build that is not newer than the installed copy has nothing
    // left to do (the release offered in place of a withdrawn version is
    // staged again by the download when it is still offered).
    const std::string staged = StagedVersion();
    const std::string installed = InstalledVersion();
    if (!staged.empty() && !installed.empty() && Core::CompareVersions(staged, installed) <= 0) {
        Platform::RemoveFile(StagedPath());
        Log("staged " + staged + " removed: " + installed + " is installed");
    }
    std::string summary = "running " + running + " from " + OwnAddOnsFolder();
    summary += "; the file there is " + (installed.empty() ? std::string("unreadable") : installed);
    summary += UpdatesBySelfFlag() ? "; updates by itself" : "; updates need an administrator";
    summary += "; retired " + JoinVersions(RetiredVersions());
    // Read again, because the staged file may just have been removed.
    const std::string stagedNow = StagedVersion();
    summary += "; staged " + (stagedNow.empty() ? std::string("none") : stagedNow);
    if (!u.goBack.empty())
        summary += "; Go Back to " + u.goBack + " at quit";
    if (!u.dontInstall.empty())
        summary += "; Don't Install up to " + u.dontInstall;
    Log(summary);
}

void NoteQuitEvent()
{
    U().quitSeen = true;
}

// The version is read from the staged file itself on every call, so it follows removals at once.
// Empty means no staging folder, no regular file, or a version that can't be read.
std::string StagedVersion()
{
    if (U().stagingFolder.empty() || !Platform::GetFileStatus(StagedPath()).IsRegular())
        return {};
    return AddOnFileVersion(StagedPath());
}

// Tries the choices in a fixed order: a pending Go Back wins over a staged build, and at most one
// swap is made. Paths that stop without deciding leave the staged file and markers for a later
// session.
void SwapAtQuitAll()
{
    UpdaterState& u = U();
    // Without a Quit event the add-on may be unloading for another reason, so the files are left
    // as they are.
    if (!u.quitSeen) {
        Log("FreeData without a Quit event: nothing swapped");
        return;
    }
    const fs::path folder = OwnAddOnsFolderPath();
    RefreshInstalledState();
    if (!UpdatesBySelfFlag()) {
        const std::string staged = StagedVersion();
        if (!staged.empty() || !u.goBack.empty())
            Log("nothing at quit: this Add-Ons folder needs an administrator (staged " +
                (staged.empty() ? std::string("none") : staged) + ")");
        return;
    }
    // Another Archicad quitting at the same time swaps first; this one then
    // sees what it left.
    const AddOnsFolderLock lock(folder, LockWait());
    if (!lock.Held()) {
        Log("nothing at quit: another Archicad is changing this Add-Ons folder");
        return;
    }
    // Repair and refresh come after the lock is held, because another process may have changed the
    // folder during the wait and the versions read earlier could be stale.
    FinishInterrupted(folder);
    RefreshInstalledState();
    const std::string staged = StagedVersion();
    const std::string installed = InstalledVersion();
    if (installed.empty()) {
        Log("nothing at quit: the installed copy can't be read");
        return;
    }
    if (!u.goBack.empty() && u.goBack == installed) {
        // Gone back already (by another Archicad of this version).
        RemoveMarker("go-back.txt");
        return;
    }
    if (!u.goBack.empty()) {
        const std::string error = SwapAtQuit(folder, installed, u.goBack);
        if (error.empty()) {
            WriteSwapLine("self|" + installed + "|" + u.goBack + "|" + LocalTimestamp());
            Log("went back to " + u.goBack + " at quit; " + installed + " retired");
            RemoveMarker("go-back.txt");
        } else {
            // The go-back marker stays after a failure, so the next start picks it up and its quit
            // tries again while the retired copy exists.
            WriteSwapLine("failed|" + installed + "|" + u.goBack + "|" + LocalTimestamp() + "|" + error);
            Log("Go Back to " + u.goBack + " failed: " + error);
        }
        return;
    }
    if (staged.empty())
        return;
    if (staged == installed) {
        Platform::RemoveFile(StagedPath());
        Log("staged " + staged + " is installed already; removed");
        return;
    }
    const UpdateCheck::UpdateStatus& status = UpdateCheck::GetUpdateStatus();
    UpdateCheck::StagedBuildFacts facts;
    facts.runningVersion = RunningVersion();
    facts.stagedVersion = staged;
    facts.signedAnswer = status.hasAnswer && status.signedAnswer;
    facts.verdict = status.verdict;
    facts.latest = status.latest;
    facts.thisVersionWithdrawn = status.thisVersionWithdrawn;
    facts.dontInstallVersion = u.dontInstall;
    std::string reason;
    // An empty reason means the staged file passed the check against the manifest. Without a
    // signed answer there is nothing to check against, and downloadAllowed keeps its default.
    if (facts.signedAnswer) {
        reason = UpdateDownload::CheckStagedForManifest();
        facts.downloadAllowed = reason.empty();
    }
    // An older build goes, unless it is the release offered in place of a
    // withdrawn running version: that one installs like an upgrade.
    if (Core::CompareVersions(staged, installed) < 0 && !IsWithdrawnDowngrade(staged)) {
        Platform::RemoveFile(StagedPath());
        Log("staged " + staged + " removed: " + installed + " is installed");
        return;
    }
    // Verdict 1 keeps the file for a later quit, 2 deletes it, and any other value goes on to
    // install.
    switch (UpdateCheck::StagedBuildVerdict(facts)) {
    case 1:
        Log("staged " + staged + " kept, not installed (" +
            (facts.signedAnswer ? std::string("Don't Install") : std::string("no signed answer to check it against")) +
            ")");
        return;
    case 2:
        Platform::RemoveFile(StagedPath());
        Log("staged " + staged +
            " removed: " + (reason.empty() ? std::string("not the release the signed manifest offers now") : reason));
        return;
    default: break;
    }
    // The manifest's hash goes along with the staged path, so the installing step has the expected
    // content to compare with and not just a version.
    const std::string error =
        InstallStagedCopy(folder, StagedPath(), UpdateCheck::GetManifest().thisBuild.binarySha256, installed);
    if (error.empty()) {
        // The staged file is deleted only after success; a failed install leaves it for another
        // attempt.
        Platform::RemoveFile(StagedPath());
        WriteSwapLine("self|" + installed + "|" + staged + "|" + LocalTimestamp());
        Log("installed " + staged + " at quit; " + installed + " kept as " + installed + ".retired");
    } else {
        WriteSwapLine("failed|" + installed + "|" + staged + "|" + LocalTimestamp() + "|" + error);
        Log("installing " + staged + " at quit failed: " + error);
    }
}

const LastSwap& GetLastSwap()
{
    return U().lastSwap;
}

// Running and installed 1.5.0 after a swap from 1.4.0 gives 1.4.0. Running 1.4.0 while 1.5.0 is
// already installed gives 1.4.0, the running version. A last swap that went downwards gives none,
// nor does a Go Back already waiting.
std::string GoBackCandidate()
{
    const UpdaterState& u = U();
    if (!u.goBack.empty())
        return {};
    const std::string running = RunningVersion();
    const std::string installed = InstalledVersion();
    std::string candidate;
    if (installed.empty() || installed == running) {
        if (u.lastSwap.ok && u.lastSwap.to == running && Core::CompareVersions(u.lastSwap.from, u.lastSwap.to) < 0)
            candidate = u.lastSwap.from;
    } else if (Core::CompareVersions(installed, running) > 0) {
        candidate = running;
    }
    // Whatever was picked still needs its retired copy on disk and must not be on the manifest's
    // withdrawn list.
    const auto& withdrawn = UpdateCheck::GetManifest().withdrawn;
    if (candidate.empty() || !HasRetiredCopy(candidate) ||
        std::find(withdrawn.begin(), withdrawn.end(), candidate) != withdrawn.end())
        return {};
    return candidate;
}

// A folder this process can change gets a deferred Go Back: the choice is stored and SwapAtQuitAll
// carries it out. Otherwise the installer starts at once, and neither the marker nor Don't Install
// is set here.
std::string GoBack()
{
    const std::string candidate = GoBackCandidate();
    if (candidate.empty())
        return "Go Back: nothing to go back to";
    if (UpdatesBySelfFlag()) {
        U().goBack = candidate;
        const std::string path = Marker("go-back.txt");
        if (!path.empty())
            WriteOneLineFile(path, candidate);
        // Don't Install covers the higher of the installed and the latest known version, or the
        // release just left would be put back by the next update. With 1.5.0 installed and 1.6.0
        // latest it becomes 1.6.0; with no latest known it stays 1.5.0.
        std::string skipTo = InstalledVersion();
        const std::string& latest = UpdateCheck::GetUpdateStatus().latest;
        if (!latest.empty() && Core::CompareVersions(latest, skipTo) > 0)
            skipTo = latest;
        SetDontInstall(skipTo);
        Log("Go Back to " + candidate + " at quit; Don't Install up to " + skipTo);
        return "Go Back: " + candidate + " comes back when you quit";
    }
    // The installer runs it through the administrator step at once.
    Installer::StartGoBack(candidate);
    return "Go Back to " + candidate + ": asking for an administrator";
}

// Also clears Don't Install, because GoBack set it as part of the same choice and it would
// otherwise go on holding updates back.
std::string CancelGoBack()
{
    if (U().goBack.empty())
        return "Cancel Go Back: none waiting";
    RemoveMarker("go-back.txt");
    U().goBack.clear();
    SetDontInstall("");
    Log("Go Back cancelled");
    return "Go Back cancelled";
}

// An empty version clears the choice and its marker. An unchanged value returns early, with no
// file write or log line.
void SetDontInstall(const std::string& version)
{
    UpdaterState& u = U();
    if (version == u.dontInstall)
        return;
    u.dontInstall = version;
    if (!version.empty()) {
        const std::string path = Marker("skip.txt");
        if (!path.empty())
            WriteOneLineFile(path, version);
        Log("Don't Install up to " + version);
    } else {
        RemoveMarker("skip.txt");
        Log("Don't Install cleared");
    }
}

std::string GoBackVersion()
{
    return U().goBack;
}

std::string DontInstallVersion()
{
    return U().dontInstall;
}

void SetLastSwapForTesting(LastSwap swap)
{
    U().lastSwap = std::move(swap);
}

void SetSwapLockWaitForTesting(std::chrono::milliseconds wait)
{
    LockWait() = wait;
}

// Resets the in-memory state only; marker files and the lock wait stay as they are.
void ResetUpdaterForTesting()
{
    U() = UpdaterState();
}

} // namespace Updates
