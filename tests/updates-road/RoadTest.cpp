// The whole road: the daily check, the download, unpack and check, the stage,
// the swap at quit, the next start, Go Back and Don't Install.
#include "host/api/AddOnApi.hpp"
#include "tests/updates-road/RoadFixture.hpp"

#include <gmock/gmock.h>

namespace RoadTest {
namespace {

using UpdateDownload::DownloadStatusType;
using UpdateDownload::DownloadStep;

using UpdateRoad = RoadFixture;

TEST_F(UpdateRoad, CheckDownloadStageSwapRestartGoBack)
{
    Release release;
    Publish(release);

    InitUpdater();
    UpdateCheck::InitUpdateCheck(); // no cache: the daily check starts
    WaitForCheck();
    const UpdateCheck::UpdateStatus& status = UpdateCheck::GetUpdateStatus();
    EXPECT_EQ(status.state, UpdateCheck::UpdateCheckState::Checked);
    EXPECT_TRUE(status.signedAnswer);
    EXPECT_EQ(status.verdict, UpdateCheck::ReleaseVerdict::NewerAvailable);
    EXPECT_EQ(status.latest, "1.3.0.12");
    EXPECT_TRUE(fs::exists(UpdateCheck::UpdateCheckCachePath()));

    UpdateDownload::ReconsiderDownload();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Downloading);
    RunJob();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().version, "1.3.0.12");
    EXPECT_EQ(StagedVersion(), "1.3.0.12");
    EXPECT_FALSE(fs::exists(Cache() / ".download-lock"));
    // Only the job's own zip stays; no part file, no unpack folder.
    std::vector<std::string> cache;
    for (const auto& e : fs::directory_iterator(Cache()))
        cache.push_back(e.path().filename().string());
    EXPECT_THAT(cache, ::testing::ElementsAre(release.ZipName()));
    for (const auto& e : fs::directory_iterator(UpdateDownload::StagingFolder()))
        EXPECT_NE(e.path().filename().string().rfind("unzip-", 0), 0u) << e.path();

    NoteQuitEvent();
    SwapAtQuitAll();
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One.apx"), "1.3.0.12");
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One 1.2.0.0.retired"), "1.2.0.0");
    EXPECT_FALSE(fs::exists(addOns_ / "TALVERO-One.new"));
    EXPECT_FALSE(fs::exists(Staged()));
    EXPECT_EQ(
        ReadFirstLine((UpdateDownload::StagingFolder() / "last-swap.txt").string()).rfind("self|1.2.0.0|1.3.0.12|", 0),
        0u);

    // The next start: the swap is shown once, the cached answer serves, and
    // nothing more is fetched for the installed release.
    ResetUpdaterForTesting();
    UpdateCheck::ResetUpdateCheckForTesting();
    UpdateDownload::ResetDownloadForTesting();
    InitUpdater();
    EXPECT_TRUE(GetLastSwap().fresh);
    EXPECT_TRUE(GetLastSwap().ok);
    EXPECT_EQ(GetLastSwap().from, "1.2.0.0");
    EXPECT_EQ(InstalledVersion(), "1.3.0.12");
    UpdateCheck::InitUpdateCheck();
    EXPECT_EQ(UpdateCheck::GetUpdateStatus().state, UpdateCheck::UpdateCheckState::Checked);
    EXPECT_TRUE(UpdateCheck::GetUpdateStatus().signedAnswer);
    UpdateDownload::ReconsiderDownload();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::None);

    // Go Back to the running version's retired copy; the release is declined.
    EXPECT_EQ(GoBackCandidate(), "1.2.0.0");
    EXPECT_EQ(GoBack(), "Go Back: 1.2.0.0 comes back when you quit");
    EXPECT_EQ(DontInstallVersion(), "1.3.0.12");
    UpdateDownload::ReconsiderDownload();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Declined);
    NoteQuitEvent();
    SwapAtQuitAll();
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One.apx"), "1.2.0.0");
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One 1.3.0.12.retired"), "1.3.0.12");
    EXPECT_FALSE(fs::exists(UpdateDownload::StagingFolder() / "go-back.txt"));
    EXPECT_EQ(ReadFirstLine((UpdateDownload::StagingFolder() / "skip.txt").string()), "1.3.0.12");

    for (const char* line :
         {"Updates: signed manifest (sequence 7): newer version available (latest 1.3.0.12); running 1.2.0.0",
          "Download: 1.3.0.12 from https://127.0.0.1:", "Download: downloaded TALVERO-One-1.3.0.12-Windows.zip",
          "Download: 1.3.0.12 staged and checked",
          "Updater: installed 1.3.0.12 at quit; 1.2.0.0 kept as 1.2.0.0.retired",
          "Updater: last swap self|1.2.0.0|1.3.0.12|",
          "Updater: Go Back to 1.2.0.0 at quit; Don't Install up to 1.3.0.12",
          "Updater: went back to 1.2.0.0 at quit; 1.3.0.12 retired"})
        EXPECT_TRUE(LogHas(line)) << line << "\n" << LogText();
}

// A running version that the manifest withdraws gets the older release offered
// in its place, and it downloads, stages and installs like an upgrade.
TEST_F(UpdateRoad, WithdrawnRunningVersionInstallsTheOfferedOlderRelease)
{
    Release release;
    release.version = "1.1.0.0";
    release.withdrawn = {"1.2.0.0"};
    Publish(release);
    InitUpdater();
    Check();
    EXPECT_EQ(UpdateCheck::GetUpdateStatus().verdict, UpdateCheck::ReleaseVerdict::NewerAvailable);
    UpdateDownload::ReconsiderDownload();
    RunJob();
    ASSERT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    NoteQuitEvent();
    SwapAtQuitAll();
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One.apx"), "1.1.0.0") << LogText();
    EXPECT_TRUE(fs::exists(addOns_ / "TALVERO-One 1.2.0.0.retired"));
}

TEST_F(UpdateRoad, AnAnswerFromTheFutureIsStaleAndTheDailyCheckRuns)
{
    Release release;
    Publish(release);
    fs::create_directories(fs::path(UpdateCheck::UpdateCheckCachePath()).parent_path());
    TestSupport::WriteAll(UpdateCheck::UpdateCheckCachePath(),
                          "{\"checkedAt\": " + std::to_string(std::time(nullptr) + 400 * 86400) +
                              ", \"manifestUrl\": " + TestSupport::Quoted(UpdateCheck::ManifestUrl()) +
                              ", \"latest\": \"1.2.0.0\", \"withdrawn\": [], \"platformListed\": true}");
    UpdateCheck::InitUpdateCheck();
    EXPECT_EQ(UpdateCheck::GetUpdateStatus().state, UpdateCheck::UpdateCheckState::Checking);
    WaitForCheck();
    EXPECT_TRUE(UpdateCheck::GetUpdateStatus().signedAnswer);
}

// A cache or marker file cut short by a crash mid-write is not trusted: the
// cache is passed over (a check starts), a cut last-swap line is no record.
TEST_F(UpdateRoad, StateFilesCutShortAreNotTrusted)
{
    Release release;
    Publish(release);
    InitUpdater();
    Check();
    const std::string whole = TestSupport::ReadAll(UpdateCheck::UpdateCheckCachePath());
    for (const std::size_t cut : {whole.size() / 3, whole.size() - 3}) {
        UpdateCheck::ResetUpdateCheckForTesting();
        TestSupport::WriteAll(UpdateCheck::UpdateCheckCachePath(), whole.substr(0, cut));
        UpdateCheck::InitUpdateCheck();
        EXPECT_EQ(UpdateCheck::GetUpdateStatus().state, UpdateCheck::UpdateCheckState::Checking) << cut;
        WaitForCheck();
    }
    TestSupport::WriteAll(UpdateDownload::StagingFolder() / "last-swap.txt", "self|1.1.0.0|1.2");
    ResetUpdaterForTesting();
    InitUpdater();
    EXPECT_FALSE(GetLastSwap().ok);
    EXPECT_EQ(GoBackCandidate(), "");
}

} // namespace
} // namespace RoadTest

namespace RoadTest {
namespace {

// manifest.json is capped as update.json is: a huge answer is not read at all.
// A staged build that is not newer than the installed copy goes at start.
TEST_F(UpdateRoad, AStagedBuildNotNewerThanTheInstalledOneIsRemovedAtStart)
{
    for (const char* version : {"1.1.0.0", "1.2.0.0"}) {
        SCOPED_TRACE(version);
        ResetUpdaterForTesting();
        fs::create_directories(Staged().parent_path());
        TestSupport::WriteAll(Staged(), AddOnBytes(version));
        InitUpdater();
        EXPECT_FALSE(fs::exists(Staged()));
        EXPECT_TRUE(LogHas(std::string("Updater: staged ") + version + " removed: 1.2.0.0 is installed")) << LogText();
    }
}

// A validly signed update.json over the envelope's size limit is refused for
// its size: the server did answer.
TEST_F(UpdateRoad, AnOversizedSignedAnswerIsRefusedForItsSize)
{
    Release release;
    release.Make();
    std::string envelope = signer_->Envelope("r1", "manifest", release.ManifestJson());
    envelope.resize(100000, ' ');
    Publish(release, envelope);
    Check();
    EXPECT_TRUE(LogHas("Updates: update.json over 96 KB; manifest.json, unsigned (notice only): ")) << LogText();
}

TEST_F(UpdateRoad, AnOversizedNoticeIsNotRead)
{
    std::string huge(200000, '[');
    Serve("/download/one/manifest.json", {Response(huge)});
    Check();
    EXPECT_EQ(UpdateCheck::GetUpdateStatus().state, UpdateCheck::UpdateCheckState::Failed);
    EXPECT_TRUE(LogHas("Updates: check failed: update.json HTTP 404; manifest.json no answer")) << LogText();
}

} // namespace
} // namespace RoadTest

namespace RoadTest {
namespace {

// test-clock.txt picks the clock that moves a running download on; only the
// exact words count. Without the host's timers the idle step takes over.
TEST_F(UpdateRoad, TheTestClockFileChoosesTheClock)
{
    struct Case {
        const char* text;
        const char* line; // the log line's end; empty: no line
        bool timerTried;
    };
    const Case cases[] = {
        {"", "", true},
        {"idle\r\n", "\"idle\": the job is moved on by the palette's idle only", false},
        {" idle", "\" idle\": the job is moved on by a timer", true},
        {"Idle", "\"Idle\": the job is moved on by a timer", true},
        {"eventloop\n", "\"eventloop\": the job is moved on by the event loop", false},
    };
    PublishStalledRelease();
    const fs::path clockFile = fs::path(UpdateCheck::UpdateCheckCachePath()).parent_path() / "test-clock.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UpdateDownload::ResetDownloadForTesting();
        Core::ResetWorkerForTesting();
        TestSupport::WriteAll(clockFile, c.text);
        const std::size_t before = log_.Texts().size();
        UpdateDownload::ReconsiderDownload();
        ASSERT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Downloading);
        const std::vector<std::string> lines = log_.Texts();
        std::string clockLine;
        bool noTimer = false;
        for (std::size_t i = before; i < lines.size(); ++i) {
            if (lines[i].rfind("Download: test-clock.txt says ", 0) == 0)
                clockLine = lines[i].substr(30);
            noTimer = noTimer || lines[i].rfind("Download: no timer (", 0) == 0;
        }
        EXPECT_EQ(clockLine, c.line);
        EXPECT_EQ(noTimer, c.timerTried);
        EXPECT_EQ(Core::WorkerBusy(), std::string(c.text).rfind("eventloop", 0) == 0);
    }
}

// A step that throws inside the host's timer call is logged, not dropped
// (and nothing escapes into the host's message loop).
TEST_F(UpdateRoad, AStepThatThrowsInTheTimerIsLogged)
{
    static void (*timer)() = nullptr;
    HostFunctionTable table;
    table.SetThreadTimer = [](std::uint32_t, void (*procedure)()) -> std::uint32_t {
        timer = procedure;
        return 7;
    };
    table.KillThreadTimer = [](std::uint32_t) {};
    HostApi::SetHostTable(&table);
    PublishStalledRelease();
    UpdateDownload::ReconsiderDownload();
    ASSERT_NE(timer, nullptr);
    Platform::SetSteadyClockForTesting([]() -> std::int64_t { throw std::runtime_error("the clock stopped"); });
    for (int i = 0; i < 300 && !LogHas("Download: a step of the job failed"); ++i) {
        EXPECT_NO_THROW(timer());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Platform::SetSteadyClockForTesting({});
    HostApi::SetHostTable(nullptr);
    EXPECT_TRUE(LogHas("Download: a step of the job failed: the clock stopped")) << LogText();
}

// The status tells its listener only of a change.
TEST_F(UpdateRoad, TheDownloadStatusCallsItsListenerOnChangesOnly)
{
    int calls = 0;
    UpdateDownload::SetDownloadListener([&calls] { ++calls; });
    UpdateDownload::SetDownloadStatus(DownloadStatusType::Staged, "1.3.0.12", "");
    UpdateDownload::SetDownloadStatus(DownloadStatusType::Staged, "1.3.0.12", "");
    UpdateDownload::SetDownloadStatus(DownloadStatusType::DownloadFailed, "1.3.0.12", "x");
    UpdateDownload::SetDownloadListener({});
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace RoadTest

namespace RoadTest {
namespace {

// Reset while the finished download is hashed beside the main thread: the
// hash is dropped, nothing is kept or staged on its word, and the whole part
// file stays for the next job, which takes it without downloading again.
TEST_F(UpdateRoad, AResetWhileTheZipIsHashedKeepsThePartForTheNextJob)
{
    Release release;
    Publish(release);
    Check();
    UpdateDownload::ReconsiderDownload();
    bool curlSeen = false;
    for (int i = 0; i < 3000; ++i) {
        UpdateDownload::StepDownloadJob();
        const bool curlRuns = UpdateDownload::DownloadChildIdForTesting() != 0;
        if (curlSeen && !curlRuns)
            break; // curl has ended; its zip is being hashed
        curlSeen = curlSeen || curlRuns;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(UpdateDownload::GetDownloadJobState().step, DownloadStep::Curl) << LogText();
    UpdateDownload::ResetDownloadJob();
    EXPECT_EQ(UpdateDownload::GetDownloadJobState().step, DownloadStep::Idle);
    EXPECT_FALSE(fs::exists(Cache() / release.ZipName()));
    EXPECT_FALSE(fs::exists(Staged()));

    UpdateDownload::ResetDownloadForTesting();
    UpdateDownload::ReconsiderDownload();
    RunJob();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    EXPECT_TRUE(LogHas("Download: 1.3.0.12: took a finished download from the cache")) << LogText();
    EXPECT_FALSE(LogHas("Download: downloaded "));
}

} // namespace
} // namespace RoadTest
