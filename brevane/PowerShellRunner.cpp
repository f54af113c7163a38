/*
 * Runs PowerShell as a child process and builds the zip calls on top of that, with RunHidden as
 * the one place where a child is started, watched and ended. Paths reach the scripts through
 * environment variables or a list file, so they need no quoting. A group of pairs is tried in a
 * single run first and falls back to one run for each pair when that fails. The time limit counts
 * for each run anew, so a group that falls back can take several times the limit.
 */
#include "brevane/PowerShellRunner.hpp"

#include "brevane/FileNamePattern.hpp"
#include "brevane/WordPackage.hpp"
#include "core/Base64.hpp"
#include "core/Text.hpp"
#include "platform/KnownFolders.hpp"
#include "platform/Process.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace BRV {

namespace {
// The longest wait before the cancel flag and the deadline are looked at again.
constexpr auto kPollStep = std::chrono::milliseconds(25);
} // namespace

std::string FindPowerShell()
{
    const std::optional<std::filesystem::path> system = Platform::SystemFolder();
    // Without a system folder the bare name leaves finding the program to the system's own search.
    if (!system || system->empty())
        return "powershell.exe";
    std::filesystem::path program = *system / "WindowsPowerShell" / "v1.0" / "powershell.exe";
    return "\"" + Core::WideToUtf8(program.make_preferred()) + "\"";
}

RunReport RunHidden(const std::string& commandLine, const ChildEnvironment& environment, const ChildLimits& limits)
{
    RunReport report;
    // The report's defaults, NotStarted and exit code -1, stand for an empty command line and for
    // a failed start.
    if (commandLine.empty())
        return report;
    Platform::ProcessStart start;
    start.commandLine = commandLine;
    start.environment = Platform::EnvironmentWith(environment);
    std::optional<Platform::ChildProcess> child = Platform::ChildProcess::Start(start);
    if (!child)
        return report;
    // A steady clock keeps the deadline in place when the wall clock is changed.
    const auto deadline = std::chrono::steady_clock::now() + limits.timeLimit;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // With 10 ms left this waits 10 ms, with 500 ms left 25 ms, and past the deadline 0. The
        // exit code is asked for before the cancel flag and the deadline, so a child that has
        // ended is reported by its code even if a cancel came meanwhile.
        const std::optional<int> code = child->Wait(std::max(std::chrono::milliseconds(0), std::min(left, kPollStep)));
        if (code) {
            report.exitCode = *code;
            report.outcome = *code == 0 ? RunOutcome::Ok : RunOutcome::Failed;
            return report;
        }
        if (limits.cancel != nullptr && limits.cancel->load()) {
            child->Terminate(1);
            // Gives the ended child up to five seconds to be gone, so that files it held can be
            // cleared or written again; the exit code stays -1.
            child->Wait(std::chrono::seconds(5));
            report.outcome = RunOutcome::Cancelled;
            return report;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            child->Terminate(1);
            child->Wait(std::chrono::seconds(5));
            report.outcome = RunOutcome::TimedOut;
            return report;
        }
    }
}

std::string EncodedCommandLine(const std::string& script)
{
    std::string utf16;
    utf16.reserve(script.size() * 2);
    // A zero byte after each character makes UTF-16LE for ASCII only: "A" becomes 41 00, while a
    // UTF-8 sequence would turn into several wrong characters.
    for (char c : script) {
        utf16 += c;
        utf16 += '\0';
    }
    return FindPowerShell() + " -NoProfile -NonInteractive -EncodedCommand " + Core::Base64Encode(utf16);
}

RunReport RunPowerShellScript(const std::string& script, const ChildEnvironment& environment, const ChildLimits& limits)
{
    return RunHidden(EncodedCommandLine(script), environment, limits);
}

RunReport ZipWithPowerShell(const std::string& method, const std::string& from, const std::string& to,
                            const ChildLimits& limits)
{
    // The method name becomes part of the command itself, so it must be a fixed name and not
    // outside input.
    const std::string commandLine = FindPowerShell() +
                                    " -NoProfile -NonInteractive -Command \"Add-Type -Assembly "
                                    "System.IO.Compression.FileSystem; [System.IO.Compression.ZipFile]::" +
                                    method + "($env:BRV_ZIP_FROM, $env:BRV_ZIP_TO)\"";
    return RunHidden(commandLine, {{"BRV_ZIP_FROM", from}, {"BRV_ZIP_TO", to}}, limits);
}

namespace {

// The script that makes one ZipFile call (`method`) for each pair of lines of
// the list BRV_PACK_LIST; with $ErrorActionPreference at Stop, the first call
// that fails ends the run with exit code 1.
std::string PairsScript(const std::string& method)
{
    // Four lines give the calls for $i = 0 and 2; the test on $i + 1 keeps a last line without a
    // partner from being used.
    return "$ErrorActionPreference = 'Stop'\r\n"
           "Add-Type -Assembly System.IO.Compression.FileSystem\r\n"
           "$lines = [System.IO.File]::ReadAllLines($env:BRV_PACK_LIST, [System.Text.Encoding]::UTF8)\r\n"
           "for ($i = 0; $i + 1 -lt $lines.Length; $i += 2) {\r\n"
           "  [System.IO.Compression.ZipFile]::" +
           method +
           "($lines[$i], $lines[$i + 1])\r\n"
           "}\r\n"
           "exit 0\r\n";
}

RunReport ZipPairsWithPowerShell(const std::string& method,
                                 const std::vector<std::pair<std::string, std::string>>& pairs,
                                 const std::string& listPath, const ChildLimits& limits)
{
    RunReport refused;
    refused.outcome = RunOutcome::Failed;
    std::string list;
    for (const auto& [from, to] : pairs) {
        for (const std::string* path : {&from, &to}) {
            // A line break inside a path would shift the lines after it and pair the wrong paths.
            if (path->empty() || path->find_first_of("\r\n") != std::string::npos)
                return refused;
            list += *path;
            list += '\n';
        }
    }
    if (!WriteWholeFile(listPath, list))
        return refused;
    return RunPowerShellScript(PairsScript(method), {{"BRV_PACK_LIST", listPath}}, limits);
}

} // namespace

// Clears no target and tries nothing twice, so a failure doesn't tell which pair it was.
RunReport PackFoldersWithPowerShell(const std::vector<std::pair<std::string, std::string>>& pairs,
                                    const std::string& listPath, const ChildLimits& limits)
{
    return ZipPairsWithPowerShell("CreateFromDirectory", pairs, listPath, limits);
}

RunReport UnpackArchivesWithPowerShell(const std::vector<std::pair<std::string, std::string>>& pairs,
                                       const std::string& listPath, const ChildLimits& limits)
{
    return ZipPairsWithPowerShell("ExtractToDirectory", pairs, listPath, limits);
}

namespace {

// The ZipFile call `method` for each of a group's pairs, by one run, and each
// pair's report; when that run fails, each pair is done again by a run of
// its own after `clear` has emptied what the group's run left of its target.
std::vector<RunReport> ZipGroupWithPowerShell(const std::string& method,
                                              const std::vector<std::pair<std::string, std::string>>& pairs,
                                              const std::string& listPath, const ChildLimits& limits,
                                              void (*clear)(const std::string& to))
{
    // A single pair needs no list file, and its report is already its own.
    if (pairs.size() == 1)
        return {ZipWithPowerShell(method, pairs[0].first, pairs[0].second, limits)};
    if (pairs.empty())
        return {};
    const RunReport run = ZipPairsWithPowerShell(method, pairs, listPath, limits);
    std::vector<RunReport> reports(pairs.size(), run);
    // A success, timeout, cancel or failed start is passed on as every pair's report, without
    // further runs. Failed also covers a list that was refused or couldn't be written, so those
    // pairs still get their own runs, which need no list.
    if (run.outcome != RunOutcome::Failed)
        return reports;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        // Pairs the group's run had finished are done again too, and their leftovers would make
        // the ZipFile call fail on existing files. If the second of three pairs is bad, just its
        // report ends as Failed.
        clear(pairs[k].second);
        reports[k] = ZipWithPowerShell(method, pairs[k].first, pairs[k].second, limits);
    }
    return reports;
}

void RemoveArchive(const std::string& archive)
{
    // Errors are dropped: a missing archive is fine, and one that can't be removed shows up as the
    // ZipFile call's failure.
    std::error_code ec;
    std::filesystem::remove(Core::Utf8ToPath(archive), ec);
}

void RemoveFolder(const std::string& folder)
{
    std::error_code ec;
    // Takes the folder with all its content, whoever put it there; ExtractToDirectory creates it
    // again.
    std::filesystem::remove_all(Core::Utf8ToPath(folder), ec);
}

} // namespace

std::vector<RunReport> PackGroupWithPowerShell(const std::vector<std::pair<std::string, std::string>>& pairs,
                                               const std::string& listPath, const ChildLimits& limits)
{
    // CreateFromDirectory doesn't overwrite an existing archive.
    for (const auto& pair : pairs)
        RemoveArchive(pair.second);
    return ZipGroupWithPowerShell("CreateFromDirectory", pairs, listPath, limits, RemoveArchive);
}

std::vector<RunReport> UnpackGroupWithPowerShell(const std::vector<std::pair<std::string, std::string>>& pairs,
                                                 const std::string& listPath, const ChildLimits& limits)
{
    // Nothing is cleared before the first run, so a folder already holding a file of the archive
    // makes it fail; a single pair then gets no second try.
    return ZipGroupWithPowerShell("ExtractToDirectory", pairs, listPath, limits, RemoveFolder);
}

std::string RunFailureDetail(const RunReport& report, const ChildLimits& limits)
{
    switch (report.outcome) {
    case RunOutcome::TimedOut: {
        const auto ms = limits.timeLimit.count();
        char seconds[32];
        // 120000 ms reads "120", 1500 ms "1.5"; the limits must be those the run was given, as the
        // report doesn't carry them.
        if (ms % 1000 == 0)
            std::snprintf(seconds, sizeof seconds, "%lld", static_cast<long long>(ms / 1000));
        else
            std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(ms) / 1000.0);
        return std::string(" (PowerShell didn't finish within ") + seconds + " s)";
    }
    case RunOutcome::Cancelled: return " (stopped)";
    case RunOutcome::NotStarted: return " (PowerShell couldn't be started)";
    default: return {};
    }
}

std::string QuoteFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    // A path ending in a separator gives an empty name.
    return QuoteName(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace BRV
