/*
 * Decides whether the release named in the update manifest should be fetched, and keeps the
 * fetching job moving until it ends. ReconsiderDownload weighs the update answer, the user's
 * refusals and the installed copy, then starts or steps the job, publishes its state as a status
 * and starts the clock. The clock is a one-second timer, a chain of posted ticks, or the palette's
 * idle alone; it needs an active job, so it starts after StartDownloadJob. Ticks only move the job
 * on, while the idle step also publishes where it stands. Everything here shares the one
 * DecisionState behind D().
 */
#include "updates/DownloadJobShared.hpp"

#include "core/DataFolders.hpp"
#include "core/FileIO.hpp"
#include "core/Version.hpp"
#include "core/Worker.hpp"
#include "host/api/AddOnApi.hpp"
#include "platform/Clock.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/Updater.hpp"

#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>

namespace Updates::UpdateDownload {

namespace {

using UpdateCheck::Manifest;

void KillDownloadTimer()
{
    if (D().timerId != 0) {
        SystemKillTimer(D().timerId);
        D().timerId = 0;
    }
}

void OnDownloadTimer()
{
    DecisionState& d = D();
    // A step that lets timer messages through would enter this procedure again; the flag turns the
    // inner call away, so steps never nest here.
    if (d.timerStepRunning)
        return;
    d.timerStepRunning = true;
    // A timer procedure lets no exception out into the host's message loop.
    try {
        StepDownloadJob();
    } catch (const std::exception& e) {
        Log(std::string("a step of the job failed: ") + e.what());
    } catch (...) {
        Log("a step of the job failed");
    }
    d.timerStepRunning = false;
    // Staged, Failed and Idle all end the timer; StartDownloadClock sets a new one for the next
    // job.
    if (!IsActiveStep(GetDownloadJobState().step))
        KillDownloadTimer();
}

void PostLoopTick();

void DownloadClockStep()
{
    // Cleared before the step, or PostLoopTick below would see a tick still pending and the chain
    // would stop after one round.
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
    // The wait is the work part and DownloadClockStep its completion, so each tick posts the next
    // and no more than one is pending.
    Core::PostWork(
        "download clock", [] { std::this_thread::sleep_for(std::chrono::seconds(1)); }, &DownloadClockStep);
}

} // namespace

void SetDownloadStatus(DownloadStatusType type, const std::string& version, const std::string& message)
{
    DownloadStatus& s = D().status;
    // The idle step publishes about once a second during a download; without this test the
    // listener would be called each time with nothing new.
    if (s.type == type && s.version == version && s.message == message)
        return;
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
    // A reset job has nothing to report, so the last published status stays.
    case DownloadStep::Idle: break;
    }
}

bool IsDownloadIdle()
{
    const DownloadStatusType t = D().status.type;
    // Staged and Declined don't count as idle, nor does a running download.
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
    if (!(status.hasAnswer && status.verdict == ReleaseVerdict::NewerAvailable && status.signedAnswer)) {
        // A download already under way is neither stopped nor relabelled when the answer no longer
        // calls for it.
        if (!downloading)
            SetDownloadStatus(DownloadStatusType::None, "", "");
        return;
    }
    const std::string& latest = manifest.latest;
    // A go-back version declines whatever is offered. The don't-install choice gives way when the
    // running version was withdrawn.
    if (!GoBackVersion().empty() ||
        (UpdateCheck::DontInstallCovers(latest, DontInstallVersion()) && !status.thisVersionWithdrawn)) {
        SetDownloadStatus(DownloadStatusType::Declined, latest, "");
        return;
    }
    // The copy in the Add-Ons folder is that release already, or a newer one.
    // When the running version was withdrawn, the older release offered in
    // its place is fetched like an upgrade: only that very release counts.
    const std::string installed = InstalledVersion();
    // With 1.5.0 installed and 1.4.0 offered, the comparison normally says nothing is needed;
    // after a withdrawal the two differ, so 1.4.0 is fetched.
    if (!installed.empty() &&
        (status.thisVersionWithdrawn ? installed == latest : Core::CompareVersions(installed, latest) >= 0)) {
        if (!downloading)
            SetDownloadStatus(DownloadStatusType::None, "", "");
        return;
    }
    // The same release is stepped, not restarted. Another release falls through to
    // StartDownloadJob, which resets the running job first.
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
    // The job may have failed inside StartDownloadJob already, for example without an updates
    // folder; the clock then finds no active step and stays off.
    PublishJobState(GetDownloadJobState());
    StartDownloadClock();
}

void StartDownloadClock()
{
    DecisionState& d = D();
    if (!d.clockFileRead) {
        d.clockFileRead = true;
        std::string text;
        const std::string product = Core::ProductFolder();
        if (!product.empty())
            Core::ReadWholeFile(Core::WideToUtf8(Core::Utf8ToPath(product) / "test-clock.txt"), text);
        // An editor's line ending must not spoil the match: "idle\r\n" is read as "idle". Unknown
        // text leaves the clock mode as it was.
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
    // Calling this again during a job is harmless: a pending tick or a timer already set is kept.
    if (d.clock == ClockMode::EventLoop) {
        PostLoopTick();
    } else if (d.clock == ClockMode::Timer && d.timerId == 0) {
        d.timerId = SystemSetTimer(1000, &OnDownloadTimer);
        // The id stays 0 after a failure, so the next idle step, which calls this function too,
        // tries again.
        if (d.timerId == 0)
            Log("no timer (" + std::to_string(static_cast<unsigned>(errno)) + "); the palette's idle moves the job on");
    }
}

void StepDownloadOnIdle()
{
    DecisionState& d = D();
    if (d.status.type != DownloadStatusType::Downloading)
        return;
    const std::int64_t now = Platform::SteadyNanoseconds();
    // Zero means no idle step has run yet, so the first goes through at once and later ones keep a
    // second apart.
    if (d.lastIdleStep != 0 && now - d.lastIdleStep < kSecondNs)
        return;
    d.lastIdleStep = now;
    // This also picks up an end that a timer or loop tick reached since the last idle step.
    PublishJobState(StepDownloadJob());
    StartDownloadClock();
}

void StopDownload()
{
    KillDownloadTimer();
    ResetDownloadJob();
}

void ResetDownloadForTesting()
{
    // ResetDownloadJob returns early when no job is active, so what an ended job left behind is
    // cleared by hand below.
    ResetDownloadJob();
    J().child.reset();
    J().partPath.clear();
    J().unzipPath.clear();
    J().state = DownloadJobState();
    D() = DecisionState();
}

void SetDownloadStatusForTesting(DownloadStatus status)
{
    D().status = std::move(status);
}

} // namespace Updates::UpdateDownload
