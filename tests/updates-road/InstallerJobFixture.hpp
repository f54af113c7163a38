#pragma once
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

using Installer::InstallJob;
using Installer::InstallKind;
using Installer::InstallTarget;
using ::testing::HasSubstr;
using ::testing::Not;
using TestSupport::ScopedEnv;

inline const std::string kOld = "1.3.0.12";
inline const std::string kNew = "1.4.0.0";

inline std::string ZipName(const std::string& version)
{
    return "TALVERO-One-" + version + "-Windows.zip";
}

inline std::string BuildPath(const std::string& version, int major)
{
    return "TALVERO-One-" + version + "-Windows/Archicad " + std::to_string(major) + "/TALVERO-One.apx";
}

inline std::string ReleasePath(const std::string& version)
{
    return "/download/one/releases/" + version + "/" + ZipName(version);
}

// A release zip with a build for Archicad 27 and 28 (and this one).
inline std::string MakeZip(const std::string& version)
{
    Release release;
    release.version = version;
    release.otherMajors = {27, 28};
    release.Make();
    return release.zip;
}

// The job's outcome as text, so that it comes back from the ordinary user's
// process: each field its length, a colon and its bytes.
inline void PutField(std::string& out, const std::string& field)
{
    out += std::to_string(field.size()) + ":" + field;
}

inline std::string TakeField(const std::string& in, std::size_t& at)
{
    const std::size_t colon = in.find(':', at);
    const std::size_t size = std::stoul(in.substr(at, colon - at));
    at = colon + 1 + size;
    return in.substr(colon + 1, size);
}

inline std::string PackOutcome(const InstallJob& job)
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

inline void UnpackOutcome(const std::string& in, InstallJob& job)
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
inline std::set<std::string> Names(const fs::path& folder)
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
        const std::optional<std::string> outcome = RunAsUserMaybeStopped(job, answer, {});
        ASSERT_TRUE(outcome.has_value()) << "the job as the ordinary user did not end";
        UnpackOutcome(*outcome, job);
    }

    // The same, with `before` run in the user's process first; the text is
    // empty when the process ended before the job did.
    std::optional<std::string> RunAsUserMaybeStopped(InstallJob& job, const std::string& answer,
                                                     const std::function<void()>& before)
    {
        const std::string socket = broker_ ? broker_->SocketPath().string() : std::string();
        // The request reaches the broker's thread through another process,
        // which the thread checker can't follow: taking the broker's lock
        // before and after shows it that the variables this thread sets come
        // before and after the broker reads them to start a program.
        if (broker_)
            (void)broker_->Requests();
        const std::string ca = (root_.Path() / "ca.pem").string();
        const std::string requests = (root_.Path() / "user" / "elevation-requests.txt").string();
        std::optional<std::string> outcome = TestSupport::RunAsOrdinaryUser([&] {
            ::setenv("TALVERO_ELEVATION", answer.c_str(), 1);
            ::setenv("TALVERO_ELEVATION_BROKER", socket.c_str(), 1);
            ::setenv("TALVERO_ELEVATION_LOG", requests.c_str(), 1);
            ::setenv("TALVERO_CA_FILE", ca.c_str(), 1);
            if (before)
                before();
            Installer::RunInstallJob(job);
            return PackOutcome(job);
        });
        if (broker_)
            (void)broker_->Requests();
        return outcome;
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

} // namespace RoadTest
