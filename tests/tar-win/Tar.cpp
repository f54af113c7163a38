// tar.exe for the Windows build's tests: Wine ships no tar, so the tests that
// unpack a release put this one in their system folder. Its arguments, split by
// the Windows rules, go on to the build machine's bsdtar (the tar Windows
// ships) through the tool service of the test's runner
// (tests/support/tool-service.sh), each path of a drive turned into the build
// machine's own; it prints what bsdtar printed and ends with its exit code, so
// bsdtar's own refusals (entries with "..", absolute names) hold as they do
// on Windows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <iterator>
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
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Refuse(const char* why)
{
    std::fprintf(stderr, "tar: %s\n", why);
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* service = ::_wgetenv(L"TALVERO_TOOL_SERVICE");
    if (service == nullptr || *service == L'\0')
        return Refuse("no tool service to run bsdtar");
    const auto unixName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    std::string text = ".\nbsdtar\n";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = Argument(argv[i], unixName);
        if (argument.find('\n') != std::string::npos)
            return Refuse("an argument holds a line feed");
        text += argument + "\n";
    }
    const std::wstring call = std::wstring(service) + L"\\tar-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetTickCount64());
    {
        std::ofstream out((call + L".part").c_str(), std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return Refuse("could not leave the call");
    }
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
