// End to end: talvero-host loads the real TALVERO-One.apx as an ordinary user
// whose Archicad's Add-Ons folder only the administrator may change; it holds
// 1.3.0.0 as the installed copy and the running 1.2.0.0 retired. The session
// sessions/go-back-admin.session clicks Home's Go Back, the installer asks for
// an administrator, the scripted user consents, and the elevation broker (the
// test, as root) runs the elevated command. Afterwards the folder holds
// 1.2.0.0 in place, written by the administrator, and 1.3.0.0 retired.
#include "platform/ElevationBroker.hpp"
#include "tests/support/OrdinaryUser.hpp"
#include "tests/updates-road/RoadFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

TEST(GoBackSessionTest, GoBackInAProtectedFolderRunsThroughTheAdministratorStep)
{
    TALVERO_REQUIRE_ROOT();
    TALVERO_REQUIRE_PROGRAM("openssl");
    TALVERO_REQUIRE_PROGRAM("setpriv");
    // The release server answers nothing: the Go Back needs no download.
    TestSupport::TestCertificates certificates;
    ASSERT_TRUE(certificates.Make());
    TestSupport::LoopbackTlsServer server(
        certificates.Pem("server"), certificates.Key("server"),
        [](const std::string&) { return TestSupport::TlsReply{RoadTest::Response("", 404)}; });

    TestSupport::ScratchFolder scratch;
    TestSupport::OpenForReading(scratch.Path());
    const fs::path archicad = scratch / "Archicad 30";
    const fs::path addOns = archicad / "Add-Ons";
    fs::create_directories(addOns);
    TestSupport::WriteAll(addOns / "TALVERO-One.apx", RoadTest::AddOnBytes("1.3.0.0"));
    TestSupport::WriteAll(addOns / "TALVERO-One 1.2.0.0.retired", RoadTest::AddOnBytes("1.2.0.0"));
    TestSupport::OpenForReading(archicad);
    TestSupport::OpenForReading(addOns);
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    TestSupport::GiveToOrdinaryUser(out);
    fs::copy_file(certificates.Pem("ca"), scratch / "ca.pem");
    const std::string systemRoot = TalveroTest::SystemRoot();
    TestSupport::ScopedEnv root("SystemRoot", systemRoot);
    std::string error;
    const auto broker = Platform::ElevationBroker::Start(scratch / "elevation.sock", TestSupport::kOrdinaryUid,
                                                         systemRoot + "/System32", &error);
    ASSERT_NE(broker, nullptr) << error;

    const TestSupport::CommandResult run = TestSupport::RunCommand(
        "TALVERO_CA_FILE=" + Quoted((scratch / "ca.pem").string()) + " TALVERO_RELEASE_SERVER=" +
        Quoted(server.Url("")) + " TALVERO_ELEVATION_BROKER=" + Quoted(broker->SocketPath().string()) +
        " SystemRoot=" + Quoted(systemRoot) + " NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 LANGUAGE=en_US setpriv --reuid=" +
        std::to_string(TestSupport::kOrdinaryUid) + " --regid=" + std::to_string(TestSupport::kOrdinaryGid) +
        " --clear-groups " + Quoted(TALVERO_HOST) + " --out " + Quoted(out.string()) + " --own-location " +
        Quoted((addOns / "TALVERO-One.apx").string()) + " " + Quoted(TALVERO_APX) + " " +
        Quoted(TALVERO_SOURCE_DIR + "/sessions/go-back-admin.session") + " 2>&1");
    const std::string events = TestSupport::ReadAll(out / "AppData" / "TALVERO" / "TALVERO One" / "events.log");
    ASSERT_EQ(run.exitCode, 0) << run.output << "\n" << TestSupport::ReadAll(out / "transcript.txt") << events;

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(addOns))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"TALVERO-One.apx", "TALVERO-One 1.3.0.0.retired",
                                            "TALVERO-One-as-administrator.log"}));
    EXPECT_EQ(RoadTest::AddOnFileVersion(addOns / "TALVERO-One.apx"), "1.2.0.0");
    EXPECT_EQ(RoadTest::AddOnFileVersion(addOns / "TALVERO-One 1.3.0.0.retired"), "1.3.0.0");
    struct stat st {};
    ASSERT_EQ(::stat((addOns / "TALVERO-One.apx").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "the administrator put it in place";
    ASSERT_EQ(broker->Requests().size(), 1u);
    EXPECT_TRUE(broker->Requests()[0].run);
    EXPECT_THAT(events, HasSubstr("Palette: Home: Go Back to 1.2.0.0: asking for an administrator"));
    EXPECT_TRUE(fs::exists(out / "went-back-palette.png"));
}

} // namespace
