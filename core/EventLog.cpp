#include "core/EventLog.hpp"

#include "core/BuildFacts.hpp"
#include "core/DataFolders.hpp"
#include "core/Text.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/KnownFolders.hpp"
#include "platform/LocalTime.hpp"

#include <filesystem>
#include <system_error>

namespace Core {
namespace {

std::filesystem::path EventLogFolderPath()
{
    // APPDATA comes from the same UTF-8 source as the data folders, so a profile
    // path outside ASCII keeps its log.
    std::filesystem::path base = Platform::AppDataFolder().value_or(std::filesystem::path("."));
    return base / "TALVERO" / "TALVERO One";
}

bool NeedsRotation(const std::filesystem::path& log)
{
    if (!Platform::EntryExists(log))
        return false;
    const Platform::FileStatus status = Platform::GetFileStatus(log);
    if (status.kind == Platform::FileKind::Missing && !status.Failed())
        return false; // a link to nothing: appending creates its target
    if (!status.IsRegular())
        return true; // the size can't be read: a status error, a directory, a device
    return status.size > kEventLogRotationBytes;
}

} // namespace

std::string FormatEventLine(std::time_t when, const std::string& text)
{
    char stamp[32] = {};
    std::tm local{};
    if (Platform::ToLocalTime(when, local))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = stamp;
    line += " [AC";
    line += std::to_string(HostMajorVersion());
    line += "] ";
    // Texts carry names and values from outside (feeds, manifests, answers,
    // file names): a control character in them is written out, so that a line
    // of the log is one event and no text can forge another.
    line += EscapeControlCharacters(text);
    line += '\n';
    return line;
}

std::string EventLogFolder()
{
    return WideToUtf8(EventLogFolderPath());
}

void LogEvent(const std::string& text)
{
    const std::filesystem::path folder = EventLogFolderPath();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    const std::filesystem::path log = folder / "events.log";
    if (NeedsRotation(log))
        (void)Platform::ReplaceRename(log, folder / "events.old.log"); // a failed rename is ignored

    (void)Platform::AppendToFile(log, FormatEventLine(Platform::WallClockNow(), text));
}

} // namespace Core
