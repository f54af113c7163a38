// The "runas" verb on the system's shell: the program starts (Wine asks no
// consent), runs in the working folder given, and is waited for.
#ifdef _WIN32
#include "platform/Elevation.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace std::chrono_literals;

// Asks the system for its folder instead of assuming a drive. If that fails the zeroed buffer
// leaves the plain name "cmd.exe".
std::string SystemCmd()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return (std::filesystem::path(folder) / "cmd.exe").string();
}

TEST(WindowsElevation, RunsTheProgramInItsFolderAndWaitsForIt)
{
    TestSupport::ScratchFolder dir;
    // The space in the name checks that the working folder arrives whole. marker.txt is given
    // without a folder, so it lands here only if the program really ran here.
    const std::filesystem::path folder = dir / "with spaces";
    std::filesystem::create_directory(folder);
    // Requests pile up from run to run; without this the count of one below could include another
    // test's.
    Platform::ClearElevationRequests();
    const Platform::ElevatedRun run =
        Platform::RunElevated(SystemCmd(), "/d /c \"echo done>marker.txt\"", folder.string(), 30s);
    EXPECT_EQ(run.outcome, Platform::ElevatedOutcome::Ended);
    // Only the word is compared, because echo ends it with a line break.
    EXPECT_EQ(TestSupport::ReadAll(folder / "marker.txt").substr(0, 4), "done");
    const std::vector<Platform::ElevationRequest> requests = Platform::ElevationRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameters, "/d /c \"echo done>marker.txt\"");
    EXPECT_EQ(requests[0].file.find('\\'), std::string::npos) << "recorded with \"/\"";

    const Platform::ElevatedRun missing =
        Platform::RunElevated((dir / "missing.exe").string(), "", folder.string(), 10s);
    EXPECT_EQ(missing.outcome, Platform::ElevatedOutcome::CouldNotOpen);
    EXPECT_EQ(missing.errorCode, ERROR_FILE_NOT_FOUND);
}

// Three pings go out about a second apart, so the program runs for some two seconds, far beyond
// the 300 ms allowed.
TEST(WindowsElevation, AProgramStillRunningAtTheLimitTimesOut)
{
    const Platform::ElevatedRun run = Platform::RunElevated(SystemCmd(), "/d /c ping -n 3 127.0.0.1", "", 300ms);
    EXPECT_EQ(run.outcome, Platform::ElevatedOutcome::TimedOut);
}

} // namespace
#endif
