#pragma once
// The download job's state and the helpers its parts share: the running job,
// the decision's state, the time in the step and the log. Main thread only, except
// where a helper says otherwise.
#include "core/Job.hpp"
#include "platform/LockFile.hpp"
#include "platform/Process.hpp"
#include "updates/UpdateDownload.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Updates::UpdateDownload {

constexpr std::int64_t kMinuteNs = 60'000'000'000;
constexpr std::int64_t kSecondNs = 1'000'000'000;

struct RunningJob {
    bool active = false;
    DownloadJob job;
    DownloadJobState state;
    std::int64_t stepSince = 0;
    Platform::LockFile lock;
    std::optional<Platform::ChildProcess> child;
    std::filesystem::path partPath;
    std::filesystem::path unzipPath;
    // What a step handed to a job thread (core/Job.hpp) because it would hold
    // the main thread too long (hashing a large zip, reading the unpacked add-on
    // file, starting a process): the steps after it only look whether it has
    // ended, as they look at a child process, and then run its completion; a
    // job reset meanwhile cancels it (the completion then only lets go of what
    // the work made).
    Core::Job background;
};

struct DecisionState {
    DownloadStatus status;
    std::function<void()> listener;
    std::string jobRelease;
    ClockMode clock = ClockMode::Timer;
    bool clockFileRead = false;
    std::uint32_t timerId = 0;
    bool timerStepRunning = false;
    bool loopTickPosted = false;
    std::int64_t lastIdleStep = 0;
};

RunningJob& J();
DecisionState& D();
std::int64_t WholeMinutesInStep();
void Log(const std::string& text);
std::string ProcessIdText();
bool IsActiveStep(DownloadStep step);

// Files and folders of the job (DownloadFiles.cpp); any thread unless said.
std::int64_t FileSize(const std::filesystem::path& path);
bool IsRealFolder(const std::filesystem::path& path);
// The replacing rename: the target is replaced in one step, never removed
// first, so a failure leaves it as it was.
bool MoveReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// What of the release is on disk already: the staged add-on file, the zip in
// the cache, or finished partial files that only need moving into place.
struct ReadyFiles {
    bool staged = false;
    bool zip = false;
    std::vector<std::filesystem::path> parts;
};
bool StagedFileThere(const DownloadJob& job);
std::vector<std::filesystem::path> PartsOfTheSize(const DownloadJob& job);
// Whether anything could be ready, by the sizes alone: only then is it worth
// hashing (off the main thread). Finished partial files count only with
// `parts`: only the holder of the download lock takes them, since a partial
// file of a download under way may be its owner's, hashed before it keeps it.
bool MayBeReady(const DownloadJob& job, bool staged, bool parts);
// The hashes that decide it; any thread.
ReadyFiles FindReadyFiles(const DownloadJob& job, bool staged, bool parts, const std::atomic<bool>& cancel);
// Removes old partial files and unpack folders of any process.
void CleanUpdateCache(const DownloadJob& job);
// Moves the checked add-on file into the staging place and removes the zips of
// other releases from the cache; a reason when the move fails. Any thread.
std::string StageFiles(const DownloadJob& job, const std::filesystem::path& unpacked);

} // namespace Updates::UpdateDownload
