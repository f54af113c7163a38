#include "platform/ShellOpen.hpp"

#include "host/gs/UniString.hpp"
#include "platform/Environment.hpp"
#include "platform/Files.hpp"

#include <mutex>

namespace Platform {
namespace {

std::mutex& RequestsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& Requests()
{
    static std::vector<std::string> requests;
    return requests;
}

} // namespace

void ShellOpen(std::string_view utf8Target)
{
    {
        std::lock_guard<std::mutex> lock(RequestsMutex());
        Requests().emplace_back(utf8Target);
    }
    if (std::optional<std::string> log = GetEnv("TALVERO_SHELL_LOG"); log && !log->empty()) {
        std::string line(utf8Target);
        line += '\n';
        (void)AppendToFile(std::filesystem::path(*log), line); // the shell's result is ignored
    }
}

void ShellOpen(const std::u16string& target)
{
    ShellOpen(GS::UniString(target).ToUtf8());
}

std::vector<std::string> ShellOpenRequests()
{
    std::lock_guard<std::mutex> lock(RequestsMutex());
    return Requests();
}

void ClearShellOpenRequests()
{
    std::lock_guard<std::mutex> lock(RequestsMutex());
    Requests().clear();
}

} // namespace Platform
