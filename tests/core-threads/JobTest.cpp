/*
 * Runs Core::Job on real threads and checks what its caller can rely on. Start takes a work
 * function, which gets a cancel flag and runs on a thread of its own, and a completion, which runs
 * on the calling thread inside Finish or Cancel. The tests hold the work on atomics, poll Ended or
 * WaitEnded until it is over, and then finish, cancel, drop or replace the job. Counters captured
 * by the completions show whether one ran, and its bool argument shows which way the job ended.
 */
#include "core/Job.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Holds a job's work until the test lets it go.
struct Hold {
    // Set by the work itself, so a test can wait until the thread is really inside the work.
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    void Wait() const
    {
        while (!released.load())
            std::this_thread::sleep_for(1ms);
    }
};

// Polls Ended without calling Finish, so waiting here leaves the completion counts as they are.
// The result is a fresh reading after the loop, so a job that ends right at the deadline still
// counts as ended.
bool EndsWithin(const Core::Job& job, std::chrono::milliseconds patience)
{
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!job.Ended() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    return job.Ended();
}

TEST(JobTest, TheWorkRunsOnItsOwnThreadAndFinishRunsTheCompletionWithItsRecordOnTheCaller)
{
    const std::thread::id caller = std::this_thread::get_id();
    auto hold = std::make_shared<Hold>();
    struct Record {
        std::string text;
        std::thread::id workThread;
    };
    auto record = std::make_shared<Record>();
    std::thread::id completionThread;
    int completions = 0;
    bool liveSeen = false;
    Core::Job job = Core::Job::Start(
        [hold, record](const std::atomic<bool>& cancel) {
            hold->started = true;
            hold->Wait();
            // The record has no lock: the work writes it before it ends, and the completion and
            // the test read it afterwards.
            record->text = cancel.load() ? "cancelled" : "found";
            record->workThread = std::this_thread::get_id();
        },
        [&, record](bool live) {
            ++completions;
            liveSeen = live;
            completionThread = std::this_thread::get_id();
            EXPECT_EQ(record->text, "found");
        });
    EXPECT_TRUE(job.Running());
    while (!hold->started)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(job.Ended()) << "the work is still held";
    EXPECT_EQ(completions, 0) << "nothing runs the completion but Finish";

    hold->released = true;
    ASSERT_TRUE(EndsWithin(job, 10s));
    EXPECT_EQ(completions, 0);
    job.Finish();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(liveSeen);
    EXPECT_EQ(completionThread, caller);
    EXPECT_NE(record->workThread, caller);
    EXPECT_FALSE(job.Running());
    // Ended is false again once the result has been collected, so a caller that polls it does not
    // finish the same job twice.
    EXPECT_FALSE(job.Ended());
    job.Finish(); // over: nothing more
    job.Cancel();
    EXPECT_EQ(completions, 1);
}

TEST(JobTest, CancelSetsTheFlagWaitsForTheWorkAndTellsTheCompletionItIsNotLive)
{
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> workEnded{false};
    std::atomic<bool> started{false};
    int completions = 0;
    // Starts as true, so the false expected below can come only from the completion.
    bool liveSeen = true;
    Core::Job job = Core::Job::Start(
        [&](const std::atomic<bool>& cancel) {
            started = true;
            while (!cancel.load())
                std::this_thread::sleep_for(1ms);
            sawCancel = true;
            // Keeps the work going a little after it saw the flag. A Cancel that returned without
            // waiting would find workEnded still false.
            std::this_thread::sleep_for(20ms);
            workEnded = true;
        },
        [&](bool live) {
            ++completions;
            liveSeen = live;
            EXPECT_TRUE(workEnded) << "the completion runs after the work";
        });
    while (!started)
        std::this_thread::sleep_for(1ms);
    job.Cancel();
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(workEnded) << "Cancel returns once the work has ended";
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(liveSeen);
    EXPECT_FALSE(job.Running());
}

// A work that throws: Finish passes the exception on without the completion;
// Cancel still lets the completion go of what the work made.
TEST(JobTest, AnExceptionOfTheWorkComesOutOfFinishAndCancelStillRunsTheCompletion)
{
    int completions = 0;
    auto throwing = [](const std::atomic<bool>&) { throw std::runtime_error("the disk went away"); };
    Core::Job finished = Core::Job::Start(throwing, [&](bool) { ++completions; });
    ASSERT_TRUE(EndsWithin(finished, 10s));
    try {
        finished.Finish();
        ADD_FAILURE() << "Finish returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the disk went away");
    }
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(finished.Running());

    bool liveSeen = true;
    Core::Job cancelled = Core::Job::Start(throwing, [&](bool live) {
        ++completions;
        liveSeen = live;
    });
    // The exception is already there when Cancel is called, so Cancel has to swallow it rather
    // than pass it on as Finish does.
    ASSERT_TRUE(EndsWithin(cancelled, 10s));
    EXPECT_NO_THROW(cancelled.Cancel());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(liveSeen);
}

// A job let go of unfinished (destroyed, or replaced by the next one) is
// cancelled and waited for; its completion never runs.
TEST(JobTest, AJobDroppedUnfinishedIsCancelledAndWaitedForWithoutItsCompletion)
{
    std::atomic<int> ended{0};
    int completions = 0;
    auto untilCancelled = [&ended](const std::atomic<bool>& cancel) {
        while (!cancel.load())
            std::this_thread::sleep_for(1ms);
        ++ended;
    };
    {
        // The end of this scope destroys the job while its work still loops; only the cancel flag
        // can end that loop.
        Core::Job job = Core::Job::Start(untilCancelled, [&](bool) { ++completions; });
    }
    EXPECT_EQ(ended, 1);

    Core::Job slot = Core::Job::Start(untilCancelled, [&](bool) { ++completions; });
    // The amounts tell the completions apart: the replaced job's would add 1, this one adds 10
    // when live and 100 when not. The final 10 therefore means one live completion and nothing
    // else.
    slot = Core::Job::Start([](const std::atomic<bool>&) {}, [&](bool live) { completions += live ? 10 : 100; });
    EXPECT_EQ(ended, 2) << "the replaced job ended before the assignment returned";
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(EndsWithin(slot, 10s));
    slot.Finish();
    EXPECT_EQ(completions, 10);

    // A default-constructed job holds no work: its queries answer false, and Finish and Cancel
    // return without effect.
    Core::Job none;
    EXPECT_FALSE(none.Running());
    EXPECT_FALSE(none.Ended());
    EXPECT_FALSE(none.WaitEnded(1ms));
    none.Finish();
    none.Cancel();
}

// The main thread's wait between two polls ends at its limit while the work
// runs, and as soon as the work ends, long before the limit.
TEST(JobTest, AWaitForTheEndReturnsAtTheLimitOrAtTheWorksEnd)
{
    auto hold = std::make_shared<Hold>();
    Core::Job job = Core::Job::Start([hold](const std::atomic<bool>&) { hold->Wait(); }, nullptr);
    EXPECT_FALSE(job.WaitEnded(20ms));
    // A second thread has to release the work, because this one is blocked in WaitEnded.
    std::thread release([hold] {
        std::this_thread::sleep_for(20ms);
        hold->released = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(job.WaitEnded(60s));
    // The work ends after about 20 ms and the limit is 60 s, so 30 s separates the two cases even
    // on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "woken by the work's end, not by the limit";
    release.join();
    EXPECT_TRUE(job.Ended());
    EXPECT_TRUE(job.WaitEnded(0ms));
    job.Finish();
}

} // namespace
