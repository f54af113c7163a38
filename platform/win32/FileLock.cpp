#include "platform/FileLock.hpp"

#include "platform/win32/Wide.hpp"

namespace Platform {
namespace {

// The lock covers the first byte's range of the whole file, held by one
// process at a time; the handle is kept as the int the class holds (handles
// of the system fit 32 bits, for 32-bit processes' sake).
constexpr DWORD kWholeRange = 0xFFFFFFFF;

} // namespace

FileLock::FileLock(const std::filesystem::path& lockFile)
{
    Win32::Handle file =
        Win32::OpenFile(Win32::ApiPath(lockFile), GENERIC_READ | GENERIC_WRITE, Win32::kShareAll, OPEN_ALWAYS);
    if (!file)
        return;
    OVERLAPPED at{};
    held_ = ::LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, kWholeRange, kWholeRange, &at) != 0;
    fd_ = static_cast<int>(::HandleToLong(file.Release()));
}

FileLock::~FileLock()
{
    if (fd_ == -1)
        return;
    HANDLE file = ::LongToHandle(fd_);
    if (held_) {
        OVERLAPPED at{};
        ::UnlockFileEx(file, 0, kWholeRange, kWholeRange, &at);
    }
    ::CloseHandle(file);
}

} // namespace Platform
