#pragma once
// The known folders the add-on uses. Each follows an environment variable, so a
// test points them at a temporary tree. An unset or empty variable gives nullopt
// (Windows has no empty environment variables: setting one to "" removes it).
#include <filesystem>
#include <optional>

namespace Platform {

// The user's roaming application-data folder: APPDATA.
std::optional<std::filesystem::path> AppDataFolder();
// The temporary folder: TMPDIR, TMP, TEMP, then "/tmp". Never empty.
std::filesystem::path TempFolder();
// The 64-bit program files folder: ProgramW6432, else ProgramFiles.
std::optional<std::filesystem::path> ProgramFilesFolder();
// The system folder: SystemRoot joined with "System32".
std::optional<std::filesystem::path> SystemFolder();

} // namespace Platform
