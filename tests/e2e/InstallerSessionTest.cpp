// End to end: talvero-host loads the real TALVERO-One.apx as an ordinary user,
// with the release road on the loopback HTTPS server (update.json signed at
// test time) and a Program Files tree with two other Archicads without the
// add-on: Archicad 27, whose Add-Ons folder the user owns, and Archicad 28,
// whose folder only the administrator may change. Home's button installs into
// both; the scripted user consents to the administrator prompt, and the
// elevation broker (the test, as root) runs the elevated command. Afterwards
// both Add-Ons folders hold the release's build.
#include "platform/ElevationBroker.hpp"
#include "tests/support/OrdinaryUser.hpp"
#include "tests/updates-road/RoadFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Plays one scripted session in the real host process and judges it from outside. A TLS server
// answers the manifest and zip paths from memory, a broker waits on a socket for the elevation
// request, and a scratch tree plays Program Files. The release is made before its manifest is
// signed, and the server is up before the script is written, because the script quotes its URL.
// Environment variables carry the addresses, the key and the folders into the host. After the
// script's own expectations come checks of the files, their owners and the broker's record.
const std::string kVersion = "1.2.0.0";

// Puts text in single quotes for the shell, so the space in "Program Files" does not split an
// argument. Nothing is escaped, so the text must hold no single quote itself.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

fs::path MakeArchicad(const fs::path& programFiles, int major)
{
    // The folder is named as the script's expected log line names it: major 27 gives "Archicad
    // 27".
    const fs::path folder = programFiles / ("Archicad " + std::to_string(major));
    fs::create_directories(folder / "Add-Ons");
    TestSupport::WriteAll(folder / "Archicad.exe", "MZ");
    TestSupport::OpenForReading(folder);
    TestSupport::OpenForReading(folder / "Add-Ons");
    // Callers get the Add-Ons folder, not the Archicad folder above it, because ownership and
    // contents are checked there.
    return folder / "Add-Ons";
}

TEST(InstallerSessionTest, HomeInstallsIntoAWritableAndAProtectedArchicadWithTheUsersConsent)
{
    // Root is needed to hand folders to another uid, to let setpriv change to that uid, and to
    // leave root-owned files in the protected folder.
    TALVERO_REQUIRE_ROOT();
    TALVERO_REQUIRE_PROGRAM("openssl");
    TALVERO_REQUIRE_PROGRAM("setpriv");
    TestSupport::TestCertificates certificates;
    TestSupport::EnvelopeMaker signer;
    ASSERT_TRUE(certificates.Make() && signer.Generate());
    // The release of this add-on's own version, with builds for Archicad 27
    // and 28 too.
    RoadTest::Release release;
    // With the add-on's own version on the server the update check ends as up to date, so the
    // offer for the other Archicads is what the session goes on to test.
    release.version = kVersion;
    release.sequence = 9;
    release.otherMajors = {27, 28};
    // The fields have to be set first: the zip and the manifest used below come from what this
    // makes.
    release.Make();
    const std::string zipPath = "/download/one/releases/" + kVersion + "/TALVERO-One-" + kVersion + "-Windows.zip";
    const std::string envelope = signer.Envelope("r1", "manifest", release.ManifestJson());
    // The reply function holds the envelope, the path and the release by reference. They are
    // declared before the server and so outlive it.
    TestSupport::LoopbackTlsServer server(certificates.Pem("server"), certificates.Key("server"),
                                          [&](const std::string& head) {
                                              // The space after the path makes the match exact: a
                                              // request for a longer path that begins the same way
                                              // gets the 404.
                                              if (head.find("GET /download/one/update.json ") == 0)
                                                  return TestSupport::TlsReply{RoadTest::Response(envelope)};
                                              if (head.find("GET " + zipPath + " ") == 0)
                                                  return TestSupport::TlsReply{RoadTest::Response(release.zip)};
                                              return TestSupport::TlsReply{RoadTest::Response("", 404)};
                                          });
    // The id must be the one the envelope was signed under. The host gets the pair as "r1:"
    // followed by the key.
    const auto key = signer.KeyEntry("r1");

    TestSupport::ScratchFolder scratch;
    TestSupport::OpenForReading(scratch.Path());
    const fs::path programFiles = scratch / "Program Files";
    fs::create_directories(programFiles);
    TestSupport::OpenForReading(programFiles);
    const fs::path writable = MakeArchicad(programFiles, 27);
    const fs::path locked = MakeArchicad(programFiles, 28);
    // Only the folder of 27 changes owner. The one of 28 stays with root, so a single click has to
    // take both ways.
    TestSupport::GiveToOrdinaryUser(writable);
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    TestSupport::GiveToOrdinaryUser(out);
    fs::copy_file(certificates.Pem("ca"), scratch / "ca.pem");
    const std::string systemRoot = TalveroTest::SystemRoot();
    TestSupport::ScopedEnv root("SystemRoot", systemRoot);
    std::string error;
    // The broker has to listen before the host starts, since the host gets its socket path on the
    // command line below.
    const auto broker = Platform::ElevationBroker::Start(scratch / "elevation.sock", TestSupport::kOrdinaryUid,
                                                         systemRoot + "/System32", &error);
    ASSERT_NE(broker, nullptr) << error;

    // The elevation answer stands before the start, so it is there when the prompt comes. The
    // waits give the check and then the installation time to finish before the expectations after
    // them are read. The line about an administrator names 28 alone, because 27 needs none.
    TestSupport::WriteAll(scratch / "install.session",
                          "answer elevation yes\n"
                          "start\n"
                          "palette OpenPalette\n"
                          "wait 2500\n"
                          "expect-log Updates: signed manifest (sequence 9): up to date (latest " +
                              kVersion +
                              ")\n"
                              "expect-log Installer: other Archicads without TALVERO One: Archicad 27 at " +
                              (programFiles / "Archicad 27").string() + ", Archicad 28 at " +
                              (programFiles / "Archicad 28").string() +
                              "\n"
                              "expect-item page 12 text Install in Archicad 27 and 28\n"
                              "snapshot install-offered\n"
                              "click page 12\n"
                              "expect-log Palette: Home: Install in Archicad 27 and 28\n"
                              "wait 6000\n"
                              "expect-log Installer: installing " +
                              kVersion + " in Archicad 27 and 28 from " + server.Url(zipPath) +
                              "\n"
                              "expect-log Installer: downloaded TALVERO-One-" +
                              kVersion +
                              "-Windows.zip\n"
                              "expect-log Installer: asks for an administrator for Archicad 28 (\n"
                              "expect-log Installer: as administrator: [28] hash ok\n"
                              "expect-log Installer: as administrator: TALVERO One: done\n"
                              "expect-log Installer: " +
                              kVersion +
                              " in Archicad 27 and 28\n"
                              "expect-log Installer: other Archicads without TALVERO One: none\n"
                              "expect-log , Archicad 27 " +
                              kVersion + ", Archicad 28 " + kVersion +
                              "\n"
                              "snapshot installed\n"
                              "stop\n");
    // The variables are set for setpriv and pass on to the host it starts. Clearing the groups
    // keeps root's supplementary groups from opening the protected folder to the host.
    const TestSupport::CommandResult run = TestSupport::RunCommand(
        "TALVERO_CA_FILE=" + Quoted((scratch / "ca.pem").string()) + " TALVERO_RELEASE_SERVER=" +
        Quoted(server.Url("")) + " TALVERO_RELEASE_KEYS=" + Quoted(key.first + ":" + key.second) +
        " TALVERO_ELEVATION_BROKER=" + Quoted(broker->SocketPath().string()) +
        " ProgramW6432=" + Quoted(programFiles.string()) + " ProgramFiles=" + Quoted(programFiles.string()) +
        " SystemRoot=" + Quoted(systemRoot) + " NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 LANGUAGE=en_US setpriv --reuid=" +
        std::to_string(TestSupport::kOrdinaryUid) + " --regid=" + std::to_string(TestSupport::kOrdinaryGid) +
        " --clear-groups " + Quoted(TALVERO_HOST) + " --out " + Quoted(out.string()) + " " + Quoted(TALVERO_APX) + " " +
        Quoted((scratch / "install.session").string()) + " 2>&1");
    // Read before the exit status is asserted, so that a failed run shows its event log too.
    const std::string events = TestSupport::ReadAll(out / "AppData" / "TALVERO" / "TALVERO One" / "events.log");
    ASSERT_EQ(run.exitCode, 0) << run.output << "\n" << events;

    // Both Add-Ons folders now hold the release's build; the protected one
    // was written by the administrator alone, with the elevated log beside it.
    const std::string addOn = RoadTest::AddOnBytes(kVersion);
    for (const fs::path& folder : {writable, locked}) {
        // The names are compared as a whole set, so a temporary file left behind in either folder
        // fails the test.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        const std::set<std::string> expected =
            folder == locked ? std::set<std::string>{"TALVERO-One.apx", "TALVERO-One-as-administrator.log"}
                             : std::set<std::string>{"TALVERO-One.apx"};
        EXPECT_EQ(names, expected) << folder;
        EXPECT_EQ(TestSupport::ReadAll(folder / "TALVERO-One.apx"), addOn) << folder;
    }
    // The owner tells which process wrote the file: uid 0 for the elevated command, the ordinary
    // uid for the host itself.
    struct stat st {};
    ASSERT_EQ(::stat((locked / "TALVERO-One.apx").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    ASSERT_EQ(::stat((writable / "TALVERO-One.apx").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, TestSupport::kOrdinaryUid);
    // Exactly one request also shows that the writable folder was filled without the broker. The
    // assertion guards the index below.
    ASSERT_EQ(broker->Requests().size(), 1u);
    EXPECT_TRUE(broker->Requests()[0].run);
    EXPECT_THAT(events, HasSubstr("Archicad 27 " + kVersion));
    EXPECT_THAT(events, HasSubstr("Archicad 28 " + kVersion));
    EXPECT_TRUE(fs::exists(out / "installed-palette.png"));
}

} // namespace
