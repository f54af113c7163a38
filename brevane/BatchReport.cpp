#include "brevane/BatchReport.hpp"

#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/LocalTime.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace BRV {

namespace {

const std::string Indent(13, ' ');
const std::string Dot = " \xC2\xB7 ";

std::string Slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string DetailOf(const DocumentResult& r)
{
    switch (r.outcome) {
    case DocumentOutcome::Created:
    case DocumentOutcome::Replaced: {
        std::string detail = CountText(static_cast<std::uint64_t>(std::max(r.updated, 0)), "field", "fields");
        if (!r.backupPath.empty()) {
            detail += " \xC2\xB7 old file kept as " + BackupPathForReport(r);
        }
        return detail;
    }
    case DocumentOutcome::Updated: {
        std::string detail = std::to_string(r.updated) + " updated, " + std::to_string(r.unchanged) + " unchanged";
        if (!r.backupPath.empty()) {
            detail += " \xC2\xB7 backup " + BackupPathForReport(r);
        }
        return detail;
    }
    default: return r.reason;
    }
}

} // namespace

std::string CountText(std::uint64_t count, std::string_view singular, std::string_view plural)
{
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string JoinFieldTokens(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names) {
        out += (out.empty() ? "{{" : ", {{") + name + "}}";
    }
    return out;
}

std::string BackupPathForReport(const DocumentResult& result)
{
    const std::string path = Slashed(result.path);
    const std::string backup = Slashed(result.backupPath);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && backup.size() > slash + 1 &&
        backup.compare(0, slash + 1, path, 0, slash + 1) == 0) {
        return backup.substr(slash + 1);
    }
    return backup;
}

std::vector<std::string> DescribeDocumentResult(const BatchResults& results)
{
    static const std::array<const char*, 7> Words = {"Created", "Replaced", "Updated", "Up to date",
                                                     "Skipped", "Failed",   "Not run"};
    std::vector<std::string> lines;
    for (const DocumentResult& r : results.results) {
        const auto outcome = static_cast<std::int32_t>(r.outcome);
        std::string line = outcome >= 0 && outcome < 7 ? Words[static_cast<std::size_t>(outcome)] : "";
        line += std::string(line.size() < 13 ? 13 - line.size() : 1, ' ');
        line += r.name;
        if (const std::string detail = DetailOf(r); !detail.empty()) {
            line += Dot + detail;
        }
        lines.push_back(std::move(line));
        if (!r.missingFields.empty()) {
            lines.push_back(Indent + "no field in the workbook: " + JoinFieldTokens(r.missingFields));
        }
        if (!r.splitFields.empty()) {
            lines.push_back(Indent + "split by formatting, retype each in one go: " + JoinFieldTokens(r.splitFields));
        }
        for (const std::string& problem : r.problems) {
            lines.push_back(Indent + "not updated: " + problem);
        }
    }
    return lines;
}

std::int32_t CountResultsWithOutcome(const BatchResults& results, DocumentOutcome outcome)
{
    return static_cast<std::int32_t>(std::count_if(results.results.begin(), results.results.end(),
                                                   [&](const DocumentResult& r) { return r.outcome == outcome; }));
}

std::int32_t CountResultsToCheck(const BatchResults& results)
{
    return static_cast<std::int32_t>(
        std::count_if(results.results.begin(), results.results.end(), [](const DocumentResult& r) {
            return !r.missingFields.empty() || !r.splitFields.empty() || !r.problems.empty();
        }));
}

std::string SummarizeOutcomes(const BatchResults& results)
{
    static const std::array<const char*, 7> Words = {"created", "replaced", "updated",          "up to date",
                                                     "skipped", "failed",   "not run (stopped)"};
    std::string out;
    for (auto outcome = static_cast<std::int32_t>(DocumentOutcome::Created);
         outcome <= static_cast<std::int32_t>(DocumentOutcome::NotRun); ++outcome) {
        const std::int32_t count = CountResultsWithOutcome(results, static_cast<DocumentOutcome>(outcome));
        if (count > 0) {
            out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + Words[static_cast<std::size_t>(outcome)];
        }
    }
    return out.empty() ? "No documents" : out;
}

std::string LocalTimeText(const char* format)
{
    std::tm local{};
    if (!Platform::ToLocalTime(Platform::WallClockNow(), local)) {
        return {};
    }
    char buffer[32];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
#pragma GCC diagnostic pop
    return std::string(buffer, n);
}

std::string NowTimestampText()
{
    return LocalTimeText("%Y-%m-%d %H:%M");
}

std::string TodayDateText()
{
    return LocalTimeText("%Y-%m-%d");
}

std::string WriteBatchReport(const std::string& folder, std::string_view kind, const std::vector<std::string>& lines)
{
    const std::string base = "BRV " + std::string(kind) + " Report " + LocalTimeText("%Y-%m-%d %H.%M");
    std::string content = "\xEF\xBB\xBF";
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    const std::filesystem::path dir = std::filesystem::path(folder);
    for (int n = 1; n <= 99; ++n) {
        const std::string name = n == 1 ? base + ".txt" : base + " (" + std::to_string(n) + ").txt";
        const std::filesystem::path path = dir / std::filesystem::path(name);
        if (Platform::EntryExists(path)) {
            continue;
        }
        const std::error_code error = Platform::CreateFileExclusive(path, content);
        if (error == std::errc::file_exists) {
            continue; // taken since the test
        }
        return error ? std::string() : path.string();
    }
    return {};
}

} // namespace BRV
