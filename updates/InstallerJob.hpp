#pragma once
// One request of the installer for the other Archicad versions, run as a job
// on the add-on's worker: download and unpack the release (install, update),
// check each build against the signed manifest, put it straight into every
// writable Add-Ons folder and gather the others into one administrator step,
// then read every folder again and write the result lines. The job writes only
// into its own record; the completion reads it on the main thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Updates::Installer {

enum class InstallKind : std::int32_t {
    Install = 0,
    Update = 1,
    GoBack = 2,
};

struct InstallTarget {
    int major = 0;
    std::string addOnsFolder;
    std::string buildPath; // the build inside the zip, "/" between components
    std::string buildSha256;
    std::string message; // empty while the folder is fine
    std::string fromVersion;
    std::string goBackVersion;
    bool nothingToDo = false;
};

struct InstallJob {
    InstallKind kind = InstallKind::Install;
    std::string version;
    std::string zipUrl;
    std::string zipFileName;
    std::int64_t zipSize = 0;
    std::string zipSha256;
    std::string cacheFolder;
    std::string userAgent;
    std::vector<InstallTarget> targets;
    std::string error;
    std::string log; // lines joined by LF
};

void RunInstallJob(InstallJob& job);
std::string DownloadRelease(InstallJob& job, const std::filesystem::path& zipPath);
std::string UnzipRelease(const std::filesystem::path& zipPath, const std::filesystem::path& folder);
std::string CheckBuildAgainstManifest(const std::filesystem::path& build, const InstallTarget& target);
void AppendJobLog(InstallJob& job, const std::string& line);
// The lines of an administrator log into the job log: each without its CR and
// trailing blanks, empty ones skipped, at most 200.
void AppendAdministratorLog(InstallJob& job, std::string_view bytes);
// The administrator step's log into the job log, when it was written after
// `notBefore` (an older log is another run's).
void ReadAdministratorLog(InstallJob& job, const std::filesystem::path& path,
                          std::filesystem::file_time_type notBefore = std::filesystem::file_time_type::min());
// The program's exit code; -1 when it could not start or was ended after `limit`.
int RunSystemTool(const std::filesystem::path& program, const std::string& arguments, std::chrono::milliseconds limit);
// Where the elevated step writes its log: inside the first Add-Ons folder it
// changes, which ordinary users can't write (so nobody can plant a link there
// for the elevated command to write through).
std::filesystem::path AdministratorLogPath(const std::string& addOnsFolder);

} // namespace Updates::Installer
