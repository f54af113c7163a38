/*
 * Parses a text block into a batch setup and runs that batch without a dialog. IsBatchRequest
 * looks at the first line, and RunBatchRequest cuts the block into lines and hands them to
 * Generate or Resync. Generate only checks and copies the items, while Resync also scans the
 * folder, reads its documents and matches them to workbook columns before the batch starts. The
 * summary's ran decides between NoError and APIERR_CANCEL.
 */
#include "brevane/BatchRequest.hpp"

#include "brevane/BatchCommands.hpp"
#include "brevane/FileChecks.hpp"
#include "brevane/WorkbookGlance.hpp"
#include "core/Text.hpp"
#include "host/api/ErrorCodes.hpp"

#include <charconv>

namespace BRV {
namespace {

std::vector<std::string> LinesOf(const std::string& text)
{
    // The result has at least one line, even for an empty text, which lets RunBatchRequest read
    // lines[0] untested. A closing line break adds an empty last line, and a carriage return stays
    // part of its item.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

bool ToInt(const std::string& text, std::int32_t& value)
{
    // The whole text has to be used up, so "12a" and "12 " are refused. Empty text needs its own
    // test, because there the start is already the end. "-1" passes, so callers check the range.
    return !text.empty() &&
           std::from_chars(text.data(), text.data() + text.size(), value).ptr == text.data() + text.size();
}

std::string StemOf(const std::string& path)
{
    std::string name = Core::FileNameOfPath(path);
    const std::size_t dot = name.rfind('.');
    // "Offer.v2.docx" becomes "Offer.v2"; a name whose only dot comes first is kept whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

GSErrCode Generate(const std::vector<std::string>& lines)
{
    // Six fixed lines come before the pairs of index and title, and at least one pair is needed.
    // Ten lines mean two projects; nine leave half a pair and are refused.
    if (lines.size() < 8 || (lines.size() - 6) % 2 != 0)
        return APIERR_BADPARS;
    GenerateSetup setup;
    setup.workbook = GS::UniString::FromUtf8(lines[1]);
    setup.folder = lines[2];
    setup.pattern = lines[3];
    std::int32_t existing = 0;
    // The range has to be checked before the cast, as the cast to the enum would accept other
    // numbers too.
    if (!ToInt(lines[4], existing) || existing < 0 || existing > 2)
        return APIERR_BADPARS;
    setup.existing = static_cast<ExistingFilePolicy>(existing);
    setup.templates = {{lines[5], StemOf(lines[5])}};
    for (std::size_t i = 6; i + 1 < lines.size(); i += 2) {
        ProjectColumnRef column;
        if (!ToInt(lines[i], column.index) || column.index < 0 || lines[i + 1].empty())
            return APIERR_BADPARS;
        column.title = lines[i + 1];
        setup.columns.push_back(column);
    }
    return RunGenerateBatch(setup).ran ? NoError : APIERR_CANCEL;
}

GSErrCode Resync(const std::vector<std::string>& lines)
{
    if (lines.size() != 3 || lines[1].empty() || lines[2].empty())
        return APIERR_BADPARS;
    ResyncSetup setup;
    setup.workbook = GS::UniString::FromUtf8(lines[1]);
    setup.folder = lines[2];
    const WorkbookProjects projects = LoadWorkbookProjects(lines[1]);
    // Lets the batch load the workbook itself and alert its message, with no documents listed.
    if (!projects.ok)
        return RunResyncBatch(setup).ran ? NoError : APIERR_CANCEL;
    std::vector<WorkbookColumn> columns;
    for (const WorkbookProject& p : projects.projects)
        columns.push_back({p.title, p.number});
    std::vector<FieldValue> fields;
    for (const std::string& name : projects.fieldNames)
        fields.push_back({name, ""});
    // Online-only documents are listed without being read: reading one would
    // download it.
    bool cut = false;
    std::vector<std::string> paths;
    std::vector<bool> online;
    std::vector<std::string> toRead;
    for (const ScannedDocument& d : ScanDocumentFolder(setup.folder, false, kFolderScanEntries, cut)) {
        paths.push_back(d.path);
        online.push_back(IsOnlineOnly(d.path));
        if (!online.back())
            toRead.push_back(d.path);
    }
    std::vector<Glance> glances;
    GS::UniString message;
    const std::string numberLabel = projects.numberLabel.empty() ? "Project Number" : projects.numberLabel;
    // A folder with nothing but online-only documents skips the reading, and its documents are
    // still listed below.
    if (!toRead.empty() && !ReadDocuments(toRead, GS::UniString::FromUtf8(numberLabel), glances, message))
        return APIERR_CANCEL;
    std::size_t read = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // glances follows toRead, not paths, so it has its own counter, which stands still for
        // online-only documents. With the second of three online-only, the first takes glances[0],
        // the third glances[1], and the second a blank Glance.
        const Glance glance = online[i] || read >= glances.size() ? Glance() : glances[read++];
        const ResyncMatch match = ClassifyResyncDocument(glance, online[i], false, columns, fields);
        ResyncDocumentEntry entry{paths[i], Core::FileNameOfPath(paths[i]), {}, {}, false};
        // An entry gets either a column or a reason. The title left empty is what tells
        // RunResyncBatch that the document isn't to be refreshed.
        if (match.tickable && match.column >= 0 && static_cast<std::size_t>(match.column) < columns.size())
            entry.column = {match.column, columns[static_cast<std::size_t>(match.column)].title};
        else
            entry.reason = DocumentStatusText(match);
        setup.documents.push_back(entry);
    }
    return RunResyncBatch(setup).ran ? NoError : APIERR_CANCEL;
}

} // namespace

bool IsBatchRequest(const std::string& text)
{
    // Without a line break find gives npos, and the whole text is compared.
    const std::string first = text.substr(0, text.find('\n'));
    return first == "generate" || first == "resync";
}

GSErrCode RunBatchRequest(const std::string& text)
{
    const std::vector<std::string> lines = LinesOf(text);
    // A first line other than "generate" goes to Resync, so callers have to ask IsBatchRequest
    // first.
    return lines[0] == "generate" ? Generate(lines) : Resync(lines);
}

} // namespace BRV
