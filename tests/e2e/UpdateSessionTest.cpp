// End to end: talvero-host loads the real TALVERO-One.apx, installed as
// version 1.2.0.0 in an Add-Ons folder of the test's own, and plays the update
// demo's session against a loopback HTTPS server that serves the release the
// demo's script makes (signed with a key made for the run). The daily check
// finds 1.3.0.0, the real curl and bsdtar download and unpack it, the add-on
// file in it is checked and staged, and at quit it takes the installed copy's
// place; the event log tells it in that order.
#include "tests/core-threads/LoopbackTlsServer.hpp"
#include "tests/support/ExternalTools.hpp"
#include "tests/support/ScratchFolder.hpp"
#include "updates/VersionBlock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string FileVersion(const fs::path& file)
{
    Updates::UpdateCheck::FileVersionInfo info;
    return Updates::UpdateCheck::ReadFileVersion(file, info) ? info.version : "(unreadable)";
}

// The position of the first event-log line holding `text`; the line count when none does.
std::size_t LineOf(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(
        std::find_if(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
        lines.begin());
}

TEST(UpdateSessionTest, TheDailyCheckDownloadsStagesAndInstallsTheNewVersionAtQuit)
{
    TALVERO_REQUIRE_PROGRAM("openssl");
    TALVERO_REQUIRE_PROGRAM("python3");
    TestSupport::ScratchFolder scratch;
    const fs::path release = scratch.Path() / "release";
    const TestSupport::CommandResult made =
        TestSupport::RunCommand("python3 " + Quoted(TALVERO_SOURCE_DIR + "/tools/make-demo-release.py") + " " +
                                Quoted(release.string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;

    const fs::path site = release / "site";
    TestSupport::LoopbackTlsServer server(
        (release / "server.pem").string(), (release / "server.key").string(), [&](const std::string& head) {
            const std::size_t start = head.find(' ') + 1;
            const std::string path = head.substr(start, head.find(' ', start) - start);
            const fs::path file = site / path.substr(1);
            if (path.find("..") != std::string::npos || !fs::is_regular_file(file))
                return TestSupport::TlsReply{
                    "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"};
            const std::string body = TestSupport::ReadAll(file);
            return TestSupport::TlsReply{"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\n\r\n" + body};
        });

    const fs::path out = scratch.Path() / "out";
    const fs::path addOns = scratch.Path() / "Archicad" / "Add-Ons";
    fs::create_directories(addOns);
    fs::copy_file(release / "installed" / "TALVERO-One.apx", addOns / "TALVERO-One.apx");
    const TestSupport::CommandResult run = TestSupport::RunCommand(
        "TALVERO_CA_FILE=" + Quoted((release / "ca.pem").string()) +
        " TALVERO_RELEASE_SERVER=" + Quoted("https://127.0.0.1:" + std::to_string(server.Port())) +
        " TALVERO_RELEASE_KEYS=" + Quoted(TestSupport::ReadAll(release / "release-keys.txt")) +
        " NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 LANGUAGE=en_US " + Quoted(TALVERO_HOST) + " --out " +
        Quoted(out.string()) + " --own-location " + Quoted((addOns / "TALVERO-One.apx").string()) + " " +
        Quoted(TALVERO_APX) + " " + Quoted(TALVERO_SOURCE_DIR + "/sessions/update-demo.session") + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output << TestSupport::ReadAll(out / "transcript.txt");

    EXPECT_TRUE(fs::exists(out / "update-staged-palette.png")) << "Home, with the release staged";

    // The signed manifest was enough (no notice fetched), and the zip came once.
    std::vector<std::string> paths;
    for (const std::string& request : server.Requests())
        paths.push_back(request.substr(4, request.find(' ', 4) - 4));
    EXPECT_THAT(paths, ElementsAre("/download/one/update.json",
                                   "/download/one/releases/1.3.0.0/TALVERO-One-1.3.0.0-Windows.zip"));

    // Exactly the new add-on in place, the old one retired beside it.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(addOns))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_THAT(files, ElementsAre("TALVERO-One 1.2.0.0.retired", "TALVERO-One.apx"));
    EXPECT_EQ(FileVersion(addOns / "TALVERO-One.apx"), "1.3.0.0");
    EXPECT_EQ(FileVersion(addOns / "TALVERO-One 1.2.0.0.retired"), "1.2.0.0");

    const fs::path product = out / "AppData" / "TALVERO" / "TALVERO One";
    const fs::path staging = product / "Updates" / "Archicad 30";
    EXPECT_FALSE(fs::exists(staging / "TALVERO-One.apx")) << "the staged file went into place";
    EXPECT_THAT(TestSupport::ReadAll(staging / "last-swap.txt"), ::testing::StartsWith("self|1.2.0.0|1.3.0.0|"));
    EXPECT_TRUE(fs::exists(product / "update-check.json"));

    std::vector<std::string> log;
    {
        std::istringstream in(TestSupport::ReadAll(product / "events.log"));
        for (std::string line; std::getline(in, line);)
            log.push_back(line);
    }
    const char* const story[] = {
        "Updater: running 1.2.0.0 from ",
        "Updates: signed manifest (sequence 7): newer version available (latest 1.3.0.0); running 1.2.0.0",
        "Download: 1.3.0.0 from https://127.0.0.1:",
        "Download: downloaded TALVERO-One-1.3.0.0-Windows.zip",
        "Download: 1.3.0.0 staged and checked",
        "Updater: installed 1.3.0.0 at quit; 1.2.0.0 kept as 1.2.0.0.retired",
        "--- TALVERO One stopped (FreeData)",
    };
    std::size_t previous = 0;
    for (const char* text : story) {
        const std::size_t at = LineOf(log, text);
        ASSERT_LT(at, log.size()) << text << "\n" << TestSupport::ReadAll(product / "events.log");
        EXPECT_GE(at, previous) << text;
        previous = at;
    }
    EXPECT_THAT(log[LineOf(log, "Updater: running 1.2.0.0 from ")], HasSubstr("the file there is 1.2.0.0"));
}

} // namespace
