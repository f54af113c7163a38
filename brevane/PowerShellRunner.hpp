#pragma once
// Windows PowerShell as the Word packages' zip tool: the program's place, a
// hidden run with a time limit that a cancel ends early, a script sent as an
// encoded command, and the two ZipFile calls, whose paths travel in the
// child's own environment block, never on its command line.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BRV {

// What may end a run before PowerShell does: its time limit, and a cancel
// flag (the batch's) looked at while it runs.
struct ChildLimits {
    std::chrono::milliseconds timeLimit = std::chrono::minutes(2);
    const std::atomic<bool>* cancel = nullptr;
};

enum class RunOutcome : std::int32_t {
    Ok = 0,         // ended with exit code 0
    Failed = 1,     // ended with another exit code
    NotStarted = 2, // couldn't be started
    TimedOut = 3,   // ended by us after the time limit
    Cancelled = 4,  // ended by us on a cancel
};

struct RunReport {
    RunOutcome outcome = RunOutcome::NotStarted;
    int exitCode = -1;
    bool ok() const { return outcome == RunOutcome::Ok; }
};

using ChildEnvironment = std::vector<std::pair<std::string, std::string>>;

// The program part of a PowerShell command line: the system folder's
// WindowsPowerShell\v1.0\powershell.exe in double quotes, or the bare name.
std::string FindPowerShell();

// Runs the command line without a window, with this process's environment
// plus `environment`, and waits for it within the limits; a child still
// running at the time limit or on a cancel is ended.
RunReport RunHidden(const std::string& commandLine, const ChildEnvironment& environment, const ChildLimits& limits);

// The script (ASCII) as "-EncodedCommand": Base64 of its UTF-16LE form.
std::string EncodedCommandLine(const std::string& script);
RunReport RunPowerShellScript(const std::string& script, const ChildEnvironment& environment,
                              const ChildLimits& limits);

// [System.IO.Compression.ZipFile]::<method>(from, to), method
// "ExtractToDirectory" or "CreateFromDirectory".
RunReport ZipWithPowerShell(const std::string& method, const std::string& from, const std::string& to,
                            const ChildLimits& limits);

// [System.IO.Compression.ZipFile]::CreateFromDirectory for each (folder,
// archive) pair in turn, in one PowerShell run: the pairs travel in the list
// file `listPath` (written here, a line for each path), named by the variable
// BRV_PACK_LIST. The run ends at the first pair that fails; a path that can't
// stand on a line of the list fails the call before anything starts.
RunReport PackFoldersWithPowerShell(const std::vector<std::pair<std::string, std::string>>& pairs,
                                    const std::string& listPath, const ChildLimits& limits);
// The same with ExtractToDirectory for each (archive, folder) pair.
RunReport UnpackArchivesWithPowerShell(const std::vector<std::pair<std::string, std::string>>& pairs,
                                       const std::string& listPath, const ChildLimits& limits);

// A group's (folder, archive) pairs packed by one run (the list in
// `listPath`; ZipWithPowerShell for a single pair), and each pair's report;
// an archive left from before is removed first. When the group's run fails,
// each pair is packed again by a run of its own, its archive removed before,
// so that a failure is the one pair's.
std::vector<RunReport> PackGroupWithPowerShell(const std::vector<std::pair<std::string, std::string>>& pairs,
                                               const std::string& listPath, const ChildLimits& limits);
// The same for a group's (archive, folder) pairs unpacked: when the group's
// run fails, each folder is emptied of what that run left before its own run.
std::vector<RunReport> UnpackGroupWithPowerShell(const std::vector<std::pair<std::string, std::string>>& pairs,
                                                 const std::string& listPath, const ChildLimits& limits);

// Why a run that didn't end well ended, as a parenthesis for a message:
// " (PowerShell didn't finish within 120 s)", " (stopped)", " (PowerShell
// couldn't be started)", or "" for an exit code.
std::string RunFailureDetail(const RunReport& report, const ChildLimits& limits);

// The file name of the path in curly quotes.
std::string QuoteFileName(const std::string& path);

} // namespace BRV
