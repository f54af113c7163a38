#include "updates/DownloadJobShared.hpp"

#include "core/DataFolders.hpp"
#include "core/EventLog.hpp"
#include "core/FileIO.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/VersionBlock.hpp"

#include <chrono>

namespace Updates::UpdateDownload {

namespace fs = std::filesystem;

// curl's exit code for a download larger than --max-filesize.
constexpr int kCurlFileTooLarge = 63;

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

std::int64_t WholeMinutesInStep()
{
    return (Platform::SteadyNanoseconds() - J().stepSince) / kMinuteNs;
}

void Log(const std::string& text)
{
    Core::LogEvent("Download: " + text);
}

std::string ProcessIdText()
{
    return std::to_string(Platform::CurrentProcessId());
}

bool IsActiveStep(DownloadStep step)
{
    return step == DownloadStep::Waiting || step == DownloadStep::Curl || step == DownloadStep::Tar;
}

namespace {

fs::path ZipPath()
{
    return J().job.cacheFolder / J().job.zipName;
}

fs::path CurlErrorFile()
{
    return J().job.stagedPath.parent_path() / "download-curl.txt";
}

void RunInBackground(Core::Job::Work work, Core::Job::Completion done)
{
    J().background = Core::Job::Start(std::move(work), std::move(done));
}

// One look at the background work: once it has ended, its completion runs
// (and may hand the next piece of work to a new job).
void PollBackground()
{
    if (!J().background.Ended())
        return;
    Core::Job ended = std::move(J().background);
    ended.Finish();
}

// Ends the background work (a hash stops at its next block) and lets go of
// what it made.
void CancelBackground()
{
    Core::Job running = std::move(J().background);
    running.Cancel();
}

void SetStep(DownloadStep step)
{
    J().state.step = step;
    J().state.reason.clear();
    J().stepSince = Platform::SteadyNanoseconds();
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
    std::string commandLine = QuoteArgument(Core::WideToUtf8(program));
    for (const std::string& a : arguments)
        commandLine += " " + QuoteArgument(a);
    Platform::ProcessStart start;
    start.program = Core::WideToUtf8(program);
    start.commandLine = commandLine;
    start.workingFolder = Core::WideToUtf8(program.parent_path());
    auto child = std::make_shared<std::optional<Platform::ChildProcess>>();
    RunInBackground([start, child](const std::atomic<bool>&) { *child = Platform::ChildProcess::Start(start); },
                    [child, endOnReset, started = std::move(started)](bool live) {
                        if (!live) {
                            if (*child && endOnReset)
                                (*child)->Terminate(1);
                            return;
                        }
                        J().child = std::move(*child);
                        started(J().child.has_value());
                    });
}

// Moves the first finished partial file that can be moved to the zip path.
bool AdoptFinishedPart(const std::vector<fs::path>& parts)
{
    for (const fs::path& part : parts)
        if (MoveReplace(part, ZipPath()))
            return true;
    return false;
}

// Looks for the ready files off the main thread; `then` gets what was found.
void LookForReadyFiles(bool staged, bool parts, std::function<void(const ReadyFiles&)> then)
{
    auto ready = std::make_shared<ReadyFiles>();
    RunInBackground([job = J().job, staged, parts,
                     ready](const std::atomic<bool>& cancel) { *ready = FindReadyFiles(job, staged, parts, cancel); },
                    [ready, then = std::move(then)](bool live) {
                        if (live)
                            then(*ready);
                    });
}

void StartTar()
{
    RunningJob& j = J();
    j.lock.Close();
    j.unzipPath = j.job.stagedPath.parent_path() / ("unzip-" + ProcessIdText());
    std::error_code ec;
    fs::remove_all(j.unzipPath, ec);
    fs::create_directories(j.unzipPath, ec);
    const std::vector<std::string> args{"-x", "-f", Core::WideToUtf8(ZipPath()), "-C", Core::WideToUtf8(j.unzipPath)};
    StartHiddenProcess(SystemProgram("tar.exe"), args, true, [](bool started) {
        if (!started) {
            FailDownloadJob("tar could not start");
            return;
        }
        SetStep(DownloadStep::Tar);
    });
}

void LaunchCurl();

// Takes the download lock, or waits for it. With the lock, what another
// process finished meanwhile (the zip, or a finished partial file it left) is
// taken before anything is downloaded again.
void StartCurl()
{
    RunningJob& j = J();
    const bool waited = j.state.step == DownloadStep::Waiting;
    if (!j.lock.Held() && !j.lock.TryOpen(j.job.cacheFolder / ".download-lock")) {
        if (!waited) {
            Log(j.job.version + ": another Archicad is downloading it; waiting");
            SetStep(DownloadStep::Waiting);
        }
        return;
    }
    if (!MayBeReady(j.job, false, true)) {
        LaunchCurl();
        return;
    }
    LookForReadyFiles(false, true, [waited](const ReadyFiles& ready) {
        const std::string& version = J().job.version;
        if (ready.zip) {
            Log(version + (waited ? ": the other download is there" : ": the zip is in the cache already"));
            StartTar();
        } else if (AdoptFinishedPart(ready.parts)) {
            Log(version + (waited ? ": the other download is there" : ": took a finished download from the cache"));
            StartTar();
        } else {
            LaunchCurl();
        }
    });
}

void LaunchCurl()
{
    RunningJob& j = J();
    j.partPath = j.job.cacheFolder / (j.job.zipName + "." + ProcessIdText() + ".part");
    Platform::RemoveFile(j.partPath);
    Platform::RemoveFile(CurlErrorFile());
    std::vector<std::string> args{"--fail", "--silent", "--show-error"};
    if (j.job.zipUrl.starts_with("https://")) {
        args.emplace_back("--proto");
        args.emplace_back("=https");
    }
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
                                        Core::WideToUtf8(CurlErrorFile()),
                                        "-o",
                                        Core::WideToUtf8(j.partPath),
                                        j.job.zipUrl};
    args.insert(args.end(), rest.begin(), rest.end());
    StartHiddenProcess(SystemProgram("curl.exe"), args, false, [](bool started) {
        RunningJob& job = J();
        if (!started) {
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
    if (!Core::ReadWholeFile(Core::WideToUtf8(CurlErrorFile()), text))
        return {};
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

void FailAfterRemovingUnzip(const std::string& reason);

void StageBuild()
{
    RunningJob& j = J();
    std::string relative = j.job.buildPath;
    const fs::path unpacked = j.unzipPath / Core::Utf8ToPath(relative);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(unpacked, ec);
    if (ec || !fs::is_regular_file(status)) {
        FailAfterRemovingUnzip("the zip has no build for Archicad " + std::to_string(j.job.archicadMajor));
        return;
    }
    // The check, the moves into place and the removal of the unpack folder
    // (a large release's files take a while to delete) run off the main
    // thread; the job's state changes when they are done.
    auto reason = std::make_shared<std::string>();
    RunInBackground(
        [job = j.job, unpacked, unzip = j.unzipPath, reason](const std::atomic<bool>& cancel) {
            *reason =
                UpdateCheck::CheckStagedBuild(unpacked, job.version, job.binarySha256, job.archicadMajor, &cancel);
            if (reason->empty() && !cancel.load())
                *reason = StageFiles(job, unpacked);
            std::error_code ignored;
            fs::remove_all(unzip, ignored);
        },
        [reason](bool live) {
            if (!live)
                return;
            RunningJob& running = J();
            running.unzipPath.clear();
            if (!reason->empty()) {
                FailDownloadJob(*reason);
                return;
            }
            Log(running.job.version + " staged and checked");
            ReleaseLockAndUnzip();
            running.state.step = DownloadStep::Staged;
            running.state.reason.clear();
            running.active = false;
        });
}

// The exit code of a child that has ended, or nullopt while it runs; -1 without one.
std::optional<int> PollChild()
{
    RunningJob& j = J();
    if (!j.child)
        return -1;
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
    if (j.active && j.state.step == DownloadStep::Waiting && !j.background.Running() && WholeMinutesInStep() >= 15)
        FailDownloadJob("another download did not finish");
}

void StepWaiting()
{
    if (!MayBeReady(J().job, false, false)) {
        WaitForTheLock();
        return;
    }
    LookForReadyFiles(false, false, [](const ReadyFiles& ready) {
        if (ready.zip) {
            Log(J().job.version + ": the other download is there");
            StartTar();
            return;
        }
        WaitForTheLock();
    });
}

void KeepTheZip(const std::string& sha);

// This process's partial file is gone, taken into the cache by another
// process: the zip there is used when it is the signed one, else the job
// fails with `reason`.
void TakeTheZipAnotherKept(const std::string& reason)
{
    RunningJob& j = J();
    if (FileSize(ZipPath()) != j.job.size) {
        FailDownloadJob(reason);
        return;
    }
    auto same = std::make_shared<bool>(false);
    RunInBackground([zip = ZipPath(), sha = j.job.sha256, same](
                        const std::atomic<bool>& cancel) { *same = UpdateCheck::FileSha256Hex(zip, &cancel) == sha; },
                    [same, reason](bool live) {
                        if (!live)
                            return;
                        J().partPath.clear();
                        if (!*same) {
                            FailDownloadJob(reason);
                            return;
                        }
                        Log(J().job.version + ": another Archicad took the finished download into the cache");
                        StartTar();
                    });
}

void StepCurl()
{
    RunningJob& j = J();
    const std::optional<int> code = PollChild();
    if (!code) {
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
        // curl's own size limit (--max-filesize, exit code 63) ends a zip
        // longer than the signed size.
        FailDownloadJob(*code == kCurlFileTooLarge ? std::string("the zip has the wrong size")
                                                   : "the download failed (curl " + std::to_string(*code) + ")");
        return;
    }
    const std::int64_t size = FileSize(j.partPath);
    if (size < 0) {
        TakeTheZipAnotherKept("the zip has the wrong size");
        return;
    }
    if (size != j.job.size) {
        FailDownloadJob("the zip has the wrong size");
        return;
    }
    auto sha = std::make_shared<std::string>();
    RunInBackground(
        [part = j.partPath, sha](const std::atomic<bool>& cancel) { *sha = UpdateCheck::FileSha256Hex(part, &cancel); },
        [sha](bool live) {
            if (live)
                KeepTheZip(*sha);
        });
}

// The downloaded zip, hashed: kept in the cache and unpacked when it is the
// signed release's.
void KeepTheZip(const std::string& sha)
{
    RunningJob& j = J();
    if (sha != j.job.sha256) {
        FailDownloadJob("the zip does not match the signed manifest");
        return;
    }
    // curl wrote it: on the device before it is renamed into the cache.
    Platform::FlushFileToDevice(j.partPath);
    if (!MoveReplace(j.partPath, ZipPath())) {
        if (!Platform::EntryExists(j.partPath)) {
            TakeTheZipAnotherKept("could not keep the zip");
            return;
        }
        j.partPath.clear();
        FailDownloadJob("could not keep the zip");
        return;
    }
    j.partPath.clear();
    Log("downloaded " + j.job.zipName);
    StartTar();
}

// A failure after tar began: what it unpacked is removed off the main thread first.
void FailAfterRemovingUnzip(const std::string& reason)
{
    RunInBackground(
        [unzip = J().unzipPath](const std::atomic<bool>&) {
            std::error_code ignored;
            fs::remove_all(unzip, ignored);
        },
        [reason](bool live) {
            if (!live)
                return;
            J().unzipPath.clear();
            FailDownloadJob(reason);
        });
}

void StepTar()
{
    const std::optional<int> code = PollChild();
    if (!code) {
        if (WholeMinutesInStep() >= 5) {
            J().child->Terminate(1);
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

} // namespace

void ResetDownloadJob()
{
    RunningJob& j = J();
    if (!j.active)
        return;
    CancelBackground();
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
    j.state = DownloadJobState{DownloadStep::Curl, job.version, ""};
    j.stepSince = Platform::SteadyNanoseconds();
    if (job.cacheFolder.empty() || job.stagedPath.empty()) {
        FailDownloadJob("its folder for updates is unknown");
        return;
    }
    std::error_code ec;
    fs::create_directories(job.cacheFolder, ec);
    fs::create_directories(job.stagedPath.parent_path(), ec);
    if (!IsRealFolder(job.cacheFolder) || !IsRealFolder(job.stagedPath.parent_path())) {
        FailDownloadJob("its folder for updates can't be made");
        return;
    }
    CleanUpdateCache(job);
    if (!MayBeReady(job, true, false)) {
        StartCurl();
        return;
    }
    LookForReadyFiles(true, false, [](const ReadyFiles& ready) {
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
        } else {
            StartCurl();
        }
    });
}

const DownloadJobState& StepDownloadJob()
{
    if (J().active && J().background.Running()) {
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

std::int64_t DownloadChildIdForTesting()
{
    return J().child ? J().child->Id() : 0;
}

} // namespace Updates::UpdateDownload
