// The wall clock a test fixes, as the worker thread and the main thread read it.
#include "platform/Clock.hpp"

#include "tests/support/FixedWallClock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace {

constexpr std::time_t kFixed = 1781530921;

TEST(WallClock, AFixedTimeHoldsOnEveryThreadUntilTheRealClockComesBack)
{
    const std::time_t before = std::time(nullptr);
    {
        const TestSupport::FixedWallClock clock(kFixed);
        EXPECT_EQ(Platform::WallClockNow(), kFixed);
        std::time_t seen = 0;
        std::thread reader([&seen] { seen = Platform::WallClockNow(); });
        reader.join();
        EXPECT_EQ(seen, kFixed);
    }
    const std::time_t now = Platform::WallClockNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

// A worker reads the clock while the test moves it on: every read is one of the
// times set, in the order they were set, never the real time in between.
TEST(WallClock, ReadsWhileTheFixedTimeChangesSeeOnlyTheTimesSet)
{
    constexpr int kSteps = 2000;
    TestSupport::FixedWallClock clock(kFixed);
    std::atomic<bool> wrong{false};
    std::thread reader([&wrong] {
        std::time_t last = kFixed;
        while (last != kFixed + kSteps) {
            const std::time_t now = Platform::WallClockNow();
            if (now < last || now > kFixed + kSteps)
                wrong = true;
            last = wrong ? kFixed + kSteps : now;
        }
    });
    for (int step = 1; step <= kSteps; ++step)
        clock.Set(kFixed + step);
    reader.join();
    EXPECT_FALSE(wrong.load());
}

} // namespace
