/*
 * Reads the current user's part of the registry: a key is opened, its subkeys and values are
 * fetched by index, and the caller closes it. Results are status codes. The enumeration calls set
 * their outputs only on success, so a caller can try again with more room after kMoreData.
 */
#include "platform/Registry.hpp"

#include "platform/win32/Wide.hpp"

namespace Platform::Registry {
namespace {

HKEY KeyOf(KeyHandle key)
{
    return reinterpret_cast<HKEY>(key);
}

// A capacity of 255 gives a buffer of 256 units.
DWORD Units(std::size_t capacity)
{
    // One more for the terminating NUL the calls count in.
    return static_cast<DWORD>(std::min<std::size_t>(capacity, 32766) + 1);
}

} // namespace

Status OpenCurrentUserKey(std::u16string_view subKey, KeyHandle& key)
{
    // Stays 0 when the open fails, which the other calls answer with kInvalidHandle.
    key = 0;
    const std::wstring name(subKey.begin(), subKey.end());
    HKEY opened = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_READ, &opened);
    if (status == ERROR_SUCCESS)
        key = reinterpret_cast<KeyHandle>(opened);
    return static_cast<Status>(status);
}

Status EnumKey(KeyHandle key, std::uint32_t index, std::u16string& name, std::size_t nameCapacity)
{
    if (key == 0)
        return kInvalidHandle;
    std::wstring buffer(Units(nameCapacity), L'\0');
    // Goes in as the buffer's size with the NUL and comes back as the name's length without it.
    DWORD units = static_cast<DWORD>(buffer.size());
    const LSTATUS status =
        ::RegEnumKeyExW(KeyOf(key), index, buffer.data(), &units, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        return static_cast<Status>(status);
    if (units > nameCapacity)
        return kMoreData;
    name = Win32::Utf16(std::wstring_view(buffer.data(), units));
    return kSuccess;
}

Status EnumValue(KeyHandle key, std::uint32_t index, std::u16string& name, std::size_t nameCapacity, ValueType& type,
                 std::vector<std::uint8_t>& data, std::size_t dataCapacity)
{
    if (key == 0)
        return kInvalidHandle;
    std::wstring buffer(Units(nameCapacity), L'\0');
    DWORD units = static_cast<DWORD>(buffer.size());
    // At least one byte, so that the pointer isn't null at capacity 0: the call takes null as a
    // question for the size alone.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(dataCapacity, 1));
    DWORD size = static_cast<DWORD>(std::min<std::size_t>(dataCapacity, 0x7FFFFFFF));
    DWORD kind = REG_NONE;
    const LSTATUS status =
        ::RegEnumValueW(KeyOf(key), index, buffer.data(), &units, nullptr, &kind, bytes.data(), &size);
    if (status != ERROR_SUCCESS)
        return static_cast<Status>(status);
    if (units > nameCapacity || size > dataCapacity)
        return kMoreData;
    name = Win32::Utf16(std::wstring_view(buffer.data(), units));
    type = static_cast<ValueType>(kind);
    // Cut to the bytes stored. String data is passed on as it is and need not end with a NUL.
    bytes.resize(size);
    data = std::move(bytes);
    return kSuccess;
}

Status CloseKey(KeyHandle key)
{
    if (key == 0)
        return kInvalidHandle;
    return static_cast<Status>(::RegCloseKey(KeyOf(key)));
}

} // namespace Platform::Registry
