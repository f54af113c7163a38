/*
 * Runs queued work on one background thread and brings each completion back to the main thread.
 * PostWork puts a request into pending; the thread moves it to finished and asks the host to call
 * OnWorkerCommand, which drains finished, with DrainOnIdle as the second way in. One mutex guards
 * both queues and the busy flag, and is never held while work or a completion runs. The atomic
 * quitting flag ends the loop and turns later posts and drains away.
 */
#include "core/Worker.hpp"

#include "core/EventLog.hpp"
#include "host/api/AddOnApi.hpp"
#include "platform/Clock.hpp"
#include "resources/ResourceIds.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace Core {
namespace {

// One request: its work, its completion, and what the log line says of it.
struct WorkerRequest {
    std::string name;
    std::function<void()> work;
    std::function<void()> done;
    // Steady-clock nanoseconds, as finishedAt is; runMs is already in milliseconds.
    std::int64_t postedAt = 0;
    std::int64_t finishedAt = 0;
    std::int64_t runMs = 0;
    // Set by the worker thread when the host refused the hand-back; the request
    // may already be in `finished` then, where the main thread reads it.
    std::shared_ptr<std::atomic<bool>> postFailed = std::make_shared<std::atomic<bool>>(false);
};

using RequestQueue = std::deque<std::unique_ptr<WorkerRequest>>;

constexpr std::int64_t kIdleFallbackNs = 2'001'000'000;
constexpr std::int64_t kNsPerMs = 1'000'000;

struct WorkerState {
    std::mutex mutex;
    std::condition_variable wake;
    RequestQueue pending;  // guarded by mutex
    RequestQueue finished; // guarded by mutex
    // Covers the time when the running request is in neither queue, so that WorkerBusy doesn't
    // report idle in between.
    bool busy = false;     // guarded by mutex
    std::atomic<bool> quitting{false};

    // Main thread only.
    std::thread thread;
    // Keeps a drain from starting inside another one.
    bool draining = false;
    // Read on the main thread before the thread starts; the worker reads it after.
    API_ModulID ownModuleId;

    // An add-on unloaded without StopWorker still ends its thread.
    ~WorkerState()
    {
        if (thread.joinable()) {
            {
                // The flag is set under the mutex so that the change can't fall between the
                // worker's check of its wait condition and its going to sleep, where the
                // notification would be lost.
                const std::lock_guard<std::mutex> lock(mutex);
                (void)quitting.exchange(true);
            }
            wake.notify_all();
            thread.join();
        }
    }
};

WorkerState& State()
{
    static WorkerState state;
    return state;
}

std::int64_t NowNs()
{
    return Platform::SteadyNanoseconds();
}

void WorkerThreadMain()
{
    WorkerState& state = State();
    for (;;) {
        std::unique_lock<std::mutex> lock(state.mutex);
        // The condition is checked before sleeping, so a request posted before the thread got here
        // is not missed.
        state.wake.wait(lock, [&state] { return state.quitting.load() || !state.pending.empty(); });
        if (state.quitting.load())
            return; // what still waits in pending stays there
        std::unique_ptr<WorkerRequest> request = std::move(state.pending.front());
        state.pending.pop_front();
        state.busy = true;
        // Released for the whole run, so that the main thread can post, drain or ask WorkerBusy
        // meanwhile.
        lock.unlock();

        const std::int64_t start = NowNs();
        if (request->work) {
            try {
                request->work();
            } catch (...) {
                // Treated as finished: the completion reads what the work left.
            }
        }
        const std::int64_t end = NowNs();
        request->runMs = (end - start) / kNsPerMs;
        request->finishedAt = end;
        // A copy of the shared pointer: once the request is in finished, the main thread may run
        // and destroy it before the host call below returns.
        const std::shared_ptr<std::atomic<bool>> postFailed = request->postFailed;

        lock.lock();
        // Queued before the host is asked, so that the handler finds it; busy falls under the same
        // lock, leaving no gap for WorkerBusy.
        state.finished.push_back(std::move(request));
        state.busy = false;
        lock.unlock();

        if (!state.quitting.load()) {
            // The null parameter handle is what makes OnWorkerCommand drain instead of passing the
            // call to the request handler.
            const GSErrCode err = ACAPI_AddOnAddOnCommunication_CallFromEventLoop(
                &state.ownModuleId, kWorkerCommandId, kWorkerCommandVersion, nullptr, true, nullptr);
            // With the flag set, the next idle call drains without waiting out kIdleFallbackNs.
            if (err != NoError)
                postFailed->store(true);
        }
    }
}

// Sets `draining` for the length of a drain, also when a completion's failure
// leaves it early.
class DrainingScope {
public:
    explicit DrainingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~DrainingScope() { flag_ = false; }
    DrainingScope(const DrainingScope&) = delete;
    DrainingScope& operator=(const DrainingScope&) = delete;

private:
    bool& flag_;
};

void RunCompletion(const WorkerRequest& request)
{
    // A request may come without a completion; it is still logged by the drain.
    if (!request.done)
        return;
    try {
        request.done();
    } catch (const std::exception& e) {
        LogEvent("Worker: completion of " + request.name + " threw: " + e.what());
    } catch (...) {
        LogEvent("Worker: completion of " + request.name + " threw");
    }
}

// Stops and joins the thread; returns false when it was never started.
bool JoinWorkerThread()
{
    WorkerState& state = State();
    // Callers set quitting first; without it the worker would go back to sleep and the join would
    // never return.
    state.wake.notify_all();
    if (!state.thread.joinable())
        return false;
    state.thread.join();
    return true;
}

} // namespace

void PostWork(std::string name, std::function<void()> work, std::function<void()> done)
{
    WorkerState& state = State();
    if (state.quitting.load())
        return; // both callables are destroyed unrun

    // Checked without the lock because only the main thread touches the thread object, so PostWork
    // belongs there too.
    if (!state.thread.joinable()) {
        API_ModulID id;
        // Filled in before the thread starts, which lets the worker read it without a lock.
        if (RSGetModuleId(&id, Resources::kModuleId, ACAPI_GetOwnResModule()) == NoError)
            state.ownModuleId = id;
        state.thread = std::thread(WorkerThreadMain);
    }

    auto request = std::make_unique<WorkerRequest>();
    request->name = std::move(name);
    request->work = std::move(work);
    request->done = std::move(done);
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        // Taken at queueing, so the time logged later includes the wait behind earlier requests.
        request->postedAt = NowNs();
        state.pending.push_back(std::move(request));
    }
    state.wake.notify_one();
}

bool WorkerBusy()
{
    WorkerState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.busy || !state.pending.empty() || !state.finished.empty();
}

void MarkWorkerQuitting()
{
    (void)State().quitting.exchange(true);
}

void DrainCompleted(const char* via)
{
    WorkerState& state = State();
    // A completion that leads back here, say through a host call that runs events, returns at
    // once; the outer loop takes whatever is left.
    if (state.draining || state.quitting.load())
        return;
    const DrainingScope scope(state.draining);
    const std::string viaText = via != nullptr ? via : "";
    for (;;) {
        std::unique_ptr<WorkerRequest> request;
        {
            // The lock covers only the taking. A completion may call PostWork, which locks the
            // same mutex and would deadlock if it were still held.
            const std::lock_guard<std::mutex> lock(state.mutex);
            if (state.finished.empty())
                break;
            request = std::move(state.finished.front());
            state.finished.pop_front();
        }
        // From posting to now: a request posted at 5.0 s, run for 100 ms and drained at 5.3 s logs
        // "done in 100 ms" and "after 300 ms".
        const std::int64_t waitedMs = (NowNs() - request->postedAt) / kNsPerMs;
        LogEvent("Worker: " + request->name + " done in " + std::to_string(request->runMs) + " ms, back via " +
                 viaText + " after " + std::to_string(waitedMs) + " ms");
        RunCompletion(*request);
    }
}

void DrainOnIdle()
{
    WorkerState& state = State();
    const std::int64_t now = NowNs();
    bool due = false;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (state.finished.empty())
            return;
        const WorkerRequest& first = *state.finished.front();
        // Looking at the front is enough for the age, as requests finish in queue order and the
        // first is the oldest.
        due = first.postFailed->load() || now - first.finishedAt >= kIdleFallbackNs;
    }
    // Called after the lock is released, because DrainCompleted takes it again.
    if (due)
        DrainCompleted("idle (fallback)");
}

namespace {
OwnCommandRequest ownCommandRequest = nullptr;
}

void SetOwnCommandRequestHandler(OwnCommandRequest handler)
{
    ownCommandRequest = handler;
}

GSErrCode OnWorkerCommand(GSHandle params, GSPtr /*resultData*/, bool /*silentMode*/)
{
    if (params != nullptr) {
        // The handler's own result goes back to the caller unchanged.
        return ownCommandRequest != nullptr ? ownCommandRequest(params) : APIERR_BADPARS;
    }
    DrainCompleted("event loop");
    return NoError;
}

GSErrCode RegisterWorkerCommand()
{
    // Id and version must be the pair that InstallWorkerCommand installs and the worker calls.
    return ACAPI_AddOnAddOnCommunication_RegisterSupportedService(kWorkerCommandId, kWorkerCommandVersion);
}

void InstallWorkerCommand()
{
    const GSErrCode err = ACAPI_AddOnAddOnCommunication_InstallAddOnCommandHandler(
        kWorkerCommandId, kWorkerCommandVersion, OnWorkerCommand);
    if (err != NoError)
        LogEvent("Worker: command handler not installed: " + std::to_string(err));
}

void StopWorker()
{
    WorkerState& state = State();
    bool wasBusy = false;
    RequestQueue dropped;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        (void)state.quitting.exchange(true);
        // Read before the join, since the worker clears busy when its request ends.
        wasBusy = state.busy;
        // Swapped out so that the callables, whose destructors may run other code, are destroyed
        // outside the lock.
        dropped.swap(state.pending);
    }
    const std::size_t droppedCount = dropped.size();
    dropped.clear(); // never run

    const std::int64_t start = NowNs();
    // Waits for a running work function to return, however long it takes. Its completion stays in
    // finished and isn't run, because drains stop at quitting.
    if (!JoinWorkerThread())
        return;
    const std::int64_t waitedMs = (NowNs() - start) / kNsPerMs;
    if (!wasBusy && droppedCount == 0)
        return;
    std::string line = "Worker: at quit, waited " + std::to_string(waitedMs) + " ms for the running request";
    if (droppedCount != 0)
        line += ", dropped " + std::to_string(droppedCount) + " waiting";
    LogEvent(line);
}

void ResetWorkerForTesting()
{
    WorkerState& state = State();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        (void)state.quitting.exchange(true);
    }
    (void)JoinWorkerThread();
    // These take over what is left, and destroy it unrun when the function returns, outside the
    // lock.
    RequestQueue pending;
    RequestQueue finished;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        pending.swap(state.pending);
        finished.swap(state.finished);
        state.busy = false;
    }
    // Safe to reset without the lock: the thread is joined. Quitting is cleared last, after which
    // the next PostWork starts a new thread.
    state.draining = false;
    state.ownModuleId = API_ModulID{};
    (void)state.quitting.exchange(false);
}

} // namespace Core
