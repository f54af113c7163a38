/*
 * Starts a program elevated through the shell's "runas" verb and waits for it up to a time limit.
 * The request is recorded before the launch, so a declined or failed one is in the record too.
 */
#include "platform/Elevation.hpp"

#include "platform/common/RequestRecorder.hpp"
#include "platform/win32/Shell.hpp"
#include "platform/win32/Wide.hpp"

#include <shellapi.h>

#include <algorithm>

namespace Platform {

namespace {

// A negative timeout becomes 0, a mere look at the process. The upper bound stays one below
// INFINITE, which would make the wait endless.
DWORD WaitMilliseconds(std::chrono::milliseconds timeout)
{
    const auto count = std::max<std::chrono::milliseconds::rep>(timeout.count(), 0);
    return static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(count, INFINITE - 1));
}

} // namespace

ElevatedRun RunElevated(const std::string& file, const std::string& parameters, const std::string& workingFolder,
                        std::chrono::milliseconds timeout)
{
    // The record has forward slashes and the launch below backslashes, so the recorded text is the
    // same whichever the caller used.
    std::string recorded = file;
    std::replace(recorded.begin(), recorded.end(), '\\', '/');
    const ElevationRequest request{recorded, parameters, timeout};
    Common::ElevationRecorder().Record(request,
                                       std::to_string(timeout.count()) + " ms: " + recorded + " " + parameters);

    std::wstring program = Win32::Wide(file);
    std::replace(program.begin(), program.end(), L'/', L'\\');
    const std::wstring wideParameters = Win32::Wide(parameters);
    const std::wstring folder = Win32::Wide(workingFolder);
    // ShellExecuteExW may hand the work to shell extensions that need COM on this thread.
    const Win32::ComScope com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The process handle to wait on; the call returns once the program started
    // (or the user declined); no error box of the shell's own.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = wideParameters.empty() ? nullptr : wideParameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) {
        const DWORD code = ::GetLastError();
        // The user's refusal at the prompt is an outcome of its own; other errors pass their code
        // on.
        if (code == ERROR_CANCELLED)
            return {ElevatedOutcome::Cancelled, 0};
        return {ElevatedOutcome::CouldNotOpen, static_cast<long>(code)};
    }
    // The shell can succeed without giving a process handle, and then there is nothing to wait
    // for.
    if (info.hProcess == nullptr)
        return {ElevatedOutcome::NoProcess, 0};
    const Win32::Handle process(info.hProcess);
    // The process is left running when it outlasts the wait.
    const DWORD waited = ::WaitForSingleObject(process.Get(), WaitMilliseconds(timeout));
    return {waited == WAIT_OBJECT_0 ? ElevatedOutcome::Ended : ElevatedOutcome::TimedOut, 0};
}

} // namespace Platform
