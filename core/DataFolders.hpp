#pragma once
// The add-on's data folders under the user's roaming application-data folder
// (APPDATA): the maker folder "TALVERO", the product folder "TALVERO One" and one
// folder per tool. Folders are created on demand.
#include "core/Text.hpp" // WideToUtf8, Utf8ToPath

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Core {

// APPDATA joined with "TALVERO"; an empty path when APPDATA is unset.
std::filesystem::path MakerFolder();

// MakerFolder joined with `name` (UTF-8), created with its parents when missing.
// Its UTF-8 path when it is a directory afterwards (a symbolic link to a
// directory counts); "" when APPDATA is unset or it is not a directory.
std::string DataFolder(const std::string& name);

std::string ProductFolder();                 // DataFolder("TALVERO One")
std::string ToolFolder(std::int32_t toolId); // DataFolder(ToolFolderName(toolId))

} // namespace Core
