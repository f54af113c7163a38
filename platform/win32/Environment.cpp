/*
 * Reads an environment variable as UTF-8, telling an unset one from an empty one by the last
 * error.
 */
#include "platform/Environment.hpp"

#include "platform/win32/Wide.hpp"

namespace Platform {

std::optional<std::string> GetEnv(const std::string& name)
{
    const std::wstring wideName = Win32::Wide(name);
    std::wstring value(256, L'\0');
    // A value of 300 units returns 301, and the second call fits. It loops because the value may
    // grow between calls.
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD units = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (units == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::string(); // set, and empty
        }
        if (units < value.size()) {
            value.resize(units);
            return Win32::Utf8(value);
        }
        value.resize(units); // the size needed, with its terminating NUL
    }
}

} // namespace Platform
