// tar.exe and curl.exe for the Windows build's tests: Wine ships neither, so
// the tests that download and unpack a release put these in their system
// folder. Built once for each (TALVERO_FORWARD_TO names the build machine's
// program: bsdtar, the tar Windows ships, or curl, which Windows ships too).
// The arguments, split by the Windows rules, go on to that program through
// the tool service of the test's runner (tests/support/tool-service.sh), each
// path of a drive turned into the build machine's own; it prints what the
// program printed and ends with its exit code, so the program's own refusals
// (bsdtar's of entries with "..", curl's of a protocol not allowed) hold as
// they do on Windows. curl trusts the certificates of the file that
// TALVERO_CA_FILE names, as the stand-in system folder's curl does.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>

namespace {

using UnixFileName = char*(CDECL*)(LPCWSTR);

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

bool IsDrivePath(const std::wstring& text)
{
    return text.size() >= 3 && std::iswalpha(text[0]) && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
}

// A path of a drive as the build machine names it; the argument unchanged
// when it is none.
std::string Argument(const std::wstring& text, UnixFileName unixName)
{
    if (!IsDrivePath(text) || unixName == nullptr)
        return Utf8(text);
    char* name = unixName(text.c_str());
    if (name == nullptr)
        return Utf8(text);
    std::string out(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

std::string ReadAll(const std::wstring& path)
{
    std::string bytes;
    std::FILE* file = ::_wfopen(path.c_str(), L"rb");
    if (file == nullptr)
        return bytes;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

int Refuse(const char* why)
{
    std::fprintf(stderr, "%s: %s\n", TALVERO_FORWARD_TO, why);
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* service = ::_wgetenv(L"TALVERO_TOOL_SERVICE");
    if (service == nullptr || *service == L'\0')
        return Refuse("no tool service to run it");
    const auto unixName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    std::string text = std::string(".\n") + TALVERO_FORWARD_TO + "\n";
    const wchar_t* ca = ::_wgetenv(L"TALVERO_CA_FILE");
    if (std::string(TALVERO_FORWARD_TO) == "curl" && ca != nullptr && *ca != L'\0')
        text += "--cacert\n" + Argument(ca, unixName) + "\n";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = Argument(argv[i], unixName);
        if (argument.find('\n') != std::string::npos)
            return Refuse("an argument holds a line feed");
        text += argument + "\n";
    }
    const std::wstring call = std::wstring(service) + L"\\forward-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetTickCount64());
    std::FILE* out = ::_wfopen((call + L".part").c_str(), L"wb");
    if (out == nullptr)
        return Refuse("could not leave the call");
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written)
        return Refuse("could not leave the call");
    if (!::MoveFileExW((call + L".part").c_str(), (call + L".call").c_str(), MOVEFILE_REPLACE_EXISTING))
        return Refuse("could not leave the call");
    // The add-on's own time limit ends this program before this one does.
    for (int i = 0; i < 60000 && ::GetFileAttributesW((call + L".rc").c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        ::Sleep(5);
    const std::string code = ReadAll(call + L".rc");
    const std::string output = ReadAll(call + L".out");
    const std::string errors = ReadAll(call + L".err");
    for (const wchar_t* end : {L".rc", L".out", L".err"})
        ::DeleteFileW((call + end).c_str());
    std::fwrite(output.data(), 1, output.size(), stdout);
    std::fwrite(errors.data(), 1, errors.size(), stderr);
    if (code.empty())
        return Refuse("the tool service did not answer");
    return std::atoi(code.c_str());
}
