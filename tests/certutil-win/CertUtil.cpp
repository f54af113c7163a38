// certutil.exe for the Windows build's tests: Wine's own prints nothing for
// `certutil -hashfile <file> SHA256`, so the administrator step's tests put
// this one beside Wine's cmd.exe and findstr.exe. Only that command, answered
// in the system's layout (the name line, the hash in lower-case hexadecimal,
// the closing line; CR LF line ends), with the system's cryptography.
#include "platform/Crypto.hpp"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int Refuse(const char* why)
{
    std::fputs(why, stdout);
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4 || std::wcscmp(argv[1], L"-hashfile") != 0 || _wcsicmp(argv[3], L"SHA256") != 0)
        return Refuse("CertUtil: only -hashfile <file> SHA256 is known here\r\n");
    const HANDLE file = ::CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Refuse("CertUtil: -hashfile command FAILED: 0x80070002 (WIN32: 2 ERROR_FILE_NOT_FOUND)\r\n");
    Platform::Sha256Digest digest{};
    const bool hashed = Platform::Sha256Stream(
        [file](char* buffer, std::size_t capacity) -> long long {
            DWORD got = 0;
            if (!::ReadFile(file, buffer, static_cast<DWORD>(capacity), &got, nullptr))
                return -1;
            return got;
        },
        digest);
    ::CloseHandle(file);
    if (!hashed)
        return Refuse("CertUtil: -hashfile command FAILED: 0x8007001e (WIN32: 30 ERROR_READ_FAULT)\r\n");
    std::printf("SHA256 hash of %ls:\r\n", argv[2]);
    for (const std::uint8_t byte : digest)
        std::printf("%02x", byte);
    std::fputs("\r\nCertUtil: -hashfile command completed successfully.\r\n", stdout);
    return 0;
}
