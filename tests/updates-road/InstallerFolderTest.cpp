// The administrator step works only in Add-Ons folders the ordinary user
// can't change, never through a link, and each folder's result stands alone;
// two jobs never share their files.
#include "tests/updates-road/InstallerJobFixture.hpp"

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace RoadTest {
namespace {

class InstallerFolderTest : public InstallerJobTest {
protected:
    // A file only the administrator may read and write.
    fs::path Victim(const std::string& name)
    {
        const fs::path victim = root_.Path() / name;
        TestSupport::WriteAll(victim, "precious " + name);
        ::chmod(victim.c_str(), 0600);
        return victim;
    }

    std::string LogOf(const fs::path& folder) const
    {
        const fs::path log = Installer::AdministratorLogPath(folder.string());
        return fs::exists(log) ? TestSupport::ReadAll(log) : std::string();
    }
};

// A folder the user owns (whatever its mode), or one below a folder of the
// user's, is the user's: no administrator is asked for it, and the links the
// user planted in it are never written through.
TEST_F(InstallerFolderTest, AFolderTheUserCanChangeNeverGoesToTheAdministrator)
{
    TALVERO_REQUIRE_ROOT();
    struct Case {
        const char* name;
        fs::path folder;
        bool usersOwnFolder; // else only a folder above it is the user's
    };
    const Case cases[] = {
        {"read-only folder of the user's", root_ / "Program Files" / "Archicad 29" / "Add-Ons", true},
        {"administrator's folder below the user's", root_ / "user" / "Programs" / "Archicad 28" / "Add-Ons", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.folder);
        for (fs::path f = c.folder; f != root_.Path(); f = f.parent_path())
            TestSupport::OpenForReading(f);
        if (c.usersOwnFolder)
            TestSupport::GiveToOrdinaryUser(c.folder);
        else // the one folder, not what is in it
            ASSERT_EQ(
                ::lchown((root_ / "user" / "Programs").c_str(), TestSupport::kOrdinaryUid, TestSupport::kOrdinaryGid),
                0);
        const fs::path logVictim = Victim("log-victim");
        const fs::path newVictim = Victim("new-victim");
        if (c.usersOwnFolder) {
            const std::optional<std::string> planted = TestSupport::RunAsOrdinaryUser([&] {
                const bool log =
                    ::symlink(logVictim.c_str(), Installer::AdministratorLogPath(c.folder.string()).c_str()) == 0;
                const bool next = ::symlink(newVictim.c_str(), (c.folder / "TALVERO-One.new").c_str()) == 0;
                const bool locked = ::chmod(c.folder.c_str(), 0555) == 0;
                return std::string(log && next && locked ? "planted" : "not planted");
            });
            ASSERT_EQ(planted, "planted");
        }
        const std::size_t asked = broker_->Requests().size();

        InstallJob job = Job(InstallKind::Install, kOld);
        job.targets[1].addOnsFolder = c.folder.string();
        RunAsUser(job, "yes");
        ASSERT_EQ(job.error, "") << job.log;
        EXPECT_EQ(job.targets[0].message, "") << job.log;
        EXPECT_EQ(job.targets[1].message,
                  "the Add-Ons folder of Archicad 28 can\u2019t be written, and it is yours: no administrator is asked "
                  "for it")
            << job.log;
        EXPECT_EQ(broker_->Requests().size(), asked) << "no administrator was asked";
        EXPECT_EQ(TestSupport::ReadAll(logVictim), "precious log-victim");
        EXPECT_EQ(TestSupport::ReadAll(newVictim), "precious new-victim");
        EXPECT_FALSE(fs::exists(c.folder / "TALVERO-One.apx"));
        for (const std::string& name : Names(writable_))
            fs::remove(writable_ / name);
    }
}

// What the elevated step opens, hashes and swaps is never a link: a build the
// user swaps for a link while the prompt waits is not read, a link in the
// folder makes the folder refuse, and an installed copy that is a link is no
// installed copy.
TEST_F(InstallerFolderTest, LinksNeverLeadTheAdministratorAnywhere)
{
    TALVERO_REQUIRE_ROOT();
    const fs::path secret = Victim("secret");
    TestSupport::WriteAll(secret, "top secret " + std::string(200, 's'));
    const std::string secretSha = Sha256Of(TestSupport::ReadAll(secret));

    // The build becomes a link to the secret between the check and the copy.
    broker_->SetBeforeRun([&](const Platform::BrokeredRequest&) {
        const fs::path build = cache_ / ("install-" + kOld) / BuildPath(kOld, 28);
        fs::remove(build);
        fs::create_symlink(secret, build);
    });
    InstallJob job = Job(InstallKind::Install, kOld);
    RunAsUser(job, "yes");
    EXPECT_EQ(job.targets[0].message, "") << job.log;
    EXPECT_EQ(job.targets[1].message, "the copy in Archicad 28 was not replaced") << job.log;
    EXPECT_THAT(job.log, HasSubstr("Installer: as administrator: [28] build NOT a regular file"));
    EXPECT_THAT(job.log, Not(HasSubstr(secretSha)));
    EXPECT_THAT(LogOf(protected_), Not(HasSubstr(secretSha)));
    EXPECT_EQ(Names(protected_), std::set<std::string>{"TALVERO-One-as-administrator.log"});
    broker_->SetBeforeRun({});

    // A link left in the protected folder where the step writes.
    const fs::path victim = Victim("victim");
    fs::create_symlink(victim, protected_ / "TALVERO-One.new");
    const std::size_t asked = broker_->Requests().size();
    InstallJob planted = Job(InstallKind::Install, kOld);
    planted.targets.erase(planted.targets.begin());
    RunAsUser(planted, "yes");
    EXPECT_EQ(planted.targets[0].message, "the Add-Ons folder of Archicad 28 holds a link named TALVERO-One.new: the "
                                          "administrator step doesn\u2019t follow links");
    EXPECT_EQ(broker_->Requests().size(), asked);
    EXPECT_EQ(TestSupport::ReadAll(victim), "precious victim");
    fs::remove(protected_ / "TALVERO-One.new");

    // An installed copy that is a link to the very build is not the build.
    for (const fs::path& folder : {writable_, protected_}) {
        for (const std::string& name : Names(folder))
            fs::remove(folder / name);
        const fs::path outside = folder.parent_path() / "elsewhere.apx";
        TestSupport::WriteAll(outside, AddOnBytes(kNew));
        fs::create_symlink(outside, folder / "TALVERO-One.apx");
    }
    InstallJob update = Job(InstallKind::Update, kNew);
    RunAsUser(update, "yes");
    EXPECT_FALSE(update.targets[0].nothingToDo);
    EXPECT_FALSE(update.targets[1].nothingToDo);
    EXPECT_EQ(update.targets[0].message, "Archicad 27 has no TALVERO One to update") << update.log;
    EXPECT_EQ(update.targets[1].message, "Archicad 28 has no TALVERO One to update") << update.log;
}

// An Add-Ons folder the step can't use beside a good one: the good one is
// installed all the same, and the bad one says why, in its own words.
TEST_F(InstallerFolderTest, EachFolderStandsAlone)
{
    TALVERO_REQUIRE_ROOT();
    struct Case {
        const char* name;
        std::function<fs::path()> make; // the first folder of the job
        const char* message;
    };
    const fs::path programs = root_ / "Program Files";
    const Case cases[] = {
        {"missing", [&] { return programs / "Archicad 26" / "Add-Ons"; },
         "the Add-Ons folder of Archicad 27 can\u2019t be reached"},
        {"a file",
         [&] {
             fs::create_directories(programs / "Archicad 25");
             TestSupport::WriteAll(programs / "Archicad 25" / "Add-Ons", "a file");
             return programs / "Archicad 25" / "Add-Ons";
         },
         "the Add-Ons folder of Archicad 27 can\u2019t be reached"},
        {"a loop of links",
         [&] {
             fs::create_directories(programs / "Archicad 24");
             fs::create_symlink(programs / "Archicad 24" / "Add-Ons", programs / "Archicad 24" / "Add-Ons");
             return programs / "Archicad 24" / "Add-Ons";
         },
         "the Add-Ons folder of Archicad 27 can\u2019t be reached"},
        {"a character the step can't use",
         [&] {
             const fs::path folder = programs / "Archicad 27 %TEMP%" / "Add-Ons";
             fs::create_directories(folder);
             TestSupport::OpenForReading(folder.parent_path());
             TestSupport::OpenForReading(folder);
             return folder;
         },
         "the Add-Ons folder of 27 has a character the administrator step can\u2019t use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Names(protected_))
            fs::remove(protected_ / name);
        InstallJob job = Job(InstallKind::Install, kOld);
        job.targets[0].addOnsFolder = c.make().string();
        RunAsUser(job, "yes");
        ASSERT_EQ(job.error, "") << job.log;
        EXPECT_EQ(job.targets[0].message, c.message) << job.log;
        EXPECT_EQ(job.targets[1].message, "") << job.log;
        EXPECT_THAT(job.log, HasSubstr("Installer: asks for an administrator for Archicad 28 ("));
        EXPECT_THAT(job.log, HasSubstr("Installer: as administrator: [28] hash ok"));
        ExpectFolder(protected_, kOld, {});
    }
}

// A second job while one runs (here: while the first waits for the prompt)
// says plainly that another Archicad is at it, and changes none of the first
// one's files.
TEST_F(InstallerFolderTest, ASecondJobWaitsItsTurn)
{
    TALVERO_REQUIRE_ROOT();
    InstallJob second = Job(InstallKind::Install, kOld);
    // The second job runs on the broker's thread; its lock orders what that
    // thread wrote before the reads below, for the thread checker, which can't
    // follow the first job's end through the processes between.
    std::mutex secondDone;
    broker_->SetBeforeRun([&](const Platform::BrokeredRequest&) {
        const std::lock_guard<std::mutex> lock(secondDone);
        RunAsUser(second, "no");
    });
    InstallJob first = Job(InstallKind::Install, kOld);
    RunAsUser(first, "yes");
    broker_->SetBeforeRun({});
    const std::lock_guard<std::mutex> lock(secondDone);
    EXPECT_EQ(second.error, "another Archicad is installing TALVERO One at the moment: try again once it is done")
        << second.log;
    EXPECT_EQ(second.log, "");
    ASSERT_EQ(first.error, "") << first.log;
    for (const InstallTarget& t : first.targets)
        EXPECT_EQ(t.message, "") << t.major << "\n" << first.log;
    ExpectFolder(writable_, kOld, {});
    ExpectFolder(protected_, kOld, {});

    // Once the first is done, the next one runs.
    InstallJob again = Job(InstallKind::Update, kOld);
    RunAsUser(again, "yes");
    EXPECT_EQ(again.error, "");
    EXPECT_TRUE(again.targets[0].nothingToDo);
}

} // namespace
} // namespace RoadTest
