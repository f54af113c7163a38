/*
 * Finds the per-user data, temporary, program and system folders. The first three come from
 * environment variables through a helper that treats an unset and an empty variable alike, so a
 * lookup can move on to its next source. The system folder comes from an override if one is set,
 * else from the system call.
 */
#include "platform/KnownFolders.hpp"

#include "platform/Environment.hpp"
#include "platform/common/SystemFolderOverride.hpp"
#include "platform/win32/Wide.hpp"

#include <string>

namespace Platform {
namespace {

std::optional<std::filesystem::path> FolderFromEnv(const char* name)
{
    std::optional<std::string> value = GetEnv(name);
    if (!value || value->empty())
        return std::nullopt;
    return std::filesystem::path(Win32::Wide(*value));
}

} // namespace

std::optional<std::filesystem::path> AppDataFolder()
{
    return FolderFromEnv("APPDATA");
}

std::filesystem::path TempFolder()
{
    // The variables GetTempPathW reads, then what it falls back on.
    for (const char* name : {"TMP", "TEMP"}) {
        if (auto folder = FolderFromEnv(name))
            return *folder;
    }
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD units = ::GetTempPathW(MAX_PATH + 1, buffer);
    // On success the count leaves out the NUL; a count above the size passed in is the size
    // needed, with no path to use.
    if (units > 0 && units <= MAX_PATH + 1)
        return std::filesystem::path(std::wstring(buffer, units));
    return std::filesystem::path(L"C:\\Windows\\Temp");
}

std::optional<std::filesystem::path> ProgramFilesFolder()
{
    // Set for a 32-bit process on 64-bit Windows too, where ProgramFiles names the x86 folder.
    if (auto folder = FolderFromEnv("ProgramW6432"))
        return folder;
    return FolderFromEnv("ProgramFiles");
}

std::optional<std::filesystem::path> SystemFolder()
{
    // An override that is set but empty stands for "no system folder"; the system is then not
    // asked.
    if (const std::optional<std::filesystem::path>& set = Common::SystemFolderOverride())
        return set->empty() ? std::nullopt : set;
    // Not SystemRoot: the user sets that, and the administrator step starts
    // this folder's cmd.exe with an administrator's rights.
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT units = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (units == 0 || units > MAX_PATH)
        return std::nullopt;
    return std::filesystem::path(std::wstring(buffer, units));
}

} // namespace Platform
