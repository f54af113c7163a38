#pragma once
// Generate's fill of one Word part: {{Field Name}} placeholders become the
// field's value inside a bookmark named after the field. Placeholders that Word
// cut into several runs are joined first; the names left over are reported.
// Also the record of what the fill of a document did and the token queries the
// fill and the refresh share.
#include "brevane/FieldIndex.hpp"
#include "brevane/XmlPartCheck.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace BRV {

// Why Re-sync left a bookmark as it was.
enum class BookmarkProblemKind : std::int32_t {
    SeveralParagraphs = 0,
    SeveralCells = 1,
    MoreThanText = 2,
    Overlap = 3,
    EmptyBetweenParagraphs = 4,
    SeveralFields = 5,
};

struct BookmarkProblem {
    std::string name; // field name; SeveralFields: every fitting field, " / " between
    BookmarkProblemKind kind = BookmarkProblemKind::SeveralParagraphs;
    std::string other; // Overlap: the other field; SeveralFields: the bookmark's name
};

struct FillStats {
    std::set<std::string> updatedFields;
    std::set<std::string> bookmarkedFields;
    std::vector<BookmarkProblem> problems;
    std::vector<std::string> missingFields;
    std::vector<std::string> splitFields;
    std::int32_t changedParts = 0;
    // Known fields whose placeholder stands where no value can go: inside a
    // CDATA section or a comment of a text element, or in a text element
    // that is not a run's.
    std::vector<std::string> unfillableFields;
};

// Bookmarked fields neither updated nor named by a problem.
std::int32_t UnchangedCount(const FillStats& stats);

// Adds the names of the fields at `indexes` (repeats allowed) to `names`,
// in one sorted sweep rather than a search of the set for each.
void InsertFieldNames(std::set<std::string>& names, const std::vector<FieldValue>& fields,
                      std::vector<std::int32_t> indexes);

// The whole pipeline for one part of a new document.
std::string FillTemplatePart(const std::string& part, const std::vector<FieldValue>& fields, std::int32_t& counter,
                             FillStats& stats);

std::string MergeSplitPlaceholders(const std::string& part, const FieldIndex& index, FillStats& stats);
// The text of the w:t elements in the markup between the braces of a cut
// placeholder (the blanks that indent the tags are not part of it); the
// text without its tags when that markup can't be scanned.
std::string PlaceholderText(const std::string& inner);
// The text with each line break (CR LF, CR or LF) made one space: a name as a
// report line shows it.
std::string OneLine(std::string_view text);
bool IsHarmlessRunMarkup(const std::string& inner);
std::string OpenTextRun(const std::string& inner);

struct PlaceholderAt {
    std::size_t start = 0;
    std::size_t end = 0;
    std::int32_t field = -1;
};
std::vector<PlaceholderAt> FindPlaceholders(std::string_view text, const FieldIndex& index);

std::string ReplacePlaceholders(const std::string& part, const std::vector<FieldValue>& fields, const FieldIndex& index,
                                std::int32_t& counter, FillStats& stats);
// Lists the placeholders left in the part's text elements: names of no field
// as missing, names of fields as unfillable.
void CollectLeftoverPlaceholders(const std::string& part, const FieldIndex& index, FillStats& stats);

// The value's text, tabs and line breaks as run content; what XML can't hold
// is dropped first.
std::string ValueRunContent(std::string_view value);
std::string TextRunXml(std::string_view text);
std::string WriteBookmarkStart(std::int32_t number, std::string_view name);
std::string WriteBookmarkEnd(std::int32_t number);

// Token queries over a scanned part.
std::uint64_t TokenCount(const XmlTagScanner& scan);
std::string_view TokenText(const XmlTagScanner& scan, std::uint64_t i);
std::string_view ElementText(const XmlTagScanner& scan, std::uint64_t i);
std::string_view ElementContent(const XmlTagScanner& scan, std::uint64_t i);
bool IsTagNamed(const XmlTagScanner& scan, std::uint64_t i, std::string_view name);
bool IsAnyTagNamed(const XmlTagScanner& scan, std::uint64_t i, std::string_view name);
bool IsStartTag(const XmlTagScanner& scan, std::uint64_t i, std::string_view name);
// The index after token i's element (its end tag + 1, or i + 1).
std::uint64_t AfterElement(const XmlTagScanner& scan, std::uint64_t i);

bool RunHasPlaceholder(const XmlTagScanner& scan, std::uint64_t run, const FieldIndex& index);
std::string FirstRunProperties(const XmlTagScanner& scan, std::uint64_t run);
// The same as a view into the scanned text.
std::string_view FirstRunPropertiesText(const XmlTagScanner& scan, std::uint64_t run);

} // namespace BRV
