/*
 * Turns the results of a batch into text and saves that text. DescribeDocumentResult builds the
 * lines for each document from its outcome, detail and problem lists, while SummarizeOutcomes and
 * the counting functions condense the same results. WriteBatchReport stores finished lines in a
 * file whose name carries the local time. A backup is named relative to its document's folder
 * where the two share a root, which BackupPathForReport works out from paths cut into root and
 * names.
 */
#include "brevane/BatchReport.hpp"

#include "core/Text.hpp"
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

// As wide as the outcome column in DescribeDocumentResult, so that extra lines start below the
// document's name. The 13 used there has to change with this one.
const std::string Indent(13, ' ');
const std::string Dot = " \xC2\xB7 ";

std::string Slashed(std::string text)
{
    // A backslash is plain ASCII and never a byte inside a longer UTF-8 character, so replacing
    // byte by byte is enough.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// A path with "/" separators cut into its root (a drive "C:", a share
// "//server/share", "/" or nothing) and the names below it.
struct PathPieces {
    std::string root;
    std::vector<std::string> names;
};

PathPieces PiecesOf(std::string_view path)
{
    PathPieces pieces;
    std::size_t from = 0;
    // Needs an ASCII letter before the colon. "C:/Jobs/A.docx" gives the root "C:" and the names
    // Jobs and A.docx.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        pieces.root = std::string(path.substr(0, 2));
        from = 2;
    } else if (path.substr(0, 2) == "//") {
        // The server and the share together name the drive.
        std::size_t end = path.find('/', 2);
        // "//server/share/Jobs" is cut at the slash after share, which leaves the root
        // "//server/share". Without a share, or with nothing after it, the whole path becomes the
        // root.
        end = end == std::string_view::npos ? path.size() : path.find('/', end + 1);
        end = end == std::string_view::npos ? path.size() : end;
        pieces.root = std::string(path.substr(0, end));
        from = end;
    } else if (!path.empty() && path[0] == '/') {
        pieces.root = "/";
    }
    while (from < path.size()) {
        std::size_t slash = path.find('/', from);
        slash = slash == std::string_view::npos ? path.size() : slash;
        // Leading, doubled and trailing slashes give empty pieces, which are dropped: "/a//b/"
        // yields a and b.
        if (slash > from) {
            pieces.names.emplace_back(path.substr(from, slash - from));
        }
        from = slash + 1;
    }
    return pieces;
}

std::string DetailOf(const DocumentResult& r)
{
    switch (r.outcome) {
    case DocumentOutcome::Created:
    case DocumentOutcome::Replaced: {
        // A negative count would become a huge number in the unsigned cast, so it is raised to 0
        // first.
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
    // The other outcomes carry their detail in reason. When that is empty, the caller leaves out
    // the dot too.
    default: return r.reason;
    }
}

} // namespace

std::string CountText(std::uint64_t count, std::string_view singular, std::string_view plural)
{
    // Only a count of 1 takes the singular, so 0 gives "0 fields".
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string JoinFieldTokens(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names) {
        // The names Client and City give "{{Client}}, {{City}}"; an empty list gives an empty
        // string.
        out += (out.empty() ? "{{" : ", {{") + name + "}}";
    }
    return out;
}

std::string BackupPathForReport(const DocumentResult& result)
{
    const std::string backup = Slashed(result.backupPath);
    const PathPieces document = PiecesOf(Slashed(result.path));
    const PathPieces kept = PiecesOf(backup);
    // No relative path leads from one drive or share to another, and a document path without names
    // has no folder to start from. Both cases show the full backup path.
    if (!Core::AsciiEqualIgnoringCase(document.root, kept.root) || document.names.empty()) {
        return backup;
    }
    // The document's folder is every name but its file name.
    const std::size_t folder = document.names.size() - 1;
    std::size_t common = 0;
    // Stops at the document's folder, so its file name is never taken for a shared folder. Case is
    // ignored for ASCII letters only.
    while (common < folder && common < kept.names.size() &&
           Core::AsciiEqualIgnoringCase(document.names[common], kept.names[common])) {
        ++common;
    }
    std::string relative;
    // One step up for each document folder that isn't shared, then down to the backup. For
    // C:/Jobs/A/Doc.docx and C:/Jobs/Kept/Doc.docx, common is 1 and folder is 2, which gives
    // "../Kept/Doc.docx".
    for (std::size_t up = common; up < folder; ++up) {
        relative += "../";
    }
    for (std::size_t k = common; k < kept.names.size(); ++k) {
        relative += kept.names[k];
        relative += k + 1 < kept.names.size() ? "/" : "";
    }
    // When each name of the backup path was matched, nothing is left to name below the shared
    // folder, so the full path is returned.
    return common == kept.names.size() ? backup : relative;
}

std::vector<std::string> DescribeDocumentResult(const BatchResults& results)
{
    // Indexed by the value of DocumentOutcome, so the order must follow the enum, as in
    // SummarizeOutcomes.
    static const std::array<const char*, 7> Words = {"Created", "Replaced", "Updated", "Up to date",
                                                     "Skipped", "Failed",   "Not run"};
    std::vector<std::string> lines;
    for (const DocumentResult& r : results.results) {
        const auto outcome = static_cast<std::int32_t>(r.outcome);
        std::string line = outcome >= 0 && outcome < 7 ? Words[static_cast<std::size_t>(outcome)] : "";
        // Pads the word to 13 characters, so "Created" gets 6 spaces. A word of 13 or more would
        // still be parted from the name by one.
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
        if (!r.unfillableFields.empty()) {
            lines.push_back(Indent + "can't be filled where it stands, retype each as plain text: " +
                            JoinFieldTokens(r.unfillableFields));
        }
        if (r.unreadableParts > 0) {
            lines.push_back(Indent + "not read, left as it was: " +
                            CountText(static_cast<std::uint64_t>(r.unreadableParts), "part", "parts") +
                            " naming Word's namespace in more than one way");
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
            // The outcome plays no part here, and a document with several of these troubles counts
            // once.
            return !r.missingFields.empty() || !r.splitFields.empty() || !r.problems.empty() ||
                   !r.unfillableFields.empty() || r.unreadableParts > 0;
        }));
}

std::string SummarizeOutcomes(const BatchResults& results)
{
    static const std::array<const char*, 7> Words = {"created", "replaced", "updated",          "up to date",
                                                     "skipped", "failed",   "not run (stopped)"};
    std::string out;
    // The enum's order is the order of the parts, and outcomes without documents are left out. Two
    // created and one failed give "2 created, 1 failed".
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
    // strftime returns 0 when the text doesn't fit, so a format that needs more room gives an
    // empty string. The longest format used here fills 16 characters.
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
    // A dot parts hours and minutes because a Windows file name can't hold a colon. The name is
    // exact to the minute only, so runs within the same minute rely on the numbering below.
    const std::string base = "BRV " + std::string(kind) + " Report " + LocalTimeText("%Y-%m-%d %H.%M");
    // A UTF-8 byte order mark, by which text editors recognize the encoding.
    std::string content = "\xEF\xBB\xBF";
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    const std::filesystem::path dir = Core::Utf8ToPath(folder);
    for (int n = 1; n <= 99; ++n) {
        const std::string name = n == 1 ? base + ".txt" : base + " (" + std::to_string(n) + ").txt";
        const std::filesystem::path path = dir / Core::Utf8ToPath(name);
        if (Platform::EntryExists(path)) {
            continue;
        }
        // The exclusive create settles who gets the name; the test above only spares a needless
        // attempt. An error other than a taken name ends the search at once with an empty path.
        const std::error_code error = Platform::CreateFileExclusive(path, content);
        if (error == std::errc::file_exists) {
            continue; // taken since the test
        }
        return error ? std::string() : Core::WideToUtf8(path);
    }
    return {};
}

} // namespace BRV
