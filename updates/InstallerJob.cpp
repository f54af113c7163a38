#include "updates/InstallerJob.hpp"

#include "core/FileIO.hpp"
#include "core/Version.hpp"
#include "platform/Clock.hpp"
#include "platform/LocalTime.hpp"
#include "platform/Process.hpp"
#include "updates/AdministratorStep.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/VersionBlock.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

namespace Updates::Installer {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kCurlLimit = 360000ms;
constexpr auto kTarLimit = 300000ms;
constexpr auto kAdministratorLimit = 300000ms;
constexpr int kMaxAdministratorLines = 200;

std::string Sha256Of(const fs::path& path)
{
    return UpdateCheck::FileSha256Hex(path);
}

std::string LocalTimeText()
{
    const std::time_t now = Platform::WallClockNow();
    std::tm local{};
    if (!Platform::ToLocalTime(now, local))
        return {};
    char text[32];
    return std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) > 0 ? text : std::string();
}

void EmptyFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void WriteResultLine(const InstallJob& job, const InstallTarget& target, const std::string& toVersion)
{
    const fs::path folder = fs::path(job.cacheFolder).parent_path() / ("Archicad " + std::to_string(target.major));
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string line = "admin|" + target.fromVersion + "|" + toVersion + "|" + LocalTimeText() + "\n";
    (void)Core::WriteFileAtomic((folder / "last-swap.txt").string(), line);
}

} // namespace

std::string QuoteArg(const std::string& text)
{
    return "\"" + text + "\"";
}

fs::path AdministratorLogPath(const std::string& addOnsFolder)
{
    return fs::path(addOnsFolder) / "TALVERO-One-as-administrator.log";
}

void AppendJobLog(InstallJob& job, const std::string& line)
{
    if (!job.log.empty())
        job.log += '\n';
    job.log += line;
}

int RunSystemTool(const fs::path& program, const std::string& arguments, std::chrono::milliseconds limit)
{
    if (program.empty())
        return -1;
    Platform::ProcessStart start;
    start.program = program.string();
    start.commandLine = QuoteArg(program.string()) + " " + arguments;
    const std::optional<int> code = Platform::RunProcess(start, limit);
    return code ? *code : -1;
}

std::string DownloadRelease(InstallJob& job, const fs::path& zipPath)
{
    std::error_code ec;
    fs::create_directories(zipPath.parent_path(), ec);
    if (fs::exists(zipPath, ec) && Sha256Of(zipPath) == job.zipSha256) {
        AppendJobLog(job, "Installer: the zip is in the cache already");
        return {};
    }
    const fs::path part = zipPath.parent_path() / (job.zipFileName + "-installer.part");
    fs::remove(part, ec);
    // Redirects are not followed: the zip comes from where the signed
    // manifest says, over the manifest's own scheme.
    std::string args = "--fail --silent --show-error --connect-timeout 30 --max-time 300 --retry 1";
    if (job.zipUrl.starts_with("https://"))
        args += " --proto =https";
    args += " -A " + QuoteArg(job.userAgent) + " -o " + QuoteArg(part.string()) + " " + QuoteArg(job.zipUrl);
    const int code = RunSystemTool(UpdateDownload::SystemProgram("curl.exe"), args, kCurlLimit);
    if (code != 0)
        return "the download failed (curl " + std::to_string(code) + ")";
    const std::uintmax_t size = fs::file_size(part, ec);
    if (ec || static_cast<std::int64_t>(size) != job.zipSize)
        return "the zip has the wrong size";
    if (Sha256Of(part) != job.zipSha256)
        return "the zip does not match the signed manifest";
    std::string error;
    if (!RenameReplacing(part, zipPath, error))
        return "could not keep the zip";
    AppendJobLog(job, "Installer: downloaded " + job.zipFileName);
    return {};
}

std::string UnzipRelease(const fs::path& zipPath, const fs::path& folder)
{
    EmptyFolder(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const int code =
        RunSystemTool(UpdateDownload::SystemProgram("tar.exe"),
                      "-x -f " + QuoteArg(zipPath.string()) + " -C " + QuoteArg(folder.string()), kTarLimit);
    return code == 0 ? std::string() : "could not unzip";
}

std::string CheckBuildAgainstManifest(const fs::path& build, const InstallTarget& target)
{
    std::error_code ec;
    if (!fs::exists(build, ec))
        return "the zip has no build for Archicad " + std::to_string(target.major);
    if (Sha256Of(build) == target.buildSha256)
        return {};
    return "the build for Archicad " + std::to_string(target.major) + " does not match the signed manifest";
}

void AppendAdministratorLog(InstallJob& job, std::string_view bytes)
{
    int added = 0;
    std::size_t at = 0;
    while (added < kMaxAdministratorLines && at < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        AppendJobLog(job, "Installer: as administrator: " + std::string(line));
        ++added;
    }
}

void ReadAdministratorLog(InstallJob& job, const fs::path& path, fs::file_time_type notBefore)
{
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec || written < notBefore)
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    AppendAdministratorLog(job, bytes.str());
}

void RunInstallJob(InstallJob& job)
{
    const fs::path cache(job.cacheFolder);
    fs::path unpack;
    if (job.kind != InstallKind::GoBack) {
        if (job.cacheFolder.empty()) {
            job.error = "the installer has no cache folder";
            return;
        }
        const fs::path zip = cache / job.zipFileName;
        job.error = DownloadRelease(job, zip);
        if (!job.error.empty())
            return;
        unpack = cache / ("install-" + job.version);
        job.error = UnzipRelease(zip, unpack);
        if (!job.error.empty()) {
            EmptyFolder(unpack);
            return;
        }
    }
    std::error_code ec;
    fs::create_directories(cache, ec);

    AdministratorPlan plan;
    plan.systemFolder = AdministratorSystemFolder();
    std::vector<InstallTarget*> elevated;
    std::string labels;
    const auto elevate = [&](InstallTarget& target) {
        if (plan.logPath.empty())
            plan.logPath = AdministratorLogPath(target.addOnsFolder).string();
        elevated.push_back(&target);
        labels += labels.empty() ? "Archicad " + std::to_string(target.major) : " and " + std::to_string(target.major);
    };

    for (InstallTarget& target : job.targets) {
        const std::string label = "Archicad " + std::to_string(target.major);
        const std::string shortLabel = std::to_string(target.major);
        const fs::path folder(target.addOnsFolder);
        const bool writable = IsFolderWritable(folder);
        // One swap at a time in a folder; one stopped halfway there is finished first.
        std::optional<AddOnsFolderLock> lock;
        if (writable) {
            lock.emplace(folder, std::chrono::seconds(10));
            if (!lock->Held()) {
                target.message = "another Archicad is changing the Add-Ons folder of " + label;
                continue;
            }
            if (const std::string repaired = FinishInterruptedSwap(folder).LogText(); !repaired.empty())
                AppendJobLog(job, "Installer: " + label + ": " + repaired);
        }
        const InstalledCopy copy = InstalledCopyInfo(folder);
        if (job.kind == InstallKind::GoBack) {
            if (!copy.found || copy.version.empty()) {
                target.message = "the copy in " + label + " can\u2019t be read";
                continue;
            }
            target.fromVersion = copy.version;
            if (writable) {
                target.message = SwapAtQuit(folder, target.fromVersion, target.goBackVersion);
            } else {
                plan.goBackFolders.push_back({shortLabel, target.addOnsFolder, RetiredFileName(target.fromVersion),
                                              RetiredFileName(target.goBackVersion)});
                elevate(target);
            }
            continue;
        }
        std::string buildPath = target.buildPath;
        const fs::path build = unpack / fs::path(buildPath);
        target.message = CheckBuildAgainstManifest(build, target);
        if (!target.message.empty())
            continue;
        if (job.kind == InstallKind::Install) {
            if (copy.found) {
                target.message = label + " has a TALVERO One already";
                continue;
            }
        } else {
            if (InstalledCopyMatches(folder, target.buildSha256)) {
                target.nothingToDo = true;
                continue;
            }
            if (!copy.found) {
                target.message = label + " has no TALVERO One to update";
                continue;
            }
            if (copy.version.empty()) {
                target.message = "the copy in " + label + " can\u2019t be read";
                continue;
            }
            if (Core::CompareVersions(copy.version, job.version) >= 0) {
                target.nothingToDo = true;
                continue;
            }
            target.fromVersion = copy.version;
        }
        const std::vector<std::string> remove = RetiredCopiesToRemove(copy.retired, target.fromVersion, job.version);
        if (writable) {
            target.message = InstallStagedCopy(folder, build, target.buildSha256, target.fromVersion);
            if (target.message.empty())
                DeleteRetiredCopies(folder, remove);
        } else {
            AdminInstallFolder entry{shortLabel,
                                     target.addOnsFolder,
                                     build.string(),
                                     target.buildSha256,
                                     target.fromVersion.empty() ? std::string() : RetiredFileName(target.fromVersion),
                                     {}};
            for (const std::string& v : remove)
                entry.retiredNamesToDelete.push_back(RetiredFileName(v));
            plan.installFolders.push_back(entry);
            elevate(target);
        }
    }

    if (!elevated.empty()) {
        std::string text = PlanAdministratorStep(plan);
        if (text.empty()) {
            const fs::file_time_type started = fs::file_time_type::clock::now();
            const std::string command = BuildAdministratorCommand(plan);
            AppendJobLog(job, "Installer: asks for an administrator for " + labels + " (" +
                                  std::to_string(command.size()) + " characters)");
            text = RunAdministratorStep(command, kAdministratorLimit);
            // The log is read where the elevated command wrote it, and only
            // when this run wrote it.
            ReadAdministratorLog(job, plan.logPath, started - 2s);
        }
        if (!text.empty()) {
            AppendJobLog(job, "Installer: the administrator step: " + text);
            for (InstallTarget* target : elevated)
                target->message = text;
        }
    }

    for (InstallTarget& target : job.targets) {
        if (!target.message.empty() || target.nothingToDo)
            continue;
        const std::string label = "Archicad " + std::to_string(target.major);
        const fs::path folder(target.addOnsFolder);
        std::string toVersion;
        if (job.kind == InstallKind::GoBack) {
            toVersion = target.goBackVersion;
            if (InstalledCopyInfo(folder).version != target.goBackVersion)
                target.message = "version " + target.goBackVersion + " did not come back in " + label;
        } else {
            toVersion = job.version;
            if (!InstalledCopyMatches(folder, target.buildSha256))
                target.message = "the copy in " + label + " was not replaced";
        }
        if (target.message.empty() && !target.fromVersion.empty())
            WriteResultLine(job, target, toVersion);
    }
    if (!unpack.empty())
        EmptyFolder(unpack);
}

} // namespace Updates::Installer
