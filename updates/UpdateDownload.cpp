/*
 * Brings a signed release offer to a checked add-on file in the staging folder. ReconsiderDownload
 * decides from the update check's answer and starts a job, which goes from curl's partial file
 * through a hash check to the cached zip, then through tar and a check of the unpacked file to the
 * staged copy. Long work runs in child processes or on background threads, and each
 * StepDownloadJob call looks once at whichever is running. A timer, an event loop tick or the
 * palette's idle makes those calls. J() holds the job and D() the published status and the clock;
 * PublishJobState carries the first into the second.
 */
#include "updates/UpdateDownload.hpp"

#include "core/BuildFacts.hpp"
#include "core/DataFolders.hpp"
#include "core/EventLog.hpp"
#include "core/FileIO.hpp"
#include "core/Text.hpp"
#include "core/Version.hpp"
#include "core/Worker.hpp"
#include "host/api/AddOnApi.hpp"
#include "platform/Files.hpp"
#include "platform/KnownFolders.hpp"
#include "platform/LockFile.hpp"
#include "platform/Process.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/Updater.hpp"
#include "updates/VersionBlock.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace Updates::UpdateDownload {

namespace {

namespace fs = std::filesystem;
using UpdateCheck::Manifest;

constexpr std::int64_t kMinuteNs = 60'000'000'000;
constexpr std::int64_t kSecondNs = 1'000'000'000;

// What a step hands to a thread of its own because it would hold the main
// thread too long (hashing a large zip, reading the unpacked add-on file,
// starting a process): the steps after it only look whether it has ended, as
// they look at a child process. Its result is a completion for the main
// thread, run with true when the job goes on, or with false when the job was
// reset meanwhile (it then only lets go of what the work made).
using Completion = std::function<void(bool live)>;

// One piece of background work at a time. The flag is shared with the thread, so it stays valid
// for both sides however long the work takes.
struct Background {
    std::shared_ptr<std::atomic<bool>> cancel;
    std::future<Completion> result;
};

// The one job of this process. A non-empty partPath or unzipPath marks something on disk that
// FailDownloadJob has to remove, so each is cleared as soon as the file or folder is gone or
// handed on.
struct RunningJob {
    // False once the job is staged, failed or reset; `state` keeps the result for readers after
    // that.
    bool active = false;
    DownloadJob job;
    DownloadJobState state;
    // Start of the present step or wait; the time limits count from here.
    std::int64_t stepSince = 0;
    Platform::LockFile lock;
    std::optional<Platform::ChildProcess> child;
    fs::path partPath;
    fs::path unzipPath;
    std::optional<Background> background;
};

struct DecisionState {
    DownloadStatus status;
    std::function<void()> listener;
    // The release the running job was started for. ReconsiderDownload compares it to tell a job to
    // be moved on from one to be replaced.
    std::string jobRelease;
    ClockMode clock = ClockMode::Timer;
    bool clockFileRead = false;
    std::uint32_t timerId = 0;
    bool timerStepRunning = false;
    // Keeps it to one pending tick, however often StartDownloadClock is called.
    bool loopTickPosted = false;
    // 0 means there was no idle step yet, so the first one isn't held back.
    std::int64_t lastIdleStep = 0;
    std::function<std::int64_t()> nowForTesting;
};

RunningJob& J()
{
    static RunningJob job;
    return job;
}

DecisionState& D()
{
    static DecisionState state;
    return state;
}

std::int64_t NowNs()
{
    if (D().nowForTesting)
        return D().nowForTesting();
    // A steady clock, so setting the computer's time neither cuts a time limit short nor stretches
    // it.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t WholeMinutesInStep()
{
    // The division rounds down: 14 minutes 59 seconds count as 14, so a limit of 15 is met after
    // 15 full minutes.
    return (NowNs() - J().stepSince) / kMinuteNs;
}

void Log(const std::string& text)
{
    Core::LogEvent("Download: " + text);
}

std::string ProcessIdText()
{
    return std::to_string(Platform::CurrentProcessId());
}

fs::path ZipPath()
{
    return J().job.cacheFolder / J().job.zipName;
}

fs::path CurlErrorFile()
{
    return J().job.stagedPath.parent_path() / "download-curl.txt";
}

std::int64_t FileSize(const fs::path& path)
{
    const Platform::FileStatus status = Platform::GetFileStatus(path);
    // A missing file, a folder or anything else not regular gives -1, which can't match a real
    // size. Callers can compare without asking first whether the file is there.
    return status.IsRegular() ? static_cast<std::int64_t>(status.size) : -1;
}

bool IsRealFolder(const fs::path& path)
{
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link that points to a folder is refused.
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::is_directory(status);
}

bool IsActiveStep(DownloadStep step)
{
    // The steps that still need a clock; once the step is another one, the timer and the event
    // loop tick stop.
    return step == DownloadStep::Waiting || step == DownloadStep::Curl || step == DownloadStep::Tar;
}

void RunInBackground(std::function<Completion(const std::atomic<bool>& cancel)> work)
{
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // std::launch::async forces a thread. Deferred work would not start by itself, and wait_for
    // would not report it as ready, so PollBackground would wait for good. The slot has to be
    // empty here: replacing a pending std::async future blocks until its work ends.
    J().background.emplace(
        Background{cancel, std::async(std::launch::async, [cancel, work = std::move(work)] { return work(*cancel); })});
}

// One look at the background work: once it has ended, its completion runs.
void PollBackground()
{
    RunningJob& j = J();
    if (j.background->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const Completion done = j.background->result.get();
    // Emptied before the completion runs, because the completion often starts the next background
    // work (a hash leads to tar, for instance) and needs the slot.
    j.background.reset();
    if (done)
        done(true);
}

// Ends the background work (a hash stops at its next block) and lets go of
// what it made.
void CancelBackground()
{
    RunningJob& j = J();
    if (!j.background)
        return;
    j.background->cancel->store(true);
    // Waits for the thread to end, so no work of the old job is still busy with its files when the
    // caller goes on. Work that doesn't look at the flag, such as a process start, is waited out.
    const Completion done = j.background->result.get();
    j.background.reset();
    if (done)
        done(false);
}

// Begins a step and restarts its time. Calling it again for the same step would push back that
// step's time limit.
void SetStep(DownloadStep step)
{
    J().state.step = step;
    J().state.reason.clear();
    J().stepSince = NowNs();
}

void ReleaseLockAndUnzip()
{
    RunningJob& j = J();
    j.lock.Close();
    if (!j.unzipPath.empty()) {
        std::error_code ec;
        fs::remove_all(j.unzipPath, ec);
        j.unzipPath.clear();
    }
}

void FailDownloadJob(const std::string& reason)
{
    RunningJob& j = J();
    // The order matters: background work ends first, then the child, and only then is the partial
    // file removed, since Windows as a rule won't delete a file that a process holds open. Called
    // from a completion, the cancel does nothing, as the slot is empty by then.
    CancelBackground();
    if (j.child) {
        j.child->Terminate(1);
        j.child.reset();
    }
    if (!j.partPath.empty()) {
        Platform::RemoveFile(j.partPath);
        j.partPath.clear();
    }
    ReleaseLockAndUnzip();
    Log(j.job.version + " failed: " + reason);
    j.state.step = DownloadStep::Failed;
    j.state.reason = reason;
    j.active = false;
}

// The replacing rename: the target is replaced in one step, never removed
// first, so a failure leaves it as it was.
bool MoveReplace(const fs::path& from, const fs::path& to)
{
    if (!Platform::EntryExists(from))
        return false;
    std::string error;
    return RenameReplacing(from, to, error);
}

// Starts the program on a thread of its own (a process start can take longer
// than a step may); `started` runs on the main thread once it is known whether
// the child is held. Without a system folder it runs at once with false. A
// job reset meanwhile lets the child go, or ends it when `endOnReset`.
void StartHiddenProcess(const fs::path& program, const std::vector<std::string>& arguments, bool endOnReset,
                        std::function<void(bool started)> started)
{
    if (program.empty()) {
        started(false);
        return;
    }
    // The program's own path comes first, as Windows programs expect their name as the first
    // argument.
    std::string commandLine = QuoteArgument(program.string());
    for (const std::string& a : arguments)
        commandLine += " " + QuoteArgument(a);
    Platform::ProcessStart start;
    start.program = program.string();
    start.commandLine = commandLine;
    start.workingFolder = program.parent_path().string();
    RunInBackground([start, endOnReset, started = std::move(started)](const std::atomic<bool>&) -> Completion {
        // std::function needs a copyable callable; the shared pointer lets the completion hold the
        // child without copying it. On the main thread the child then moves into J().
        auto child = std::make_shared<std::optional<Platform::ChildProcess>>(Platform::ChildProcess::Start(start));
        return [child, endOnReset, started](bool live) {
            if (!live) {
                if (*child && endOnReset)
                    (*child)->Terminate(1);
                return;
            }
            J().child = std::move(*child);
            // `started` sees the child in J() already, so it can set the step or fail the job
            // right away.
            started(J().child.has_value());
        };
    });
}

bool IsPartOfZip(const std::string& name, const std::string& zipName)
{
    // The 6 stands for the dot after the zip's name plus ".part". For "a.zip" the name
    // "a.zip.41.part" has 13 characters, more than 5 + 6, and leaves 13 - 5 - 6 = 2 digits, "41".
    // "a.zip..part" has just 11 and is refused here.
    if (name.size() <= zipName.size() + 6 || !name.starts_with(zipName + ".") || !name.ends_with(".part"))
        return false;
    const std::string digits = name.substr(zipName.size() + 1, name.size() - zipName.size() - 6);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}

// The partial files of the job's zip (of any process) that have its size.
std::vector<fs::path> PartsOfTheSize(const DownloadJob& job)
{
    std::vector<fs::path> parts;
    std::error_code ec;
    for (fs::directory_iterator it(job.cacheFolder, ec), end; !ec && it != end; it.increment(ec))
        if (IsPartOfZip(it->path().filename().string(), job.zipName) && FileSize(it->path()) == job.size)
            parts.push_back(it->path());
    return parts;
}

// What of the release is on disk already: the staged add-on file, the zip in
// the cache, or finished partial files that only need moving into place.
struct ReadyFiles {
    bool staged = false;
    bool zip = false;
    std::vector<fs::path> parts;
};

bool StagedFileThere(const DownloadJob& job)
{
    return !job.stagedPath.empty() && Platform::GetFileStatus(job.stagedPath).IsRegular();
}

// Whether anything could be ready, by the sizes alone: only then is it worth
// hashing (off the main thread).
bool MayBeReady(const DownloadJob& job, bool staged)
{
    return (staged && StagedFileThere(job)) || FileSize(job.cacheFolder / job.zipName) == job.size ||
           !PartsOfTheSize(job).empty();
}

// The hashes that decide it; any thread.
ReadyFiles FindReadyFiles(const DownloadJob& job, bool staged, const std::atomic<bool>& cancel)
{
    // Goes from the most finished to the least and stops at the first hit, so that a large file is
    // hashed only when nothing better was found. It works on the job passed in rather than on J(),
    // which belongs to the main thread.
    ReadyFiles ready;
    if (staged && StagedFileThere(job) &&
        UpdateCheck::CheckStagedBuild(job.stagedPath, job.version, job.binarySha256, job.archicadMajor, &cancel)
            .empty()) {
        ready.staged = true;
        return ready;
    }
    const fs::path zip = job.cacheFolder / job.zipName;
    // The size is compared first because it costs almost nothing, while the hash reads the whole
    // file.
    if (FileSize(zip) == job.size && UpdateCheck::FileSha256Hex(zip, &cancel) == job.sha256) {
        ready.zip = true;
        return ready;
    }
    for (const fs::path& part : PartsOfTheSize(job))
        if (UpdateCheck::FileSha256Hex(part, &cancel) == job.sha256)
            ready.parts.push_back(part);
    return ready;
}

// Moves the first finished partial file that can be moved to the zip path.
bool AdoptFinishedPart(const std::vector<fs::path>& parts)
{
    // A rename can fail, for instance while another process holds the file open, so the next
    // candidate gets its turn.
    for (const fs::path& part : parts)
        if (MoveReplace(part, ZipPath()))
            return true;
    return false;
}

// Looks for the ready files off the main thread; `then` gets what was found.
void LookForReadyFiles(bool staged, std::function<void(const ReadyFiles&)> then)
{
    // The job is copied into the work, so the thread doesn't read J() while the main thread may
    // change it.
    RunInBackground([job = J().job, staged, then = std::move(then)](const std::atomic<bool>& cancel) -> Completion {
        ReadyFiles ready = FindReadyFiles(job, staged, cancel);
        return [ready = std::move(ready), then](bool live) {
            if (live)
                then(ready);
        };
    });
}

bool OlderThan(const fs::path& path, std::chrono::hours limit)
{
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    // A file whose time can't be read counts as not old and is therefore kept.
    return !ec && fs::file_time_type::clock::now() - written > limit;
}

void CleanUpdateCache()
{
    std::error_code ec;
    // The paths are collected first and removed afterwards, so the folders aren't changed while
    // they are being walked.
    std::vector<fs::path> gone;
    for (fs::directory_iterator it(J().job.cacheFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Other processes' files are included, so the age has to show that nobody needs them: 24
        // hours is far beyond the 17 minutes StepCurl allows, and the hour for unpack folders is
        // far beyond StepTar's 5 minutes.
        if (name.size() > 5 && name.ends_with(".part") && OlderThan(it->path(), std::chrono::hours(24)))
            gone.push_back(it->path());
    }
    ec.clear();
    for (fs::directory_iterator it(J().job.stagedPath.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with("unzip-") && OlderThan(it->path(), std::chrono::hours(1)))
            gone.push_back(it->path());
    }
    for (const fs::path& p : gone) {
        std::error_code ignored;
        fs::remove_all(p, ignored);
    }
}

void StartTar()
{
    RunningJob& j = J();
    // The finished zip is in the cache by now, so other waiting processes needn't wait for the
    // unpacking as well.
    j.lock.Close();
    // The process id keeps two running Archicads from unpacking into the same folder. It is
    // emptied first, because a leftover file under the same name could otherwise be taken for the
    // new build.
    j.unzipPath = j.job.stagedPath.parent_path() / ("unzip-" + ProcessIdText());
    std::error_code ec;
    fs::remove_all(j.unzipPath, ec);
    fs::create_directories(j.unzipPath, ec);
    const std::vector<std::string> args{"-x", "-f", ZipPath().string(), "-C", j.unzipPath.string()};
    // The step changes once tar is known to run, so its 5 minutes don't include the process start.
    // Tar is ended on a reset, as nothing picks up a half unpacked folder later.
    StartHiddenProcess(SystemProgram("tar.exe"), args, true, [](bool started) {
        if (!started) {
            FailDownloadJob("tar could not start");
            return;
        }
        SetStep(DownloadStep::Tar);
    });
}

void StartCurl()
{
    RunningJob& j = J();
    // The lock file lets one process at a time download into the shared cache.
    if (!j.lock.Held() && !j.lock.TryOpen(j.job.cacheFolder / ".download-lock")) {
        // StepWaiting comes back here on later steps. Setting Waiting just the first time logs the
        // message once and lets the 15 minutes in WaitForTheLock run from the start of the wait.
        if (j.state.step != DownloadStep::Waiting) {
            Log(j.job.version + ": another Archicad is downloading it; waiting");
            SetStep(DownloadStep::Waiting);
        }
        return;
    }
    // The process id in the name keeps this file apart from other processes' partial files, yet
    // IsPartOfZip still recognizes it for all of them.
    j.partPath = j.job.cacheFolder / (j.job.zipName + "." + ProcessIdText() + ".part");
    Platform::RemoveFile(j.partPath);
    Platform::RemoveFile(CurlErrorFile());
    std::vector<std::string> args{"--fail", "--silent", "--show-error"};
    // Holds curl to https when the release is on an https address; a server with another scheme,
    // as a test may set, goes without.
    if (j.job.zipUrl.starts_with("https://")) {
        args.emplace_back("--proto");
        args.emplace_back("=https");
    }
    // The 900 seconds bound one transfer, and curl counts anew for each of the two retries.
    // StepCurl's 17 minutes bound the run as a whole. The size limit comes from the manifest, and
    // StepCurl checks the size again by itself.
    const std::vector<std::string> rest{"--connect-timeout",
                                        "30",
                                        "--max-time",
                                        "900",
                                        "--retry",
                                        "2",
                                        "--max-filesize",
                                        std::to_string(j.job.size),
                                        "-A",
                                        j.job.userAgent,
                                        "--stderr",
                                        CurlErrorFile().string(),
                                        "-o",
                                        j.partPath.string(),
                                        j.job.zipUrl};
    args.insert(args.end(), rest.begin(), rest.end());
    // Curl is not ended on a reset: it may finish its partial file, which a later job can find by
    // size and hash and adopt.
    StartHiddenProcess(SystemProgram("curl.exe"), args, false, [](bool started) {
        RunningJob& job = J();
        if (!started) {
            // No curl ran, so there is no partial file for FailDownloadJob to remove.
            job.partPath.clear();
            FailDownloadJob("curl could not start");
            return;
        }
        Log(job.job.version + " from " + job.job.zipUrl);
        SetStep(DownloadStep::Curl);
    });
}

std::string ReadCurlErrorLine()
{
    std::string text;
    // Without a readable file the text is empty, and StepCurl then logs just the failure with
    // curl's exit code.
    if (!Core::ReadWholeFile(Core::WideToUtf8(CurlErrorFile()), text))
        return {};
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string StageFiles(const DownloadJob& job, const fs::path& unpacked);
void FailAfterRemovingUnzip(const std::string& reason);

void StageBuild()
{
    RunningJob& j = J();
    std::string relative = j.job.buildPath;
    const fs::path unpacked = j.unzipPath / Core::Utf8ToPath(relative);
    std::error_code ec;
    // The unpacked entry itself has to be a regular file: a link under the build's name would lead
    // the check and the move to something outside the zip.
    const fs::file_status status = fs::symlink_status(unpacked, ec);
    if (ec || !fs::is_regular_file(status)) {
        FailAfterRemovingUnzip("the zip has no build for Archicad " + std::to_string(j.job.archicadMajor));
        return;
    }
    // The check, the moves into place and the removal of the unpack folder
    // (a large release's files take a while to delete) run off the main
    // thread; the job's state changes when they are done.
    RunInBackground([job = j.job, unpacked, unzip = j.unzipPath](const std::atomic<bool>& cancel) -> Completion {
        // Checked before the move, so a file that fails doesn't reach the staging place and an
        // older staged build stays there.
        std::string reason =
            UpdateCheck::CheckStagedBuild(unpacked, job.version, job.binarySha256, job.archicadMajor, &cancel);
        // A reset during the check ends the work here, without staging for a job that is gone.
        if (reason.empty() && !cancel.load())
            reason = StageFiles(job, unpacked);
        std::error_code ignored;
        // Done for success, failure and reset alike, so the folder doesn't stay behind when the
        // completion returns early.
        fs::remove_all(unzip, ignored);
        return [reason](bool live) {
            if (!live)
                return;
            RunningJob& running = J();
            // The folder is gone already; clearing the path keeps FailDownloadJob and
            // ReleaseLockAndUnzip from removing it a second time on the main thread.
            running.unzipPath.clear();
            if (!reason.empty()) {
                FailDownloadJob(reason);
                return;
            }
            Log(running.job.version + " staged and checked");
            ReleaseLockAndUnzip();
            running.state.step = DownloadStep::Staged;
            running.state.reason.clear();
            running.active = false;
        };
    });
}

// Moves the checked add-on file into the staging place and removes the zips of
// other releases from the cache; a reason when the move fails. Any thread.
std::string StageFiles(const DownloadJob& job, const fs::path& unpacked)
{
    fs::path transient = job.stagedPath;
    transient += ".new";
    // Two renames: the first brings the file next to its target as ".new", the second replaces the
    // target. If either fails, stagedPath still holds what it held before.
    if (!MoveReplace(unpacked, transient) || !MoveReplace(transient, job.stagedPath))
        return "could not stage it";
    std::error_code ec;
    // Runs after the moves, so a failed staging leaves the other zips alone. The job's own zip
    // stays in the cache, where FindReadyFiles can use it again.
    for (fs::directory_iterator it(job.cacheFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("TALVERO-One-") && name.ends_with(".zip") && name != job.zipName)
            Platform::RemoveFile(it->path());
    }
    return {};
}

// The exit code of a child that has ended, or nullopt while it runs; -1 without one.
std::optional<int> PollChild()
{
    RunningJob& j = J();
    // Callers take -1 for a failed exit, so a job that lost its child fails instead of waiting
    // forever.
    if (!j.child)
        return -1;
    // A wait of 0 milliseconds is a mere look, so the main thread isn't held up.
    const std::optional<int> code = j.child->Wait(std::chrono::milliseconds(0));
    if (!code)
        return std::nullopt;
    j.child.reset();
    return *code;
}

// Tries the lock again; fails once 15 minutes have passed without it.
void WaitForTheLock()
{
    RunningJob& j = J();
    StartCurl();
    // StartCurl may have failed the job or got the lock, so the state is looked at again. With the
    // lock just taken the step still reads Waiting, but the background slot is filled with curl's
    // start, and that must not count as a timeout.
    if (j.active && j.state.step == DownloadStep::Waiting && !j.background && WholeMinutesInStep() >= 15)
        FailDownloadJob("another download did not finish");
}

void StepWaiting()
{
    // Sizes alone are looked at on each step; hashing starts once a file of the right size shows
    // up. Staged files are left out, as StartDownloadJob has looked for one already.
    if (!MayBeReady(J().job, false)) {
        WaitForTheLock();
        return;
    }
    LookForReadyFiles(false, [](const ReadyFiles& ready) {
        if (ready.zip || AdoptFinishedPart(ready.parts)) {
            Log(J().job.version + ": the other download is there");
            StartTar();
            return;
        }
        WaitForTheLock();
    });
}

void KeepTheZip(const std::string& sha);

void StepCurl()
{
    RunningJob& j = J();
    const std::optional<int> code = PollChild();
    if (!code) {
        // The last resort for a curl that doesn't end by itself. While curl runs, its partial file
        // is measured on each step as well.
        if (WholeMinutesInStep() >= 17)
            FailDownloadJob("the download took too long");
        // A server that sends more than the signed size is ended at once.
        else if (FileSize(j.partPath) > j.job.size)
            FailDownloadJob("the zip has the wrong size");
        return;
    }
    if (*code != 0) {
        const std::string line = ReadCurlErrorLine();
        if (!line.empty())
            Log(line);
        FailDownloadJob("the download failed (curl " + std::to_string(*code) + ")");
        return;
    }
    const std::int64_t size = FileSize(j.partPath);
    // Applies when the own partial file is gone but a zip of the right size is in the cache. Both
    // signs are needed; the hash below then decides.
    if (size < 0 && FileSize(ZipPath()) == j.job.size) {
        // Another process may have taken the finished file into the cache.
        RunInBackground([zip = ZipPath(), sha = j.job.sha256](const std::atomic<bool>& cancel) -> Completion {
            const bool same = UpdateCheck::FileSha256Hex(zip, &cancel) == sha;
            return [same](bool live) {
                if (!live)
                    return;
                if (!same) {
                    FailDownloadJob("the zip has the wrong size");
                    return;
                }
                // The file now belongs to the cache, so a later failure has nothing of this
                // process to remove.
                J().partPath.clear();
                Log(J().job.version + ": another Archicad took the finished download into the cache");
                StartTar();
            };
        });
        return;
    }
    // A size of -1 for a missing file fails here too, so the hash below gets a file of the
    // expected length.
    if (size != j.job.size) {
        FailDownloadJob("the zip has the wrong size");
        return;
    }
    RunInBackground([part = j.partPath](const std::atomic<bool>& cancel) -> Completion {
        const std::string sha = UpdateCheck::FileSha256Hex(part, &cancel);
        return [sha](bool live) {
            if (live)
                KeepTheZip(sha);
        };
    });
}

// The downloaded zip, hashed: kept in the cache and unpacked when it is the
// signed release's.
void KeepTheZip(const std::string& sha)
{
    RunningJob& j = J();
    // The hash comes from the signed manifest, so nothing is unpacked from a zip that differs from
    // the release. On a mismatch partPath is still set, and FailDownloadJob deletes the file.
    if (sha != j.job.sha256) {
        FailDownloadJob("the zip does not match the signed manifest");
        return;
    }
    const bool moved = MoveReplace(j.partPath, ZipPath());
    const fs::path part = j.partPath;
    // Cleared even when the move failed: the file has the right hash, so it is left in place, and
    // the next job can adopt it instead of downloading again.
    j.partPath.clear();
    if (!moved) {
        FailDownloadJob("could not keep the zip");
        return;
    }
    Log("downloaded " + j.job.zipName);
    StartTar();
}

// A failure after tar began: what it unpacked is removed off the main thread first.
void FailAfterRemovingUnzip(const std::string& reason)
{
    // The step stays Tar until the removal has ended. StepDownloadJob just polls the background
    // work in that time, so StepTar isn't entered without a child.
    RunInBackground([unzip = J().unzipPath, reason](const std::atomic<bool>&) -> Completion {
        std::error_code ignored;
        fs::remove_all(unzip, ignored);
        return [reason](bool live) {
            if (!live)
                return;
            J().unzipPath.clear();
            FailDownloadJob(reason);
        };
    });
}

void StepTar()
{
    const std::optional<int> code = PollChild();
    if (!code) {
        if (WholeMinutesInStep() >= 5) {
            J().child->Terminate(1);
            // Let go here because PollChild leaves a child that is still running in place.
            J().child.reset();
            FailAfterRemovingUnzip("unpacking the zip took too long");
        }
        return;
    }
    if (*code == 0)
        StageBuild();
    else
        FailAfterRemovingUnzip("could not unpack the zip (tar " + std::to_string(*code) + ")");
}

void KillDownloadTimer()
{
    // 0 stands for no timer, so a second call does nothing and StartDownloadClock can set a new
    // one later.
    if (D().timerId != 0) {
        SystemKillTimer(D().timerId);
        D().timerId = 0;
    }
}

void OnDownloadTimer()
{
    DecisionState& d = D();
    // Drops a timer call that arrives while an earlier one is still inside its step, so steps
    // don't nest.
    if (d.timerStepRunning)
        return;
    d.timerStepRunning = true;
    // No exception may pass through the system's timer callback, and the flag below has to be
    // cleared even after one, or later timer calls would all be dropped.
    try {
        StepDownloadJob();
    } catch (...) {}
    d.timerStepRunning = false;
    if (!IsActiveStep(GetDownloadJobState().step))
        KillDownloadTimer();
}

void PostLoopTick();

void DownloadClockStep()
{
    // Cleared first, since PostLoopTick posts nothing while the flag is set and the chain would
    // end here.
    D().loopTickPosted = false;
    StepDownloadJob();
    if (IsActiveStep(GetDownloadJobState().step))
        PostLoopTick();
}

void PostLoopTick()
{
    if (D().loopTickPosted)
        return;
    D().loopTickPosted = true;
    // The work just sleeps for a second; the step itself is the completion. This gives about the
    // timer's pace without a timer.
    Core::PostWork(
        "download clock", [] { std::this_thread::sleep_for(std::chrono::seconds(1)); }, &DownloadClockStep);
}

} // namespace

// ---- the job ----

fs::path UpdatesFolder()
{
    // An empty path means there is no usable folder. BuildDownloadJob then leaves both of its
    // paths empty, and StartDownloadJob fails with that reason.
    const std::optional<fs::path> appData = Platform::AppDataFolder();
    if (!appData)
        return {};
    fs::path folder = *appData;
    for (const char* part : {"TALVERO", "TALVERO One", "Updates"}) {
        folder /= part;
        // A link anywhere on the way could send staged files elsewhere.
        std::error_code ec;
        // A part that doesn't exist yet is not a link, so a first run gets its path;
        // StartDownloadJob makes the folders.
        if (fs::is_symlink(fs::symlink_status(folder, ec)))
            return {};
    }
    return folder;
}

fs::path StagingFolder()
{
    const fs::path updates = UpdatesFolder();
    if (updates.empty())
        return {};
    // One folder per major version, as each needs its own build. BuildDownloadJob forms the same
    // name for stagedPath, so the two have to change together.
    return updates / ("Archicad " + std::to_string(Core::HostMajorVersion()));
}

std::string DownloadUserAgent()
{
    return "TALVERO-One/" + RunningVersion() + " (Archicad " + std::to_string(Core::HostMajorVersion()) + "; Windows)";
}

DownloadJob BuildDownloadJob(const Manifest& m)
{
    DownloadJob job;
    job.version = m.latest;
    const std::string base = UpdateCheck::ManifestUrl();
    // The zip's path is relative to the manifest's folder: "a/b.zip" becomes
    // "/download/one/a/b.zip" on the server, and the part after the last "/", "b.zip", is its name
    // in the cache.
    job.zipUrl = base.substr(0, base.rfind('/') + 1) + m.zipPath;
    const std::size_t slash = m.zipPath.rfind('/');
    job.zipName = slash == std::string::npos ? m.zipPath : m.zipPath.substr(slash + 1);
    job.size = m.zipSize;
    job.sha256 = m.zipSha256;
    job.buildPath = m.thisBuild.path;
    job.binarySha256 = m.thisBuild.binarySha256;
    job.archicadMajor = static_cast<std::int32_t>(Core::HostMajorVersion());
    job.userAgent = DownloadUserAgent();
    const fs::path updates = UpdatesFolder();
    if (!updates.empty()) {
        job.cacheFolder = updates / "cache";
        job.stagedPath = updates / ("Archicad " + std::to_string(job.archicadMajor)) / "TALVERO-One.apx";
    }
    return job;
}

std::string QuoteArgument(std::string_view text)
{
    // Follows the Windows rule that backslashes are special only before a quote. A quote after one
    // backslash gets 1 * 2 + 1 = 3 of them, while the backslashes in C:\a\b stay single.
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

fs::path SystemProgram(std::string_view name)
{
    const std::optional<fs::path> system = Platform::SystemFolder();
    if (!system || !Platform::GetFileStatus(*system).IsDirectory())
        return {};
    // The full path inside the system folder keeps a program of the same name elsewhere on the
    // search path from being started. An empty result makes StartHiddenProcess report that nothing
    // started.
    return *system / name;
}

void ResetDownloadJob()
{
    RunningJob& j = J();
    // A staged or failed job is no longer active, so its state stays readable after a stop.
    if (!j.active)
        return;
    CancelBackground();
    // The unpack folder is left on disk here; CleanUpdateCache removes it once it is an hour old.
    if (j.child && j.state.step == DownloadStep::Tar)
        j.child->Terminate(1);
    j.child.reset(); // a running curl goes on and finishes its partial file
    j.lock.Close();
    j.active = false;
    j.state = DownloadJobState{DownloadStep::Idle, "", ""};
}

void StartDownloadJob(const DownloadJob& job)
{
    ResetDownloadJob();
    RunningJob& j = J();
    j.child.reset();
    j.partPath.clear();
    j.unzipPath.clear();
    j.job = job;
    j.active = true;
    // The step reads Curl from the start, even while files on disk are still being hashed, so the
    // job counts as downloading and the clock runs. StepCurl isn't reached in that time, as
    // StepDownloadJob polls the filled background slot first.
    j.state = DownloadJobState{DownloadStep::Curl, job.version, ""};
    j.stepSince = NowNs();
    if (job.cacheFolder.empty() || job.stagedPath.empty()) {
        FailDownloadJob("its folder for updates is unknown");
        return;
    }
    std::error_code ec;
    // Errors are not read from `ec`: a folder that exists is fine, and the IsRealFolder test below
    // decides, which also refuses links.
    fs::create_directories(job.cacheFolder, ec);
    fs::create_directories(job.stagedPath.parent_path(), ec);
    if (!IsRealFolder(job.cacheFolder) || !IsRealFolder(job.stagedPath.parent_path())) {
        FailDownloadJob("its folder for updates can't be made");
        return;
    }
    // Comes before the search, so old partial files are gone and aren't offered as candidates.
    CleanUpdateCache();
    if (!MayBeReady(job, true)) {
        StartCurl();
        return;
    }
    LookForReadyFiles(true, [](const ReadyFiles& ready) {
        RunningJob& running = J();
        if (ready.staged) {
            Log(running.job.version + " is staged already");
            ReleaseLockAndUnzip();
            running.state.step = DownloadStep::Staged;
            running.state.reason.clear();
            running.active = false;
        } else if (ready.zip) {
            Log(running.job.version + ": the zip is in the cache already");
            StartTar();
        } else if (AdoptFinishedPart(ready.parts)) {
            Log(running.job.version + ": took a finished download from the cache");
            StartTar();
        } else {
            StartCurl();
        }
    });
}

const DownloadJobState& StepDownloadJob()
{
    // Background work goes first: while it runs the step's own code is skipped, since that expects
    // a child or a settled state.
    if (J().active && J().background) {
        PollBackground();
    } else if (J().active) {
        switch (J().state.step) {
        case DownloadStep::Waiting: StepWaiting(); break;
        case DownloadStep::Curl: StepCurl(); break;
        case DownloadStep::Tar: StepTar(); break;
        default: break;
        }
    }
    return J().state;
}

const DownloadJobState& GetDownloadJobState()
{
    return J().state;
}

std::string CheckStagedCopy(const DownloadJob& job)
{
    // The text is the reason against the staged copy, and an empty text means it passed. The check
    // runs on the caller's thread and can't be cancelled.
    if (job.stagedPath.empty() || !Platform::GetFileStatus(job.stagedPath).IsRegular())
        return "nothing staged";
    return UpdateCheck::CheckStagedBuild(job.stagedPath, job.version, job.binarySha256, job.archicadMajor);
}

std::string CheckStagedForRelease(const Manifest& m)
{
    return CheckStagedCopy(BuildDownloadJob(m));
}

std::string CheckStagedForManifest()
{
    return CheckStagedForRelease(UpdateCheck::GetManifest());
}

// ---- the decision and the clock ----

void SetDownloadStatus(DownloadStatusType type, const std::string& version, const std::string& message)
{
    DownloadStatus& s = D().status;
    // The same status again tells nobody, so callers may publish on every step.
    if (s.type == type && s.version == version && s.message == message)
        return;
    // Stored before the listener is called, so a listener that reads GetDownloadStatus sees the
    // new value.
    s = DownloadStatus{type, version, message};
    if (D().listener)
        D().listener();
}

void SetDownloadListener(std::function<void()> listener)
{
    D().listener = std::move(listener);
}

const DownloadStatus& GetDownloadStatus()
{
    return D().status;
}

void PublishJobState(const DownloadJobState& state)
{
    switch (state.step) {
    case DownloadStep::Waiting:
    case DownloadStep::Curl:
    case DownloadStep::Tar: SetDownloadStatus(DownloadStatusType::Downloading, state.version, ""); break;
    case DownloadStep::Staged: SetDownloadStatus(DownloadStatusType::Staged, state.version, ""); break;
    case DownloadStep::Failed:
        SetDownloadStatus(DownloadStatusType::DownloadFailed, state.version, state.reason);
        break;
    // Idle publishes nothing: a job that was reset leaves the last status standing.
    case DownloadStep::Idle: break;
    }
}

bool IsDownloadIdle()
{
    const DownloadStatusType t = D().status.type;
    // A failed download counts as idle, while Downloading, Staged and Declined do not.
    return t == DownloadStatusType::None || t == DownloadStatusType::NotHere || t == DownloadStatusType::DownloadFailed;
}

bool UpdatesBySelf()
{
    return UpdatesBySelfFlag();
}

void ReconsiderDownload()
{
    using UpdateCheck::ReleaseVerdict;
    const UpdateCheck::UpdateStatus& status = UpdateCheck::GetUpdateStatus();
    const Manifest& manifest = UpdateCheck::GetManifest();
    const bool downloading = D().status.type == DownloadStatusType::Downloading;
    // Only a signed answer carries the path, size and hashes a job needs. A download under way
    // keeps its status when the answer is missing or unsigned.
    if (!(status.hasAnswer && status.verdict == ReleaseVerdict::NewerAvailable && status.signedAnswer)) {
        if (!downloading)
            SetDownloadStatus(DownloadStatusType::None, "", "");
        return;
    }
    const std::string& latest = manifest.latest;
    // A withdrawn running version overrides the don't-install choice, but not a set go-back
    // version.
    if (!GoBackVersion().empty() ||
        (UpdateCheck::DontInstallCovers(latest, DontInstallVersion()) && !status.thisVersionWithdrawn)) {
        SetDownloadStatus(DownloadStatusType::Declined, latest, "");
        return;
    }
    // The copy in the Add-Ons folder is that release already, or a newer one.
    // When the running version was withdrawn, the older release offered in
    // its place is fetched like an upgrade: only that very release counts.
    const std::string installed = InstalledVersion();
    // With 2.3 installed and 2.2 offered there is normally nothing to fetch. Once the running 2.3
    // is withdrawn, 2.2 is fetched unless 2.2 itself is installed.
    if (!installed.empty() &&
        (status.thisVersionWithdrawn ? installed == latest : Core::CompareVersions(installed, latest) >= 0)) {
        if (!downloading)
            SetDownloadStatus(DownloadStatusType::None, "", "");
        return;
    }
    // The same release is in progress, so its job is moved on; starting it again would throw the
    // progress away. For another release StartDownloadJob below resets the old job.
    if (downloading && D().jobRelease == latest) {
        PublishJobState(StepDownloadJob());
        StartDownloadClock();
        return;
    }
    if (CheckStagedForRelease(manifest).empty()) {
        SetDownloadStatus(DownloadStatusType::Staged, latest, "");
        return;
    }
    StartDownloadJob(BuildDownloadJob(manifest));
    D().jobRelease = latest;
    // Published at once, since the job may have failed already, for instance when its folders
    // can't be made.
    PublishJobState(GetDownloadJobState());
    StartDownloadClock();
}

void StartDownloadClock()
{
    DecisionState& d = D();
    // The file is read once and the choice is kept, since this function is called again on each
    // idle step.
    if (!d.clockFileRead) {
        d.clockFileRead = true;
        std::string text;
        const std::string product = Core::ProductFolder();
        if (!product.empty())
            Core::ReadWholeFile(Core::WideToUtf8(Core::Utf8ToPath(product) / "test-clock.txt"), text);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        if (text == "eventloop")
            d.clock = ClockMode::EventLoop;
        else if (text == "idle")
            d.clock = ClockMode::IdleOnly;
        if (!text.empty())
            Log("test-clock.txt says \"" + text + "\": the job is moved on by " +
                (d.clock == ClockMode::EventLoop  ? "the event loop"
                 : d.clock == ClockMode::IdleOnly ? "the palette's idle only"
                                                  : "a timer"));
    }
    if (!IsActiveStep(GetDownloadJobState().step))
        return;
    // Calling this again is harmless: a pending tick or a set timer isn't doubled. In the idle
    // mode nothing is started, and StepDownloadOnIdle does the moving.
    if (d.clock == ClockMode::EventLoop) {
        PostLoopTick();
    } else if (d.clock == ClockMode::Timer && d.timerId == 0) {
        d.timerId = SystemSetTimer(1000, &OnDownloadTimer);
        if (d.timerId == 0)
            Log("no timer (" + std::to_string(static_cast<unsigned>(errno)) + "); the palette's idle moves the job on");
    }
}

void StepDownloadOnIdle()
{
    DecisionState& d = D();
    if (d.status.type != DownloadStatusType::Downloading)
        return;
    const std::int64_t now = NowNs();
    // At most one step a second, however often the palette idles.
    if (d.lastIdleStep != 0 && now - d.lastIdleStep < kSecondNs)
        return;
    d.lastIdleStep = now;
    // The timer and the tick move the job without publishing it, so this is where their progress
    // reaches the status and the listener. The status still reads Downloading after they have
    // ended the job, which lets this last call through.
    PublishJobState(StepDownloadJob());
    StartDownloadClock();
}

void StopDownload()
{
    // The timer goes first, so it can't call for a step once the job is reset.
    KillDownloadTimer();
    ResetDownloadJob();
}

void SetDownloadClockForTesting(std::function<std::int64_t()> nowNs)
{
    D().nowForTesting = std::move(nowNs);
}

void ResetDownloadForTesting()
{
    ResetDownloadJob();
    J().child.reset();
    J().partPath.clear();
    J().unzipPath.clear();
    J().state = DownloadJobState();
    // The test's clock is carried over, so its time goes on across the reset.
    auto clock = std::move(D().nowForTesting);
    D() = DecisionState();
    D().nowForTesting = std::move(clock);
}

std::int64_t DownloadChildIdForTesting()
{
    return J().child ? J().child->Id() : 0;
}

void SetDownloadStatusForTesting(DownloadStatus status)
{
    // Unlike SetDownloadStatus, this doesn't call the listener.
    D().status = std::move(status);
}

} // namespace Updates::UpdateDownload
