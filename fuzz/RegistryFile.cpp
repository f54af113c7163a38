// The registry stand-in's file on any bytes. Checks: a file the check accepts
// opens, and every key and value of it enumerates to its end; a refused file
// opens no key.
#include "platform/Registry.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace Reg = Platform::Registry;

// Opens the key at path, steps through its values and subkeys, then descends. The root is depth 0
// and depth 4 descends no further, so at most five levels are opened.
void Walk(const std::u16string& path, int depth)
{
    Reg::KeyHandle key = 0;
    if (Reg::OpenCurrentUserKey(path, key) != Reg::kSuccess)
        return;
    std::u16string name;
    Reg::ValueType type = Reg::ValueType::None;
    std::vector<std::uint8_t> data;
    std::uint32_t index = 0;
    // A status other than kNoMoreItems, even an error, moves on to the next index, so one
    // unreadable value does not end the walk.
    while (Reg::EnumValue(key, index, name, 512, type, data, 16384) != Reg::kNoMoreItems)
        ++index;
    std::vector<std::u16string> subKeys;
    for (index = 0; Reg::EnumKey(key, index, name, 512) != Reg::kNoMoreItems; ++index)
        subKeys.push_back(name);
    // Closed before the descent, so the recursion holds no more than one key open.
    Reg::CloseKey(key);
    if (depth < 4)
        for (const std::u16string& subKey : subKeys)
            Walk(path.empty() ? subKey : path + u"\\" + subKey, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The process id keeps fuzzers running side by side off each other's file.
    static const std::string file = "/tmp/talvero-fuzz-registry-" + std::to_string(::getpid()) + ".json";
    static const bool set = ::setenv("TALVERO_REGISTRY", file.c_str(), 1) == 0;
    (void)set;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool accepted = !Reg::CheckRegistryFile(text).has_value();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    Reg::KeyHandle key = 0;
    const Reg::Status opened = Reg::OpenCurrentUserKey(u"", key);
    // An accepted file may still deny its root key; Walk then returns at once.
    if (accepted != (opened == Reg::kSuccess || opened == Reg::kAccessDenied))
        std::abort();
    if (opened == Reg::kSuccess)
        Reg::CloseKey(key);
    if (accepted)
        Walk(u"", 0);
    return 0;
}
