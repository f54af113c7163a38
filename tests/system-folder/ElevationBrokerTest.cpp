// The consent service of this build: the broker runs cmd.exe of its system
// folder with its own rights (root) for the processes of one ordinary user,
// and refuses every other peer and program.
#include "platform/ElevationBroker.hpp"
#include "platform/Elevation.hpp"

#include "tests/support/OrdinaryUser.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Platform::ElevatedOutcome;

std::string System32()
{
    return TalveroTest::SystemRoot() + "/System32";
}

// RunElevated's outcome, as its code and the error code.
std::string Outcome(const Platform::ElevatedRun& run)
{
    return std::to_string(static_cast<int>(run.outcome)) + "/" + std::to_string(run.errorCode);
}

std::string Ended()
{
    return Outcome({ElevatedOutcome::Ended, 0});
}

std::string NotStarted()
{
    return Outcome({ElevatedOutcome::CouldNotOpen, 2});
}

TEST(ElevationBroker, RunsTheSystemCmdForItsUserAloneWithItsOwnRights)
{
    TALVERO_REQUIRE_ROOT();
    TestSupport::ScratchFolder root;
    TestSupport::OpenForReading(root.Path());
    const fs::path locked = root / "locked"; // root's alone, as Program Files is
    fs::create_directories(locked);
    TestSupport::OpenForReading(locked);
    std::string error;
    auto broker = Platform::ElevationBroker::Start(root / "broker.sock", TestSupport::kOrdinaryUid, System32(), &error);
    ASSERT_NE(broker, nullptr) << error;
    TestSupport::ScopedEnv socket("TALVERO_ELEVATION_BROKER", broker->SocketPath().string());
    TestSupport::ScopedEnv answer("TALVERO_ELEVATION", "yes");
    const std::string cmd = System32() + "\\cmd.exe";
    const auto echoInto = [&](const std::string& name) {
        return "/d /s /c \"echo elevated >\"" + (locked / name).string() + "\"\"";
    };

    // The ordinary user can't write the folder; through the broker it can.
    const std::optional<std::string> asUser = TestSupport::RunAsOrdinaryUser([&] {
        const bool direct = ::mkdir((locked / "direct").c_str(), 0755) == 0;
        const std::string viaCmd = Outcome(Platform::RunElevated(cmd, echoInto("a.txt"), System32(), 20s));
        const std::string viaOther =
            Outcome(Platform::RunElevated(System32() + "/certutil.exe", "-hashfile x SHA256", System32(), 20s));
        return std::string(direct ? "direct " : "") + viaCmd + " " + viaOther;
    });
    EXPECT_EQ(asUser, Ended() + " " + NotStarted()) << "another program than cmd.exe is refused";
    EXPECT_EQ(TestSupport::ReadAll(locked / "a.txt"), "elevated \r\n");
    struct stat st {};
    ASSERT_EQ(::stat((locked / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);

    // A process of another user (here root itself) is not served.
    EXPECT_EQ(Outcome(Platform::RunElevated(cmd, echoInto("b.txt"), System32(), 20s)), NotStarted());
    EXPECT_FALSE(fs::exists(locked / "b.txt"));
    ASSERT_EQ(broker->Requests().size(), 3u);
    EXPECT_TRUE(broker->Requests()[0].run);
    EXPECT_FALSE(broker->Requests()[1].run);
    EXPECT_FALSE(broker->Requests()[2].run);

    // No consent service there: the prompt can't open.
    broker.reset();
    EXPECT_EQ(Outcome(Platform::RunElevated(cmd, echoInto("c.txt"), System32(), 20s)),
              Outcome({ElevatedOutcome::CouldNotOpen, 1062}));
}

} // namespace
