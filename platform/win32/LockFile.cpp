#include "platform/LockFile.hpp"

#include "platform/win32/Wide.hpp"

namespace Platform {

bool LockFile::TryOpen(const std::filesystem::path& path)
{
    if (fd_ >= 0)
        return true;
    // No sharing: a second opener fails at once with a sharing violation; the
    // system deletes the file when the handle closes, also when this process
    // ends without closing it.
    Win32::Handle file = Win32::OpenFile(Win32::ApiPath(path), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE);
    if (!file)
        return false;
    const long value = ::HandleToLong(file.Get());
    if (value < 0)
        return false; // not kept in the int: closed (and deleted) at once
    fd_ = static_cast<int>(value);
    (void)file.Release();
    path_ = path;
    return true;
}

void LockFile::Close()
{
    if (fd_ < 0)
        return;
    ::CloseHandle(::LongToHandle(fd_));
    fd_ = -1;
    path_.clear();
}

} // namespace Platform
