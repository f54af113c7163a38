#pragma once
// Reading a tool's settings file: the rule on what is read at all. A settings
// file is a regular file of a few kilobytes; anything else, or anything larger
// than its reader's cap, was not written by the add-on and is not read into
// memory. The numbers in it are read with the member readers of core/Json.hpp.
#include <cstdint>
#include <filesystem>
#include <string>

namespace Core {

enum class SettingsFileRead : std::int32_t {
    Read = 0,       // `text` holds every byte of the file
    Missing = 1,    // nothing is at the path
    TooLarge = 2,   // a regular file of more than the cap: not read
    Unreadable = 3, // not a regular file, its status unknown, or a read failed
};

// Reads the settings file at `path` into `text` when it is a regular file of at
// most `maxBytes` bytes; `text` is changed only when the answer is Read.
SettingsFileRead ReadSettingsFile(const std::filesystem::path& path, std::uint64_t maxBytes, std::string& text);

} // namespace Core
