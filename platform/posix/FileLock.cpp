/*
 * Takes an exclusive advisory lock on a file, creating it when missing, and keeps it until
 * destruction.
 */
#include "platform/FileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

FileLock::FileLock(const std::filesystem::path& lockFile)
{
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return;
    }
    int result = 0;
    do {
        // Blocks while another holder has the lock; a signal only starts the wait again.
        result = ::flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    held_ = result == 0;
}

FileLock::~FileLock()
{
    if (fd_ >= 0) {
        if (held_) {
            ::flock(fd_, LOCK_UN);
        }
        ::close(fd_);
    }
}

} // namespace Platform
