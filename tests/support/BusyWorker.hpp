#pragma once
// The worker held busy by a long job (an installer job, say) until the test
// lets it go; Finish then runs the idle fallback until every request is done,
// letting time pass on a steady clock the test holds.
#include "core/Worker.hpp"
#include "tests/support/TestSteadyClock.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace TestSupport {

class BusyWorker {
public:
    BusyWorker()
    {
        Core::PostWork(
            "long job",
            [release = release_] {
                while (!*release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            },
            nullptr);
    }
    ~BusyWorker() { *release_ = true; }
    BusyWorker(const BusyWorker&) = delete;
    BusyWorker& operator=(const BusyWorker&) = delete;

    // Lets the job end and delivers every completion waiting behind it.
    void Finish()
    {
        *release_ = true;
        for (int i = 0; i < 2000 && Core::WorkerBusy(); ++i) {
            Core::DrainOnIdle();
            LetTimePass(std::chrono::milliseconds(5));
        }
    }

private:
    std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace TestSupport
