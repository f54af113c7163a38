#pragma once
// What the stand-ins of the shell's requests keep of them: each request as one
// line in an in-process list, and appended to the file the environment
// variable names when it is set. Safe from any thread. Internal to
// platform/posix.
#include <mutex>
#include <string>
#include <vector>

namespace Platform::Posix {

class RequestRecorder {
public:
    explicit RequestRecorder(const char* logVariable) : logVariable_(logVariable) {}

    void Record(const std::string& line);
    // The requests so far, oldest first.
    std::vector<std::string> Requests() const;
    void Clear();

private:
    const char* logVariable_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

} // namespace Platform::Posix
