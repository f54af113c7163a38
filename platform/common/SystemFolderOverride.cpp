/*
 * Keeps one process-wide folder set by tests; readers get a reference, so a later set shows
 * through a reference they already hold.
 */
#include "platform/common/SystemFolderOverride.hpp"

#include "platform/KnownFolders.hpp"

#include <utility>

namespace Platform {
namespace {

std::optional<std::filesystem::path>& Override()
{
    static std::optional<std::filesystem::path> folder;
    return folder;
}

} // namespace

const std::optional<std::filesystem::path>& Common::SystemFolderOverride()
{
    return Override();
}

void SetSystemFolderForTesting(std::optional<std::filesystem::path> folder)
{
    Override() = std::move(folder);
}

} // namespace Platform
