#pragma once
// The feed on the loopback HTTPS server, signed at test time: a test CA and a
// server certificate for 127.0.0.1, a P-256 key the feed settings trust under
// the id "t1" and a second key nobody trusts, and a server whose answer the
// test sets. The feed settings, the HTTP trust store, the host's function table
// and the preferred UI languages are set for the test and put back after it.
#include "core/Http.hpp"
#include "core/Worker.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "messages/FeedSettings.hpp"
#include "messages/Messages.hpp"
#include "platform/UiLanguages.hpp"
#include "tests/core-threads/LoopbackTlsServer.hpp"
#include "tests/messages/FeedTestSupport.hpp"
#include "tests/support/EnvelopeMaker.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/TestCertificates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace FeedTests {

// 2026-12-16 10:00:00 UTC.
constexpr std::int64_t kNow = 1797415200;
constexpr const char* kFeedPath = "/download/one/messages.json";

inline std::string HttpReply(const std::string& status, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class FeedServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        material = new Material;
        material->ready =
            material->certificates.Make() && material->trusted.Generate() && material->untrusted.Generate();
    }
    static void TearDownTestSuite()
    {
        delete material;
        material = nullptr;
    }

    void SetUp() override
    {
        TALVERO_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(material->ready);
        Core::SetHttpTrustStore(std::filesystem::path(material->certificates.Pem("ca")));
        HostSim::ResetHost();
        HostApi::SetHostTable(&HostSim::FunctionTable());
        Platform::SetPreferredUiLanguagesForTesting(std::vector<std::u16string>{u"en-US"});
        StartServer();
        Core::ResetWorkerForTesting();
        Messages::ResetMessagesForTesting();
    }
    void TearDown() override
    {
        Core::ResetWorkerForTesting();
        Messages::ResetMessagesForTesting();
        Messages::SetMessagesListener({});
        Messages::SetFeedSettings(Messages::DefaultFeedSettings());
        server_.reset();
        Platform::SetPreferredUiLanguagesForTesting(std::nullopt);
        HostApi::SetHostTable(nullptr);
        Core::SetHttpTrustStore(std::nullopt);
    }

    void StartServer()
    {
        server_ = std::make_unique<TestSupport::LoopbackTlsServer>(
            material->certificates.Pem("server"), material->certificates.Key("server"), [this](const std::string&) {
                const std::lock_guard<std::mutex> lock(mutex_);
                return reply_;
            });
        Messages::FeedSettings settings = Messages::DefaultFeedSettings();
        settings.feedUrl = server_->Url(kFeedPath);
        settings.feedKeys = {material->trusted.KeyEntry("t1")};
        Messages::SetFeedSettings(settings);
    }
    // The server is gone, but the add-on keeps asking where it was.
    void StopServer() { server_.reset(); }

    void Serve(const std::string& rawReply)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        reply_ = {rawReply};
    }
    // Keeps the envelope in `served`: each signature is made afresh.
    void ServeFeed(const std::string& envelope)
    {
        served = envelope;
        Serve(HttpReply("200 OK", envelope));
    }

    // The feed document of `messages` with `sequence`, signed by the trusted key
    // (or the untrusted one) under the key id.
    static std::string SignedFeed(const std::string& sequence, const std::vector<std::string>& messages,
                                  const std::string& keyId = "t1", bool trusted = true)
    {
        const TestSupport::EnvelopeMaker& maker = trusted ? material->trusted : material->untrusted;
        return maker.Envelope(keyId, "feed", FeedJson(messages, sequence));
    }
    static std::string OneMessageFeed(const std::string& sequence)
    {
        return SignedFeed(sequence, {MessageJson::Valid("m-1").Json()});
    }

    // Runs the host's loop and the idle fallback until the check has finished.
    static void WaitForCheck()
    {
        for (int i = 0;
             i < 2000 && (Messages::GetMessagesStatus().state == Messages::CheckState::Checking || Core::WorkerBusy());
             ++i) {
            HostSim::TheHost().loop.RunOnce();
            Core::DrainOnIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(Messages::GetMessagesStatus().state, Messages::CheckState::Checking);
    }

    // The event log's lines of the feed, in order.
    std::vector<std::string> FeedLog() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log_.Texts())
            if (line.rfind("Messages: ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    std::filesystem::path CacheFile() const { return log_.File().parent_path() / "messages-cache.json"; }
    std::string FeedUrl() const { return server_->Url(kFeedPath); }
    int Requests() const { return static_cast<int>(server_->Requests().size()); }

    struct Material {
        TestSupport::TestCertificates certificates;
        TestSupport::EnvelopeMaker trusted;
        TestSupport::EnvelopeMaker untrusted;
        bool ready = false;
    };
    static Material* material;

    TestSupport::ScratchEventLog log_;
    TestSupport::FixedWallClock clock_{kNow};
    TestSupport::ScopedEnv noCaVariable_{"TALVERO_CA_FILE", std::nullopt};
    TestSupport::ScopedEnv noProxy_{"NO_PROXY", "127.0.0.1"};
    TestSupport::ScopedEnv noProxyLower_{"no_proxy", "127.0.0.1"};
    std::unique_ptr<TestSupport::LoopbackTlsServer> server_;
    std::string served;
    std::mutex mutex_;
    TestSupport::TlsReply reply_{HttpReply("404 Not Found", "")};
};
inline FeedServerTest::Material* FeedServerTest::material = nullptr;

} // namespace FeedTests
