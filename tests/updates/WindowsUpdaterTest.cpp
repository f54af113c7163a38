// The updater's road on the system's own files: the release downloaded with
// the system folder's curl.exe, unpacked with its tar.exe and staged; a staged
// release installed at quit over the loaded installed copy, Go Back at the
// next quit with Don't Install for the release, and that release staged again
// and kept, not installed. The signed answer comes from the check's cache (verified with
// the system's cryptography at each start), as it does on a start within a day
// of the last check; the marker files are written whole by replacing renames.
// The user's data folder and the Add-Ons folder have names beyond the narrow
// code page.
#ifdef _WIN32
#include "updates/InstalledCopies.hpp"
#include "updates/ReleaseSettings.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/Updater.hpp"

#include "core/Worker.hpp"
#include "platform/Clock.hpp"
#include "tests/support/AddOnsListing.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/TestRelease.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace Updates;
using TestSupport::AddOnBytes;
using UpdateDownload::DownloadStatusType;

class WindowsUpdater : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        signer_ = new TestSupport::EnvelopeMaker;
        ASSERT_TRUE(signer_->Generate());
    }
    static void TearDownTestSuite() { delete signer_; }

    void SetUp() override
    {
        TALVERO_REQUIRE_PROGRAM("openssl");
        Core::ResetWorkerForTesting();
        UpdateCheck::ReleaseSettings settings;
        settings.releaseKeys = {signer_->KeyEntry("r1")};
        settings.downloadServer = "https://127.0.0.1:9";
        UpdateCheck::SetReleaseSettings(settings);
        fs::create_directories(addOns_);
        TestSupport::WriteAll(addOns_ / "TALVERO-One.apx", AddOnBytes("1.2.0.0"));
        SetAddOnsFolderForTesting(addOns_);
        release_.Make();
        ASSERT_FALSE(release_.zip.empty());
    }

    void TearDown() override
    {
        UpdateDownload::ResetDownloadForTesting();
        Core::ResetWorkerForTesting();
        UpdateCheck::SetReleaseSettings(UpdateCheck::DefaultReleaseSettings());
        UpdateCheck::ResetUpdateCheckForTesting();
        ResetUpdaterForTesting();
    }

    // A start of the add-on within a day of the last check: the updater's
    // markers, and the signed answer from the check's cache.
    void Start()
    {
        ResetUpdaterForTesting();
        UpdateCheck::ResetUpdateCheckForTesting();
        UpdateDownload::ResetDownloadForTesting();
        InitUpdater();
        const std::string signedUpdate = signer_->Envelope("r1", "manifest", release_.ManifestJson());
        TestSupport::WriteAll(Core::Utf8ToPath(UpdateCheck::UpdateCheckCachePath()),
                              "{\n  \"checkedAt\": " + std::to_string(Platform::WallClockNow()) +
                                  ",\n  \"manifestUrl\": " + UpdateCheck::QuoteCacheText(UpdateCheck::ManifestUrl()) +
                                  ",\n  \"latest\": \"" + release_.version +
                                  "\",\n  \"withdrawn\": [],\n  \"platformListed\": true,\n  \"highestSequence\": " +
                                  std::to_string(release_.sequence) +
                                  ",\n  \"signedUpdate\": " + UpdateCheck::QuoteCacheText(signedUpdate) + "\n}\n");
        UpdateCheck::InitUpdateCheck();
    }

    // The host quits with the installed copy loaded.
    void QuitLoaded()
    {
        const HMODULE module = ::LoadLibraryW((addOns_ / "TALVERO-One.apx").c_str());
        ASSERT_NE(module, nullptr);
        NoteQuitEvent();
        SwapAtQuitAll();
        ::FreeLibrary(module);
    }

    // The release as the download server lays it out, in a folder the build
    // machine's curl reads as a file URL; that URL is the download server.
    void Publish()
    {
        const fs::path site = site_.Path() / "download" / "one";
        fs::create_directories(site / "releases" / release_.version);
        TestSupport::WriteAll(site / "releases" / release_.version / release_.ZipName(), release_.zip);
        SetServer();
    }

    void SetServer()
    {

        UpdateCheck::ReleaseSettings settings = UpdateCheck::CurrentReleaseSettings();
        settings.downloadServer = TestSupport::BuildMachineFileUrl(site_.Path());
        UpdateCheck::SetReleaseSettings(settings);
    }

    void Stage()
    {
        fs::create_directories(UpdateDownload::StagingFolder());
        TestSupport::WriteAll(UpdateDownload::StagingFolder() / "TALVERO-One.apx", release_.addOn);
    }

    std::string Marker(const char* name) const
    {
        return ReadFirstLine(Core::WideToUtf8(UpdateDownload::StagingFolder() / name));
    }

    bool LogHas(const std::string& text) const { return log_.Has(text); }
    std::string LogText() const { return log_.Joined(); }

    static TestSupport::EnvelopeMaker* signer_;
    const TestSupport::OpenSslDir site_; // where the tool service's curl reads
    // APPDATA for the scope, and the Add-Ons folder, in folders named beyond
    // the narrow code page.
    TestSupport::ScratchEventLog log_{"J\u00fcrgen \u65e5\u672c"};
    TestSupport::ScratchFolder scratch_;
    fs::path addOns_ = scratch_ / Core::Utf8ToPath("Archicad 30 \u00d8st \u65e5\u672c") / "Add-Ons";
    TestSupport::Release release_;
};

TestSupport::EnvelopeMaker* WindowsUpdater::signer_ = nullptr;

TEST_F(WindowsUpdater, InstallsAtQuitGoesBackAndDoesNotInstallTheDeclinedRelease)
{
    Stage();
    Start();
    ASSERT_TRUE(UpdateCheck::GetUpdateStatus().signedAnswer) << LogText();
    EXPECT_EQ(UpdateCheck::GetUpdateStatus().verdict, UpdateCheck::ReleaseVerdict::NewerAvailable);
    QuitLoaded();
    EXPECT_EQ(TestSupport::AddOnsListing(addOns_), "apx 1.3.0.12 | retired 1.2.0.0") << LogText();
    EXPECT_EQ(Marker("last-swap.txt").rfind("self|1.2.0.0|1.3.0.12|", 0), 0u) << LogText();

    // The next start: Go Back to the retired copy, and the release declined.
    Start();
    EXPECT_TRUE(GetLastSwap().fresh);
    EXPECT_EQ(InstalledVersion(), "1.3.0.12");
    EXPECT_EQ(GoBack(), "Go Back: 1.2.0.0 comes back when you quit") << LogText();
    EXPECT_EQ(DontInstallVersion(), "1.3.0.12");
    QuitLoaded();
    EXPECT_EQ(TestSupport::AddOnsListing(addOns_), "apx 1.2.0.0 | retired 1.3.0.12") << LogText();
    EXPECT_EQ(Marker("go-back.txt"), "");
    EXPECT_EQ(Marker("skip.txt"), "1.3.0.12");

    // The declined release staged again (another Archicad fetched it before):
    // the download is declined, and at quit the build is kept, not installed.
    Stage();
    Start();
    EXPECT_EQ(DontInstallVersion(), "1.3.0.12");
    UpdateDownload::ReconsiderDownload();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Declined);
    QuitLoaded();
    EXPECT_EQ(TestSupport::AddOnsListing(addOns_), "apx 1.2.0.0 | retired 1.3.0.12") << LogText();
    EXPECT_TRUE(fs::exists(UpdateDownload::StagingFolder() / "TALVERO-One.apx"));
    for (const char* line : {"Updater: installed 1.3.0.12 at quit; 1.2.0.0 kept as 1.2.0.0.retired",
                             "Updater: Go Back to 1.2.0.0 at quit; Don't Install up to 1.3.0.12",
                             "Updater: went back to 1.2.0.0 at quit; 1.3.0.12 retired",
                             "Updater: staged 1.3.0.12 kept, not installed (Don't Install)"})
        EXPECT_TRUE(LogHas(line)) << line << "\n" << LogText();
}

// The download on the system's programs: curl.exe started on its exact
// command line (the user agent with its blanks and parentheses, the part file
// and the error file in folders named beyond ASCII), the zip checked and
// unpacked with tar.exe, the build staged, then installed at quit.
TEST_F(WindowsUpdater, DownloadsUnpacksAndStagesWithTheSystemsCurlAndTar)
{
    const TestSupport::ScopedSystemFolder system(Core::Utf8ToPath(TALVERO_SYSTEM_TOOLS));
    Publish();
    Start();
    ASSERT_TRUE(UpdateCheck::GetUpdateStatus().signedAnswer) << LogText();
    UpdateDownload::ReconsiderDownload();
    EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Downloading) << LogText();
    TestSupport::RunDownloadJob();
    ASSERT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::Staged) << LogText();
    EXPECT_EQ(StagedVersion(), "1.3.0.12");
    EXPECT_TRUE(LogHas("Download: downloaded " + release_.ZipName())) << LogText();
    QuitLoaded();
    EXPECT_EQ(TestSupport::AddOnsListing(addOns_), "apx 1.3.0.12 | retired 1.2.0.0") << LogText();
}

// Zips that are not the signed release, or none at all, are refused with the
// job's reason, and nothing is staged.
TEST_F(WindowsUpdater, ZipsThatAreNotTheSignedReleaseAreRefused)
{
    const TestSupport::ScopedSystemFolder system(Core::Utf8ToPath(TALVERO_SYSTEM_TOOLS));
    struct Case {
        const char* name;
        std::function<void(TestSupport::Release&)> spoil;
        bool published;
        const char* reason;
    };
    const Case cases[] = {
        {"wrong size", [](TestSupport::Release& r) { r.sizeDelta = 1; }, true, "the zip has the wrong size"},
        {"wrong hash", [](TestSupport::Release& r) { r.wrongZipSha = true; }, true,
         "the zip does not match the signed manifest"},
        {"wrong build inside", [](TestSupport::Release& r) { r.buildSha = std::string(64, 'c'); }, true,
         "the build does not match the signed manifest"},
        {"wrong version inside", [](TestSupport::Release& r) { r.addOn = AddOnBytes("1.3.0.13"); }, true,
         "the build is 1.3.0.13, not 1.3.0.12"},
        // curl's code for a file URL it can't read (over HTTPS a 404 is 22).
        {"no zip where the manifest says", nullptr, false, "the download failed (curl 37)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        release_ = TestSupport::Release();
        if (c.spoil)
            c.spoil(release_);
        release_.Make();
        if (c.published)
            Publish();
        else
            SetServer();
        Start();
        ASSERT_TRUE(UpdateCheck::GetUpdateStatus().signedAnswer) << LogText();
        UpdateDownload::ReconsiderDownload();
        TestSupport::RunDownloadJob();
        EXPECT_EQ(UpdateDownload::GetDownloadStatus().type, DownloadStatusType::DownloadFailed) << LogText();
        EXPECT_EQ(UpdateDownload::GetDownloadStatus().message, c.reason) << LogText();
        EXPECT_FALSE(fs::exists(UpdateDownload::StagingFolder() / "TALVERO-One.apx"));
        fs::remove_all(site_.Path() / "download");
    }
}

} // namespace
#endif
