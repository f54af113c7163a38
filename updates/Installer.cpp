/*
 * Turns a request to install, update or go back into one background job and keeps the single
 * status record that reports it. Install and update requests pass through RequestInstall, which
 * either uses a recent release check or waits for a new one, while a go-back enters Start
 * directly. Start copies what the job needs into an InstallJob and posts it, and FinishInstallJob
 * turns the results into the final status. The state below is shared without a lock, so these
 * functions belong on one thread, the main thread that RefreshInstalledState requires.
 */
#include "updates/Installer.hpp"

#include "core/BuildFacts.hpp"
#include "core/DataFolders.hpp"
#include "core/EventLog.hpp"
#include "core/Version.hpp"
#include "core/Worker.hpp"
#include "platform/Clock.hpp"
#include "updates/Installations.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/ReleaseManifest.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

namespace Updates::Installer {

namespace {

namespace fs = std::filesystem;
using UpdateCheck::ReleaseVerdict;
using UpdateCheck::UpdateCheckState;

// In seconds, bounds included: an answer 600 seconds old is still used, one of 601 brings a new
// check first.
constexpr std::int64_t kFreshSeconds = 600;

std::function<void()> gListener;
InstallerStatus gStatus;
// True while an install waits for the release check to end. gStatus is Running during that wait,
// so the entry points refuse a second request.
bool gPending = false;
InstallKind gPendingKind = InstallKind::Install;

void Notify()
{
    if (gListener)
        gListener();
}

// Replaces the whole status, so a Running state ends here and the next request is accepted.
void ReportNotNow(InstallKind kind, const std::string& message)
{
    gStatus = {InstallerState::NotNow, kind, "", {}, message};
    Core::LogEvent("Installer: not now: " + message);
    Notify();
}

bool UsableAnswer()
{
    const UpdateCheck::UpdateStatus& status = UpdateCheck::GetUpdateStatus();
    const UpdateCheck::Manifest& manifest = UpdateCheck::GetManifest();
    return status.hasAnswer && status.signedAnswer && !manifest.latest.empty() &&
           status.verdict != ReleaseVerdict::NewestWithdrawn;
}

// The first failing test gives the reason; empty means go. It asks more than UsableAnswer: the
// platform, the zip path and a build for every major. Start relies on this when it looks builds up
// with at().
std::string WhyNotInstallable(const std::vector<int>& majors)
{
    const UpdateCheck::UpdateStatus& status = UpdateCheck::GetUpdateStatus();
    const UpdateCheck::Manifest& manifest = UpdateCheck::GetManifest();
    if (!status.hasAnswer)
        return "TALVERO One hasn\u2019t reached its download server yet: click Refresh";
    if (!status.signedAnswer)
        return "the list of releases couldn\u2019t be checked: click Refresh";
    if (manifest.latest.empty() || !manifest.platformListed || manifest.zipPath.empty())
        return "there is no release for this platform yet";
    if (status.verdict == ReleaseVerdict::NewestWithdrawn)
        return "the newest release was withdrawn";
    // One unfit major refuses the whole request, not only that Archicad.
    for (const int major : majors) {
        const auto it = manifest.builds.find(major);
        // A major the manifest lists twice has no one build to trust.
        if (it == manifest.builds.end() || manifest.majorListedTwice == major ||
            it->second.path != UpdateCheck::ReleaseZipEntryPath(manifest.latest, "Windows", major) ||
            !UpdateCheck::IsSha256Hex(it->second.binarySha256))
            return "the release has no build for Archicad " + std::to_string(major);
    }
    return {};
}

const char* Verb(InstallKind kind)
{
    switch (kind) {
    case InstallKind::Install: return "installing ";
    case InstallKind::Update: return "updating to ";
    case InstallKind::GoBack: return "going back to ";
    }
    return "installing ";
}

void FinishInstallJob(const InstallJob& job)
{
    std::istringstream lines(job.log);
    std::string line;
    while (!job.log.empty() && std::getline(lines, line))
        Core::LogEvent(line);
    std::string message;
    std::vector<int> versions;
    // A job-wide error leaves the version list empty, whatever the targets say.
    if (!job.error.empty()) {
        message = job.error;
    } else {
        for (const InstallTarget& t : job.targets) {
            // An empty message marks a target that succeeded. Text already contained in the joined
            // message isn't added again, so two targets failing with the same words give them
            // once.
            if (t.message.empty()) {
                versions.push_back(t.major);
            } else if (message.find(t.message) == std::string::npos) {
                message += (message.empty() ? "" : "; ") + t.message;
            }
        }
    }
    // One success is enough for Done. If 27 succeeds and 28 fails, the status is Done with {27}
    // and 28's message.
    gStatus = {versions.empty() ? InstallerState::NotNow : InstallerState::Done, job.kind, job.version, versions,
               message};
    Core::LogEvent("Installer: " + job.version +
                   (versions.empty() ? std::string(" installed nowhere") : " in " + JoinArchicadVersions(versions)) +
                   (message.empty() ? std::string() : "; " + message));
    // Both refreshes come before Notify, so that a listener reading the installed state sees the
    // folders as the job left them.
    RefreshInstalledState();
    RefreshInstallations();
    Notify();
}

// `version` counts only for a go-back; the other kinds take the manifest's latest.
void Start(InstallKind kind, const std::string& version)
{
    auto job = std::make_shared<InstallJob>();
    job->kind = kind;
    const std::string product = Core::ProductFolder();
    if (product.empty()) {
        // Without it the cache would be a folder relative to wherever the host runs.
        ReportNotNow(kind, "TALVERO One has no folder for its downloads");
        return;
    }
    job->cacheFolder = Core::WideToUtf8(Core::Utf8ToPath(product) / "Updates" / "cache");
    std::vector<int> majors;
    if (kind == InstallKind::GoBack) {
        const std::string own = OwnAddOnsFolder();
        if (own.empty() || version.empty()) {
            ReportNotNow(kind, "there is nothing to go back to");
            return;
        }
        // A go-back concerns only the running Archicad and its own Add-Ons folder.
        const int host = static_cast<int>(Core::HostMajorVersion());
        InstallTarget target;
        target.major = host;
        target.addOnsFolder = own;
        target.goBackVersion = version;
        job->targets.push_back(target);
        job->version = version;
        majors = {host};
    } else {
        RefreshInstallations();
        majors = kind == InstallKind::Update ? ArchicadsToUpdate() : ArchicadsWithoutAddOn();
        // An install with nowhere to go returns without touching gStatus.
        if (majors.empty()) {
            if (kind == InstallKind::Update)
                ReportNotNow(kind, "every TALVERO One on this computer has the newest version already");
            return;
        }
        if (const std::string why = WhyNotInstallable(majors); !why.empty()) {
            ReportNotNow(kind, why);
            return;
        }
        const UpdateCheck::Manifest& manifest = UpdateCheck::GetManifest();
        const std::string url = UpdateCheck::ManifestUrl();
        job->version = manifest.latest;
        // The zip path is relative to the manifest's own folder: "base/list.txt" with "1/a.zip"
        // gives "base/1/a.zip".
        job->zipUrl = url.substr(0, url.rfind('/') + 1) + manifest.zipPath;
        // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
        // file name.
        job->zipFileName = manifest.zipPath.substr(manifest.zipPath.rfind('/') + 1);
        job->zipSize = manifest.zipSize;
        job->zipSha256 = manifest.zipSha256;
        job->userAgent = UpdateDownload::DownloadUserAgent();
        const std::vector<ArchicadInstallation>& rows =
            kind == InstallKind::Update ? InstallationsWithAddOn() : InstallationsWithoutAddOn();
        for (const int major : majors) {
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [major](const ArchicadInstallation& r) { return r.major == major; });
            InstallTarget target;
            target.major = major;
            // `detail` differs by list: the installed version in rows with the add-on, the folder
            // to install into in rows without it.
            target.addOnsFolder =
                row == rows.end() ? std::string() : (kind == InstallKind::Update ? row->folder : row->detail);
            target.buildPath = manifest.builds.at(major).path;
            target.buildSha256 = manifest.builds.at(major).binarySha256;
            job->targets.push_back(target);
        }
    }
    // Set before the job is posted, so that Running can't overwrite the result FinishInstallJob
    // stores.
    gStatus = {InstallerState::Running, kind, job->version, {}, ""};
    const std::string name = Verb(kind) + job->version + " in " + JoinArchicadVersions(majors);
    Core::LogEvent("Installer: " + name + (job->zipUrl.empty() ? std::string() : " from " + job->zipUrl));
    Notify();
    // Both lambdas share ownership of the job, which keeps it alive from the run to the finish.
    Core::PostWork(
        name, [job] { RunInstallJob(*job); }, [job] { FinishInstallJob(*job); });
}

} // namespace

void SetInstallerListener(std::function<void()> listener)
{
    gListener = std::move(listener);
}

// The reference follows later changes; copy the status to keep a moment of it.
const InstallerStatus& GetInstallerStatus()
{
    return gStatus;
}

// {26, 27, 28} gives "Archicad 26, 27 and 28"; an empty list gives an empty text.
std::string JoinArchicadVersions(const std::vector<int>& majors)
{
    std::string text;
    for (std::size_t i = 0; i < majors.size(); ++i) {
        if (i == 0)
            text = "Archicad ";
        else
            text += i + 1 == majors.size() ? " and " : ", ";
        text += std::to_string(majors[i]);
    }
    return text;
}

std::vector<int> ArchicadsToUpdate()
{
    std::vector<int> majors;
    if (!UsableAnswer())
        return majors;
    const UpdateCheck::Manifest& manifest = UpdateCheck::GetManifest();
    for (const ArchicadInstallation& row : InstallationsWithAddOn()) {
        // Rows without a known version are left out, as are those equal to or newer than the
        // latest release.
        if (!row.detail.empty() && Core::CompareVersions(row.detail, manifest.latest) < 0 &&
            manifest.builds.count(row.major) != 0)
            majors.push_back(row.major);
    }
    std::sort(majors.begin(), majors.end());
    return majors;
}

void RequestInstall(InstallKind kind, const std::string& reason)
{
    const UpdateCheck::UpdateStatus& status = UpdateCheck::GetUpdateStatus();
    const std::int64_t now = Platform::WallClockNow();
    // A check already under way also goes straight to Start, which judges the answer held at that
    // moment. A checkedAt later than the clock doesn't count as fresh.
    if (status.state == UpdateCheckState::Checking ||
        (status.checkedAt != 0 && now >= status.checkedAt && now - status.checkedAt <= kFreshSeconds)) {
        Start(kind, "");
        return;
    }
    gStatus = {InstallerState::Running, kind, "", {}, ""};
    // Stored before CheckNow, so that a check ending inside that call finds the request.
    gPending = true;
    gPendingKind = kind;
    Core::LogEvent("Installer: checking for the newest release first (last check " +
                   (status.checkedAt == 0    ? std::string("never")
                    : now < status.checkedAt ? std::string("stored with a later time than this clock's")
                                             : std::to_string((now - status.checkedAt) / 60) + " min ago") +
                   ")");
    Notify();
    UpdateCheck::CheckNow(reason);
    // Covers a check that is already over when CheckNow returns. If the request was resumed
    // meanwhile, gPending is false and this does nothing.
    if (UpdateCheck::GetUpdateStatus().state != UpdateCheckState::Checking)
        ResumePendingInstall();
}

void ResumePendingInstall()
{
    if (!gPending || UpdateCheck::GetUpdateStatus().state == UpdateCheckState::Checking)
        return;
    // Cleared before Start, whose Notify may lead back here; the request can't start twice.
    gPending = false;
    // Drops the waiting Running state, because Start may return without setting a status, and a
    // leftover Running would block later requests.
    gStatus = {};
    Start(gPendingKind, "");
}

void InstallNow()
{
    if (gStatus.state != InstallerState::Running)
        RequestInstall(InstallKind::Update, "Install Now");
}

void InstallInOtherArchicads()
{
    if (gStatus.state != InstallerState::Running && !ArchicadsWithoutAddOn().empty())
        RequestInstall(InstallKind::Install, "install in other Archicads");
}

// Needs no release check, since the retired copy is already in the folder.
void StartGoBack(const std::string& version)
{
    if (gStatus.state != InstallerState::Running)
        Start(InstallKind::GoBack, version);
}

// The listener stays set, and a job already posted isn't stopped.
void ResetInstallerForTesting()
{
    gStatus = {};
    gPending = false;
    gPendingKind = InstallKind::Install;
}

} // namespace Updates::Installer
