/*
 * Finds standard folders through environment variables, where an empty value counts as unset. The
 * folders are not checked for existence.
 */
#include "platform/KnownFolders.hpp"

#include "platform/Environment.hpp"
#include "platform/common/SystemFolderOverride.hpp"

#include <string>

namespace Platform {
namespace {

std::optional<std::filesystem::path> FolderFromEnv(const char* name)
{
    std::optional<std::string> value = GetEnv(name);
    if (!value || value->empty())
        return std::nullopt;
    return std::filesystem::path(*value);
}

} // namespace

std::optional<std::filesystem::path> AppDataFolder()
{
    return FolderFromEnv("APPDATA");
}

std::filesystem::path TempFolder()
{
    // The first variable with a value wins, so TMP matters only when TMPDIR is unset or empty.
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        if (auto folder = FolderFromEnv(name))
            return *folder;
    }
    return std::filesystem::path("/tmp");
}

std::optional<std::filesystem::path> ProgramFilesFolder()
{
    if (auto folder = FolderFromEnv("ProgramW6432"))
        return folder;
    return FolderFromEnv("ProgramFiles");
}

std::optional<std::filesystem::path> SystemFolder()
{
    // An override set to an empty path means there is no system folder, and SystemRoot is then not
    // consulted.
    if (const std::optional<std::filesystem::path>& set = Common::SystemFolderOverride())
        return set->empty() ? std::nullopt : set;
    if (auto root = FolderFromEnv("SystemRoot"))
        return *root / "System32";
    return std::nullopt;
}

} // namespace Platform
