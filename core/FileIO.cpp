#include "core/FileIO.hpp"

#include "core/DataFolders.hpp"
#include "platform/Files.hpp"

#include <atomic>
#include <cstdint>
#include <system_error>

namespace Core {
namespace {

std::atomic<std::uint64_t> gTempCounter{0};

// ".<name>.<pid>.<n>.tmp" in the target's folder: no other writer, in this or any
// other process, picks the same name.
std::filesystem::path TempPathFor(const std::filesystem::path& target)
{
    const std::uint64_t n = gTempCounter.fetch_add(1, std::memory_order_relaxed);
    std::filesystem::path temp = target;
    temp.replace_filename(Utf8ToPath("." + WideToUtf8(target.filename()) + "." + std::to_string(Platform::ProcessId()) +
                                     "." + std::to_string(n) + ".tmp"));
    return temp;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& out)
{
    return !Platform::ReadFileBytes(Utf8ToPath(path), out);
}

bool WriteFileAtomic(const std::string& path, const std::string& text)
{
    const std::filesystem::path target = Utf8ToPath(path);
    if (target.filename().empty())
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path temp = TempPathFor(target);
        const std::error_code created = Platform::CreateFileExclusive(temp, text);
        if (created == std::errc::file_exists)
            continue; // a stale temporary of an earlier process with our id: take the next name
        if (created)
            return false; // CreateFileExclusive removed what it created
        if (Platform::ReplaceRename(temp, target)) {
            Platform::RemoveFile(temp);
            return false;
        }
        return true;
    }
    return false;
}

} // namespace Core
