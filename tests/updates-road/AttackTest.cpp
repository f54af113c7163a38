// Attacks on the update road and faults on the way: each ends with nothing
// staged (or exactly the old or exactly the new add-on installed), no lock,
// no unpack folder and no partial file of this process left behind.
#include "tests/support/TestSteadyClock.hpp"
#include "tests/updates-road/RoadFixture.hpp"

#include <gmock/gmock.h>

#include <csignal>

namespace RoadTest {
namespace {

using UpdateDownload::DownloadStatusType;
using UpdateDownload::DownloadStep;

class UpdateAttacks : public RoadFixture {
protected:
    void ExpectNothingLeft()
    {
        EXPECT_FALSE(fs::exists(Staged()));
        EXPECT_FALSE(fs::exists(Cache() / ".download-lock"));
        std::error_code ec;
        for (fs::directory_iterator it(UpdateDownload::StagingFolder(), ec), end; !ec && it != end; it.increment(ec))
            EXPECT_NE(it->path().filename().string().rfind("unzip-", 0), 0u) << it->path();
        for (fs::directory_iterator it(Cache(), ec), end; !ec && it != end; it.increment(ec))
            EXPECT_FALSE(it->path().filename().string().ends_with(".part")) << it->path();
        EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One.apx"), "1.2.0.0");
    }

    // A release whose zip the server never sends; the download started. The
    // running curl's process id.
    std::int64_t StartStalledDownload()
    {
        PublishStalledRelease();
        UpdateDownload::ReconsiderDownload();
        // curl is started off the main thread; a step takes it over.
        for (int i = 0; i < 500 && UpdateDownload::DownloadChildIdForTesting() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            UpdateDownload::StepDownloadJob();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return UpdateDownload::DownloadChildIdForTesting();
    }
};

// A manifest whose signature can't be trusted is at best a notice: the check
// says a newer version exists, but nothing is fetched on its word.
TEST_F(UpdateAttacks, UntrustedManifestsAreNoticesOnly)
{
    Release release;
    release.Make();
    const std::string manifest = release.ManifestJson();
    std::string other = manifest;
    other.replace(other.find("\"sequence\": 7"), 13, "\"sequence\": 8");
    struct Case {
        const char* name;
        std::string envelope;
        const char* refusal;
    };
    const Case cases[] = {
        {"unknown key", stranger_->Envelope("r1", "manifest", manifest), "update.json "},
        {"signature over other bytes",
         "{\"keyId\": \"r1\", \"manifest\": " + TestSupport::Quoted(TestSupport::OpenSslBase64(manifest)) +
             ", \"signature\": " + TestSupport::Quoted(signer_->SignatureBase64(other)) + "}",
         "update.json "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateCheck::ResetUpdateCheckForTesting();
        Publish(release, c.envelope);
        Check();
        EXPECT_FALSE(UpdateCheck::GetUpdateStatus().signedAnswer);
        EXPECT_TRUE(UpdateCheck::IsUpdateAvailable());
        EXPECT_TRUE(LogHas("manifest.json, unsigned (notice only): newer version available"));
        UpdateDownload::ReconsiderDownload();
        EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::None);
        ExpectNothingLeft();
    }
}

// An older manifest than one seen (a rollback) is refused by its sequence.
TEST_F(UpdateAttacks, RollbackToAnOlderManifestIsRefused)
{
    Release release;
    release.sequence = 9;
    Publish(release);
    Check();
    ASSERT_TRUE(UpdateCheck::GetUpdateStatus().signedAnswer);
    Release older;
    older.version = "1.2.5.0";
    older.sequence = 8;
    Publish(older);
    Check();
    EXPECT_FALSE(UpdateCheck::GetUpdateStatus().signedAnswer);
    EXPECT_TRUE(LogHas("update.json an older manifest (sequence 8, already seen 9)")) << LogText();
}

// A manifest that never changes (a frozen server) keeps answering with the
// same signed text; the start says how old the answer is.
TEST_F(UpdateAttacks, AFrozenAnswerIsShownWithItsAge)
{
    Release release;
    Publish(release);
    Check();
    std::string cache = TestSupport::ReadAll(UpdateCheck::UpdateCheckCachePath());
    const std::size_t at = cache.find("\"checkedAt\": ") + 13;
    cache.replace(at, cache.find(',', at) - at, std::to_string(std::time(nullptr) - 3 * 3600));
    TestSupport::WriteAll(UpdateCheck::UpdateCheckCachePath(), cache);
    UpdateCheck::ResetUpdateCheckForTesting();
    UpdateCheck::InitUpdateCheck();
    EXPECT_TRUE(LogHas("Updates: cached answer from 180 min ago: newer version available (latest 1.3.0.12), signed"))
        << LogText();
}

// Zips that are not the signed release: refused with the job's reason.
TEST_F(UpdateAttacks, ZipsThatAreNotTheSignedReleaseAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(Release&)> spoil;
        std::function<void(RoadFixture&, Release&)> serve; // after Publish
        const char* reason;
    };
    const Case cases[] = {
        {"wrong size", [](Release& r) { r.sizeDelta = 1; }, nullptr, "the zip has the wrong size"},
        {"wrong hash", [](Release& r) { r.wrongZipSha = true; }, nullptr, "the zip does not match the signed manifest"},
        {"endless zip", nullptr,
         [](RoadFixture& f, Release& r) {
             f.ServeFor("/download/one/releases/" + r.version + "/" + r.ZipName(),
                        {Response(r.zip + std::string(4 << 20, 'z'))});
         },
         "the zip has the wrong size"},
        {"wrong version inside", [](Release& r) { r.addOn = AddOnBytes("1.3.0.13"); }, nullptr,
         "the build is 1.3.0.13, not 1.3.0.12"},
        {"wrong build inside", [](Release& r) { r.buildSha = std::string(64, 'c'); }, nullptr,
         "the build does not match the signed manifest"},
        {"entry leaving its folder", [](Release& r) { r.extraEntry = "../../escaped.txt"; }, nullptr,
         "could not unpack the zip (tar 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateCheck::ResetUpdateCheckForTesting();
        UpdateDownload::ResetDownloadForTesting();
        Release release;
        if (c.spoil)
            c.spoil(release);
        Publish(release);
        if (c.serve)
            c.serve(*this, release);
        Check();
        ASSERT_TRUE(UpdateCheck::GetUpdateStatus().signedAnswer) << LogText();
        UpdateDownload::ReconsiderDownload();
        RunJob();
        EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::DownloadFailed);
        EXPECT_EQ(UpdateDownload::GetDownloadStatus().message, c.reason) << LogText();
        ExpectNothingLeft();
        EXPECT_FALSE(fs::exists(UpdateDownload::UpdatesFolder() / "escaped.txt"));
        EXPECT_FALSE(fs::exists(UpdateDownload::StagingFolder() / "escaped.txt"));
    }
}

// A server that never sends the zip (or trickles it) is ended by the job's
// time limit, and curl with it.
TEST_F(UpdateAttacks, AStalledDownloadEndsAtTheTimeLimit)
{
    TestSupport::TestSteadyClock clock{1};
    ASSERT_GT(StartStalledDownload(), 0);
    EXPECT_EQ(UpdateDownload::StepDownloadJob().step, DownloadStep::Curl);
    clock.Advance(16 * 60'000'000'000LL);
    EXPECT_EQ(UpdateDownload::StepDownloadJob().step, DownloadStep::Curl);
    clock.Advance(60'000'000'000LL);
    EXPECT_EQ(UpdateDownload::StepDownloadJob().step, DownloadStep::Failed);
    EXPECT_EQ(UpdateDownload::GetDownloadJobState().reason, "the download took too long");
    ExpectNothingLeft();
}

// curl ended from outside mid-download: the job fails and cleans up.
TEST_F(UpdateAttacks, CurlKilledMidDownload)
{
    const std::int64_t curl = StartStalledDownload();
    ASSERT_GT(curl, 0);
    ::kill(static_cast<pid_t>(curl), SIGKILL);
    RunJob();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::DownloadFailed);
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().message, "the download failed (curl 137)");
    ExpectNothingLeft();
}

// tar ended from outside before it said it was done: nothing is staged on
// what it left, the unpack folder goes, the zip stays in the cache; the next
// job unpacks that zip again, and the swap at quit installs exactly the new add-on.
TEST_F(UpdateAttacks, TarKilledMidUnpack)
{
    Release release;
    Publish(release);
    InitUpdater();
    Check();
    std::int64_t tar = 0;
    {
        TestSupport::ScopedEnv hang("TALVERO_TAR_FAULT", "hang");
        UpdateDownload::ReconsiderDownload();
        for (int i = 0; i < 3000 && tar == 0; ++i) {
            UpdateDownload::StepDownloadJob();
            if (UpdateDownload::GetDownloadJobState().step == DownloadStep::Tar)
                tar = UpdateDownload::DownloadChildIdForTesting();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_GT(tar, 0) << LogText();
    // The add-on file is unpacked (tar then hangs): end it there.
    const auto unpacked = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(UpdateDownload::StagingFolder(), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind("unzip-", 0) == 0 && fs::exists(it->path() / release.BuildPath()))
                return true;
        return false;
    };
    for (int i = 0; i < 3000 && !unpacked(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(unpacked());
    ::kill(static_cast<pid_t>(tar), SIGKILL);
    RunJob();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::DownloadFailed);
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().message, "could not unpack the zip (tar 137)");
    ExpectNothingLeft();
    EXPECT_TRUE(fs::exists(Cache() / release.ZipName()));

    UpdateDownload::ReconsiderDownload();
    RunJob();
    ASSERT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    EXPECT_TRUE(LogHas("Download: 1.3.0.12: the zip is in the cache already"));
    NoteQuitEvent();
    SwapAtQuitAll();
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One.apx"), "1.3.0.12");
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One 1.2.0.0.retired"), "1.2.0.0");
    EXPECT_FALSE(fs::exists(addOns_ / "TALVERO-One.new"));
}

// Another host holds the download lock: this one waits, then takes the zip
// the other one finished into the cache.
TEST_F(UpdateAttacks, TwoHostsDownloadingAtOnceShareTheZip)
{
    Release release;
    Publish(release);
    Check();
    fs::create_directories(Cache());
    Platform::LockFile other;
    ASSERT_TRUE(other.TryOpen(Cache() / ".download-lock"));
    UpdateDownload::ReconsiderDownload();
    EXPECT_EQ(UpdateDownload::GetDownloadJobState().step, DownloadStep::Waiting);
    EXPECT_EQ(UpdateDownload::StepDownloadJob().step, DownloadStep::Waiting);
    TestSupport::WriteAll(Cache() / release.ZipName(), release.zip);
    other.Close();
    EXPECT_FALSE(fs::exists(Cache() / ".download-lock"));
    RunJob();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    EXPECT_TRUE(LogHas("Download: 1.3.0.12: another Archicad is downloading it; waiting"));
    EXPECT_TRUE(LogHas("Download: 1.3.0.12: the other download is there"));
}

// The other host's curl has finished its partial file and hashes it before it
// keeps it: this host, waiting for the lock, leaves that file alone (taking it
// would make the other one fail with "could not keep the zip") and downloads
// nothing once the other has kept the zip.
TEST_F(UpdateAttacks, AWaitingHostLeavesTheOthersFinishedPartAlone)
{
    Release release;
    Publish(release);
    Check();
    fs::create_directories(Cache());
    Platform::LockFile other;
    ASSERT_TRUE(other.TryOpen(Cache() / ".download-lock"));
    const fs::path part = Cache() / (release.ZipName() + ".4242.part");
    TestSupport::WriteAll(part, release.zip);
    UpdateDownload::ReconsiderDownload();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(UpdateDownload::StepDownloadJob().step, DownloadStep::Waiting);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::exists(part)) << LogText();
    fs::rename(part, Cache() / release.ZipName());
    other.Close();
    RunJob();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    EXPECT_TRUE(LogHas("Download: 1.3.0.12: the other download is there"));
    for (const std::string& request : server_->Requests())
        EXPECT_THAT(request, ::testing::Not(::testing::HasSubstr(release.ZipName())));
}

// This host's finished partial file taken into the cache by another host while
// it hashed it: the zip there is used, not reported as one it could not keep.
TEST_F(UpdateAttacks, APartTakenByAnotherHostIsFoundInTheCache)
{
    Release release;
    Publish(release);
    Check();
    const fs::path zip = Cache() / release.ZipName();
    SetRenameForTesting([zip](const fs::path& from, const fs::path& to) {
        if (to == zip && from.extension() == ".part") {
            Platform::ReplaceRename(from, to); // the other host's move
            return std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return Platform::ReplaceRename(from, to);
    });
    UpdateDownload::ReconsiderDownload();
    RunJob();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    EXPECT_TRUE(LogHas("Download: 1.3.0.12: another Archicad took the finished download into the cache"));
}

// A finished part file left by a crashed host is taken without downloading.
TEST_F(UpdateAttacks, APartFileLeftByACrashIsAdopted)
{
    Release release;
    Publish(release);
    Check();
    fs::create_directories(Cache());
    TestSupport::WriteAll(Cache() / (release.ZipName() + ".4242.part"), release.zip);
    TestSupport::WriteAll(Cache() / (release.ZipName() + ".4343.part"), release.zip.substr(0, 100));
    UpdateDownload::ReconsiderDownload();
    RunJob();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged);
    EXPECT_TRUE(LogHas("Download: 1.3.0.12: took a finished download from the cache"));
    EXPECT_FALSE(LogHas("Download: 1.3.0.12 from "));
}

class SwapFaults : public RoadFixture {
protected:
    // Stages the release through the road.
    void StageRelease()
    {
        Release release;
        Publish(release);
        InitUpdater();
        Check();
        UpdateDownload::ReconsiderDownload();
        RunJob();
        ASSERT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    }
    std::string Installed() const { return FileVersion(addOns_ / "TALVERO-One.apx"); }
    fs::path Apx() const { return addOns_ / "TALVERO-One.apx"; }
};

// Both renames of the swap refused: the old copy stays retired and the new
// one as TALVERO-One.new; the next quit puts the new one in place.
TEST_F(SwapFaults, BothRenamesRefusedKeepBothFilesAndTheNextQuitFinishes)
{
    StageRelease();
    const fs::path apx = Apx();
    SetRenameForTesting([apx](const fs::path& from, const fs::path& to) {
        if (to == apx)
            return std::make_error_code(std::errc::text_file_busy);
        return Platform::ReplaceRename(from, to);
    });
    NoteQuitEvent();
    SwapAtQuitAll();
    EXPECT_FALSE(fs::exists(apx));
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One 1.2.0.0.retired"), "1.2.0.0");
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One.new"), "1.3.0.12");
    EXPECT_EQ(StagedVersion(), "1.3.0.12");
    EXPECT_EQ(ReadFirstLine((UpdateDownload::StagingFolder() / "last-swap.txt").string())
                  .rfind("failed|1.2.0.0|1.3.0.12|", 0),
              0u);
    SetRenameForTesting({});
    SwapAtQuitAll();
    EXPECT_EQ(Installed(), "1.3.0.12") << LogText();
    EXPECT_FALSE(fs::exists(addOns_ / "TALVERO-One.new"));
    EXPECT_FALSE(fs::exists(Staged()));
}

// One rename refused (the file in use): the install fails and the folder
// holds exactly the old copy; the staged build waits for the next quit.
TEST_F(SwapFaults, ARefusedRenameLeavesExactlyTheOldCopy)
{
    StageRelease();
    const fs::path apx = Apx();
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "installed copy held (neither replaced nor renamed)" : "new copy refused");
        SetRenameForTesting([apx, first](const fs::path& from, const fs::path& to) {
            if (first ? (from == apx || to == apx) : (to == apx && from.filename() == "TALVERO-One.new"))
                return std::make_error_code(std::errc::text_file_busy);
            return Platform::ReplaceRename(from, to);
        });
        NoteQuitEvent();
        SwapAtQuitAll();
        EXPECT_EQ(Installed(), "1.2.0.0");
        EXPECT_FALSE(fs::exists(addOns_ / "TALVERO-One.new"));
        EXPECT_FALSE(fs::exists(addOns_ / "TALVERO-One 1.2.0.0.retired"));
        EXPECT_FALSE(fs::exists(SwapRecordPath(addOns_)));
        EXPECT_EQ(StagedVersion(), "1.3.0.12");
    }
}

// The host killed just before the new copy is renamed into place: the old
// copy is still there, and the next swap (or start) puts the checked new copy
// in place.
TEST_F(SwapFaults, HostKilledBetweenTheRenames)
{
    StageRelease();
    const fs::path apx = Apx();
    const std::string sha = UpdateCheck::GetManifest().thisBuild.binarySha256;
    const pid_t child = ::fork();
    if (child == 0) {
        SetRenameForTesting([apx](const fs::path& from, const fs::path& to) {
            if (to == apx)
                ::_exit(0);
            return Platform::ReplaceRename(from, to);
        });
        InstallStagedCopy(addOns_, Staged(), sha, "1.2.0.0");
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(Installed(), "1.2.0.0") << "the folder keeps a loadable copy throughout";
    EXPECT_EQ(FinishInterruptedSwap(addOns_).done, "finished the interrupted install of 1.3.0.12");
    EXPECT_EQ(Installed(), "1.3.0.12");
    EXPECT_FALSE(fs::exists(addOns_ / "TALVERO-One.new"));
    EXPECT_FALSE(fs::exists(SwapRecordPath(addOns_)));
    EXPECT_EQ(FileVersion(addOns_ / "TALVERO-One 1.2.0.0.retired"), "1.2.0.0");
}

// The disk full while the new copy is written: the installed copy stays whole.
TEST_F(SwapFaults, DiskFullWhileWritingTheNewCopy)
{
    StageRelease();
    const std::string sha = UpdateCheck::GetManifest().thisBuild.binarySha256;
    const fs::path folder = addOns_;
    const fs::path staged = Staged();
    const int result = TestSupport::RunWithFileSizeLimit(1000, [folder, staged, sha] {
        const std::string reason = InstallStagedCopy(folder, staged, sha, "1.2.0.0");
        return reason.rfind("the new copy could not be written (", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Installed(), "1.2.0.0");
    EXPECT_FALSE(fs::exists(addOns_ / "TALVERO-One.new"));
}

// The updates folder must be a real folder: a link there is not followed.
TEST_F(SwapFaults, AnUpdatesFolderThatIsALinkIsRefused)
{
    const fs::path product = UpdateDownload::UpdatesFolder().parent_path();
    fs::create_directories(product);
    fs::create_directories(scratch_ / "elsewhere");
    fs::create_directory_symlink(scratch_ / "elsewhere", product / "Updates");
    EXPECT_TRUE(UpdateDownload::UpdatesFolder().empty());
    Release release;
    Publish(release);
    Check();
    UpdateDownload::ReconsiderDownload();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().message, "its folder for updates is unknown");
    EXPECT_TRUE(fs::is_empty(scratch_ / "elsewhere"));
}

// Without a readable system folder nothing is started, not even a curl.exe
// of the current folder.
TEST_F(SwapFaults, NoSystemFolderStartsNothing)
{
    TestSupport::ScopedEnv noSystem("SystemRoot", std::nullopt);
    TestSupport::WriteAll(scratch_ / "curl.exe", "#!/bin/sh\ntouch ran\n");
    fs::permissions(scratch_ / "curl.exe", fs::perms::owner_all);
    TestSupport::ScopedCurrentFolder here(scratch_.Path());
    Release release;
    Publish(release);
    Check();
    UpdateDownload::ReconsiderDownload();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().message, "curl could not start");
    EXPECT_FALSE(fs::exists(scratch_ / "ran"));
}

} // namespace
} // namespace RoadTest
