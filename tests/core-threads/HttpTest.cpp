/*
 * Checks Core::HttpGet against TLS servers started on this computer, from the bytes of the reply
 * to the status and body the caller gets. The certificates are made once for the suite, while the
 * trust store is set before each test and cleared after it. Most tests build a raw reply with
 * Response or WithLength, hand it to Serve, fetch with Get and then look at both the result and
 * the requests the server recorded. A failure of any kind tested here shows as status 0, with no
 * exception and no partial body. The last tests call the host's client directly for its error text
 * and run a fetch through the worker.
 */
#include "core/Http.hpp"

#include "core/Worker.hpp"
#include "host/http/HttpClient.hpp"
#include "tests/core-threads/LoopbackTlsServer.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/ExternalTools.hpp"
#include "tests/support/TestCertificates.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

namespace {

using TestSupport::LoopbackTlsServer;
using TestSupport::TestCertificates;
using TestSupport::TlsReply;

// Written out in full, so a change to the text that Core::UserAgent builds fails the header test
// until this line is changed as well.
const char* const kUserAgent = "TALVERO-One/1.2.0.0 (Archicad 30; Windows)";

// headers must be empty or have CR LF after every line, because the blank line that ends the head
// follows at once. Connection: close lets a body without a length end where the connection does.
std::string Response(const std::string& statusLine, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + statusLine + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}
std::string WithLength(const std::string& statusLine, const std::string& body, const std::string& headers = "")
{
    // size() counts NUL bytes as well, so the length is right for binary bodies too.
    return Response(statusLine, headers + "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 can have as plain char.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The values of every header line named `name` (without regard to case).
std::vector<std::string> HeaderValues(const std::string& head, const std::string& name)
{
    // A repeated header adds one entry per line, in the order received, so callers can tell one
    // header from two.
    std::vector<std::string> values;
    std::istringstream in(head);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at LF and leaves the CR of the line end in place; it would otherwise
        // become part of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line without a colon, such as the request line for a plain path or the blank line
        // after the head, is passed over. Names are compared whole, so a longer name that merely
        // contains the wanted one does not count.
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == Lower(name)) {
            std::size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            values.push_back(line.substr(start));
        }
    }
    return values;
}

Core::HttpResult Get(const std::string& url, std::uint32_t timeoutMs = 5000,
                     std::uint64_t cap = Core::kHttpDefaultBodyCap)
{
    return Core::HttpGet(GS::UniString::FromUtf8(url), timeoutMs, cap);
}

// The static members live as long as the suite, whereas the environment settings belong to the
// fixture object, which googletest creates anew for each test. They are therefore in place before
// SetUp and last until after TearDown.
class HttpGetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        certificates = new TestCertificates;
        // The result is only kept here; SetUp asserts it, so each test reports failed certificates
        // itself instead of running without them.
        made = certificates->Make();
    }
    static void TearDownTestSuite()
    {
        delete certificates;
        certificates = nullptr;
    }
    void SetUp() override
    {
        // Comes before the check of made, so that a missing openssl is handled by this macro and
        // not first reported as failed certificates.
        TALVERO_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(made);
        Core::SetHttpTrustStore(std::filesystem::path(certificates->Pem("ca")));
    }
    // Clears the setting so that the test CA does not stay trusted for whatever runs next in this
    // process.
    void TearDown() override { Core::SetHttpTrustStore(std::nullopt); }

    // A server with the certificate `name` that answers every request with `reply`.
    static std::unique_ptr<LoopbackTlsServer> Serve(TlsReply reply, const std::string& name = "server")
    {
        // The handler holds its own copy of the reply, so it does not depend on the argument,
        // which is gone once Serve returns.
        return std::make_unique<LoopbackTlsServer>(certificates->Pem(name), certificates->Key(name),
                                                   [reply](const std::string&) { return reply; });
    }

    static TestCertificates* certificates;
    static bool made;
    // Get falls back on this variable when no trust store is set, so a value from the surrounding
    // environment would change the result of the trust store test.
    TestSupport::ScopedEnv noCaVariable{"TALVERO_CA_FILE", std::nullopt};
    // A proxy of the machine's own must not stand between the client and 127.0.0.1.
    TestSupport::ScopedEnv noProxy{"NO_PROXY", "127.0.0.1"};
    // Programs differ in which spelling they read, so both are set.
    TestSupport::ScopedEnv noProxyLower{"no_proxy", "127.0.0.1"};
};
TestCertificates* HttpGetTest::certificates = nullptr;
bool HttpGetTest::made = false;

TEST_F(HttpGetTest, AnswersComeBackWithTheirStatusAndExactBodyBytes)
{
    // The explicit length is needed: without it the constructor would stop at the leading NUL and
    // give an empty body. 18 covers the 17 bytes written out plus the literal's own closing NUL.
    const std::string binary("\x00\x01 ok \xff\xfe\x80 \xc3\x28 end\x00", 18);
    struct Row {
        const char* name;
        std::string reply;
        std::int32_t status;
        std::string body;
    };
    // The rows cover the ways a body's end can be marked: by a length, by a status that has no
    // body, by chunks and by the close. The chunks of 5 and 6 bytes join to the 11 bytes of hello
    // world, without their size lines.
    const Row rows[] = {
        {"200 with NUL and high bytes", WithLength("200 OK", binary, "Content-Type: application/octet-stream\r\n"), 200,
         binary},
        {"404 with its body", WithLength("404 Not Found", "no such manifest\n"), 404, "no such manifest\n"},
        {"500 with its body", WithLength("500 Internal Server Error", "oops"), 500, "oops"},
        {"204 without content", Response("204 No Content", "", ""), 204, ""},
        {"200 chunked", Response("200 OK", "Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
         200, "hello world"},
        {"200 up to the close", Response("200 OK", "", "to the end"), 200, "to the end"},
    };
    for (const Row& row : rows) {
        // A new server for each row keeps the count of requests at one.
        const auto server = Serve({row.reply});
        const Core::HttpResult result = Get(server->Url("/update.json"));
        EXPECT_EQ(result.status, row.status) << row.name;
        EXPECT_EQ(result.body, row.body) << row.name;
        ASSERT_EQ(server->Requests().size(), 1u) << row.name;
        // rfind with position 0 matches only at the very start, so this is a test for a prefix.
        EXPECT_EQ(server->Requests()[0].rfind("GET /update.json HTTP/1.1\r\n", 0), 0u) << server->Requests()[0];
    }
}

TEST_F(HttpGetTest, ARedirectIsReturnedAsItCameAndNotFollowed)
{
    for (const char* status : {"301 Moved Permanently", "302 Found", "307 Temporary Redirect"}) {
        // The target is a path on the same server, so a client that followed it would show up in
        // the counts of requests and connections below.
        const auto server = Serve({WithLength(status, "moved", "Location: /elsewhere\r\n")});
        const Core::HttpResult result = Get(server->Url("/manifest"));
        // stoi reads the leading digits and stops at the space: 301 Moved Permanently gives 301.
        EXPECT_EQ(result.status, std::stoi(status)) << status;
        EXPECT_EQ(result.body, "moved") << status;
        EXPECT_EQ(server->Requests().size(), 1u) << "no second request after " << status;
        EXPECT_EQ(server->Connections(), 1) << status;
    }
}

TEST_F(HttpGetTest, SendsExactlyOneUserAgentHeaderWithTheAddOnsText)
{
    EXPECT_EQ(Core::UserAgent().ToUtf8(), kUserAgent);
    const auto server = Serve({WithLength("200 OK", "")});
    ASSERT_EQ(Get(server->Url("/")).status, 200);
    ASSERT_EQ(server->Requests().size(), 1u);
    // ElementsAre with a single value also fails if a second User-Agent header was sent.
    EXPECT_THAT(HeaderValues(server->Requests()[0], "User-Agent"), ::testing::ElementsAre(kUserAgent));
}

TEST_F(HttpGetTest, AServerThatNeverAnswersGivesStatusZeroAfterTheTimeOut)
{
    const auto server = Serve({"", true});
    // Half a second in place of the default five keeps the wait short. The recorded request then
    // shows that the time ran out waiting for the answer, not while connecting.
    const Core::HttpResult result = Get(server->Url("/hangs"), 500);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(server->Requests().size(), 1u) << "the request did arrive";
}

// A status line that the transfer gets through but that holds no status from 100
// to 599 is no answer: it gives status 0, as a failure does.
TEST_F(HttpGetTest, AnAnswerWithoutAValidStatusIsNoAnswer)
{
    // The first reply has no number where the status belongs, 022 lies below the range and 600
    // just above it. The body x of the last two must not reach the caller either.
    for (const std::string& reply : {std::string("HTTP/222CC .CCC\r\n\r\n"), std::string("HTTP/1.1 022 Odd\r\n\r\nx"),
                                     std::string("HTTP/1.1 600 Odd\r\nContent-Length: 1\r\n\r\nx")}) {
        const auto server = Serve({reply});
        const Core::HttpResult result = Get(server->Url("/update.json"));
        EXPECT_EQ(result.status, 0) << reply;
        EXPECT_TRUE(result.body.empty()) << reply;
    }
}

TEST_F(HttpGetTest, ABodyLargerThanTheCapIsAFailure)
{
    // The cap is inclusive: with a cap of 1000, a body of 1000 bytes passes and one of 1001 fails.
    const std::string atCap(1000, 'x');
    const std::string overCap(1001, 'x');
    const std::string far(4 * 1024 * 1024, 'y');
    struct Row {
        const char* name;
        std::string reply;
        std::int32_t status;
        std::size_t bodySize;
    };
    // A body over the cap is not cut to size: the whole answer is dropped, and even a 404 turns
    // into status 0. The chunk size 3e9 is hexadecimal for 1001. Without a length the excess only
    // shows while the body is arriving.
    const Row rows[] = {
        {"exactly the cap, with a length", WithLength("200 OK", atCap), 200, 1000},
        {"exactly the cap, up to the close", Response("200 OK", "", atCap), 200, 1000},
        {"one byte more, with a length", WithLength("200 OK", overCap), 0, 0},
        {"one byte more, up to the close", Response("200 OK", "", overCap), 0, 0},
        {"one byte more, chunked",
         Response("200 OK", "Transfer-Encoding: chunked\r\n", "3e9\r\n" + overCap + "\r\n0\r\n\r\n"), 0, 0},
        {"megabytes more, up to the close", Response("200 OK", "", far), 0, 0},
        {"an error page over the cap", WithLength("404 Not Found", overCap), 0, 0},
    };
    for (const Row& row : rows) {
        const auto server = Serve({row.reply});
        const Core::HttpResult result = Get(server->Url("/big"), 5000, 1000);
        EXPECT_EQ(result.status, row.status) << row.name;
        EXPECT_EQ(result.body.size(), row.bodySize) << row.name;
    }
}

TEST_F(HttpGetTest, OnlyACertificateOfTheTrustedCaForThisHostIsAccepted)
{
    struct Row {
        const char* certificate;
        std::int32_t status;
    };
    // The reply is the same 200 in every row, so the certificate alone decides the outcome.
    const Row rows[] = {{"server", 200}, {"rogue", 0}, {"wrong-name", 0}};
    for (const Row& row : rows) {
        const auto server = Serve({WithLength("200 OK", "signed")}, row.certificate);
        const Core::HttpResult result = Get(server->Url("/"));
        EXPECT_EQ(result.status, row.status) << row.certificate;
        EXPECT_EQ(result.body, row.status == 200 ? "signed" : "") << row.certificate;
        if (row.status == 0) {
            // A refused certificate must end the exchange during the handshake; an empty list
            // shows that no request, with its path and headers, went out first.
            EXPECT_THAT(server->Requests(), ::testing::IsEmpty()) << "nothing is sent to " << row.certificate;
        }
    }
}

TEST_F(HttpGetTest, TheTrustStoreIsASettingWithTheEnvironmentAndTheSystemStoreBehind)
{
    // One server and one certificate serve the whole test, so each change of status comes from the
    // trust settings alone.
    const auto server = Serve({WithLength("200 OK", "ok")});
    const std::string url = server->Url("/");
    const std::string ca = certificates->Pem("ca");

    // Takes back what SetUp set, as the setting would otherwise hide both the variable and the
    // system's store.
    Core::SetHttpTrustStore(std::nullopt);
    EXPECT_EQ(Get(url).status, 0) << "the system's store does not know the test CA";
    {
        TestSupport::ScopedEnv variable("TALVERO_CA_FILE", ca);
        EXPECT_EQ(Get(url).status, 200) << "TALVERO_CA_FILE";
        Core::SetHttpTrustStore(std::filesystem::path(certificates->Pem("rogue-ca")));
        EXPECT_EQ(Get(url).status, 0) << "the setting comes before the variable";
        // The variable still names the right CA here, so status 0 also shows that an unreadable
        // setting does not fall back on it.
        Core::SetHttpTrustStore(std::filesystem::path(certificates->Pem("ca") + ".missing"));
        EXPECT_EQ(Get(url).status, 0) << "a trust store that can't be read trusts nothing";
    }
    {
        TestSupport::ScopedEnv variable("TALVERO_CA_FILE", "");
        // The block above left the unreadable path in place. Without this reset the fetch would
        // fail because of that path and say nothing about the empty variable.
        Core::SetHttpTrustStore(std::nullopt);
        EXPECT_EQ(Get(url).status, 0) << "an empty variable means the system's store";
    }
}

TEST_F(HttpGetTest, ConnectionFailuresAndUnusableUrlsGiveStatusZero)
{
    int closedPort = 0;
    {
        // The server is destroyed at the end of this block, which leaves a port number on which it
        // no longer listens.
        const auto server = Serve({WithLength("200 OK", "")});
        closedPort = server->Port();
    }
    // The file and ftp addresses are well formed but have a scheme that is not accepted; the last
    // two rows are no URLs at all.
    const std::string rows[] = {
        "https://127.0.0.1:" + std::to_string(closedPort) + "/",
        "file:///etc/hostname",
        "ftp://127.0.0.1/",
        "not a url",
        "",
    };
    for (const std::string& url : rows) {
        const Core::HttpResult result = Get(url, 2000);
        EXPECT_EQ(result.status, 0) << url;
        EXPECT_EQ(result.body, "") << url;
    }
}

// The stand-in host has no network: a host other than this computer's own is
// refused before any name lookup or connection, so no request waits on one.
TEST_F(HttpGetTest, OnlyThisComputersOwnServersCanBeReached)
{
    struct Row {
        std::string url;
        std::string error; // empty: the request goes out
    };
    int closedPort = 0;
    {
        const auto server = Serve({WithLength("200 OK", "")});
        closedPort = server->Port();
    }
    const std::string port = std::to_string(closedPort);
    // 127.0.0.1.example only begins like the loopback address, so the host must be compared as a
    // whole. LocalHost in mixed case and the bracketed IPv6 address do count as this computer.
    const Row rows[] = {
        {"https://download.talvero.example/download/one/update.json",
         "no network: download.talvero.example can't be reached from this computer"},
        {"https://10.1.2.3/", "no network: 10.1.2.3 can't be reached from this computer"},
        {"https://127.0.0.1.example/", "no network: 127.0.0.1.example can't be reached from this computer"},
        {"https://LocalHost:" + port + "/", ""},
        {"https://127.0.0.1:" + port + "/", ""},
        {"https://[::1]:" + port + "/", ""},
    };
    for (const Row& row : rows) {
        HostHttp::Options options;
        options.timeoutMs = 60000;
        const HostHttp::Result result = HostHttp::Get(GS::UniString::FromUtf8(row.url), options);
        // The permitted rows get no answer either, because their port is closed. Only the error
        // text tells a refused host from a failed connection.
        EXPECT_FALSE(result.answered) << row.url;
        if (row.error.empty())
            EXPECT_EQ(result.error.rfind("no network", 0), std::string::npos) << row.url << ": " << result.error;
        else
            EXPECT_EQ(result.error, row.error) << row.url;
    }
}

TEST_F(HttpGetTest, AWorkFunctionFetchesAndItsCompletionReadsTheResult)
{
    const TestSupport::ScratchEventLog log;
    const auto server = Serve({WithLength("200 OK", "manifest bytes")});
    const std::string url = server->Url("/manifest");
    // Starts from an empty worker, since a task left by an earlier test could add lines to the log
    // compared below.
    Core::ResetWorkerForTesting();
    // The work function writes the result and the completion reads it, so each lambda that uses it
    // holds its own reference to the shared object.
    auto shared = std::make_shared<Core::HttpResult>();
    Core::PostWork(
        "fetch", [shared, url] { *shared = Get(url); }, nullptr);
    // No host here: the hand-back is refused, so the idle fallback delivers.
    Core::HttpResult seen;
    bool delivered = false;
    // This post has a completion but no work, the reverse of the one before. It relies on posts
    // being handled in order: the fetch must have filled the shared result before this reads it.
    Core::PostWork("read", nullptr, [&] {
        seen = *shared;
        delivered = true;
    });
    // 2000 rounds of 5 ms allow at least ten seconds, twice the default time-out of Get. A fetch
    // that times out is thus still delivered and shows as a wrong status, not as a missing
    // delivery.
    for (int i = 0; i < 2000 && !delivered; ++i) {
        Core::DrainOnIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(delivered);
    EXPECT_EQ(seen.status, 200);
    EXPECT_EQ(seen.body, "manifest bytes");
    // The time taken differs from run to run, so only the start of each line is compared. The
    // order and the number of lines are fixed.
    EXPECT_THAT(log.Texts(), ::testing::ElementsAre(::testing::StartsWith("Worker: fetch done in "),
                                                    ::testing::StartsWith("Worker: read done in ")));
    Core::ResetWorkerForTesting();
}

} // namespace
