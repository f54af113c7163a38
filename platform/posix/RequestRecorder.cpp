/*
 * Keeps requests in memory under a mutex and mirrors them to an optional log file.
 */
#include "platform/posix/RequestRecorder.hpp"

#include "platform/Environment.hpp"
#include "platform/Files.hpp"

#include <filesystem>

namespace Platform::Posix {

void RequestRecorder::Record(const std::string& line)
{
    // Held during the append too, so the file gets this recorder's lines in list order.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(line);
    if (const std::optional<std::string> log = GetEnv(logVariable_); log && !log->empty())
        (void)AppendToFile(std::filesystem::path(*log), line + '\n'); // the shell's result is not looked at
}

std::vector<std::string> RequestRecorder::Requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void RequestRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Empties the list only; the log file keeps its lines.
    requests_.clear();
}

} // namespace Platform::Posix
