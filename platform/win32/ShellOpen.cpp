#include "platform/ShellOpen.hpp"

#include "platform/ShellProgram.hpp"
#include "platform/common/RequestRecorder.hpp"
#include "platform/win32/Shell.hpp"
#include "platform/win32/Wide.hpp"

#include <shellapi.h>

namespace Platform {

namespace {

// The shell's "open" verb, in a normal window; its result is not looked at
// (the shell tells the user itself when nothing can open the target).
void Open(const std::wstring& file, const std::wstring& parameters)
{
    const Win32::ComScope com;
    (void)::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                          SW_SHOWNORMAL);
}

} // namespace

void ShellOpen(std::string_view utf8Target)
{
    const std::string target(utf8Target);
    Common::ShellOpenRecorder().Record(target, target);
    Open(Win32::Wide(target), {});
}

void ShellOpen(const std::u16string& target)
{
    const std::string utf8 = Win32::Utf8(Win32::Wide(target));
    Common::ShellOpenRecorder().Record(utf8, utf8);
    Open(Win32::Wide(target), {});
}

void ShellOpenProgram(const std::u16string& program, const std::u16string& parameters)
{
    const std::string line = Win32::Utf8(Win32::Wide(program + u" " + parameters));
    Common::ShellOpenRecorder().Record(line, line);
    Open(Win32::Wide(program), Win32::Wide(parameters));
}

} // namespace Platform
