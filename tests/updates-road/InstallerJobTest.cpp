// The installer's job: install, update and Go Back in a folder the user can
// write and in one only an administrator may change.
#include "tests/updates-road/InstallerJobFixture.hpp"

namespace RoadTest {
namespace {

TEST_F(InstallerJobTest, TheOrdinaryUserCanWriteOnlyOneOfTheFolders)
{
    TALVERO_REQUIRE_ROOT();
    const std::optional<std::string> seen = TestSupport::RunAsOrdinaryUser([&] {
        std::string out;
        for (const fs::path& folder : {writable_, protected_}) {
            const bool created = ::symlink("/etc/passwd", (folder / "planted").c_str()) == 0;
            out += std::string(created ? "created" : (errno == EACCES ? "refused" : "failed")) + " " +
                   (IsFolderWritable(folder) ? "writable" : "protected") + "\n";
        }
        return out;
    });
    EXPECT_EQ(seen, "created writable\nrefused protected\n");
}

// Install, update and Go Back in both folders at once: the writable one
// directly, the protected one through one consented administrator step.
TEST_F(InstallerJobTest, InstallsUpdatesAndGoesBackInBothFolders)
{
    TALVERO_REQUIRE_ROOT();
    InstallJob install = Job(InstallKind::Install, kOld);
    RunAsUser(install, "yes");
    ASSERT_EQ(install.error, "") << install.log;
    for (const InstallTarget& t : install.targets)
        EXPECT_EQ(t.message, "") << t.major << "\n" << install.log;
    ExpectFolder(writable_, kOld, {});
    ExpectFolder(protected_, kOld, {});
    struct stat st {};
    ASSERT_EQ(::stat((protected_ / "TALVERO-One.apx").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "written by the administrator";
    EXPECT_THAT(install.log, HasSubstr("Installer: downloaded " + ZipName(kOld)));
    EXPECT_THAT(install.log, HasSubstr("Installer: asks for an administrator for Archicad 28 ("));
    EXPECT_THAT(install.log, HasSubstr("Installer: as administrator: TALVERO One: as administrator\n"));
    EXPECT_THAT(install.log, HasSubstr("Installer: as administrator: [28] hash ok\n"));
    EXPECT_THAT(install.log, HasSubstr("Installer: as administrator: TALVERO One: done"));
    EXPECT_THAT(install.log, Not(HasSubstr("[27]")));
    EXPECT_FALSE(fs::exists(root_.Path() / "user" / "TALVERO One" / "Updates" / "Archicad 27"))
        << "a fresh install writes no result line";
    EXPECT_FALSE(fs::exists(cache_ / ("install-" + kOld))) << "the unpack folder is removed";
    ASSERT_EQ(broker_->Requests().size(), 1u);
    EXPECT_TRUE(broker_->Requests()[0].run);

    InstallJob update = Job(InstallKind::Update, kNew);
    RunAsUser(update, "yes");
    ASSERT_EQ(update.error, "") << update.log;
    for (const InstallTarget& t : update.targets) {
        EXPECT_EQ(t.message, "") << t.major << "\n" << update.log;
        EXPECT_EQ(t.fromVersion, kOld);
    }
    ExpectFolder(writable_, kNew, {kOld});
    ExpectFolder(protected_, kNew, {kOld});
    for (int major : {27, 28})
        EXPECT_EQ(ResultLine(major).rfind("admin|" + kOld + "|" + kNew + "|", 0), 0u) << ResultLine(major);
    EXPECT_THAT(update.log, HasSubstr("Installer: as administrator: [28] swap tried"));
    EXPECT_THAT(update.log, Not(HasSubstr("NOT done")));

    InstallJob back = Job(InstallKind::GoBack, kOld);
    RunAsUser(back, "yes");
    for (const InstallTarget& t : back.targets)
        EXPECT_EQ(t.message, "") << t.major << "\n" << back.log;
    ExpectFolder(writable_, kOld, {kNew});
    ExpectFolder(protected_, kOld, {kNew});
    for (int major : {27, 28})
        EXPECT_EQ(ResultLine(major).rfind("admin|" + kNew + "|" + kOld + "|", 0), 0u) << ResultLine(major);
    EXPECT_THAT(back.log, HasSubstr("Installer: as administrator: [28] go back start"));
    EXPECT_EQ(broker_->Requests().size(), 3u);

    // Once more: the zip is in the cache, and both folders are current.
    InstallJob again = Job(InstallKind::Update, kOld);
    RunAsUser(again, "yes");
    EXPECT_THAT(again.log, HasSubstr("Installer: the zip is in the cache already"));
    for (const InstallTarget& t : again.targets)
        EXPECT_TRUE(t.nothingToDo) << t.major;
    EXPECT_EQ(broker_->Requests().size(), 3u) << "no administrator step for nothing to do";
}

// When the administrator step does not happen or its hash check fails, the
// protected folder keeps exactly its old copy; the writable one is updated.
TEST_F(InstallerJobTest, TheProtectedFolderKeepsItsCopyWhenTheStepFails)
{
    TALVERO_REQUIRE_ROOT();
    struct Case {
        const char* name;
        const char* answer;
        bool spoilBuild; // the build in the user's cache changes between the check and the elevated copy
        const char* message;
        const char* logLine;
    };
    const Case cases[] = {
        {"declined", "no", false, "the administrator prompt was cancelled",
         "Installer: the administrator step: the administrator prompt was cancelled"},
        {"never answered", "never:300", false, "the administrator step did not end in time",
         "Installer: the administrator step: the administrator step did not end in time"},
        {"hash mismatch", "yes", true, "the copy in Archicad 28 was not replaced",
         "Installer: as administrator: [28] hash MISMATCH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& folder : {writable_, protected_}) {
            for (const std::string& name : Names(folder))
                fs::remove(folder / name);
            Put(folder, "TALVERO-One.apx", kOld);
        }
        fs::remove_all(root_.Path() / "user" / "TALVERO One" / "Updates" / "Archicad 27");
        fs::remove(root_.Path() / "user" / "elevation-requests.txt");
        broker_->SetBeforeRun([&](const Platform::BrokeredRequest&) {
            if (c.spoilBuild)
                TestSupport::WriteAll(cache_ / ("install-" + kNew) / BuildPath(kNew, 28), AddOnBytes("6.6.6.6"));
        });

        InstallJob job = Job(InstallKind::Update, kNew);
        RunAsUser(job, c.answer);
        ASSERT_EQ(job.error, "") << job.log;
        EXPECT_EQ(job.targets[0].message, "") << job.log;
        EXPECT_EQ(job.targets[1].message, c.message) << job.log;
        EXPECT_THAT(job.log, HasSubstr(c.logLine));
        if (!c.spoilBuild) {
            EXPECT_THAT(job.log, Not(HasSubstr("Installer: as administrator:"))) << "no elevated command ran";
        }
        ExpectFolder(writable_, kNew, {kOld});
        ExpectFolder(protected_, kOld, {});
        EXPECT_EQ(ResultLine(27).rfind("admin|" + kOld + "|" + kNew + "|", 0), 0u);
        EXPECT_FALSE(fs::exists(root_.Path() / "user" / "TALVERO One" / "Updates" / "Archicad 28"));
        // The prompt was asked once, for the system folder's cmd.exe, with
        // the step's time limit of five minutes.
        const std::string requests = TestSupport::ReadAll(root_.Path() / "user" / "elevation-requests.txt");
        EXPECT_EQ(requests.rfind("300000 ms: " + Platform::SystemFolder()->string() + "/cmd.exe /d /s /c \"", 0), 0u)
            << requests;
        EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 1);
    }
    ASSERT_EQ(broker_->Requests().size(), 1u) << "only the consented prompt reached the administrator";
}

// Go Back to a version whose retired copy is gone: nothing moves in either
// folder, and each says why.
TEST_F(InstallerJobTest, GoBackWithoutTheRetiredCopyMovesNothing)
{
    TALVERO_REQUIRE_ROOT();
    for (const fs::path& folder : {writable_, protected_})
        Put(folder, "TALVERO-One.apx", kNew);
    InstallJob back = Job(InstallKind::GoBack, kOld);
    RunAsUser(back, "yes");
    EXPECT_EQ(back.targets[0].message, "version " + kOld + " is no longer there");
    EXPECT_EQ(back.targets[1].message, "version " + kOld + " did not come back in Archicad 28") << back.log;
    EXPECT_THAT(back.log, HasSubstr("Installer: as administrator: [28] nothing to go back to"));
    ExpectFolder(writable_, kNew, {});
    ExpectFolder(protected_, kNew, {});
    EXPECT_FALSE(fs::exists(root_.Path() / "user" / "TALVERO One" / "Updates" / "Archicad 28"));
}

// The elevated command's log: a link an ordinary user plants where it used to
// go (the user's own cache) is not written through, and the user can't plant
// one where it goes now.
TEST_F(InstallerJobTest, APlantedLinkIsNotWrittenThrough)
{
    TALVERO_REQUIRE_ROOT();
    const fs::path victim = protected_.parent_path() / "Archicad.ini";
    TestSupport::WriteAll(victim, "precious");
    const fs::path newLog = Installer::AdministratorLogPath(protected_.string());
    const std::optional<std::string> planted = TestSupport::RunAsOrdinaryUser([&] {
        const bool inCache = ::symlink(victim.c_str(), (cache_ / "as-administrator.log").c_str()) == 0;
        const bool inFolder = ::symlink(victim.c_str(), newLog.c_str()) == 0;
        return std::string(inCache ? "cache" : "-") + " " + (inFolder ? "folder" : "-");
    });
    ASSERT_EQ(planted, "cache -");

    InstallJob job = Job(InstallKind::Install, kOld);
    RunAsUser(job, "yes");
    EXPECT_EQ(job.targets[1].message, "") << job.log;
    EXPECT_EQ(TestSupport::ReadAll(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(newLog));
    EXPECT_THAT(TestSupport::ReadAll(newLog), HasSubstr("[28] hash ok"));
    EXPECT_THAT(job.log, HasSubstr("Installer: as administrator: [28] end"));
}

// A download that goes wrong ends the job before any folder is touched; the
// zip comes only from where the signed manifest says (no redirect followed).
TEST_F(InstallerJobTest, AFailedDownloadTouchesNoFolder)
{
    struct Case {
        const char* name;
        std::function<void(InstallJob&)> spoil;
        const char* error;
    };
    const std::string elsewhere = "/download/one/releases/elsewhere.zip";
    Serve(elsewhere, {Response(zips_[kOld])});
    const Case cases[] = {
        {"not found", [](InstallJob& job) { job.zipUrl += ".missing"; }, "the download failed (curl 22)"},
        {"wrong size", [](InstallJob& job) { job.zipSize += 1; }, "the zip has the wrong size"},
        {"wrong hash", [](InstallJob& job) { job.zipSha256 = std::string(64, 'e'); },
         "the zip does not match the signed manifest"},
        {"redirect",
         [&](InstallJob&) {
             Serve(ReleasePath(kOld), {"HTTP/1.1 302 Found\r\nLocation: " + elsewhere +
                                       "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"});
         },
         "the zip has the wrong size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache_);
        InstallJob job = Job(InstallKind::Install, kOld);
        c.spoil(job);
        Installer::RunInstallJob(job);
        EXPECT_EQ(job.error, c.error) << job.log;
        EXPECT_TRUE(Names(writable_).empty());
        EXPECT_TRUE(Names(protected_).empty());
        EXPECT_FALSE(fs::exists(cache_ / ZipName(kOld)));
    }
    for (const std::string& request : server_->Requests())
        EXPECT_THAT(request, Not(HasSubstr(elsewhere)));

    // A build that is not the manifest's is refused for its folder alone.
    Serve(ReleasePath(kOld), {Response(zips_[kOld])});
    InstallJob job = Job(InstallKind::Install, kOld);
    job.targets[1].buildSha256 = std::string(64, 'a');
    Installer::RunInstallJob(job);
    EXPECT_EQ(job.targets[1].message, "the build for Archicad 28 does not match the signed manifest");
    EXPECT_TRUE(Names(protected_).empty());
}

} // namespace
} // namespace RoadTest
