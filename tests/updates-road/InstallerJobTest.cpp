// The installer's job for other Archicad versions on the loopback HTTPS
// server, with the real curl and bsdtar of the stand-in system folder, into an
// Add-Ons folder the user can write and one only an administrator may change.
// The job runs as an ordinary user (the test drops to one); the administrator
// step runs the stand-in's cmd.exe, certutil.exe and findstr.exe through the
// elevation broker, which the test, as root, plays.
#include "updates/InstallerJob.hpp"

#include "platform/ElevationBroker.hpp"
#include "platform/KnownFolders.hpp"
#include "tests/support/OrdinaryUser.hpp"
#include "tests/updates-road/RoadFixture.hpp"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>

namespace RoadTest {
namespace {

using Installer::InstallJob;
using Installer::InstallKind;
using Installer::InstallTarget;
using ::testing::HasSubstr;
using ::testing::Not;
using TestSupport::ScopedEnv;

const std::string kOld = "1.3.0.12";
const std::string kNew = "1.4.0.0";

std::string ZipName(const std::string& version)
{
    return "TALVERO-One-" + version + "-Windows.zip";
}

std::string BuildPath(const std::string& version, int major)
{
    return "TALVERO-One-" + version + "-Windows/Archicad " + std::to_string(major) + "/TALVERO-One.apx";
}

std::string ReleasePath(const std::string& version)
{
    return "/download/one/releases/" + version + "/" + ZipName(version);
}

// A release zip with a build for Archicad 27 and 28 (and this one).
std::string MakeZip(const std::string& version)
{
    Release release;
    release.version = version;
    release.otherMajors = {27, 28};
    release.Make();
    return release.zip;
}

// The job's outcome as text, so that it comes back from the ordinary user's
// process: each field its length, a colon and its bytes.
void PutField(std::string& out, const std::string& field)
{
    out += std::to_string(field.size()) + ":" + field;
}

std::string TakeField(const std::string& in, std::size_t& at)
{
    const std::size_t colon = in.find(':', at);
    const std::size_t size = std::stoul(in.substr(at, colon - at));
    at = colon + 1 + size;
    return in.substr(colon + 1, size);
}

std::string PackOutcome(const InstallJob& job)
{
    std::string out;
    PutField(out, job.error);
    PutField(out, job.log);
    for (const InstallTarget& t : job.targets) {
        PutField(out, t.message);
        PutField(out, t.fromVersion);
        PutField(out, t.nothingToDo ? "1" : "0");
    }
    return out;
}

void UnpackOutcome(const std::string& in, InstallJob& job)
{
    std::size_t at = 0;
    job.error = TakeField(in, at);
    job.log = TakeField(in, at);
    for (InstallTarget& t : job.targets) {
        t.message = TakeField(in, at);
        t.fromVersion = TakeField(in, at);
        t.nothingToDo = TakeField(in, at) == "1";
    }
}

// What an Add-Ons folder holds: the file names, and the installed copy's and
// each retired copy's bytes checked against the add-on of their version.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class InstallerJobTest : public RoadFixture {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        TestSupport::OpenForReading(root_.Path());
        fs::create_directories(writable_);
        fs::create_directories(protected_);
        fs::create_directories(cache_);
        for (const fs::path& f : {root_.Path() / "Program Files", writable_.parent_path(), protected_.parent_path()})
            TestSupport::OpenForReading(f);
        // The user's own: the writable Archicad's folder and the product folder.
        TestSupport::GiveToOrdinaryUser(writable_.parent_path());
        TestSupport::GiveToOrdinaryUser(root_.Path() / "user");
        fs::copy_file(certificates_->Pem("ca"), root_.Path() / "ca.pem");
        for (const std::string& v : {kOld, kNew})
            Serve(ReleasePath(v), {Response(zips_[v] = MakeZip(v))});
        if (TestSupport::RunningAsRoot()) {
            std::string error;
            broker_ = Platform::ElevationBroker::Start(root_.Path() / "elevation.sock", TestSupport::kOrdinaryUid,
                                                       *Platform::SystemFolder(), &error);
            ASSERT_NE(broker_, nullptr) << error;
        }
    }

    void TearDown() override
    {
        broker_.reset();
        RoadFixture::TearDown();
    }

    // The add-on of `version` put into a folder as its owner would have it.
    void Put(const fs::path& folder, const std::string& name, const std::string& version)
    {
        TestSupport::WriteAll(folder / name, AddOnBytes(version));
        if (folder == writable_)
            TestSupport::GiveToOrdinaryUser(folder / name);
    }

    InstallJob Job(InstallKind kind, const std::string& version)
    {
        InstallJob job;
        job.kind = kind;
        job.version = version;
        if (kind != InstallKind::GoBack) {
            job.zipUrl = "https://127.0.0.1:" + std::to_string(server_->Port()) + ReleasePath(version);
            job.zipFileName = ZipName(version);
            job.zipSize = static_cast<std::int64_t>(zips_[version].size());
            job.zipSha256 = Sha256Of(zips_[version]);
            job.userAgent = "TALVERO-One/1.2.0.0 (Archicad 30; Windows)";
        }
        job.cacheFolder = cache_.string();
        for (const auto& [major, folder] : {std::pair{27, writable_}, std::pair{28, protected_}}) {
            InstallTarget t;
            t.major = major;
            t.addOnsFolder = folder.string();
            if (kind == InstallKind::GoBack) {
                t.goBackVersion = version;
            } else {
                t.buildPath = BuildPath(version, major);
                t.buildSha256 = Sha256Of(AddOnBytes(version));
            }
            job.targets.push_back(t);
        }
        return job;
    }

    // Runs the job as the ordinary user, with the user's answer to the prompt.
    void RunAsUser(InstallJob& job, const std::string& answer)
    {
        const std::string socket = broker_ ? broker_->SocketPath().string() : std::string();
        const std::string ca = (root_.Path() / "ca.pem").string();
        const std::string requests = (root_.Path() / "user" / "elevation-requests.txt").string();
        const std::optional<std::string> outcome = TestSupport::RunAsOrdinaryUser([&] {
            ::setenv("TALVERO_ELEVATION", answer.c_str(), 1);
            ::setenv("TALVERO_ELEVATION_BROKER", socket.c_str(), 1);
            ::setenv("TALVERO_ELEVATION_LOG", requests.c_str(), 1);
            ::setenv("TALVERO_CA_FILE", ca.c_str(), 1);
            Installer::RunInstallJob(job);
            return PackOutcome(job);
        });
        ASSERT_TRUE(outcome.has_value()) << "the job as the ordinary user did not end";
        UnpackOutcome(*outcome, job);
    }

    std::string ResultLine(int major) const
    {
        return TestSupport::ReadAll(root_.Path() / "user" / "TALVERO One" / "Updates" /
                                    ("Archicad " + std::to_string(major)) / "last-swap.txt");
    }

    // Exactly the add-on of `version` as the installed copy, and the retired
    // copies of `retired`, nothing else (the elevated log aside).
    void ExpectFolder(const fs::path& folder, const std::string& version, const std::set<std::string>& retired)
    {
        std::set<std::string> expected{"TALVERO-One.apx"};
        for (const std::string& v : retired)
            expected.insert(RetiredFileName(v));
        std::set<std::string> names = Names(folder);
        names.erase(Installer::AdministratorLogPath(folder.string()).filename().string());
        EXPECT_EQ(names, expected) << folder;
        EXPECT_EQ(TestSupport::ReadAll(folder / "TALVERO-One.apx"), AddOnBytes(version)) << folder;
        for (const std::string& v : retired)
            EXPECT_EQ(TestSupport::ReadAll(folder / RetiredFileName(v)), AddOnBytes(v)) << folder << " " << v;
    }

    TestSupport::ScratchFolder root_;
    fs::path writable_ = root_ / "Program Files" / "Archicad 27" / "Add-Ons";
    fs::path protected_ = root_ / "Program Files" / "Archicad 28" / "Add-Ons";
    fs::path cache_ = root_ / "user" / "TALVERO One" / "Updates" / "cache";
    std::map<std::string, std::string> zips_;
    std::unique_ptr<Platform::ElevationBroker> broker_;
};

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
