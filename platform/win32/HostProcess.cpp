#include "platform/HostProcess.hpp"

#include "platform/win32/Wide.hpp"

#include <vector>

namespace Platform {

std::u16string HostExecutableFileName(std::size_t capacity)
{
    if (capacity == 0)
        return {};
    // The host's module file name, cut as the call cuts it into a buffer of
    // `capacity` units (its last unit then holds the terminating NUL).
    std::vector<wchar_t> buffer(capacity + 1, L'\0');
    const DWORD units = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (units == 0)
        return {};
    const std::size_t kept = std::min<std::size_t>(units, capacity);
    return Win32::Utf16(std::wstring_view(buffer.data(), kept));
}

} // namespace Platform
