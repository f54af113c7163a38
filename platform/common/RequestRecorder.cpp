#include "platform/common/RequestRecorder.hpp"

#include "platform/Environment.hpp"
#include "platform/Files.hpp"

#include <filesystem>

namespace Platform::Common {

void AppendRequestLine(const char* logVariable, const std::string& line)
{
    if (const std::optional<std::string> log = GetEnv(logVariable); log && !log->empty())
        (void)AppendToFile(std::filesystem::path(*log), line + '\n'); // the shell's result is not looked at
}

} // namespace Platform::Common
