/*
 * Gives update tests a signed release to fetch over loopback HTTPS and a scratch Add-Ons folder
 * holding version 1.2.0.0. Publish and Serve fill a map from request path to reply, and the
 * server's handler looks up each request there under the same mutex. Check then drives an update
 * check to its end, and RunJob runs the download job. Certificates and signing keys are made once
 * per suite, while the server, folders and replies belong to one test. The updater's own state is
 * process-wide, so both SetUp and TearDown reset it.
 */
#pragma once
// The update road as the add-on travels it, against a loopback HTTPS server
// (update.json signed at test time, manifest.json, release zips made at test
// time: tests/support/TestRelease.hpp) and the stand-in system folder's
// curl.exe and tar.exe.
#include "core/Http.hpp"
#include "core/Worker.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/LockFile.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/ReleaseSettings.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/Updater.hpp"
#include "updates/VersionBlock.hpp"

#include "tests/core-threads/LoopbackTlsServer.hpp"
#include "tests/support/AddOnFiles.hpp"
#include "tests/support/EnvelopeMaker.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/ExternalTools.hpp"
#include "tests/support/TestCertificates.hpp"
#include "tests/support/TestRelease.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace RoadTest {

namespace fs = std::filesystem;
using namespace Updates;

using TestSupport::AddOnBytes;

using TestSupport::Release;
using TestSupport::Sha256Of;

inline std::string Response(const std::string& body, int status = 200)
{
    // Content-Length counts the body's bytes, so a zip with embedded nulls goes out whole. Any
    // status but 200 gets the reason "Not Found".
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class RoadFixture : public ::testing::Test {
protected:
    // Runs before the first fixture object is built, which caFile_ relies on. A derived fixture
    // that declares its own SetUpTestSuite hides this one and has to call it.
    static void SetUpTestSuite()
    {
        certificates_ = new TestSupport::TestCertificates;
        signer_ = new TestSupport::EnvelopeMaker;
        stranger_ = new TestSupport::EnvelopeMaker;
        ASSERT_TRUE(certificates_->Make());
        ASSERT_TRUE(signer_->Generate());
        ASSERT_TRUE(stranger_->Generate());
    }
    static void TearDownTestSuite()
    {
        delete certificates_;
        delete signer_;
        delete stranger_;
    }

    void SetUp() override
    {
        Core::ResetWorkerForTesting();
        UpdateCheck::ResetUpdateCheckForTesting();
        UpdateDownload::ResetDownloadForTesting();
        ResetUpdaterForTesting();
        Core::SetHttpTrustStore(certificates_->Pem("ca"));
        server_ = std::make_unique<TestSupport::LoopbackTlsServer>(
            certificates_->Pem("server"), certificates_->Key("server"), [this](const std::string& head) {
                // The path lies between the first two spaces: "GET /download/one/update.json
                // HTTP/1.1" gives "/download/one/update.json".
                const std::size_t start = head.find(' ') + 1;
                const std::string path = head.substr(start, head.find(' ', start) - start);
                const std::lock_guard<std::mutex> lock(mutex_);
                const auto it = replies_.find(path);
                // A path no test has served answers 404, so a missing reply shows up as a failed
                // request.
                return it == replies_.end() ? TestSupport::TlsReply{Response("", 404)} : it->second;
            });
        UpdateCheck::ReleaseSettings settings;
        settings.releaseKeys = {signer_->KeyEntry("r1")};
        // The port is known only once the server exists, so the settings come after it.
        settings.downloadServer = "https://127.0.0.1:" + std::to_string(server_->Port());
        UpdateCheck::SetReleaseSettings(settings);
        fs::create_directories(addOns_);
        TestSupport::WriteAll(addOns_ / "TALVERO-One.apx", AddOnBytes("1.2.0.0"));
        SetAddOnsFolderForTesting(addOns_);
    }

    // Puts back the process-wide hooks too: a rename refusal or a fake clock left by one test
    // would otherwise act in the next.
    void TearDown() override
    {
        UpdateDownload::ResetDownloadForTesting();
        Platform::SetSteadyClockForTesting({});
        Core::ResetWorkerForTesting();
        server_.reset();
        SetRenameForTesting({});
        UpdateCheck::SetReleaseSettings(UpdateCheck::DefaultReleaseSettings());
        Core::SetHttpTrustStore(std::nullopt);
        UpdateCheck::ResetUpdateCheckForTesting();
        ResetUpdaterForTesting();
    }

public:
    void ServeFor(const std::string& path, TestSupport::TlsReply reply) { Serve(path, std::move(reply)); }

protected:
    // A later reply for the same path replaces the earlier one, even while the server is running.
    void Serve(const std::string& path, TestSupport::TlsReply reply)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        replies_[path] = std::move(reply);
    }

    // Serves the release: the signed update.json (unless `envelope` says other),
    // manifest.json and the zip.
    void Publish(Release& release, std::optional<std::string> envelope = std::nullopt)
    {
        // A release whose zip is already filled is served as it stands, so a test can prepare it
        // first. Otherwise Make fills the caller's object, whose contents the test can compare
        // with afterwards.
        if (release.zip.empty())
            release.Make();
        const std::string manifest = release.ManifestJson();
        Serve("/download/one/update.json",
              {Response(envelope ? *envelope : signer_->Envelope("r1", "manifest", manifest))});
        Serve("/download/one/manifest.json", {Response(manifest)});
        Serve("/download/one/releases/" + release.version + "/" + release.ZipName(), {Response(release.zip)});
    }

    // The release with a zip the server never sends, checked.
    void PublishStalledRelease()
    {
        Release release;
        Publish(release);
        TestSupport::TlsReply hang;
        hang.hang = true;
        // Has to follow Publish, which would otherwise put the real zip back at this path.
        Serve("/download/one/releases/" + release.version + "/" + release.ZipName(), hang);
        Check();
    }

    // Runs a check to its end (its completion comes back through the idle drain).
    void WaitForCheck()
    {
        // Up to 3000 rounds of 10 ms, so a stuck check fails after about 30 seconds instead of
        // hanging the run.
        for (int i = 0; i < 3000 && UpdateCheck::GetUpdateStatus().state == UpdateCheck::UpdateCheckState::Checking;
             ++i) {
            Core::DrainOnIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A failure here returns from this function only; the calling test goes on unless it
        // checks for it.
        ASSERT_NE(UpdateCheck::GetUpdateStatus().state, UpdateCheck::UpdateCheckState::Checking);
    }

    void Check()
    {
        UpdateCheck::CheckNow("test");
        WaitForCheck();
    }

    void RunJob() { TestSupport::RunDownloadJob(); }

    static std::string FileVersion(const fs::path& file) { return AddOnFileVersion(file); }
    // Builds the path only; whether a file is there depends on the download and on later swaps.
    fs::path Staged() const { return UpdateDownload::StagingFolder() / "TALVERO-One.apx"; }
    fs::path Cache() const { return UpdateDownload::UpdatesFolder() / "cache"; }
    bool LogHas(const std::string& text) const { return log_.Has(text); }
    std::string LogText() const { return log_.Joined(); }

    static TestSupport::TestCertificates* certificates_;
    static TestSupport::EnvelopeMaker* signer_;
    static TestSupport::EnvelopeMaker* stranger_;

    TestSupport::ScratchEventLog log_; // APPDATA for the scope
    TestSupport::ScratchFolder scratch_;
    // Initialised from scratch_, so it has to stay declared after it.
    fs::path addOns_ = scratch_ / "Add-Ons";
    TestSupport::ScopedEnv systemRoot_{"SystemRoot", TalveroTest::SystemRoot()};
    TestSupport::ScopedEnv caFile_{"TALVERO_CA_FILE", certificates_->Pem("ca")};
    std::mutex mutex_;
    std::map<std::string, TestSupport::TlsReply> replies_;
    // Declared after mutex_ and replies_, which its handler uses through the captured this, so it
    // is destroyed before them.
    std::unique_ptr<TestSupport::LoopbackTlsServer> server_;
};

// Defined inline so that several test sources can include this header without duplicate
// definitions.
inline TestSupport::TestCertificates* RoadFixture::certificates_ = nullptr;
inline TestSupport::EnvelopeMaker* RoadFixture::signer_ = nullptr;
inline TestSupport::EnvelopeMaker* RoadFixture::stranger_ = nullptr;

} // namespace RoadTest
