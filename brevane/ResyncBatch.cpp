/*
 * Lists the Word documents in a folder and decides for each which workbook column it belongs to
 * and whether it may be ticked for updating. The scan is bounded and sorted, and reports when it
 * stopped short. Classification works from a Glance passed in by the caller: the recorded project
 * title and number come first, and the text of the number bookmark counts only when neither is
 * recorded. A column is chosen only when exactly one fits. The status functions at the end turn
 * the outcome into words.
 */
#include "brevane/ResyncBatch.hpp"

#include "brevane/FileNamePattern.hpp"
#include "core/Text.hpp"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace BRV {

namespace {

// Names starting with "~$" are the small owner files Word keeps beside an open document. The name
// tests come first, so the file system is asked only about likely entries; if that query fails,
// the entry is left out.
bool KeepDocxEntry(const fs::directory_entry& entry)
{
    const std::string name = Core::WideToUtf8(entry.path().filename());
    std::error_code ec;
    return !name.empty() && name[0] != '.' && name.rfind("~$", 0) != 0 && HasDocxExtension(name) &&
           entry.is_regular_file(ec);
}

ScannedDocument ScannedOf(const fs::path& root, const fs::path& path)
{
    std::string relative = Core::WideToUtf8(path.lexically_relative(root));
    // Gives relative paths one form on every platform, so a file x.docx in subfolder A is listed
    // as "A/x.docx" on Windows too.
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
    }
    return {Core::WideToUtf8(path), relative};
}

std::string Lower(std::string_view text)
{
    return Core::AsciiLower(text);
}

} // namespace

// Letter case counts only to break a tie, so "a.docx" comes before "B.docx", and "A.docx" before
// "a.docx". The tie-break keeps the order independent of how the directory lists its entries.
bool CompareByRelativePath(const ScannedDocument& a, const ScannedDocument& b)
{
    const std::string la = Lower(a.relativePath);
    const std::string lb = Lower(b.relativePath);
    if (la != lb)
        return la < lb;
    return a.relativePath < b.relativePath;
}

// An empty or missing folder gives an empty list with cut false. A directory error ends the walk
// and keeps what was found so far.
std::vector<ScannedDocument> ScanDocumentFolder(const std::string& folder, bool subfolders, std::size_t most, bool& cut)
{
    cut = false;
    std::vector<ScannedDocument> list;
    std::error_code ec;
    const fs::path root = Core::Utf8ToPath(folder);
    if (folder.empty() || !fs::is_directory(root, ec))
        return list;
    std::size_t visited = 0;
    if (!subfolders) {
        for (fs::directory_iterator it(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // Counts every entry met, not just documents, so it bounds the time spent in a huge
            // folder. A folder with exactly kFolderScanEntries entries is not reported as cut.
            if (++visited > kFolderScanEntries) {
                cut = true;
                break;
            }
            if (KeepDocxEntry(*it))
                list.push_back(ScannedOf(root, it->path()));
        }
    } else {
        // Subfolders the user may not open are passed over instead of ending the walk with an
        // error.
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (++visited > kFolderScanEntries) {
                cut = true;
                break;
            }
            const std::string name = Core::WideToUtf8(it->path().filename());
            std::error_code typeError;
            if (it->is_directory(typeError)) {
                // Entries directly in the root have depth 0, so a folder at depth kFolderScanDepth
                // is not entered. If the limit were 2, a/b/x.docx would be found, but nothing
                // inside a/b/c.
                if (name.empty() || name[0] == '.' || name == "BRV Backups" || it->is_symlink(typeError) ||
                    it.depth() + 1 >= kFolderScanDepth + 1)
                    it.disable_recursion_pending();
                continue;
            }
            if (KeepDocxEntry(*it))
                list.push_back(ScannedOf(root, it->path()));
        }
    }
    // Sorting before the cut keeps the first documents by path, not whichever the directory
    // happened to return first.
    std::sort(list.begin(), list.end(), CompareByRelativePath);
    if (list.size() > most) {
        list.resize(most);
        cut = true;
    }
    return list;
}

// The number must be the whole text or follow a separator. For number 1042, "Project 1042" and
// "#1042" fit, but "21042" and "AB-1042" don't.
bool MatchesNumberSuffix(const std::string& text, const std::string& number)
{
    const std::string n = Lower(Core::TrimSpace(number));
    const std::string t = Lower(Core::TrimSpace(text));
    // Every text ends with an empty string, so an empty number has to be refused here.
    if (n.empty())
        return false;
    if (t == n)
        return true;
    // The size test also ensures there is a character before the number to look at below.
    if (t.size() <= n.size() || t.compare(t.size() - n.size(), n.size(), n) != 0)
        return false;
    const char before = t[t.size() - n.size() - 1];
    return before == ' ' || before == '\t' || before == '#' || before == ':';
}

// The early returns leave column and label unset. An unreadable document gets the status a new
// ResyncMatch starts with.
ResyncMatch ClassifyResyncDocument(const Glance& glance, bool onlineOnly, bool openInWord,
                                   const std::vector<WorkbookColumn>& columns, const std::vector<FieldValue>& fields)
{
    ResyncMatch match;
    if (onlineOnly) {
        match.status = DocumentStatus::OnlineOnly;
        return match;
    }
    if (!glance.readable)
        return match;
    const std::string recordedColumn = Core::TrimSpace(glance.projectColumn);
    const std::string recordedNumber = Core::TrimSpace(glance.projectNumber);
    const std::string version = Core::TrimSpace(glance.version);
    // Any one trace is enough to count as made by BRV: a recorded title, number or version, or a
    // field's bookmark.
    if (recordedColumn.empty() && recordedNumber.empty() && version.empty() &&
        !HasAnyFieldBookmark(glance.bookmarkNames, fields)) {
        match.status = DocumentStatus::NotFromBRV;
        return match;
    }
    match.madeByBRV = true;
    // Sets the column only for a single fit; none and several each get their own status.
    auto decide = [&match](const std::vector<std::int32_t>& chosen, DocumentStatus one) {
        if (chosen.size() == 1) {
            match.status = one;
            match.column = chosen.front();
        } else {
            match.status = chosen.empty() ? DocumentStatus::NotInWorkbook : DocumentStatus::SeveralColumnsFit;
        }
    };
    if (!recordedColumn.empty() || !recordedNumber.empty()) {
        std::vector<std::int32_t> both, number, title;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // The emptiness tests keep a value that was not recorded from fitting columns whose
            // cell is empty too.
            const bool numberFits = !recordedNumber.empty() && NamesEqualLoose(columns[i].number, recordedNumber);
            const bool titleFits = !recordedColumn.empty() && Core::TrimSpace(columns[i].title) == recordedColumn;
            if (numberFits && titleFits)
                both.push_back(static_cast<std::int32_t>(i));
            if (numberFits)
                number.push_back(static_cast<std::int32_t>(i));
            if (titleFits)
                title.push_back(static_cast<std::int32_t>(i));
        }
        match.label = !recordedColumn.empty() ? recordedColumn : recordedNumber;
        // Columns fitting both values win, then number, then title. With "Barn" and 1042 recorded,
        // and columns Barn/7 and Mill/1042, the second is chosen. Two columns that fit both remain
        // undecided.
        decide(!both.empty() ? both : !number.empty() ? number : title, DocumentStatus::WillUpdate);
    } else {
        const std::string text = Core::TrimSpace(glance.numberBookmarkText);
        if (text.empty()) {
            match.status = DocumentStatus::NoProjectRecorded;
        } else {
            std::vector<std::int32_t> exact, suffix;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (Core::TrimSpace(columns[i].number).empty())
                    continue;
                if (NamesEqualLoose(columns[i].number, text))
                    exact.push_back(static_cast<std::int32_t>(i));
                else if (MatchesNumberSuffix(text, columns[i].number))
                    suffix.push_back(static_cast<std::int32_t>(i));
            }
            match.label = text;
            // An exact fit hides the suffix fits: for "Project 1042", a column numbered "Project
            // 1042" beats one numbered "1042". Without it, the latter is chosen.
            decide(!exact.empty() ? exact : suffix, DocumentStatus::ByProjectNumber);
        }
    }
    match.tickable = match.status == DocumentStatus::WillUpdate || match.status == DocumentStatus::ByProjectNumber;
    // Applied last, so an open document keeps the column and label found for it and only loses its
    // tick.
    if (openInWord) {
        match.status = DocumentStatus::OpenInWord;
        match.tickable = false;
    }
    return match;
}

std::string DocumentStatusName(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::WillUpdate: return "Will update";
    case DocumentStatus::ByProjectNumber: return "By Project Number";
    case DocumentStatus::NoProjectRecorded: return "No project recorded";
    case DocumentStatus::NotInWorkbook: return "Not in the workbook";
    case DocumentStatus::SeveralColumnsFit: return "Several columns fit";
    case DocumentStatus::OpenInWord: return "Open in Word";
    case DocumentStatus::NotFromBRV: return "Not from BRV";
    case DocumentStatus::OnlineOnly: return "Online only";
    case DocumentStatus::CantBeRead: return "Can't be read";
    }
    // Reached only for a value outside the enumerators above. With no default case, compilers can
    // warn when a new status lacks a name.
    return {};
}

// The two texts that quote the label rely on ClassifyResyncDocument setting it before it decides.
// The tickable statuses fall to the default, which gives no reason.
std::string DocumentStatusText(const ResyncMatch& match)
{
    switch (match.status) {
    case DocumentStatus::NoProjectRecorded: return "not ticked (no project recorded)";
    case DocumentStatus::NotInWorkbook:
        return "not ticked (made for " + QuoteName(match.label) + ", not in the workbook)";
    case DocumentStatus::SeveralColumnsFit: return "not ticked (several columns fit " + QuoteName(match.label) + ")";
    case DocumentStatus::OpenInWord: return "not ticked (open in Word)";
    case DocumentStatus::NotFromBRV: return "not made by BRV";
    case DocumentStatus::OnlineOnly: return "online only: download it first";
    case DocumentStatus::CantBeRead: return "can't be read as a Word document";
    default: return "not ticked";
    }
}

} // namespace BRV
