#pragma once
// The shell's calls want COM set up on the calling thread: a scope that sets
// it up (single-threaded, without OLE1's DDE) and takes it down again when it
// was this scope that set it up. Internal to platform/win32.
#include <windows.h>

#include <objbase.h>

namespace Platform::Win32 {

class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result_)) // S_FALSE too: each success is matched
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

} // namespace Platform::Win32
