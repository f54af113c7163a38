#pragma once
// UTF-8 and UTF-16 at the Windows API's boundary, its error codes, and a
// handle closed at the end of its scope. Internal to platform/win32.
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace Platform::Win32 {

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::wstring Wide(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view wide);
std::wstring Wide(const std::u16string& text);
std::u16string Utf16(std::wstring_view wide);

// A Windows error code as an error code of the system's category; the codes
// of a name taken and of a name missing compare equal to their std::errc.
std::error_code ErrorFrom(DWORD code);
std::error_code LastError();

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : handle_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = other.Release();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE Release()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Reset()
    {
        if (handle_ != nullptr)
            ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// `path` as the file calls take it: with "\\" for "/", and, when it is longer
// than the classic limit of 259 characters and names a drive, in the "\\?\"
// form that has no such limit.
std::wstring ApiPath(const std::filesystem::path& path);

// Opens `path` with CreateFileW; an empty handle (and GetLastError set) when
// it can't be opened.
Handle OpenFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0);

// Every sharing mode: other openers may read, write, rename and delete.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace Platform::Win32
