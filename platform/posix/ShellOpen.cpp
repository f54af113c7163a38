#include "platform/ShellOpen.hpp"

#include "platform/Environment.hpp"
#include "platform/Files.hpp"

#include <unicode/ustring.h>

#include <cstdint>
#include <mutex>
#include <string>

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
    // UTF-16 to UTF-8, an unpaired surrogate as U+FFFD.
    std::string utf8(target.size() * 3, '\0');
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(utf8.data(), static_cast<std::int32_t>(utf8.size()), &length, target.data(),
                       static_cast<std::int32_t>(target.size()), 0xFFFD, nullptr, &status);
    utf8.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    ShellOpen(std::string_view(utf8));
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
