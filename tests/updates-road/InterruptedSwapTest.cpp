// A swap stopped at each of its steps (the process ended there, as by a kill):
// the folder it leaves, and the folder after the next run has finished or
// undone it. Where the system replaces a file in one rename, the folder holds
// a loadable installed copy at every stop; where it refuses to replace the
// installed copy (a loaded module on Windows), the one window left is closed
// by the next run.
#include "tests/support/AddOnsListing.hpp"
#include "tests/support/SwapStopTable.hpp"
#include "tests/updates-road/RoadFixture.hpp"
#include "updates/InstallerJob.hpp"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

namespace RoadTest {
namespace {

using ::testing::HasSubstr;
using namespace Updates::Installer;
using TestSupport::AddOnsListing;

class InterruptedSwap : public RoadFixture {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        TestSupport::WriteAll(addOns_ / "TALVERO-One 1.1.0.0.retired", AddOnBytes("1.1.0.0"));
        fs::create_directories(staging_);
        TestSupport::WriteAll(staging_ / "TALVERO-One.apx", newBytes_);
    }

    // The system refuses to replace an existing installed copy (renaming it
    // away, or into a free name, works).
    void RefuseReplacingTheInstalledCopy()
    {
        const fs::path apx = addOns_ / "TALVERO-One.apx";
        SetRenameForTesting([apx](const fs::path& from, const fs::path& to) {
            if (to == apx && fs::exists(apx))
                return std::make_error_code(std::errc::permission_denied);
            return Platform::ReplaceRename(from, to);
        });
    }

    // Runs the swap in a child process that ends itself just before `step`;
    // false when the swap never came to that step.
    bool StopAt(const std::string& step, bool install)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            SetSwapStepHookForTesting([step](std::string_view at) {
                if (at == step)
                    ::_exit(0);
            });
            if (install)
                InstallStagedCopy(addOns_, staging_ / "TALVERO-One.apx", Sha256Of(newBytes_), "1.2.0.0");
            else
                SwapAtQuit(addOns_, "1.2.0.0", "1.1.0.0");
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    fs::path staging_ = scratch_ / "staged";
    std::string newBytes_ = AddOnBytes("1.3.0.0");
};

TEST_F(InterruptedSwap, EveryStopOfEverySwapIsFinishedOrUndoneByTheNextRun)
{
    for (const TestSupport::SwapStopRow& c : TestSupport::SwapStopRows()) {
        SCOPED_TRACE(std::string(c.install ? "install" : "Go Back") + (c.cannotReplace ? ", no replacing" : "") +
                     ", stopped before: " + c.step);
        fs::remove_all(addOns_);
        fs::create_directories(addOns_);
        TestSupport::WriteAll(addOns_ / "TALVERO-One.apx", AddOnBytes("1.2.0.0"));
        TestSupport::WriteAll(addOns_ / "TALVERO-One 1.1.0.0.retired", AddOnBytes("1.1.0.0"));
        if (c.cannotReplace)
            RefuseReplacingTheInstalledCopy();
        ASSERT_TRUE(StopAt(c.step, c.install));
        EXPECT_EQ(AddOnsListing(addOns_), c.afterStop);
        const AddOnsFolderLock lock(addOns_, std::chrono::milliseconds(0));
        ASSERT_TRUE(lock.Held());
        const SwapRepair repair = FinishInterruptedSwap(addOns_);
        EXPECT_EQ(repair.problem, "");
        EXPECT_EQ(AddOnsListing(addOns_), c.afterNextRun);
        SetRenameForTesting({});
    }
}

// Folders that a swap without a record left without an installed copy (an
// older build, or another writer): the new copy, else the newest retired copy,
// takes the place.
TEST_F(InterruptedSwap, AFolderWithoutAnInstalledCopyGetsOneBack)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> files; // name, version
        std::string after;
        std::string done;
    };
    const Case cases[] = {
        {{{"TALVERO-One 1.1.0.0.retired", "1.1.0.0"}, {"TALVERO-One 1.2.0.0.retired", "1.2.0.0"}},
         "apx 1.2.0.0 | retired 1.1.0.0",
         "the Add-Ons folder had no installed copy; TALVERO-One 1.2.0.0.retired (1.2.0.0) took its place"},
        {{{"TALVERO-One.new", "1.3.0.0"}, {"TALVERO-One 1.2.0.0.retired", "1.2.0.0"}},
         "apx 1.3.0.0 | retired 1.2.0.0",
         "the Add-Ons folder had no installed copy; TALVERO-One.new (1.3.0.0) took its place"},
        {{{"TALVERO-One.apx", "1.2.0.0"}, {"TALVERO-One.new", "1.3.0.0"}},
         "apx 1.2.0.0",
         "removed a new copy an interrupted install left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        fs::remove_all(addOns_);
        fs::create_directories(addOns_);
        for (const auto& [name, version] : c.files)
            TestSupport::WriteAll(addOns_ / name, AddOnBytes(version));
        const SwapRepair repair = FinishInterruptedSwap(addOns_);
        EXPECT_EQ(repair.done, c.done);
        EXPECT_EQ(AddOnsListing(addOns_), c.after);
    }
}

// The Go Back stopped between its renames (the installed copy renamed away):
// the next start, the next swap at quit and the next installer run each finish
// it, and say so.
TEST_F(InterruptedSwap, TheNextStartQuitOrInstallerRunFinishesIt)
{
    for (const char* run : {"start", "quit", "installer"}) {
        SCOPED_TRACE(run);
        fs::remove_all(addOns_);
        fs::create_directories(addOns_);
        TestSupport::WriteAll(addOns_ / "TALVERO-One.apx", AddOnBytes("1.2.0.0"));
        TestSupport::WriteAll(addOns_ / "TALVERO-One 1.1.0.0.retired", AddOnBytes("1.1.0.0"));
        RefuseReplacingTheInstalledCopy();
        ASSERT_TRUE(StopAt("rename into place after it", false));
        SetRenameForTesting({});
        ASSERT_EQ(AddOnsListing(addOns_), "record goback | retired 1.1.0.0 | retired 1.2.0.0");
        ResetUpdaterForTesting();
        const std::string run_ = run;
        if (run_ == "start") {
            InitUpdater();
            EXPECT_TRUE(LogHas("Updater: finished the interrupted Go Back to 1.1.0.0")) << LogText();
            EXPECT_TRUE(LogHas("; the file there is 1.1.0.0;")) << LogText();
        } else if (run_ == "quit") {
            InitInstalledState();
            NoteQuitEvent();
            SwapAtQuitAll();
            EXPECT_TRUE(LogHas("Updater: finished the interrupted Go Back to 1.1.0.0")) << LogText();
        } else {
            InstallJob job;
            job.kind = InstallKind::GoBack;
            job.version = "0.9.0.0";
            job.cacheFolder = (scratch_ / "cache").string();
            InstallTarget target;
            target.major = 30;
            target.addOnsFolder = addOns_.string();
            target.goBackVersion = "0.9.0.0";
            job.targets.push_back(target);
            RunInstallJob(job);
            EXPECT_THAT(
                job.log,
                HasSubstr("Installer: Archicad 30: finished a swap that was stopped: version 1.1.0.0 is installed"));
        }
        EXPECT_EQ(AddOnsListing(addOns_), "apx 1.1.0.0 | retired 1.2.0.0");
    }
}

// The installer's swap in a folder another Archicad is changing waits for it.
TEST_F(InterruptedSwap, TheInstallerWaitsForAnotherArchicadsSwap)
{
    const std::string before = AddOnsListing(addOns_);
    auto other = std::make_unique<AddOnsFolderLock>(addOns_, std::chrono::milliseconds(0));
    ASSERT_TRUE(other->Held());
    std::string seenByTheOther;
    std::thread first([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        seenByTheOther = AddOnsListing(addOns_);
        other.reset();
    });
    InstallJob job;
    job.kind = InstallKind::GoBack;
    job.version = "1.1.0.0";
    job.cacheFolder = (scratch_ / "cache").string();
    InstallTarget target;
    target.major = 30;
    target.addOnsFolder = addOns_.string();
    target.goBackVersion = "1.1.0.0";
    job.targets.push_back(target);
    RunInstallJob(job);
    first.join();
    EXPECT_EQ(seenByTheOther, before);
    EXPECT_EQ(job.targets[0].message, "") << job.log;
    EXPECT_EQ(AddOnsListing(addOns_), "apx 1.1.0.0 | retired 1.2.0.0");
}

// Two Archicads quitting at once: the second waits while the first swaps,
// then finds the release installed and the staged file gone, and reports no
// failure; one that can't get the folder in time says so and changes nothing.
TEST_F(InterruptedSwap, TwoHostsQuittingAtOnceSwapOneAfterTheOther)
{
    Release release;
    Publish(release);
    InitUpdater();
    Check();
    UpdateDownload::ReconsiderDownload();
    RunJob();
    ASSERT_EQ(UpdateDownload::GetDownloadStatus().type, UpdateDownload::DownloadStatusType::Staged) << LogText();
    const fs::path staged = Staged();
    const std::string before = AddOnsListing(addOns_);
    {
        // The other Archicad holds the folder, then installs the release.
        auto other = std::make_unique<AddOnsFolderLock>(addOns_, std::chrono::milliseconds(0));
        ASSERT_TRUE(other->Held());
        std::string seenByTheOther;
        std::thread first([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            seenByTheOther = AddOnsListing(addOns_);
            fs::copy_file(addOns_ / "TALVERO-One.apx", addOns_ / "TALVERO-One 1.2.0.0.retired");
            TestSupport::WriteAll(addOns_ / "TALVERO-One.apx.tmp", release.addOn);
            fs::rename(addOns_ / "TALVERO-One.apx.tmp", addOns_ / "TALVERO-One.apx");
            fs::remove(staged);
            other.reset();
        });
        SetSwapLockWaitForTesting(std::chrono::seconds(10));
        NoteQuitEvent();
        SwapAtQuitAll();
        first.join();
        EXPECT_EQ(seenByTheOther, before) << "nothing changed while the other swapped";
    }
    EXPECT_EQ(AddOnsListing(addOns_), "apx 1.3.0.12 | retired 1.1.0.0 | retired 1.2.0.0");
    EXPECT_FALSE(LogHas("failed")) << LogText();
    EXPECT_FALSE(fs::exists(UpdateDownload::StagingFolder() / "last-swap.txt"));

    // The folder held throughout: nothing is swapped, and it says why.
    TestSupport::WriteAll(staged, release.addOn);
    const AddOnsFolderLock other(addOns_, std::chrono::milliseconds(0));
    ASSERT_TRUE(other.Held());
    SetSwapLockWaitForTesting(std::chrono::milliseconds(200));
    SwapAtQuitAll();
    EXPECT_TRUE(LogHas("Updater: nothing at quit: another Archicad is changing this Add-Ons folder")) << LogText();
    EXPECT_TRUE(fs::exists(staged));
    SetSwapLockWaitForTesting(std::chrono::seconds(10));
}

} // namespace
} // namespace RoadTest
