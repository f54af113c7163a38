#pragma once
// The download of a new release: the decision whether to fetch it, the job that
// fetches it with curl.exe, unpacks it with tar.exe, checks the add-on file in
// it and stages that, and the one-second clock that moves the job on. Every step
// of the job only looks at the child process and the files and returns at once.
// Main thread only.
#include "updates/ReleaseManifest.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace Updates::UpdateDownload {

enum class DownloadStatusType : std::int32_t {
    None = 0,    // no newer release to fetch
    NotHere = 1, // this Archicad's copy can't be updated from here
    Downloading = 2,
    Staged = 3, // downloaded, unpacked and checked
    DownloadFailed = 4,
    Declined = 5, // the user chose not to install it
};

struct DownloadStatus {
    DownloadStatusType type = DownloadStatusType::None;
    std::string version; // the release concerned; empty for None
    std::string message; // the reason of DownloadFailed; else empty

    DownloadStatus() = default;
    DownloadStatus(DownloadStatusType t, std::string v = {}, std::string m = {})
        : type(t), version(std::move(v)), message(std::move(m))
    {}
};

enum class DownloadStep : std::int32_t {
    Idle = 0,
    Waiting = 1, // another process holds the lock
    Curl = 2,
    Tar = 3,
    Staged = 4,
    Failed = 5,
};

struct DownloadJobState {
    DownloadStep step = DownloadStep::Idle;
    std::string version;
    std::string reason;
};

struct DownloadJob {
    std::string version;
    std::string zipUrl;
    std::string zipName;
    std::int64_t size = 0;
    std::string sha256;
    std::string buildPath;
    std::string binarySha256;
    std::int32_t archicadMajor = 0;
    std::string userAgent;
    std::filesystem::path cacheFolder;
    std::filesystem::path stagedPath;
};

enum class ClockMode : std::int32_t { Timer = 0, EventLoop = 1, IdleOnly = 2 };

// The decision.
void ReconsiderDownload();
const DownloadStatus& GetDownloadStatus();
void SetDownloadStatus(DownloadStatusType type, const std::string& version, const std::string& message);
// Replaces the single change listener; an empty callable clears it.
void SetDownloadListener(std::function<void()> listener);
void PublishJobState(const DownloadJobState& state);
bool IsDownloadIdle();
bool UpdatesBySelf();
// The clock.
void StartDownloadClock();
// The palette's idle tick: one step of a running download, at most once a second.
void StepDownloadOnIdle();
// FreeData: the download's timer and any child process.
void StopDownload();

// The job.
// APPDATA\TALVERO\TALVERO One\Updates; empty without APPDATA, or when that
// folder or one above it is a link rather than a real folder.
std::filesystem::path UpdatesFolder();
// UpdatesFolder\Archicad <major>; empty when UpdatesFolder is.
std::filesystem::path StagingFolder();
DownloadJob BuildDownloadJob(const UpdateCheck::Manifest& manifest);
std::string DownloadUserAgent();
void StartDownloadJob(const DownloadJob& job);
const DownloadJobState& StepDownloadJob();
void ResetDownloadJob();
const DownloadJobState& GetDownloadJobState();
std::string CheckStagedCopy(const DownloadJob& job);
std::string CheckStagedForRelease(const UpdateCheck::Manifest& manifest);
std::string CheckStagedForManifest();
// Every argument between quotes, by the rules the Windows C runtime splits by.
std::string QuoteArgument(std::string_view text);
// The system folder's curl.exe or tar.exe; empty when the system folder can't
// be read (then nothing is started: never a program of the current folder).
std::filesystem::path SystemProgram(std::string_view name);

// Tests: the job and the decision back to load state. (The steady clock the
// time limits read is platform/'s, which tests set.)
void ResetDownloadForTesting();
// Tests: the process id of the running curl.exe or tar.exe; 0 when none.
std::int64_t DownloadChildIdForTesting();
// Tests: the status GetDownloadStatus answers.
void SetDownloadStatusForTesting(DownloadStatus status);

} // namespace Updates::UpdateDownload
