/*
 * Drives the Core worker queue against a fake host and a clock that the tests move by hand.
 * PostWork queues a named work function with its completion; the worker thread runs the work and
 * then asks the host, through CallFromEventLoop, to call a command on the main thread. The fake
 * records that request, WaitForHandBacks waits for it, and Pump plays the host by calling the
 * installed handler, which runs the completions. DrainOnIdle is the fallback when the hand-back is
 * refused or late. The worker's state outlives a test, so the fixture resets it before and after.
 */
#include "core/Worker.hpp"

#include "host/api/AddOnApi.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/TestSteadyClock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One millisecond in the clock's nanoseconds: the fixture's 5'000 * kMs starts the clock at 5 s.
constexpr std::int64_t kMs = 1'000'000;
constexpr auto kPatience = std::chrono::seconds(20); // only a fault makes a test wait this long

// One hand-back the worker asked for.
struct HandBack {
    API_ModulID mdid;
    std::int32_t cmdID = 0;
    std::int32_t cmdVersion = 0;
    bool paramsNull = false;
    bool silent = false;
    bool callbackNull = false;
    std::thread::id thread;
    // True when CallFromEventLoop answered NoError. Pump skips the others, as a host that refused
    // a request would not call the command for it.
    bool accepted = false;
};

// The host's event loop as far as the worker meets it: it records the hand-backs
// (from the worker thread) and, when the test pumps it on the main thread, calls
// the installed command handler once for each accepted one.
struct FakeEventLoop {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HandBack> handBacks;  // guarded by mutex
    // Atomic because the test sets it on the main thread while the worker thread reads it.
    std::atomic<GSErrCode> answer{0}; // what CallFromEventLoop answers
    // Index of the first entry of handBacks that Pump has not handled yet; refused entries are
    // stepped over and counted too.
    std::size_t delivered = 0;        // main thread only

    GSErrCode installAnswer = 0;
    std::vector<std::string> registrations;
    // Stays null until an installation is answered with NoError.
    APIModulCommandProc handler = nullptr;
};
// The table's functions are lambdas without captures, so they reach the running test's loop
// through this pointer.
FakeEventLoop* gLoop = nullptr;

constexpr GSResModule kOwnResModule = 77;
constexpr API_ModulID kOwnModuleId{0x1234u, 0x5678u};

// The functions read gLoop when they are called, not when the table is built. That lets the
// fixture create the table as a member before SetUp sets the pointer.
HostFunctionTable MakeFakeTable()
{
    HostFunctionTable table;
    table.GetOwnResModule = [] { return kOwnResModule; };
    table.GetModuleId = [](API_ModulID* out, std::int16_t resID, GSResModule module) {
        // Any other resource number or module gets an error and leaves the output untouched, so a
        // wrong lookup cannot yield kOwnModuleId.
        if (resID != 32500 || module != kOwnResModule)
            return APIERR_BADID;
        *out = kOwnModuleId;
        return NoError;
    };
    table.RegisterSupportedService = [](std::int32_t cmd, std::int32_t version) {
        gLoop->registrations.push_back("service " + std::to_string(cmd) + " v" + std::to_string(version));
        return gLoop->installAnswer;
    };
    table.InstallModulCommandHandler = [](std::int32_t cmd, std::int32_t version, APIModulCommandProc handler) {
        gLoop->registrations.push_back("handler " + std::to_string(cmd) + " v" + std::to_string(version));
        // A refused installation leaves the earlier handler in place, although the attempt is
        // already in registrations.
        if (gLoop->installAnswer == NoError)
            gLoop->handler = handler;
        return gLoop->installAnswer;
    };
    table.CallFromEventLoop = [](const API_ModulID* mdid, std::int32_t cmd, std::int32_t version, GSHandle params,
                                 bool silent, APICommandCallBackProc callback) {
        // Read once, so the answer returned and the accepted flag recorded agree even if the test
        // changes it in between.
        const GSErrCode answer = gLoop->answer.load();
        {
            const std::lock_guard<std::mutex> lock(gLoop->mutex);
            // The module id is copied, not kept as a pointer, since the test looks at it after the
            // call has returned.
            gLoop->handBacks.push_back(HandBack{mdid != nullptr ? *mdid : API_ModulID{}, cmd, version,
                                                params == nullptr, silent, callback == nullptr,
                                                std::this_thread::get_id(), answer == NoError});
        }
        gLoop->changed.notify_all();
        return answer;
    };
    return table;
}

// A door a work function waits at until the test opens it.
class Gate {
public:
    // The flag is set under the lock, so a waiter that is between its check and its sleep cannot
    // miss the notification. The gate stays open, and a later Wait returns at once.
    void Open()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Gives up after kPatience and returns false, so a fault fails the test instead of hanging it.
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class WorkerTest : public ::testing::Test {
protected:
    TestSupport::ScratchEventLog log;
    FakeEventLoop loop;
    HostFunctionTable table = MakeFakeTable();
    // Taken while the fixture is built, on the thread that also runs the test body.
    std::thread::id mainThread = std::this_thread::get_id();
    TestSupport::TestSteadyClock clock{5'000 * kMs};

    // The order matters: gLoop and the table must be in place before InstallWorkerCommand, whose
    // call into the fake dereferences gLoop. A failed assertion here keeps the test body from
    // running, so Pump never meets a null handler.
    void SetUp() override
    {
        Core::ResetWorkerForTesting();
        gLoop = &loop;
        HostApi::SetHostTable(&table);
        Core::InstallWorkerCommand();
        ASSERT_NE(loop.handler, nullptr);
    }
    // The worker is reset first, while the table and the loop still exist for whatever it may yet
    // call.
    void TearDown() override
    {
        Core::ResetWorkerForTesting();
        HostApi::SetHostTable(nullptr);
        gLoop = nullptr;
    }

    void AdvanceMs(std::int64_t ms) { clock.AdvanceMs(ms); }

    // Waits until the worker has asked for `count` hand-backs in all.
    void WaitForHandBacks(std::size_t count)
    {
        // The count runs from the start of the test and includes refused requests: after three
        // hand-backs, a test waits for 4 to see the next one.
        std::unique_lock<std::mutex> lock(loop.mutex);
        // A failed ASSERT leaves only this helper; the test body goes on after it.
        ASSERT_TRUE(loop.changed.wait_for(lock, kPatience, [&] { return loop.handBacks.size() >= count; }))
            << "the worker asked for " << loop.handBacks.size() << " hand-backs, not " << count;
    }

    // Returns a copy made under the lock, so the caller can read it while the worker thread adds
    // more.
    std::vector<HandBack> HandBacks()
    {
        const std::lock_guard<std::mutex> lock(loop.mutex);
        return loop.handBacks;
    }

    // One turn of the host's event loop on this (the main) thread: the command
    // handler runs once per accepted hand-back not yet delivered.
    int Pump()
    {
        // Works on a snapshot: hand-backs asked for by completions that run during this turn wait
        // for the next Pump. With two refused entries, delivered goes from 0 to 2 and the result
        // is 0.
        const std::vector<HandBack> all = HandBacks();
        int calls = 0;
        for (; loop.delivered < all.size(); ++loop.delivered) {
            if (all[loop.delivered].accepted) {
                EXPECT_EQ(loop.handler(nullptr, nullptr, true), NoError);
                ++calls;
            }
        }
        return calls;
    }
};

TEST_F(WorkerTest, RequestsRunInOrderAndTheirCompletionsRunOnTheMainThread)
{
    std::mutex mutex;
    std::vector<std::string> order;
    // Needs the lock because the works note from the worker thread and the completions from the
    // main thread.
    auto note = [&](std::string what) {
        const std::lock_guard<std::mutex> lock(mutex);
        order.push_back(std::move(what));
    };
    // Sized beforehand, so each callable writes its own element and the vector never reallocates
    // under another thread.
    std::vector<std::thread::id> workThreads(2);
    std::vector<std::thread::id> doneThreads(2);

    EXPECT_FALSE(Core::WorkerBusy());
    Gate bothPosted; // both are posted at the same clock reading
    Core::PostWork(
        "first",
        [&] {
            workThreads[0] = std::this_thread::get_id();
            EXPECT_TRUE(bothPosted.Wait());
            // The work moves the clock itself, which makes its logged duration exactly 250 ms
            // whatever the real time was.
            AdvanceMs(250);
            note("work 1");
        },
        [&] {
            doneThreads[0] = std::this_thread::get_id();
            note("done 1");
        });
    Core::PostWork(
        "second",
        [&] {
            workThreads[1] = std::this_thread::get_id();
            AdvanceMs(40);
            note("work 2");
        },
        [&] {
            doneThreads[1] = std::this_thread::get_id();
            note("done 2");
        });
    EXPECT_TRUE(Core::WorkerBusy());
    bothPosted.Open();
    WaitForHandBacks(2);
    // Busy covers more than running work: it lasts until the completions have been delivered.
    EXPECT_TRUE(Core::WorkerBusy()) << "finished requests wait for their completions";
    AdvanceMs(10);

    // The first hand-back delivers both; the second finds nothing left.
    const std::vector<HandBack> handBacks = HandBacks();
    // Calls the handler directly, so loop.delivered stays 0 and the Pump below still makes two
    // calls, both with nothing left to deliver.
    EXPECT_EQ(loop.handler(nullptr, nullptr, true), NoError);
    EXPECT_THAT(order, ElementsAre("work 1", "work 2", "done 1", "done 2"));
    EXPECT_EQ(Pump(), 2);
    EXPECT_EQ(order.size(), 4u);
    EXPECT_FALSE(Core::WorkerBusy());

    EXPECT_EQ(workThreads[0], workThreads[1]);
    EXPECT_NE(workThreads[0], mainThread);
    EXPECT_EQ(doneThreads[0], mainThread);
    EXPECT_EQ(doneThreads[1], mainThread);
    for (const HandBack& h : handBacks) {
        EXPECT_EQ(h.mdid, kOwnModuleId) << "the module id of MDID 32500 of the add-on's own resources";
        EXPECT_EQ(h.cmdID, 0x54764E72) << "TvNr";
        EXPECT_EQ(h.cmdVersion, 1);
        EXPECT_TRUE(h.paramsNull);
        EXPECT_TRUE(h.silent);
        EXPECT_TRUE(h.callbackNull);
        EXPECT_EQ(h.thread, workThreads[0]);
    }
    // The first figure is the work's own duration, the second runs from posting to delivery. Both
    // requests were posted at the same reading and delivered after 250 + 40 + 10 = 300 ms, so the
    // second shows 300 although its work took 40.
    EXPECT_THAT(log.Texts(), ElementsAre("Worker: first done in 250 ms, back via event loop after 300 ms",
                                         "Worker: second done in 40 ms, back via event loop after 300 ms"));
}

TEST_F(WorkerTest, EmptyWorkAndEmptyCompletionAreAllowed)
{
    bool done = false;
    // A null work or completion does not shorten the path: the request still asks for a hand-back
    // and gets its log line.
    Core::PostWork("no work", nullptr, [&done] { done = true; });
    Core::PostWork(
        "no completion", [] {}, nullptr);
    WaitForHandBacks(2);
    EXPECT_EQ(Pump(), 2);
    EXPECT_TRUE(done);
    EXPECT_THAT(log.Texts(), ElementsAre("Worker: no work done in 0 ms, back via event loop after 0 ms",
                                         "Worker: no completion done in 0 ms, back via event loop after 0 ms"));
}

TEST_F(WorkerTest, AfterQuitNothingIsQueuedAndNothingFinishedIsDelivered)
{
    bool done = false;
    Core::PostWork(
        "before", [] {}, [&done] { done = true; });
    // The request must be finished before quitting starts, so that a completion really is waiting
    // to be withheld.
    WaitForHandBacks(1);
    Core::MarkWorkerQuitting();

    // Counts the surviving copies: the local pointer is one, and each of the two callables below
    // holds another until it is destroyed.
    auto witness = std::make_shared<int>(0);
    bool ran = false;
    Core::PostWork(
        "after", [&ran, witness] { ran = true; }, [&ran, witness] { ran = true; });
    EXPECT_EQ(witness.use_count(), 1) << "both callables of a dropped request are destroyed at once";

    // The host may still call the command after quitting; the handler answers NoError and runs no
    // completion.
    EXPECT_EQ(Pump(), 1);
    Core::DrainOnIdle();
    // Well past the fallback limit of 2000 ms, so the completion is withheld because of quitting
    // and not because it is too early.
    AdvanceMs(5000);
    Core::DrainOnIdle();
    EXPECT_FALSE(done);
    EXPECT_FALSE(ran);
    EXPECT_EQ(HandBacks().size(), 1u);
    EXPECT_THAT(log.Texts(), IsEmpty());
}

TEST_F(WorkerTest, ARefusedHandBackIsDeliveredAtTheNextIdleCall)
{
    // Set before anything is posted, so both hand-backs are refused.
    loop.answer = APIERR_GENERAL;
    std::vector<std::string> done;
    // Holds the first work until both requests are posted, so both measure from the same clock
    // reading.
    Gate bothPosted;
    Core::PostWork(
        "refused",
        [&] {
            EXPECT_TRUE(bothPosted.Wait());
            AdvanceMs(20);
        },
        [&done] { done.push_back("refused"); });
    Core::PostWork(
        "marker", [] {}, [&done] { done.push_back("marker"); });
    bothPosted.Open();
    WaitForHandBacks(2); // the first request's refusal is noted before the second runs
    EXPECT_EQ(Pump(), 0) << "a refused hand-back never calls the command";
    AdvanceMs(1);
    Core::DrainOnIdle();
    EXPECT_THAT(done, ElementsAre("refused", "marker"));
    // Both were posted before the clock moved by 20 + 1 = 21 ms, hence the same delivery time
    // although the marker's work took 0 ms.
    EXPECT_THAT(log.Texts(), ElementsAre("Worker: refused done in 20 ms, back via idle (fallback) after 21 ms",
                                         "Worker: marker done in 0 ms, back via idle (fallback) after 21 ms"));
}

TEST_F(WorkerTest, AnUndeliveredHandBackFallsBackToIdleOnlyAfter2001Ms)
{
    bool done = false;
    Core::PostWork(
        "slow host", [] {}, [&done] { done = true; });
    WaitForHandBacks(1);

    Core::DrainOnIdle();
    // The clock now stands exactly at the limit, which does not count as late; the next
    // millisecond makes it 2001 and the fallback delivers.
    AdvanceMs(2000);
    Core::DrainOnIdle();
    EXPECT_FALSE(done) << "2000 ms after the work finished is not yet too long";
    AdvanceMs(1);
    Core::DrainOnIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(Pump(), 1); // the late hand-back finds nothing to do
    EXPECT_THAT(log.Texts(), ElementsAre("Worker: slow host done in 0 ms, back via idle (fallback) after 2001 ms"));
}

TEST_F(WorkerTest, IdleWithNothingFinishedDoesNothing)
{
    Core::DrainOnIdle();
    // Far beyond the fallback limit, to show that elapsed time alone triggers nothing when no
    // request is finished.
    AdvanceMs(10'000);
    Core::DrainOnIdle();
    EXPECT_THAT(log.Texts(), IsEmpty());
}

TEST_F(WorkerTest, AThrowingWorkFunctionCountsAsFinished)
{
    std::vector<std::string> done;
    Gate allPosted;
    Core::PostWork(
        "throws",
        [&] {
            EXPECT_TRUE(allPosted.Wait());
            AdvanceMs(7);
            throw std::runtime_error("work failed");
        },
        [&done] { done.push_back("throws"); });
    // An int is no std::exception. If the worker caught only those, this one would leave the
    // thread function and end the process through std::terminate.
    Core::PostWork(
        "throws other", [] { throw 42; }, [&done] { done.push_back("throws other"); });
    Core::PostWork(
        "next", [] {}, [&done] { done.push_back("next"); });
    allPosted.Open();
    WaitForHandBacks(3);
    Pump();
    EXPECT_THAT(done, ElementsAre("throws", "throws other", "next"));
    // The failed works log the same kind of line as a successful one. The clock moves 7 ms in the
    // first work only, after all were posted, so the other two show 0 ms of work and 7 ms to
    // delivery.
    EXPECT_THAT(log.Texts(), ElementsAre("Worker: throws done in 7 ms, back via event loop after 7 ms",
                                         "Worker: throws other done in 0 ms, back via event loop after 7 ms",
                                         "Worker: next done in 0 ms, back via event loop after 7 ms"));
}

TEST_F(WorkerTest, AThrowingCompletionIsLoggedAndLaterCompletionsStillRun)
{
    std::vector<std::string> done;
    Core::PostWork(
        "bad", [] {}, [] { throw std::runtime_error("no disk"); });
    // Carries no message, so its log line ends after "threw" where the one above it adds the
    // exception's text.
    Core::PostWork(
        "odd", [] {}, [] { throw 17; });
    Core::PostWork(
        "good", [] {}, [&done] { done.push_back("good"); });
    WaitForHandBacks(3);
    Pump();
    EXPECT_THAT(done, ElementsAre("good"));

    // The drain is not left marked as running: the next one delivers.
    Core::PostWork(
        "later", [] {}, [&done] { done.push_back("later"); });
    WaitForHandBacks(4);
    Pump();
    EXPECT_THAT(done, ElementsAre("good", "later"));
    EXPECT_THAT(log.Texts(), ElementsAre("Worker: bad done in 0 ms, back via event loop after 0 ms",
                                         "Worker: completion of bad threw: no disk",
                                         "Worker: odd done in 0 ms, back via event loop after 0 ms",
                                         "Worker: completion of odd threw",
                                         "Worker: good done in 0 ms, back via event loop after 0 ms",
                                         "Worker: later done in 0 ms, back via event loop after 0 ms"));
}

TEST_F(WorkerTest, ACompletionThatReentersTheCommandDoesNotRunTheNextInside)
{
    std::vector<std::string> order;
    Core::PostWork(
        "dialog", [] {},
        [&order] {
            order.push_back("dialog begins");
            // A modal dialog: the host runs its event loop and calls the command again.
            EXPECT_EQ(Core::OnWorkerCommand(nullptr, nullptr, true), NoError);
            Core::DrainOnIdle();
            order.push_back("dialog ends");
        });
    Core::PostWork(
        "after", [] {}, [&order] { order.push_back("after"); });
    WaitForHandBacks(2);
    AdvanceMs(3000); // even the idle fallback is due
    Pump();
    EXPECT_THAT(order, ElementsAre("dialog begins", "dialog ends", "after"));
}

TEST_F(WorkerTest, ACompletionMayPostMoreWork)
{
    int chained = 0;
    Core::PostWork(
        "first", [] {},
        [&chained] {
            // Posts while a drain is in progress, so the drain must not hold a lock that PostWork
            // needs. The inner capture refers to the test's own variable, not to the outer lambda,
            // and stays valid after that lambda is gone.
            Core::PostWork(
                "chained", [] {}, [&chained] { ++chained; });
        });
    WaitForHandBacks(1);
    Pump();
    // The total of both requests, not one more after the Pump.
    WaitForHandBacks(2);
    Pump();
    EXPECT_EQ(chained, 1);
    EXPECT_FALSE(Core::WorkerBusy());
}

TEST_F(WorkerTest, StopWithNothingEverPostedLogsNothing)
{
    Core::StopWorker();
    EXPECT_THAT(log.Texts(), IsEmpty());
    bool ran = false;
    // A stopped worker drops new requests just as a quitting one does, and no thread is started
    // for them.
    Core::PostWork(
        "after stop", [&ran] { ran = true; }, [&ran] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_THAT(HandBacks(), IsEmpty());
}

TEST_F(WorkerTest, StopWithTheWorkerIdleLogsNothing)
{
    Core::PostWork(
        "quick", [] {}, nullptr);
    // Once the hand-back is asked for, the work is over, so StopWorker has no running request to
    // wait for or to log.
    WaitForHandBacks(1);
    Core::StopWorker();
    EXPECT_THAT(log.Texts(), IsEmpty()) << "the finished request is not delivered and not mentioned";
}

// StopWorker with one request running and `waiting` more queued. The running
// work is held at a gate that opens when StopWorker reads the clock to time its
// wait, so it is certainly still running when the worker is stopped.
class WorkerStopTest : public WorkerTest, public ::testing::WithParamInterface<int> {};

TEST_P(WorkerStopTest, StopWaitsForTheRunningRequestAndDropsTheWaitingOnes)
{
    const int waiting = GetParam();
    Gate started;
    Gate release;
    // Atomic because the worker thread reads the clock through the same function.
    std::atomic<bool> armed{false};
    clock.ReadThrough([&] {
        // The reading is taken before the gate opens. Otherwise the work could add its 300 ms
        // before StopWorker has its start time, and the logged wait would come out too short.
        const std::int64_t reading = clock.Now();
        // Both conditions keep the gate shut for other clock readings: those made on the worker
        // thread, and those made here before the test is armed.
        if (armed.load() && std::this_thread::get_id() == mainThread)
            release.Open();
        return reading;
    });

    std::atomic<bool> finished{false};
    std::atomic<int> othersRan{0};
    auto witness = std::make_shared<int>(0);
    Core::PostWork(
        "running",
        [&] {
            // Tells the test that this request has left the queue, so those posted next are
            // certain to be waiting behind it.
            started.Open();
            EXPECT_TRUE(release.Wait());
            AdvanceMs(300);
            finished = true;
        },
        [&othersRan] { ++othersRan; });
    ASSERT_TRUE(started.Wait());
    for (int i = 0; i < waiting; ++i)
        Core::PostWork(
            "waiting", [&othersRan, witness] { ++othersRan; }, [&othersRan, witness] { ++othersRan; });

    // Armed after the last PostWork, so a clock reading made while posting cannot release the work
    // early.
    armed = true;
    Core::StopWorker();
    EXPECT_TRUE(finished) << "StopWorker returned before the running work ended";
    EXPECT_EQ(othersRan, 0);
    // With two waiting requests the count was 1 + 2 * 2 = 5, as each one holds a copy in its work
    // and one in its completion.
    EXPECT_EQ(witness.use_count(), 1) << "the waiting requests are destroyed";
    EXPECT_THAT(HandBacks(), IsEmpty()) << "no hand-back is asked for once quitting";
    Core::DrainOnIdle();
    EXPECT_EQ(othersRan, 0);

    const std::string line = "Worker: at quit, waited 300 ms for the running request";
    if (waiting == 0)
        EXPECT_THAT(log.Texts(), ElementsAre(line));
    else
        EXPECT_THAT(log.Texts(), ElementsAre(line + ", dropped " + std::to_string(waiting) + " waiting"));
}

// 0 gives the log line without a tail, 2 the one that ends in ", dropped 2 waiting".
INSTANTIATE_TEST_SUITE_P(Waiting, WorkerStopTest, ::testing::Values(0, 2));

TEST_F(WorkerTest, CommandRegistrationAndARefusedHandlerInstallation)
{
    EXPECT_EQ(Core::kWorkerCommandId, 0x54764E72);
    // SetUp has already installed the handler; its entries are removed so that the list below
    // holds just this test's two calls.
    loop.registrations.clear();
    loop.installAnswer = APIERR_GENERAL;
    EXPECT_EQ(Core::RegisterWorkerCommand(), APIERR_GENERAL);
    Core::InstallWorkerCommand();
    // 1417039474 is 0x54764E72 in decimal, as std::to_string prints it.
    EXPECT_THAT(loop.registrations, ElementsAre("service 1417039474 v1", "handler 1417039474 v1"));
    // APIERR_GENERAL is 0x81060001, which reads as -2130313215 in a signed 32-bit integer.
    // RegisterWorkerCommand returned the same error without logging it, so there is one line, not
    // two.
    EXPECT_THAT(log.Texts(), ElementsAre("Worker: command handler not installed: -2130313215"));

    loop.installAnswer = NoError;
    EXPECT_EQ(Core::RegisterWorkerCommand(), NoError);
    Core::InstallWorkerCommand();
    EXPECT_EQ(log.Texts().size(), 1u) << "a successful installation is not logged";
    EXPECT_EQ(loop.handler, &Core::OnWorkerCommand);
}

} // namespace
