#pragma once
// The registry under HKEY_CURRENT_USER, read only, with the Windows calls'
// results: open a key for reading, enumerate its sub-keys and its values by
// index, close it. In this build the registry is a JSON file named by the
// environment variable TALVERO_REGISTRY (no file: every key is missing). The
// file is read again at each open, so a change shows at the next open.
//
// The file: {"HKEY_CURRENT_USER": key}, where a key is an object with
// optional members "keys" (an object: sub-key name -> key, in enumeration
// order), "values" (an array of {"name", "type", "data"}) and "denied" (true:
// opening the key fails with kAccessDenied). Key names match without regard
// to ASCII case. "type" is "REG_SZ", "REG_EXPAND_SZ", "REG_MULTI_SZ",
// "REG_BINARY", "REG_DWORD", "REG_QWORD" or "REG_NONE"; "data" is a string
// for the string types (kept as UTF-16 with its terminating NUL), an array of
// strings for REG_MULTI_SZ, a number for REG_DWORD and REG_QWORD, a string of
// hexadecimal digit pairs for REG_BINARY and REG_NONE.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Registry {

// The Windows error codes the calls answer.
using Status = std::int32_t;
inline constexpr Status kSuccess = 0;
inline constexpr Status kFileNotFound = 2;
inline constexpr Status kAccessDenied = 5;
inline constexpr Status kInvalidHandle = 6;
inline constexpr Status kMoreData = 234;
inline constexpr Status kNoMoreItems = 259;

enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Dword = 4,
    MultiString = 7,
    Qword = 11,
};

// An open key; 0 is no key.
using KeyHandle = std::uintptr_t;

// Opens HKEY_CURRENT_USER\`subKey` (components separated by "\") for reading.
Status OpenCurrentUserKey(std::u16string_view subKey, KeyHandle& key);
// Sub-key `index` (from 0) of `key`: kNoMoreItems past the last; kMoreData
// when its name is longer than `nameCapacity` UTF-16 units.
Status EnumKey(KeyHandle key, std::uint32_t index, std::u16string& name, std::size_t nameCapacity);
// Value `index` of `key`, its name, type and data bytes: kNoMoreItems past the
// last; kMoreData when the name is longer than `nameCapacity` units or the data
// longer than `dataCapacity` bytes.
Status EnumValue(KeyHandle key, std::uint32_t index, std::u16string& name, std::size_t nameCapacity, ValueType& type,
                 std::vector<std::uint8_t>& data, std::size_t dataCapacity);
Status CloseKey(KeyHandle key);

// Why `text` is not a registry file as described above; nullopt when it is one.
std::optional<std::string> CheckRegistryFile(std::string_view text);

} // namespace Platform::Registry
