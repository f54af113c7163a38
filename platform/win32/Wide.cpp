/*
 * Converts text between UTF-8 and UTF-16 and wraps the Windows calls for error codes, path form
 * and opening files. The two UTF-8 conversions first ask for the length, then fill a string of
 * that size, and give an empty string when nothing can be converted.
 */
#include "platform/win32/Wide.hpp"

#include <climits>

namespace Platform::Win32 {

std::wstring Wide(std::string_view utf8)
{
    // The API takes lengths as int and fails on a length of zero, so both are caught before the
    // cast.
    if (utf8.empty() || utf8.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(utf8.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), units);
    return out;
}

std::string Utf8(std::wstring_view wide)
{
    // One UTF-16 unit becomes at most three UTF-8 bytes, so this limit keeps the byte count within
    // int.
    if (wide.empty() || wide.size() > INT_MAX / 3)
        return {};
    const int size = static_cast<int>(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::u16string& text)
{
    // Copied unit by unit: wchar_t has 16 bits on Windows, so surrogate pairs pass unchanged.
    return std::wstring(text.begin(), text.end());
}

std::u16string Utf16(std::wstring_view wide)
{
    return std::u16string(wide.begin(), wide.end());
}

std::error_code ErrorFrom(DWORD code)
{
    switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return std::make_error_code(std::errc::no_such_file_or_directory);
    default: return std::error_code(static_cast<int>(code), std::system_category());
    }
}

std::error_code LastError()
{
    return ErrorFrom(::GetLastError());
}

std::wstring ApiPath(const std::filesystem::path& path)
{
    std::wstring text = path.native();
    // Needed before the prefix below, because Windows does not turn slashes in a "\\?\" path.
    for (wchar_t& c : text) {
        if (c == L'/')
            c = L'\\';
    }
    constexpr std::size_t kClassicLimit = 259;
    // "C:\" and 257 more characters make 260 and get the prefix; 259 in all do not. Relative and
    // share paths stay as they are at any length.
    if (text.size() > kClassicLimit && text.size() > 2 && text[1] == L':' && text[2] == L'\\')
        return L"\\\\?\\" + text;
    return text;
}

Handle OpenFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    return Handle(::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                flags == 0 ? FILE_ATTRIBUTE_NORMAL : flags, nullptr));
}

} // namespace Platform::Win32
