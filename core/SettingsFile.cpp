/*
 * Judges a settings file by its status before reading any byte, so a missing, special or oversized
 * file costs no memory.
 */
#include "core/SettingsFile.hpp"

#include "platform/Files.hpp"

namespace Core {

SettingsFileRead ReadSettingsFile(const std::filesystem::path& path, std::uint64_t maxBytes, std::string& text)
{
    const Platform::FileStatus status = Platform::GetFileStatus(path);
    if (!status.Failed() && status.kind == Platform::FileKind::Missing)
        return SettingsFileRead::Missing;
    if (!status.IsRegular())
        return SettingsFileRead::Unreadable;
    // A file of exactly `maxBytes` bytes still passes.
    if (status.size > maxBytes)
        return SettingsFileRead::TooLarge;
    // A true result here means the read failed.
    if (Platform::ReadFileBytes(path, text))
        return SettingsFileRead::Unreadable;
    return SettingsFileRead::Read;
}

} // namespace Core
