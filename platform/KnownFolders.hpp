#pragma once
// The known folders the add-on uses. Each follows an environment variable, so a
// test points them at a temporary tree, except the system folder on Windows. An unset or empty variable gives nullopt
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
// The system folder, where the programs the add-on starts by bare name come
// from, the administrator step's cmd.exe among them. On Windows it is the one
// GetSystemDirectoryW names, which no variable of the user's can move; here,
// where there is none, SystemRoot joined with "System32" stands in for it.
std::optional<std::filesystem::path> SystemFolder();
// Tests only: the system folder SystemFolder gives from now on (an empty path:
// none is known), or std::nullopt for the system's own again.
void SetSystemFolderForTesting(std::optional<std::filesystem::path> folder);

} // namespace Platform
