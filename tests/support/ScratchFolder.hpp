#pragma once
// A fresh folder for one test, environment variables set for the length of a
// scope, and small file helpers. Header-only; every test folder may include it.
#include "platform/KnownFolders.hpp"
#include "tests/support/UniqueFolder.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <stdlib.h>
#include <time.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace TestSupport {

// A new folder under the temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        path_ = MakeUniqueFolder("talvero-scratch-");
        if (path_.empty())
            ADD_FAILURE() << "no new folder under " << std::filesystem::temp_directory_path();
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable; the old state comes
// back at the end of the scope.
// Sets the system folder Platform::SystemFolder gives (an empty path: none is
// known) for its lifetime, then gives the system's own back.
class ScopedSystemFolder {
public:
    explicit ScopedSystemFolder(std::filesystem::path folder)
    {
        Platform::SetSystemFolderForTesting(std::move(folder));
    }
    ~ScopedSystemFolder() { Platform::SetSystemFolderForTesting(std::nullopt); }
    ScopedSystemFolder(const ScopedSystemFolder&) = delete;
    ScopedSystemFolder& operator=(const ScopedSystemFolder&) = delete;
};

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
    {
#ifdef _WIN32
        if (const wchar_t* old = ::_wgetenv(WideOf(name_).c_str()))
            old_ = Utf8Of(old);
#else
        if (const char* old = std::getenv(name_.c_str()))
            old_ = std::string(old);
#endif
        Apply(value);
    }
    ~ScopedEnv()
    {
        Apply(old_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value)
    {
#ifdef _WIN32
        // The C library's copy and the process's block both: _putenv_s sets
        // both, and removes a variable set to "", which the block then keeps
        // as set and empty.
        const std::wstring name = WideOf(name_);
        (void)::_wputenv_s(name.c_str(), value ? WideOf(*value).c_str() : L"");
        if (value && value->empty())
            (void)::SetEnvironmentVariableW(name.c_str(), L"");
        ::_tzset();
#else
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
        ::tzset();
#endif
    }
#ifdef _WIN32
    static std::wstring WideOf(const std::string& utf8)
    {
        std::wstring out(utf8.size(), L'\0');
        const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                                static_cast<int>(out.size()));
        out.resize(static_cast<std::size_t>(units > 0 ? units : 0));
        return out;
    }
    static std::string Utf8Of(const std::wstring& wide)
    {
        std::string out(wide.size() * 3, '\0');
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                                static_cast<int>(out.size()), nullptr, nullptr);
        out.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        return out;
    }
#endif
    std::string name_;
    std::optional<std::string> old_;
};

// Changes the current folder for the length of a scope.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path old_;
};

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::string bytes;
    std::ifstream in(path, std::ios::binary);
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

#ifndef _WIN32
// Runs `body` in a child process whose files may grow to `maxFileBytes` at most
// (a write beyond fails with EFBIG; this binds root too) and returns its result,
// or -1 when the child did not end normally.
inline int RunWithFileSizeLimit(std::size_t maxFileBytes, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = maxFileBytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
#endif

// True when the test runs under Wine rather than on Windows itself.
inline bool UnderWine()
{
#ifdef _WIN32
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// True when this system lets the tests make symbolic links (Windows needs a
// privilege or developer mode; Wine makes none).
inline bool SymbolicLinksWork()
{
#ifdef _WIN32
    static const bool work = [] {
        const std::filesystem::path folder = MakeUniqueFolder("talvero-link-");
        std::error_code ec;
        std::filesystem::create_directory_symlink(folder, folder / "link", ec);
        const bool made = !ec;
        std::filesystem::remove_all(folder, ec);
        return made;
    }();
    return work;
#else
    return true;
#endif
}

// The names of the entries of a folder (UTF-8).
inline std::set<std::string> EntryNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string(); // UTF-8 on every system
        names.insert(std::string(name.begin(), name.end()));
    }
    return names;
}

} // namespace TestSupport

// Skips the current test where the system makes no symbolic links for it.
#define TALVERO_REQUIRE_SYMBOLIC_LINKS()                                                                               \
    if (!::TestSupport::SymbolicLinksWork())                                                                           \
    GTEST_SKIP() << "this system makes no symbolic links here"
