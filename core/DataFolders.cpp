/*
 * Builds the folder paths from the application-data folder and creates a named folder when its
 * path is asked for; product and tool folders both go through DataFolder.
 */
#include "core/DataFolders.hpp"

#include "core/ToolTable.hpp"
#include "platform/Files.hpp"
#include "platform/KnownFolders.hpp"

#include <system_error>

namespace Core {

std::filesystem::path MakerFolder()
{
    if (std::optional<std::filesystem::path> appData = Platform::AppDataFolder())
        return *appData / "TALVERO";
    return {};
}

std::string DataFolder(const std::string& name)
{
    const std::filesystem::path base = MakerFolder();
    // Without this check the name alone would give a path relative to the working directory.
    if (base.empty())
        return {};
    const std::filesystem::path folder = base / Utf8ToPath(name);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The status decides, not the error of the creation.
    if (!Platform::GetFileStatus(folder).IsDirectory())
        return {};
    return WideToUtf8(folder);
}

std::string ProductFolder()
{
    return DataFolder("TALVERO One");
}

std::string ToolFolder(std::int32_t toolId)
{
    return DataFolder(ToolFolderName(toolId));
}

} // namespace Core
