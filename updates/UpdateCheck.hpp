#pragma once
// The update check: the add-on's one answer to whether a newer release is
// offered. It fetches the signed update.json (and, only when that is missing or
// refused, the unsigned manifest.json, a notice only) on the worker thread,
// keeps the manifest and a verdict, and caches both in update-check.json.
// Main thread only, except FetchManifest.
#include "updates/ReleaseManifest.hpp"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace Updates::UpdateCheck {

enum class UpdateCheckState : std::int32_t {
    NotChecked = 0,
    Checking = 1,
    Checked = 2,
    Failed = 3,
};

enum class ReleaseVerdict : std::int32_t {
    NoRelease = 0,
    UpToDate = 1,
    NewerAvailable = 2,
    NewestWithdrawn = 3,
};

struct UpdateStatus {
    UpdateCheckState state = UpdateCheckState::NotChecked;
    ReleaseVerdict verdict = ReleaseVerdict::NoRelease;
    std::string latest;
    bool thisVersionWithdrawn = false;
    bool hasAnswer = false;
    std::int64_t checkedAt = 0;
    bool signedAnswer = false; // the applied answer came from a verified update.json
};

struct ReleaseClass {
    ReleaseVerdict verdict = ReleaseVerdict::NoRelease;
    std::string latest;
    bool thisVersionWithdrawn = false;
};

struct StagedBuildFacts {
    std::string runningVersion;
    std::string stagedVersion;
    bool downloadAllowed = false;
    bool signedAnswer = false;
    ReleaseVerdict verdict = ReleaseVerdict::NoRelease;
    std::string latest;
    bool thisVersionWithdrawn = false;
    std::string dontInstallVersion;
};

// The result of one check, shared by its work and its completion.
struct Outcome {
    std::int32_t updateStatus = 0;
    std::string updateBody;
    std::int32_t manifestStatus = 0;
    std::string manifestBody;
    std::string refusal;
    Manifest manifest;
    bool signedOk = false;
    bool noticeOk = false;
};

// The texts the log lines use for a verdict.
const char* VerdictText(ReleaseVerdict verdict);

// Does nothing while a check runs; else starts one named "update check (<reason>)".
void CheckNow(const std::string& reason);
// Replaces the single change listener; an empty callable clears it.
void SetUpdateCheckListener(std::function<void()> listener);
const UpdateStatus& GetUpdateStatus();
const Manifest& GetManifest();
// True when the check has an answer and it offers a newer version.
bool IsUpdateAvailable();
// Initialize: the cached answer, and a check when it is a day old, from the
// future, or missing.
void InitUpdateCheck();

std::string ManifestUrl();
std::string SignedUpdateUrl();
std::string WindowsDownloadPageUrl();
std::string UpdateCheckCachePath();

ReleaseClass ClassifyRelease(std::string_view runningVersion, const Manifest& manifest);
int StagedBuildVerdict(const StagedBuildFacts& facts);
bool DontInstallCovers(std::string_view latest, std::string_view dontInstall);

// The worker's part of a check (any thread; touches only `outcome`).
void FetchManifest(Outcome& outcome, const std::string& signedUrl, const std::string& manifestUrl,
                   std::int64_t highestSequence);
// The manifest.json bodies above this size are not read (as update.json).
constexpr std::uint64_t kManifestNoticeMaxBytes = 98304;

// The cache text `SaveUpdateCheckCache` writes, and its reader: true and the
// fields filled when the text is a cache of `manifestUrl`.
struct CacheContents {
    std::int64_t checkedAt = 0;
    Manifest unsignedManifest;
    std::int64_t highestSequence = 0;
    std::string signedUpdate;
};
bool ParseUpdateCheckCache(std::string_view text, std::string_view manifestUrl, CacheContents& out);
std::string QuoteCacheText(std::string_view text);

// Tests: the answer IsUpdateAvailable gives; back to load state.
void SetUpdateAvailableForTesting(bool available);
void ResetUpdateCheckForTesting();

} // namespace Updates::UpdateCheck
