#include "platform/Files.hpp"

#include "platform/win32/Wide.hpp"

#include <atomic>
#include <climits>

namespace Platform {
namespace {

using Win32::ApiPath;
using Win32::Handle;
using Win32::kShareAll;
using Win32::LastError;

// 100-ns intervals between 1601-01-01 (FILETIME's start) and 1970-01-01.
constexpr std::int64_t kEpochDifference = 116444736000000000;

std::int64_t UnixNanoseconds(const FILETIME& time)
{
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - kEpochDifference) * 100;
}

bool IsMissingError(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
           code == ERROR_BAD_NETPATH || code == ERROR_DIRECTORY;
}

std::error_code WriteAll(HANDLE file, std::string_view data)
{
    while (!data.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data.data(), piece, &written, nullptr))
            return LastError();
        if (written == 0)
            return std::make_error_code(std::errc::io_error);
        data.remove_prefix(written);
    }
    return {};
}

std::error_code CloseChecked(Handle& file)
{
    const bool closed = ::CloseHandle(file.Release()) != 0;
    return closed ? std::error_code() : LastError();
}

// Copies the regular file `from` to a unique new name next to `to`, then renames
// it over `to`. Used when a rename crosses volumes.
std::error_code CopyThenRename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    static std::atomic<std::uint64_t> counter{0};
    std::string bytes;
    if (std::error_code ec = ReadFileBytes(from, bytes))
        return ec;
    const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temp =
            folder / (L"." + to.filename().wstring() + L"." + std::to_wstring(ProcessId()) + L"." +
                      std::to_wstring(counter.fetch_add(1)) + L".move");
        std::error_code ec = CreateFileExclusive(temp, bytes);
        if (ec == std::errc::file_exists)
            continue;
        if (ec)
            return ec;
        if (!::MoveFileExW(ApiPath(temp).c_str(), ApiPath(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            ec = LastError();
            RemoveFile(temp);
            return ec;
        }
        RemoveFile(from);
        return {};
    }
    return std::make_error_code(std::errc::file_exists);
}

} // namespace

FileStatus GetFileStatus(const std::filesystem::path& path)
{
    FileStatus status;
    // Opened for its attributes only, following links (as stat does), and
    // whatever sharing others asked for.
    Handle file =
        Win32::OpenFile(ApiPath(path), FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info{};
    if (file && ::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        status.kind = FileKind::Other; // a device or a pipe
        return status;
    }
    if (!file || !::GetFileInformationByHandle(file.Get(), &info)) {
        const DWORD code = ::GetLastError();
        if (IsMissingError(code)) {
            status.kind = FileKind::Missing;
        } else {
            status.kind = FileKind::Other;
            status.error = Win32::ErrorFrom(code);
        }
        return status;
    }
    status.modifiedNs = UnixNanoseconds(info.ftLastWriteTime);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status.kind = FileKind::Directory;
    } else {
        status.kind = FileKind::Regular;
        status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    return status;
}

bool EntryExists(const std::filesystem::path& path)
{
    // The attributes of the entry itself: a link to nothing is there.
    return ::GetFileAttributesW(ApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::error_code ReplaceRename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD code = ::GetLastError();
    if (code != ERROR_NOT_SAME_DEVICE)
        return Win32::ErrorFrom(code);
    const DWORD attributes = ::GetFileAttributesW(ApiPath(from).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return Win32::ErrorFrom(code);
    return CopyThenRename(from, to);
}

std::error_code ReadFileBytes(const std::filesystem::path& path, std::string& out)
{
    const std::wstring name = ApiPath(path);
    Handle file = Win32::OpenFile(name, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file) {
        const DWORD code = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        // A folder doesn't open as a file: the error that says so, as on POSIX.
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return std::make_error_code(std::errc::is_a_directory);
        return Win32::ErrorFrom(code);
    }
    std::string bytes;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < INT_MAX)
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr))
            return LastError();
        if (read == 0)
            break;
        bytes.append(buffer, read);
    }
    out.swap(bytes);
    return {};
}

std::error_code CreateFileExclusive(const std::filesystem::path& path, std::string_view data)
{
    const std::wstring name = ApiPath(path);
    Handle file = Win32::OpenFile(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
    if (!file)
        return LastError();
    std::error_code ec = WriteAll(file.Get(), data);
    if (!ec && !::FlushFileBuffers(file.Get()))
        ec = LastError();
    const std::error_code closeEc = CloseChecked(file);
    if (!ec)
        ec = closeEc;
    if (ec)
        ::DeleteFileW(name.c_str());
    return ec;
}

std::error_code FlushFileToDevice(const std::filesystem::path& path)
{
    // FlushFileBuffers needs a handle with write access.
    Handle file = Win32::OpenFile(ApiPath(path), GENERIC_WRITE, kShareAll, OPEN_EXISTING);
    if (!file)
        return LastError();
    std::error_code ec;
    if (!::FlushFileBuffers(file.Get()))
        ec = LastError();
    const std::error_code closeEc = CloseChecked(file);
    return ec ? ec : closeEc;
}

std::error_code AppendToFile(const std::filesystem::path& path, std::string_view data)
{
    Handle file = Win32::OpenFile(ApiPath(path), FILE_APPEND_DATA, kShareAll, OPEN_ALWAYS);
    if (!file)
        return LastError();
    std::error_code ec = WriteAll(file.Get(), data);
    const std::error_code closeEc = CloseChecked(file);
    return ec ? ec : closeEc;
}

void RemoveFile(const std::filesystem::path& path)
{
    (void)::DeleteFileW(ApiPath(path).c_str());
}

std::uint64_t ProcessId()
{
    return ::GetCurrentProcessId();
}

} // namespace Platform
