#pragma once
// What the shell's requests keep of them: each request in an in-process list,
// and its line appended to the file the environment variable names when it is
// set. Safe from any thread. Internal to platform/ (both layers).
#include "platform/Elevation.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace Platform::Common {

// Appends `line` to the file `logVariable` names, when it names one.
void AppendRequestLine(const char* logVariable, const std::string& line);

template <class Request>
class RequestRecorder {
public:
    explicit RequestRecorder(const char* logVariable) : logVariable_(logVariable) {}

    void Record(const Request& request, const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        AppendRequestLine(logVariable_, line);
    }
    // The requests so far, oldest first.
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }

private:
    const char* logVariable_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

// The shell's "open" requests and its "runas" requests, as both layers record
// them (ShellOpenRequests, ElevationRequests).
RequestRecorder<std::string>& ShellOpenRecorder();
RequestRecorder<ElevationRequest>& ElevationRecorder();

} // namespace Platform::Common
