// The installer's job for other Archicad versions with the real curl and
// bsdtar of the stand-in system folder (the zip fetched from a file URL), into
// Add-Ons folders the user can write and folders that need the administrator
// step, which runs through the stand-in's cmd.exe, certutil.exe and findstr.exe.
#include "updates/InstallerJob.hpp"

#include "tests/updates-road/RoadFixture.hpp"

namespace {

namespace fs = std::filesystem;
using RoadTest::AddOnBytes;
using RoadTest::Sha256Of;
using TestSupport::ScopedEnv;
using Updates::Installer::InstallJob;
using Updates::Installer::InstallKind;
using Updates::Installer::InstallTarget;

const std::string kNew = "1.3.0.12";

std::string BuildPath(int major)
{
    return "TALVERO-One-" + kNew + "-Windows/Archicad " + std::to_string(major) + "/TALVERO-One.apx";
}

class InstallerJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The release zip with a build for 27, 28 and 29.
        const fs::path src = root_.Path() / "src";
        for (int major : {27, 28, 29}) {
            fs::create_directories((src / BuildPath(major)).parent_path());
            TestSupport::WriteAll(src / BuildPath(major), AddOnBytes(kNew));
        }
        zip_ = root_.Path() / "release.zip";
        TestSupport::RunCommand("bsdtar --format zip -cf '" + zip_.string() + "' -C '" + src.string() +
                                "' 'TALVERO-One-" + kNew + "-Windows'");
        Updates::Installer::SetFolderWritableForTesting(
            [this](const fs::path& folder) { return protected_.count(folder.string()) == 0; });
    }
    void TearDown() override { Updates::Installer::SetFolderWritableForTesting({}); }

    fs::path AddOns(int major, const std::string& version)
    {
        const fs::path folder = root_.Path() / ("Archicad " + std::to_string(major)) / "Add-Ons";
        fs::create_directories(folder);
        if (!version.empty())
            TestSupport::WriteAll(folder / "TALVERO-One.apx", AddOnBytes(version));
        return folder;
    }

    InstallJob Job(InstallKind kind)
    {
        InstallJob job;
        job.kind = kind;
        job.version = kNew;
        job.zipUrl = "file://" + zip_.string();
        job.zipFileName = "TALVERO-One-" + kNew + "-Windows.zip";
        job.zipSize = static_cast<std::int64_t>(fs::file_size(zip_));
        job.zipSha256 = Updates::UpdateCheck::FileSha256Hex(zip_);
        job.cacheFolder = (root_.Path() / "TALVERO One" / "Updates" / "cache").string();
        job.userAgent = "TALVERO-One/1.2.0.0 (Archicad 30; Windows)";
        return job;
    }

    InstallTarget Target(int major, const fs::path& folder)
    {
        return {major, folder.string(), BuildPath(major), Sha256Of(AddOnBytes(kNew)), "", "", "", false};
    }

    std::string ResultLine(int major)
    {
        return TestSupport::ReadAll(root_.Path() / "TALVERO One" / "Updates" / ("Archicad " + std::to_string(major)) /
                                    "last-swap.txt");
    }

    TestSupport::TempDir root_;
    ScopedEnv systemRoot_{"SystemRoot", TalveroTest::SystemRoot()};
    fs::path zip_;
    std::set<std::string> protected_;
};

TEST_F(InstallerJobTest, UpdatesWritableAndProtectedFoldersAndGoesBack)
{
    const fs::path a27 = AddOns(27, "1.2.0.0");
    const fs::path a28 = AddOns(28, "1.2.0.0");
    const fs::path a29 = AddOns(29, kNew); // already there: nothing to do
    protected_.insert(a28.string());
    ScopedEnv consent("TALVERO_ELEVATION", "yes");
    // A link planted in the user's own cache where the elevated command's log
    // used to go: nothing may be written through it.
    InstallJob job = Job(InstallKind::Update);
    const fs::path victim = root_.Path() / "victim.txt";
    TestSupport::WriteAll(victim, "precious");
    fs::create_directories(job.cacheFolder);
    fs::create_symlink(victim, fs::path(job.cacheFolder) / "as-administrator.log");

    job.targets = {Target(27, a27), Target(28, a28), Target(29, a29)};
    Updates::Installer::RunInstallJob(job);
    ASSERT_EQ(job.error, "") << job.log;
    for (const InstallTarget& t : job.targets)
        EXPECT_EQ(t.message, "") << t.major << "\n" << job.log;
    EXPECT_TRUE(job.targets[2].nothingToDo);
    for (const fs::path& f : {a27, a28})
        EXPECT_EQ(Updates::AddOnFileVersion(f / "TALVERO-One.apx"), kNew) << f;
    EXPECT_EQ(Updates::AddOnFileVersion(a28 / Updates::RetiredFileName("1.2.0.0")), "1.2.0.0");
    EXPECT_FALSE(fs::exists(a28 / "TALVERO-One.new"));
    EXPECT_EQ(ResultLine(28).rfind("admin|1.2.0.0|" + kNew + "|", 0), 0u) << ResultLine(28);
    EXPECT_EQ(ResultLine(27).rfind("admin|1.2.0.0|" + kNew + "|", 0), 0u);
    EXPECT_FALSE(fs::exists(root_.Path() / "TALVERO One" / "Updates" / "Archicad 29"));
    EXPECT_NE(job.log.find("Installer: downloaded TALVERO-One-" + kNew + "-Windows.zip"), std::string::npos);
    EXPECT_NE(job.log.find("Installer: asks for an administrator for Archicad 28 ("), std::string::npos) << job.log;
    EXPECT_NE(job.log.find("Installer: as administrator: [28] hash ok"), std::string::npos) << job.log;
    EXPECT_FALSE(fs::exists(fs::path(job.cacheFolder) / ("install-" + kNew))) << "the unpack folder is removed";

    // The elevated command wrote its log inside the protected folder, where
    // no ordinary user could have planted a link; nothing in the user's cache.
    EXPECT_TRUE(fs::exists(Updates::Installer::AdministratorLogPath(a28.string())));
    EXPECT_EQ(TestSupport::ReadAll(victim), "precious");

    // Go back in the protected folder, through the administrator step again.
    InstallJob back = Job(InstallKind::GoBack);
    InstallTarget t = Target(28, a28);
    t.goBackVersion = "1.2.0.0";
    back.targets = {t};
    Updates::Installer::RunInstallJob(back);
    EXPECT_EQ(back.targets[0].message, "") << back.log;
    EXPECT_EQ(Updates::AddOnFileVersion(a28 / "TALVERO-One.apx"), "1.2.0.0");
    EXPECT_EQ(ResultLine(28).rfind("admin|" + kNew + "|1.2.0.0|", 0), 0u);

    // A second update finds the zip in the cache.
    InstallJob again = Job(InstallKind::Update);
    again.targets = {Target(27, a27)};
    Updates::Installer::RunInstallJob(again);
    EXPECT_NE(again.log.find("Installer: the zip is in the cache already"), std::string::npos) << again.log;
    EXPECT_TRUE(again.targets[0].nothingToDo);
}

TEST_F(InstallerJobTest, DeclinedPromptWrongBuildAndBadDownloadLeaveFoldersAsTheyWere)
{
    const fs::path a27 = AddOns(27, "");
    const fs::path a28 = AddOns(28, "");
    protected_.insert(a27.string());
    ScopedEnv consent("TALVERO_ELEVATION", "no");

    InstallJob job = Job(InstallKind::Install);
    InstallTarget wrong = Target(28, a28);
    wrong.buildSha256 = std::string(64, 'a');
    job.targets = {Target(27, a27), wrong};
    Updates::Installer::RunInstallJob(job);
    EXPECT_EQ(job.targets[0].message, "the administrator prompt was cancelled");
    EXPECT_EQ(job.targets[1].message, "the build for Archicad 28 does not match the signed manifest");
    EXPECT_FALSE(fs::exists(a27 / "TALVERO-One.apx"));
    EXPECT_FALSE(fs::exists(a28 / "TALVERO-One.apx"));
    EXPECT_NE(job.log.find("Installer: the administrator step: the administrator prompt was cancelled"),
              std::string::npos);

    InstallJob bad = Job(InstallKind::Install);
    bad.zipSize += 1;
    bad.zipSha256 = std::string(64, 'b'); // not the cached zip: fetched again
    bad.targets = {Target(28, a28)};
    Updates::Installer::RunInstallJob(bad);
    EXPECT_EQ(bad.error, "the zip has the wrong size");
    EXPECT_FALSE(fs::exists(a28 / "TALVERO-One.apx"));

    InstallJob missing = Job(InstallKind::Install);
    missing.zipUrl = "file://" + (root_.Path() / "none.zip").string();
    missing.zipSha256 = std::string(64, 'c');
    missing.targets = {Target(28, a28)};
    Updates::Installer::RunInstallJob(missing);
    EXPECT_EQ(missing.error.rfind("the download failed (curl ", 0), 0u) << missing.error;
}

} // namespace
