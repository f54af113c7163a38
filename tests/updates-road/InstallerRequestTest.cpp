// The installer's requests as Home and the updater make them, on the update
// road's loopback HTTPS server: when a request starts at once and when it
// waits for a fresh update check, what it refuses, and how a finished job
// becomes the installer's status and its log lines.
#include "updates/Installations.hpp"
#include "updates/Installer.hpp"

#include "tests/support/FixedWallClock.hpp"
#include "tests/updates-road/RoadFixture.hpp"

#include <gmock/gmock.h>

namespace RoadTest {
namespace {

using Installer::InstallerState;
using Installer::InstallKind;

constexpr std::time_t kT0 = 1800000000;

class InstallerRequestTest : public RoadFixture {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        Installer::ResetInstallerForTesting();
        // As Initialize wires them: a finished check resumes a waiting request.
        UpdateCheck::SetUpdateCheckListener([] { Installer::ResumePendingInstall(); });
        release_.otherMajors = {27, 28};
        InitInstalledState(); // this Archicad's copy: 1.2.0.0
    }

    void TearDown() override
    {
        UpdateCheck::SetUpdateCheckListener({});
        Installer::ResetInstallerForTesting();
        RoadFixture::TearDown();
    }

    fs::path Archicad(int major, const std::string& version)
    {
        const fs::path addOns = programFiles_ / ("Archicad " + std::to_string(major)) / "Add-Ons";
        fs::create_directories(addOns);
        TestSupport::WriteAll(addOns.parent_path() / "Archicad.exe", "MZ");
        if (!version.empty())
            TestSupport::WriteAll(addOns / "TALVERO-One.apx", AddOnBytes(version));
        return addOns;
    }

    // A check at `when`, answered with the release.
    void CheckAt(std::time_t when)
    {
        Publish(release_);
        clock_.Set(when);
        Check();
        Installer::RefreshInstallations();
    }

    // Delivers the worker's completions until the installer is no longer running.
    void WaitForInstaller()
    {
        for (int i = 0; i < 3000 && Installer::GetInstallerStatus().state == InstallerState::Running; ++i) {
            Core::DrainOnIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(Installer::GetInstallerStatus().state, InstallerState::Running) << LogText();
    }

    std::string ZipUrl() const
    {
        return "https://127.0.0.1:" + std::to_string(server_->Port()) + "/download/one/releases/" + release_.version +
               "/" + release_.ZipName();
    }

    Release release_;
    TestSupport::FixedWallClock clock_{kT0};
    fs::path programFiles_ = scratch_ / "Program Files";
    TestSupport::ScopedEnv programW6432_{"ProgramW6432", programFiles_.string()};
    TestSupport::ScopedEnv programFilesVar_{"ProgramFiles", std::nullopt};
};

// An answer at most 600 s old is used at once; an older one, or one stored
// with a time later than the clock's (a clock set back), is checked again
// first, and the request goes on when that check ends.
TEST_F(InstallerRequestTest, AFreshAnswerStartsAtOnceAndAStaleOneIsCheckedFirst)
{
    struct Case {
        std::time_t age;
        bool checksFirst;
        const char* lastCheck;
    };
    for (const Case c : {Case{600, false, "10 min ago"}, Case{601, true, "10 min ago"},
                         Case{-3600, true, "stored with a later time than this clock's"}}) {
        SCOPED_TRACE(c.age);
        const fs::path a27 = Archicad(27, "");
        fs::remove(a27 / "TALVERO-One.apx");
        CheckAt(kT0);
        clock_.Set(kT0 + c.age);
        Installer::InstallInOtherArchicads();
        EXPECT_EQ(
            LogHas(std::string("Installer: checking for the newest release first (last check ") + c.lastCheck + ")"),
            c.checksFirst)
            << LogText();
        WaitForInstaller();
        const Installer::InstallerStatus& status = Installer::GetInstallerStatus();
        EXPECT_EQ(status.state, InstallerState::Done) << status.message << "\n" << LogText();
        EXPECT_EQ(status.kind, InstallKind::Install);
        EXPECT_EQ(status.version, release_.version);
        EXPECT_EQ(status.versions, std::vector<int>{27});
        EXPECT_EQ(status.message, "");
        EXPECT_EQ(FileVersion(a27 / "TALVERO-One.apx"), release_.version);
        EXPECT_TRUE(LogHas("Installer: installing " + release_.version + " in Archicad 27 from " + ZipUrl()));
        EXPECT_TRUE(LogHas("Installer: " + release_.version + " in Archicad 27"));
        EXPECT_TRUE(Installer::ArchicadsWithoutAddOn().empty());
    }
}

// A request when no check was ever made waits for one; when that check fails,
// the request still goes on, on whatever answer there is.
TEST_F(InstallerRequestTest, AFailedCheckStillResumesTheWaitingRequest)
{
    Archicad(27, "");
    Archicad(28, "1.2.0.0");
    Installer::RefreshInstallations();
    Installer::InstallInOtherArchicads(); // no server answers update.json
    EXPECT_TRUE(LogHas("Installer: checking for the newest release first (last check never)")) << LogText();
    EXPECT_EQ(Installer::GetInstallerStatus().state, InstallerState::Running);
    WaitForCheck();
    WaitForInstaller();
    EXPECT_EQ(Installer::GetInstallerStatus().state, InstallerState::NotNow);
    EXPECT_EQ(Installer::GetInstallerStatus().message,
              "TALVERO One hasn\u2019t reached its download server yet: click Refresh");
    EXPECT_TRUE(LogHas("Installer: not now: TALVERO One hasn\u2019t reached its download server yet: click Refresh"));

    Installer::InstallNow(); // still no answer: nothing to update
    WaitForInstaller();
    EXPECT_EQ(Installer::GetInstallerStatus().state, InstallerState::NotNow);
    EXPECT_EQ(Installer::GetInstallerStatus().kind, InstallKind::Update);
    EXPECT_EQ(Installer::GetInstallerStatus().message,
              "every TALVERO One on this computer has the newest version already");
}

// A request made while a check runs starts at once, on the answer held then.
TEST_F(InstallerRequestTest, ARequestDuringACheckUsesTheAnswerHeldThen)
{
    Archicad(27, "");
    Installer::RefreshInstallations();
    Publish(release_);
    UpdateCheck::CheckNow("test");
    ASSERT_EQ(UpdateCheck::GetUpdateStatus().state, UpdateCheck::UpdateCheckState::Checking);
    Installer::InstallInOtherArchicads();
    EXPECT_FALSE(LogHas("Installer: checking for the newest release first"));
    EXPECT_EQ(Installer::GetInstallerStatus().state, InstallerState::NotNow);
    EXPECT_EQ(Installer::GetInstallerStatus().message,
              "TALVERO One hasn\u2019t reached its download server yet: click Refresh");
    WaitForCheck();
    EXPECT_EQ(Installer::GetInstallerStatus().state, InstallerState::NotNow) << "nothing was left waiting";
}

// What a request refuses before any job starts, and what it leaves alone.
TEST_F(InstallerRequestTest, RequestsThatFindNothingToDo)
{
    Archicad(28, release_.version);
    CheckAt(kT0);
    // This Archicad's own copy is older too: bring it up to date first.
    TestSupport::WriteAll(addOns_ / "TALVERO-One.apx", AddOnBytes(release_.version));
    RefreshInstalledState();
    Installer::RefreshInstallations();
    const std::size_t lines = log_.Texts().size();

    Installer::InstallInOtherArchicads(); // every Archicad has it: no change, no line
    EXPECT_EQ(Installer::GetInstallerStatus().state, InstallerState::Idle);
    EXPECT_EQ(log_.Texts().size(), lines);

    Installer::InstallNow();
    EXPECT_EQ(Installer::GetInstallerStatus().state, InstallerState::NotNow);
    EXPECT_EQ(Installer::GetInstallerStatus().message,
              "every TALVERO One on this computer has the newest version already");
    EXPECT_EQ(Installer::GetInstallerStatus().version, "");

    Installer::StartGoBack("");
    EXPECT_EQ(Installer::GetInstallerStatus().kind, InstallKind::GoBack);
    EXPECT_EQ(Installer::GetInstallerStatus().message, "there is nothing to go back to");
}

// Update: every older copy, this Archicad's among them; a failed download
// leaves every folder as it was and says so in the summary line.
TEST_F(InstallerRequestTest, UpdateEveryOlderCopyOrNoneWhenTheDownloadFails)
{
    const fs::path a27 = Archicad(27, "1.2.0.0");
    const fs::path a28 = Archicad(28, "1.1.0.0");
    CheckAt(kT0);
    EXPECT_EQ(Installer::ArchicadsToUpdate(), (std::vector<int>{27, 28, 30}));

    Serve("/download/one/releases/" + release_.version + "/" + release_.ZipName(), {Response("", 404)});
    Installer::InstallNow();
    WaitForInstaller();
    EXPECT_EQ(Installer::GetInstallerStatus().state, InstallerState::NotNow);
    EXPECT_TRUE(Installer::GetInstallerStatus().versions.empty());
    EXPECT_TRUE(LogHas("Installer: " + release_.version + " installed nowhere; the download failed (curl 22)"))
        << LogText();
    EXPECT_EQ(FileVersion(a27 / "TALVERO-One.apx"), "1.2.0.0");
    EXPECT_EQ(FileVersion(a28 / "TALVERO-One.apx"), "1.1.0.0");

    Publish(release_);
    Installer::InstallNow();
    WaitForInstaller();
    const Installer::InstallerStatus& status = Installer::GetInstallerStatus();
    EXPECT_EQ(status.state, InstallerState::Done) << status.message << "\n" << LogText();
    EXPECT_EQ(status.versions, (std::vector<int>{27, 28, 30}));
    EXPECT_TRUE(LogHas("Installer: updating to " + release_.version + " in Archicad 27, 28 and 30 from " + ZipUrl()));
    EXPECT_TRUE(LogHas("Installer: " + release_.version + " in Archicad 27, 28 and 30"));
    for (const fs::path& folder : {a27, a28, addOns_})
        EXPECT_EQ(FileVersion(folder / "TALVERO-One.apx"), release_.version) << folder;
    EXPECT_EQ(InstalledVersion(), release_.version) << "this Archicad's state is read again";
    EXPECT_TRUE(Installer::ArchicadsToUpdate().empty());
}

} // namespace
} // namespace RoadTest
