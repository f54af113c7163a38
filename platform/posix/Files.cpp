/*
 * Wraps POSIX file calls so that failures come back as error codes and interrupted opens, reads
 * and writes are retried. New content goes through CreateFileExclusive, which writes and flushes a
 * file that did not exist before. ReplaceRename and KeepCopyOf first try a single system call, a
 * rename or a hard link, and otherwise copy to a temporary name beside the target and rename that
 * into place, so the target's name does not show a half-written file.
 */
#include "platform/Files.hpp"
#include "platform/Memory.hpp"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

// Call this right after the failing call, before another one can change errno.
std::error_code LastError()
{
    return std::error_code(errno, std::generic_category());
}

// Writes all of `data` to `fd`, retrying short writes and EINTR.
std::error_code WriteAll(int fd, std::string_view data)
{
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        // Without progress or an error the loop would never end, so a zero-byte write is reported
        // as an I/O error.
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

int OpenRetrying(const std::filesystem::path& path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::error_code CloseChecked(int fd)
{
    // On Linux the descriptor is already released when close reports EINTR, so it is neither
    // retried nor treated as a failure.
    if (::close(fd) != 0 && errno != EINTR)
        return LastError();
    return {};
}

// Copies the regular file `from` to a unique new name next to `to`, then renames
// it over `to`. Used when a rename crosses file systems.
std::error_code CopyThenRename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Shared by all threads of the process; with the process id it makes each name new, as in
    // ".a.txt.120.7.move" for a.txt in process 120 at count 7.
    static std::atomic<std::uint64_t> counter{0};
    std::string bytes;
    if (std::error_code ec = ReadFileBytes(from, bytes))
        return ec;
    // The temporary file must be in the target's own folder so that the last rename does not cross
    // file systems again. A bare file name has no parent, hence ".".
    const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temp = folder / ("." + to.filename().string() + "." + std::to_string(ProcessId()) +
                                                     "." + std::to_string(counter.fetch_add(1)) + ".move");
        std::error_code ec = CreateFileExclusive(temp, bytes);
        if (ec == std::errc::file_exists)
            continue;
        if (ec)
            return ec;
        if (::rename(temp.c_str(), to.c_str()) != 0) {
            ec = LastError();
            RemoveFile(temp);
            return ec;
        }
        // The source goes last: an interruption before this point leaves it in place.
        RemoveFile(from);
        return {};
    }
    return std::make_error_code(std::errc::file_exists);
}

} // namespace

FileStatus GetFileStatus(const std::filesystem::path& path)
{
    FileStatus status;
    struct stat st {};
    // stat follows links, so a link to nothing is Missing here although EntryExists says it is
    // there.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            status.kind = FileKind::Missing;
        } else {
            status.kind = FileKind::Other;
            status.error = LastError();
        }
        return status;
    }
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    status.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        status.kind = FileKind::Regular;
        status.size = static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
        status.kind = FileKind::Directory;
    } else {
        status.kind = FileKind::Other;
    }
    return status;
}

bool EntryExists(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::error_code ReplaceRename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return {};
    if (errno != EXDEV)
        return LastError();
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return LastError();
    // Only regular files are copied across file systems. A directory, link or device keeps the
    // rename's own error, named outright because lstat may have changed errno.
    if (!S_ISREG(st.st_mode))
        return std::error_code(EXDEV, std::generic_category());
    return CopyThenRename(from, to);
}

std::error_code ReadFileBytes(const std::filesystem::path& path, std::string& out)
{
    const int fd = OpenRetrying(path, O_RDONLY);
    if (fd < 0)
        return LastError();

    std::string bytes;
    struct stat st {};
    // The size is only a hint that saves regrowing the string. Reading goes on to the end of the
    // file, so one that grows or reports size 0 is still read in full.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        AdviseLargePages(bytes.data(), bytes.capacity()); // a large file: fewer fresh pages to touch
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::error_code ec = LastError();
            ::close(fd);
            return ec;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Swapped in only after a complete read, so `out` keeps its old content on failure.
    out.swap(bytes);
    return {};
}

std::error_code CreateFileExclusive(const std::filesystem::path& path, std::string_view data)
{
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return LastError();

    std::error_code ec = WriteAll(fd, data);
    if (!ec && ::fsync(fd) != 0)
        ec = LastError();
    const std::error_code closeEc = CloseChecked(fd);
    // The first error is the one reported; a close error counts only when writing and flushing
    // went well.
    if (!ec)
        ec = closeEc;
    // A file that could not be completed is deleted, so a later exclusive create under the same
    // name is not blocked by it.
    if (ec)
        ::unlink(path.c_str());
    return ec;
}

std::error_code FlushFileToDevice(const std::filesystem::path& path)
{
    const int fd = OpenRetrying(path, O_RDONLY);
    if (fd < 0)
        return LastError();
    std::error_code ec;
    if (::fsync(fd) != 0)
        ec = LastError();
    const std::error_code closeEc = CloseChecked(fd);
    return ec ? ec : closeEc;
}

std::error_code KeepCopyOf(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // A hard link shares the file's data: replacing `from` by a rename leaves `to` with the old
    // bytes, while writing into `from` in place would change both.
    if (::link(from.c_str(), to.c_str()) == 0)
        return {};
    const int linkErrno = errno;
    // These errors are final: the target exists, a path is missing or access is denied. Others,
    // such as a file system without hard links, lead to the copy.
    if (linkErrno == EEXIST || linkErrno == ENOENT || linkErrno == ENOTDIR || linkErrno == EACCES)
        return std::error_code(linkErrno, std::generic_category());
    std::string bytes;
    if (std::error_code ec = ReadFileBytes(from, bytes))
        return ec;
    const std::filesystem::path temp =
        to.parent_path() / ("." + to.filename().string() + "." + std::to_string(ProcessId()) + ".copy");
    // This name has no counter, so a leftover from an earlier call in this process would make the
    // exclusive create fail.
    RemoveFile(temp);
    if (std::error_code ec = CreateFileExclusive(temp, bytes))
        return ec;
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        const std::error_code ec = LastError();
        RemoveFile(temp);
        return ec;
    }
    return {};
}

bool PassesWriteTest(const std::filesystem::path& probe, const std::filesystem::path& /*file*/)
{
    // Tests by really creating an empty file. An existing probe, even a dangling link, fails the
    // test and is left alone.
    const int fd = OpenRetrying(probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::error_code AppendToFile(const std::filesystem::path& path, std::string_view data)
{
    // O_APPEND puts each write at the current end of the file. Unlike CreateFileExclusive, nothing
    // is flushed to the device here.
    const int fd = OpenRetrying(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0)
        return LastError();
    std::error_code ec = WriteAll(fd, data);
    const std::error_code closeEc = CloseChecked(fd);
    return ec ? ec : closeEc;
}

void RemoveFile(const std::filesystem::path& path)
{
    (void)::unlink(path.c_str());
}

std::uint64_t ProcessId()
{
    return static_cast<std::uint64_t>(::getpid());
}

} // namespace Platform
