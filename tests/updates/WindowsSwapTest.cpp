// The swap at quit, Go Back and the installer's install, update and Go Back on
// the system's own renames: the installed copy loaded as a library (as the host
// holds it), or held open by a process that does not share deletion, and each
// swap stopped (its process ended) at each of its steps, in a process of its
// own, then finished or undone by the next run. Where the installed copy is
// loaded, the system refuses to replace it and the swaps take their two
// renames. The installer unpacks its release with the system folder's tar.exe.
#ifdef _WIN32
#include "updates/InstalledCopies.hpp"
#include "updates/InstallerJob.hpp"

#include "core/DataFolders.hpp"
#include "platform/Files.hpp"
#include "tests/support/AddOnFiles.hpp"
#include "tests/support/AddOnsListing.hpp"
#include "tests/support/ExternalTools.hpp"
#include "tests/support/ScratchFolder.hpp"
#include "tests/support/SwapStopTable.hpp"
#include "tests/support/TestRelease.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Updates;
using TestSupport::AddOnBytes;
using TestSupport::AddOnsListing;
using TestSupport::ScopedEnv;

std::wstring Variable(const wchar_t* name)
{
    const wchar_t* value = ::_wgetenv(name);
    return value != nullptr ? std::wstring(value) : std::wstring();
}

// The installer's Go Back to 1.1.0.0 in `folder` (Archicad 27).
Installer::InstallJob InstallerGoBack(const fs::path& folder, const fs::path& cache)
{
    Installer::InstallJob job;
    job.kind = Installer::InstallKind::GoBack;
    job.version = "1.1.0.0";
    job.cacheFolder = Core::WideToUtf8(cache / "cache");
    Installer::InstallTarget target;
    target.major = 27;
    target.addOnsFolder = Core::WideToUtf8(folder);
    target.goBackVersion = "1.1.0.0";
    job.targets.push_back(target);
    return job;
}

// The release 1.3.0.0 with a build for Archicad 27, zipped by the build
// machine's bsdtar (which the system's tar.exe is).
const TestSupport::Release& Release130()
{
    static const TestSupport::Release release = [] {
        TestSupport::Release r;
        r.version = "1.3.0.0";
        r.otherMajors = {27};
        r.Make();
        return r;
    }();
    return release;
}

// The release's zip where the build machine's curl reads it as a file URL;
// that URL.
std::string ServedZipUrl()
{
    static const TestSupport::OpenSslDir site;
    const TestSupport::Release& release = Release130();
    TestSupport::WriteAll(site.Path() / release.ZipName(), release.zip);
    return TestSupport::BuildMachineFileUrl(site.Path() / release.ZipName());
}

// The installer's install or update to 1.3.0.0 in `folder` (Archicad 27), with
// the release's zip in the cache below `cache` already, or else downloaded.
Installer::InstallJob InstallerJob(Installer::InstallKind kind, const fs::path& folder, const fs::path& cache,
                                   bool cached = true)
{
    const TestSupport::Release& release = Release130();
    const fs::path zip = cache / "cache" / release.ZipName();
    fs::create_directories(zip.parent_path());
    if (cached)
        TestSupport::WriteAll(zip, release.zip);
    else
        fs::remove(zip);
    Installer::InstallJob job;
    job.kind = kind;
    job.version = "1.3.0.0";
    job.zipUrl = cached ? "https://127.0.0.1:9/download/one/releases/1.3.0.0/" + release.ZipName() : ServedZipUrl();
    job.zipFileName = release.ZipName();
    job.zipSize = static_cast<std::int64_t>(release.zip.size());
    job.zipSha256 = TestSupport::Sha256Of(release.zip);
    job.userAgent = "TALVERO-One/1.2.0.0 (Archicad 30; Windows)";
    job.cacheFolder = Core::WideToUtf8(cache / "cache");
    Installer::InstallTarget target;
    target.major = 27;
    target.addOnsFolder = Core::WideToUtf8(folder);
    target.buildPath = release.BuildPathFor(27);
    target.buildSha256 = TestSupport::Sha256Of(release.addOn);
    job.targets.push_back(target);
    return job;
}

// The folder of the system programs the installer runs: the tests' tar.exe
// and curl.exe.
fs::path SystemToolsFolder()
{
    return Core::Utf8ToPath(TALVERO_SYSTEM_TOOLS);
}

class WindowsSwap : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    void Reset()
    {
        fs::remove_all(addOns_);
        fs::create_directories(addOns_);
        fs::create_directories(staged_.parent_path());
        TestSupport::WriteAll(addOns_ / "TALVERO-One.apx", AddOnBytes("1.2.0.0"));
        TestSupport::WriteAll(addOns_ / "TALVERO-One 1.1.0.0.retired", AddOnBytes("1.1.0.0"));
        TestSupport::WriteAll(staged_, newBytes_);
    }

    // Runs the swap in a process of its own (this program, its child test)
    // that ends itself just before `step`; false when it never came there.
    bool StopAt(const std::string& step, bool install) { return StopRunAt(step, install ? "install" : "goback"); }
    bool StopRunAt(const std::string& step, const std::string& which)
    {
        const ScopedEnv swap("TALVERO_TEST_SWAP", which);
        const ScopedEnv stop("TALVERO_TEST_SWAP_STOP", step);
        const ScopedEnv folder("TALVERO_TEST_SWAP_FOLDER", Core::WideToUtf8(addOns_));
        const ScopedEnv staged("TALVERO_TEST_SWAP_STAGED", Core::WideToUtf8(staged_));
        const ScopedEnv system("TALVERO_TEST_SWAP_SYSTEM", Core::WideToUtf8(SystemToolsFolder()));
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring commandLine =
            L"\"" + std::wstring(self) + L"\" --gtest_also_run_disabled_tests --gtest_filter=WindowsSwapChild.*";
        // Its own test output goes to a file, shown when it fails.
        const fs::path logFile = dir_ / "child-output.txt";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE output = ::CreateFileW(logFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = output;
        PROCESS_INFORMATION process{};
        const BOOL started =
            ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
        ::CloseHandle(output);
        if (!started)
            return false;
        ::WaitForSingleObject(process.hProcess, 120000);
        DWORD code = 1;
        ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        if (code != 0) {
            std::string text;
            Platform::ReadFileBytes(logFile, text);
            ADD_FAILURE() << "the swap's process ended with " << code << "; it wrote:\n" << text;
        }
        return code == 0;
    }

    TestSupport::ScratchFolder dir_;
    fs::path addOns_ = dir_ / "Add-Ons";
    fs::path staged_ = dir_ / "staged" / "TALVERO-One.apx";
    std::string newBytes_ = AddOnBytes("1.3.0.0");
};

// The child's part of StopAt: the swap it is given, ended just before the step.
// Disabled: only the child runs it, asked by name.
TEST(WindowsSwapChild, DISABLED_RunsTheSwapItIsGiven)
{
    const std::wstring swap = Variable(L"TALVERO_TEST_SWAP");
    ASSERT_FALSE(swap.empty()) << "WindowsSwap's tests run it in a process of its own, with its swap";
    const std::string stop = Core::WideToUtf8(fs::path(Variable(L"TALVERO_TEST_SWAP_STOP")));
    const fs::path folder(Variable(L"TALVERO_TEST_SWAP_FOLDER"));
    const fs::path staged(Variable(L"TALVERO_TEST_SWAP_STAGED"));
    const TestSupport::ScopedSystemFolder system{fs::path(Variable(L"TALVERO_TEST_SWAP_SYSTEM"))};
    SetSwapStepHookForTesting([stop](std::string_view at) {
        if (at == stop)
            ::TerminateProcess(::GetCurrentProcess(), 0);
    });
    if (swap == L"install") {
        InstallStagedCopy(folder, staged, UpdateCheck::FileSha256Hex(staged), "1.2.0.0");
    } else if (swap == L"goback") {
        SwapAtQuit(folder, "1.2.0.0", "1.1.0.0");
    } else {
        // The installer's install, update or Go Back in a folder the user can
        // write, ended after its file-changing step number `stop`.
        SetSwapStepForTesting([after = std::stoi(stop), done = 0](std::string_view) mutable {
            if (++done == after)
                ::TerminateProcess(::GetCurrentProcess(), 0);
        });
        Installer::InstallJob job =
            swap == L"installer-install"  ? InstallerJob(Installer::InstallKind::Install, folder, staged.parent_path())
            : swap == L"installer-update" ? InstallerJob(Installer::InstallKind::Update, folder, staged.parent_path())
                                          : InstallerGoBack(folder, staged.parent_path());
        Installer::RunInstallJob(job);
        std::printf("the job ended before that step: error \"%s\"\n%s\n", job.error.c_str(), job.log.c_str());
        std::fflush(stdout);
    }
    ::TerminateProcess(::GetCurrentProcess(), 1);
}

// Both swaps with the installed copy loaded: it is renamed aside, never
// replaced or deleted, and the module goes on working under its retired name.
TEST_F(WindowsSwap, ALoadedInstalledCopyIsRenamedAside)
{
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "install" : "Go Back");
        Reset();
        const HMODULE module = ::LoadLibraryW((addOns_ / "TALVERO-One.apx").c_str());
        ASSERT_NE(module, nullptr);
        const std::string reason =
            install ? InstallStagedCopy(addOns_, staged_, UpdateCheck::FileSha256Hex(staged_), "1.2.0.0")
                    : SwapAtQuit(addOns_, "1.2.0.0", "1.1.0.0");
        EXPECT_EQ(reason, "");
        EXPECT_EQ(AddOnsListing(addOns_),
                  install ? "apx 1.3.0.0 | retired 1.1.0.0 | retired 1.2.0.0" : "apx 1.1.0.0 | retired 1.2.0.0");
        EXPECT_NE(::GetProcAddress(module, "GetExportedFuncAddrs"), nullptr);
        std::error_code ec;
        EXPECT_FALSE(fs::remove(addOns_ / RetiredFileName("1.2.0.0"), ec)) << "a loaded module is not deleted";
        ::FreeLibrary(module);
    }
}

// Both swaps with the installed copy held by a process that does not share
// deletion: nothing can rename it, so the swap fails with its reason and the
// folder is exactly as it was; the next run has nothing to finish.
TEST_F(WindowsSwap, AnInstalledCopyHeldWithoutShareDeleteIsLeftAsItWas)
{
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "install" : "Go Back");
        Reset();
        const std::string before = AddOnsListing(addOns_);
        const HANDLE holder = ::CreateFileW((addOns_ / "TALVERO-One.apx").c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        const std::string reason =
            install ? InstallStagedCopy(addOns_, staged_, UpdateCheck::FileSha256Hex(staged_), "1.2.0.0")
                    : SwapAtQuit(addOns_, "1.2.0.0", "1.1.0.0");
        ::CloseHandle(holder);
        EXPECT_NE(reason, "");
        EXPECT_EQ(AddOnsListing(addOns_), before);
        const SwapRepair repair = FinishInterruptedSwap(addOns_);
        EXPECT_EQ(repair.done + repair.problem, "");
        EXPECT_EQ(AddOnsListing(addOns_), before);
    }
}

// Each swap stopped at each of its steps, with the installed copy free or
// loaded (by this process, while the swap's own process runs): the folder
// after the stop, and after the next run's repair.
TEST_F(WindowsSwap, EveryStopIsFinishedOrUndoneByTheNextRun)
{
    for (const TestSupport::SwapStopRow& c : TestSupport::SwapStopRows()) {
        SCOPED_TRACE(std::string(c.install ? "install" : "Go Back") + (c.cannotReplace ? ", loaded" : "") +
                     ", stopped before: " + c.step);
        Reset();
        const HMODULE module = c.cannotReplace ? ::LoadLibraryW((addOns_ / "TALVERO-One.apx").c_str()) : nullptr;
        ASSERT_TRUE(StopAt(c.step, c.install));
        EXPECT_EQ(AddOnsListing(addOns_), c.afterStop);
        {
            const AddOnsFolderLock lock(addOns_, std::chrono::milliseconds(0));
            ASSERT_TRUE(lock.Held());
            const SwapRepair repair = FinishInterruptedSwap(addOns_);
            EXPECT_EQ(repair.problem, "");
        }
        EXPECT_EQ(AddOnsListing(addOns_), c.afterNextRun);
        if (module != nullptr)
            ::FreeLibrary(module);
    }
}

// The installer's Go Back in a folder the user can write, stopped after each
// of its file-changing steps, with the installed copy free or loaded: the
// folder after the stop, and after the next run of the same job.
TEST_F(WindowsSwap, TheInstallersGoBackStoppedAtEachStepIsSettledByItsNextRun)
{
    struct Case {
        bool loaded;
        int stopAfter;
        std::string afterStop;
        std::string settled; // what the next run says it did; empty: nothing to say
    };
    const Case cases[] = {
        {false, 1, "apx 1.2.0.0 | retired 1.1.0.0 | retired 1.2.0.0", ""},
        {false, 2, "apx 1.1.0.0 | retired 1.2.0.0", ""},
        {true, 1, "apx 1.2.0.0 | retired 1.1.0.0 | retired 1.2.0.0", ""},
        {true, 2, "apx 1.2.0.0 | record | retired 1.1.0.0", ""},
        {true, 3, "record | retired 1.1.0.0 | retired 1.2.0.0",
         "Installer: Archicad 27: undid a swap that was stopped: version 1.2.0.0 is installed again"},
        {true, 4, "apx 1.1.0.0 | record | retired 1.2.0.0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loaded ? "loaded, " : "") + "stopped after step " + std::to_string(c.stopAfter));
        Reset();
        const HMODULE module = c.loaded ? ::LoadLibraryW((addOns_ / "TALVERO-One.apx").c_str()) : nullptr;
        ASSERT_TRUE(StopRunAt(std::to_string(c.stopAfter), "installer"));
        EXPECT_EQ(AddOnsListing(addOns_), c.afterStop);
        Installer::InstallJob next = InstallerGoBack(addOns_, staged_.parent_path());
        Installer::RunInstallJob(next);
        EXPECT_EQ(next.error, "") << next.log;
        EXPECT_EQ(next.targets[0].message, "") << next.log;
        EXPECT_EQ(AddOnsListing(addOns_), "apx 1.1.0.0 | retired 1.2.0.0") << next.log;
        if (!c.settled.empty()) {
            EXPECT_NE(next.log.find(c.settled), std::string::npos) << next.log;
        }
        if (module != nullptr)
            ::FreeLibrary(module);
    }
}

// The installer's install and update download the release with the system's
// curl.exe (or find it in the cache), unpack it with its tar.exe and put its
// build in: into an empty folder, over a free installed
// copy in one replacing rename, and over a loaded one, which is renamed aside
// and goes on working; an installed copy held without share-delete stops the
// update with its reason and the folder stays as it was.
TEST_F(WindowsSwap, TheInstallersInstallAndUpdatePutTheUnpackedBuildIn)
{
    TALVERO_REQUIRE_PROGRAM("bsdtar");
    ASSERT_FALSE(Release130().zip.empty());
    const TestSupport::ScopedSystemFolder system(SystemToolsFolder());
    enum class Copy { Free, Loaded, Held };
    struct Case {
        Installer::InstallKind kind;
        Copy copy;
        bool cached;
        std::string after;
        std::string message;
    };
    using K = Installer::InstallKind;
    const Case cases[] = {
        {K::Install, Copy::Free, true, "apx 1.3.0.0", ""},
        {K::Install, Copy::Free, false, "apx 1.3.0.0", ""},
        {K::Update, Copy::Free, true, "apx 1.3.0.0 | retired 1.1.0.0 | retired 1.2.0.0", ""},
        {K::Update, Copy::Loaded, false, "apx 1.3.0.0 | retired 1.1.0.0 | retired 1.2.0.0", ""},
        {K::Update, Copy::Held, true, "apx 1.2.0.0 | retired 1.1.0.0",
         "the copy in Archicad 27 is held open by another program: close it, then try again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind == K::Install ? "install" : "update") +
                     (c.copy == Copy::Loaded ? ", loaded"
                      : c.copy == Copy::Held ? ", held"
                                             : "") +
                     (c.cached ? "" : ", downloaded"));
        Reset();
        if (c.kind == K::Install)
            fs::remove_all(addOns_), fs::create_directories(addOns_);
        const HMODULE module = c.copy == Copy::Loaded ? ::LoadLibraryW((addOns_ / "TALVERO-One.apx").c_str()) : nullptr;
        const HANDLE holder =
            c.copy == Copy::Held ? ::CreateFileW((addOns_ / "TALVERO-One.apx").c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)
                                 : INVALID_HANDLE_VALUE;
        Installer::InstallJob job = InstallerJob(c.kind, addOns_, staged_.parent_path(), c.cached);
        Installer::RunInstallJob(job);
        if (holder != INVALID_HANDLE_VALUE)
            ::CloseHandle(holder);
        EXPECT_EQ(job.error, "") << job.log;
        const std::string fetched =
            c.cached ? "Installer: the zip is in the cache already" : "Installer: downloaded " + Release130().ZipName();
        EXPECT_NE(job.log.find(fetched), std::string::npos) << job.log;
        EXPECT_EQ(job.targets[0].message, c.message) << job.log;
        EXPECT_EQ(AddOnsListing(addOns_), c.after) << job.log;
        EXPECT_FALSE(fs::exists(staged_.parent_path() / "cache" / "install-1.3.0.0" / Release130().BuildPathFor(27)))
            << "the unpack folder is emptied";
        if (module != nullptr) {
            EXPECT_NE(::GetProcAddress(module, "GetExportedFuncAddrs"), nullptr);
            std::error_code ec;
            EXPECT_FALSE(fs::remove(addOns_ / RetiredFileName("1.2.0.0"), ec)) << "a loaded module is not deleted";
            ::FreeLibrary(module);
        }
    }
}

// The installer's install and update in a folder the user can write, stopped
// after each of their file-changing steps, with the installed copy free or
// loaded: the folder after the stop, and after the next run of the same job.
TEST_F(WindowsSwap, TheInstallersInstallAndUpdateStoppedAtEachStepAreSettledByTheirNextRun)
{
    TALVERO_REQUIRE_PROGRAM("bsdtar");
    ASSERT_FALSE(Release130().zip.empty());
    const TestSupport::ScopedSystemFolder system(SystemToolsFolder());
    struct Case {
        bool install;
        bool loaded;
        int stopAfter;
        std::string afterStop;
        std::string settled; // what the next run says it did; empty: nothing to say
    };
    const std::string updated = "apx 1.3.0.0 | retired 1.1.0.0 | retired 1.2.0.0";
    const Case cases[] = {
        {true, false, 1, "new 1.3.0.0", ""},
        {true, false, 2, "apx 1.3.0.0", ""},
        {false, false, 1, "apx 1.2.0.0 | new 1.3.0.0 | retired 1.1.0.0", ""},
        {false, false, 2, "apx 1.2.0.0 | new 1.3.0.0 | retired 1.1.0.0 | retired 1.2.0.0", ""},
        {false, false, 3, updated, ""},
        {false, true, 1, "apx 1.2.0.0 | new 1.3.0.0 | retired 1.1.0.0", ""},
        {false, true, 2, "apx 1.2.0.0 | new 1.3.0.0 | retired 1.1.0.0 | retired 1.2.0.0", ""},
        {false, true, 3, "apx 1.2.0.0 | new 1.3.0.0 | record | retired 1.1.0.0", ""},
        {false, true, 4, "new 1.3.0.0 | record | retired 1.1.0.0 | retired 1.2.0.0",
         "Installer: Archicad 27: finished a swap that was stopped: version 1.3.0.0 is installed"},
        {false, true, 5, "apx 1.3.0.0 | record | retired 1.1.0.0 | retired 1.2.0.0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.install ? "install" : "update") + (c.loaded ? ", loaded" : "") +
                     ", stopped after step " + std::to_string(c.stopAfter));
        Reset();
        if (c.install)
            fs::remove_all(addOns_), fs::create_directories(addOns_);
        const HMODULE module = c.loaded ? ::LoadLibraryW((addOns_ / "TALVERO-One.apx").c_str()) : nullptr;
        const std::string which = c.install ? "installer-install" : "installer-update";
        ASSERT_TRUE(StopRunAt(std::to_string(c.stopAfter), which));
        EXPECT_EQ(AddOnsListing(addOns_), c.afterStop);
        Installer::InstallJob next =
            InstallerJob(c.install ? Installer::InstallKind::Install : Installer::InstallKind::Update, addOns_,
                         staged_.parent_path());
        Installer::RunInstallJob(next);
        EXPECT_EQ(next.error, "") << next.log;
        const bool installedAlready = c.install && c.afterStop.starts_with("apx");
        EXPECT_EQ(next.targets[0].message, installedAlready ? "Archicad 27 has a TALVERO One already" : "") << next.log;
        EXPECT_EQ(AddOnsListing(addOns_), c.install ? "apx 1.3.0.0" : updated) << next.log;
        if (!c.settled.empty()) {
            EXPECT_NE(next.log.find(c.settled), std::string::npos) << next.log;
        }
        if (module != nullptr)
            ::FreeLibrary(module);
    }
}

// The installer's folders and cache come as UTF-8 and stay so on their way to
// the system, whatever its narrow code page holds.
TEST_F(WindowsSwap, TheInstallersGoBackWorksInFoldersBeyondTheCodePage)
{
    const fs::path folder = dir_ / Core::Utf8ToPath("Archicad 27 \u00d8st \u65e5\u672c") / "Add-Ons";
    fs::create_directories(folder);
    TestSupport::WriteAll(folder / "TALVERO-One.apx", AddOnBytes("1.2.0.0"));
    TestSupport::WriteAll(folder / "TALVERO-One 1.1.0.0.retired", AddOnBytes("1.1.0.0"));
    Installer::InstallJob job = InstallerGoBack(folder, dir_ / Core::Utf8ToPath("\u0416 cache"));
    Installer::RunInstallJob(job);
    EXPECT_EQ(job.error, "") << job.log;
    EXPECT_EQ(job.targets[0].message, "") << job.log;
    EXPECT_EQ(AddOnsListing(folder), "apx 1.1.0.0 | retired 1.2.0.0") << job.log;
}

} // namespace
#endif
