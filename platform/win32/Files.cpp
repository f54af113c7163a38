#include "platform/Files.hpp"

#include "platform/win32/Wide.hpp"

#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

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

// The class of FILE_RENAME_INFO with flags (Windows 10 1607 and later).
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The rename that replaces `to` even while a reader holds it (opened with
// FILE_SHARE_DELETE, as every open of this layer is): the name moves at once,
// the reader keeps the old file. Windows 10 1607 and later, on NTFS; false
// with the error set where the system or the volume does not offer it.
bool PosixRename(const std::wstring& from, const std::wstring& to)
{
    Handle file = Win32::OpenFile(from, DELETE | SYNCHRONIZE, kShareAll, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file)
        return false;
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t);
    std::vector<std::uint8_t> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, to.data(), to.size() * sizeof(wchar_t));
    return ::SetFileInformationByHandle(file.Get(), kFileRenameInfoEx, info, static_cast<DWORD>(bytes)) != 0;
}

// A rename that another opener stops for a moment (a reader of the target
// without the POSIX rename, a writer's handle still closing): tried again for
// up to about half a second before the error stands.
bool Transient(DWORD code)
{
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
}

DWORD RenameReplacing(const std::wstring& from, const std::wstring& to)
{
    DWORD code = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0)
            ::Sleep(static_cast<DWORD>(attempt * 10));
        if (PosixRename(from, to))
            return ERROR_SUCCESS;
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return ERROR_SUCCESS;
        code = ::GetLastError();
        const DWORD target = ::GetFileAttributesW(to.c_str());
        const bool folder = target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!Transient(code) || folder)
            break; // a folder in the way stays one
    }
    return code;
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
        if (const DWORD code = RenameReplacing(ApiPath(temp), ApiPath(to)); code != ERROR_SUCCESS) {
            ec = Win32::ErrorFrom(code);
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
    const DWORD code = RenameReplacing(ApiPath(from), ApiPath(to));
    if (code == ERROR_SUCCESS)
        return {};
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

std::error_code KeepCopyOf(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Always a copy: a hard link to a loaded module would keep the name that
    // can't be removed while the module stays loaded.
    if (::GetFileAttributesW(ApiPath(to).c_str()) != INVALID_FILE_ATTRIBUTES)
        return std::make_error_code(std::errc::file_exists);
    std::string bytes;
    if (std::error_code ec = ReadFileBytes(from, bytes))
        return ec;
    const std::filesystem::path temp =
        to.parent_path() / (L"." + to.filename().wstring() + L"." + std::to_wstring(ProcessId()) + L".copy");
    RemoveFile(temp);
    if (std::error_code ec = CreateFileExclusive(temp, bytes))
        return ec;
    // Not over a file that came meanwhile: `to` must not exist.
    if (!::MoveFileExW(ApiPath(temp).c_str(), ApiPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const std::error_code ec = LastError();
        RemoveFile(temp);
        return ec;
    }
    return {};
}

bool PassesWriteTest(const std::filesystem::path& probe, const std::filesystem::path& file)
{
    // The probe is this process's alone and goes when its handle closes.
    Handle made = Win32::OpenFile(ApiPath(probe), GENERIC_WRITE, 0, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    if (!made)
        return false;
    made.Reset();
    // The file must open for renaming or removal, whoever else has it open
    // (a loaded module allows that; a holder without share-delete does not).
    const Handle existing = Win32::OpenFile(ApiPath(file), DELETE, kShareAll, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (existing)
        return true;
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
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
