#pragma once
// Generate's fill of one Word part: {{Field Name}} placeholders become the
// field's value inside a bookmark named after the field. Placeholders that Word
// cut into several runs are joined first; the names left over are reported.
// Also the record of what the fill of a document did and the token queries the
// fill and the refresh share.
#include "brevane/FieldIndex.hpp"
#include "brevane/XmlPartCheck.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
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

// How a part spells the names of Word's main namespace: with the prefix its
// root binds to it, "w" in the parts Word writes, "ns0" and the like where
// other tools wrote them. Every name the fill and the refresh look for and
// all markup they write are spelled with it.
struct WordNames {
    explicit WordNames(std::string_view prefix = "w");

    std::string prefix;
    // Element and attribute names, prefix included.
    std::string r, t, rPr, p, tab, br, cr, noBreakHyphen, softHyphen, lastRenderedPageBreak, proofErr;
    std::string bookmarkStart, bookmarkEnd, commentRangeStart, commentRangeEnd, permStart, permEnd;
    std::string tc, tr, tbl, hyperlink, ins, moveTo, smartTag, customXml, fldSimple, sdtContent, sdt;
    std::string id, name;
    // Markup written.
    std::string textOpen;       // <w:t xml:space="preserve">
    std::string textClose;      // </w:t>
    std::string runOpen;        // <w:r>
    std::string runClose;       // </w:r>
    std::string paragraphClose; // </w:p>
    std::string lineBreak;      // <w:br/>
    std::string tabMark;        // <w:tab/>
};

// The names with the prefix "w".
const WordNames& StandardWordNames();

// What a part is to the fill: Word's markup under one prefix (the prefix is
// given), markup of other namespaces only (nothing to fill), or Word's
// namespace spelled in more than one way (under two prefixes, as the default
// namespace, or bound anew inside the part), which the fill can't follow. A
// part that leaves its prefixes undeclared is read as written, "w:" for Word.
enum class WordMarkup : std::uint8_t {
    Readable,
    NotWord,
    Unreadable,
};
// Whether a part holds "{{", and where its last "xmlns" begins (npos when
// none), from one pass over the text: a large part is read from memory once
// for both.
struct PartMarks {
    bool placeholders = false;
    std::size_t lastDeclaration = std::string::npos;
};
PartMarks ReadPartMarks(std::string_view part);

// With `marks` of the part given, the part is not searched again for
// declarations after its root.
WordMarkup ReadWordMarkup(const std::string& part, WordNames& names, const PartMarks* marks = nullptr);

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
    // Word parts left unfilled because their markup spells Word's namespace
    // in a way the fill can't follow.
    std::int32_t unreadableParts = 0;
    // The w:id values in use in the document, which no new bookmark takes:
    // the ids of every part noted before the first part is filled
    // (NoteWordIds), and the numbers each fill takes. A part's own ids are
    // noted by its fill in any case.
    std::unordered_set<std::string> usedIds;
};

// Notes every w:id value of a Word part in `usedIds`, so that no part of the
// document gets a new bookmark with an id another part already uses.
void NoteWordIds(const std::string& part, FillStats& stats);
// NoteWordIds, and the part's MaxBookmarkSuffix, from one scan of the part.
std::int64_t NoteWordIdsAndBookmarkSuffix(const std::string& part, FillStats& stats);

// Bookmarked fields neither updated nor named by a problem.
std::int32_t UnchangedCount(const FillStats& stats);

// Adds the names of the fields at `indexes` (repeats allowed) to `names`,
// in one sorted sweep rather than a search of the set for each.
void InsertFieldNames(std::set<std::string>& names, const FieldIndex& index, const std::vector<std::int32_t>& indexes);

// The whole pipeline for one part of a new document. A part whose markup is
// unreadable is returned as it is and counted in `unreadableParts`.
std::string FillTemplatePart(const std::string& part, const std::vector<FieldValue>& fields, std::int32_t& counter,
                             FillStats& stats);
// What the fill of a template part works out from the part and the field
// names alone, before any value goes in: how the part spells Word's names,
// and the part with its cut placeholders joined, with the fields the joining
// found missing or cut (in the order it noted them).
struct PreparedPart {
    std::string source; // the part's text it was prepared from
    WordMarkup markup = WordMarkup::Readable;
    WordNames names;
    std::string merged;
    std::vector<std::string> missingFields;
    std::vector<std::string> splitFields;
};
// Template parts prepared with one field index, by the address of the part's
// text: a batch that fills one template for document after document, with
// fields of the same names, prepares each part once. A part is taken only
// when the text there is still the one it was prepared from; another text at
// that address is prepared again.
using PreparedParts = std::map<const std::string*, PreparedPart>;

// The same for each part of one document, the index of `fields` made at the
// first part that needs it and kept in `index` for the others. With
// `prepared`, a part prepared before (with this index) is taken from there,
// and one prepared now is kept there.
std::string FillTemplatePartWithIndex(const std::string& part, const std::vector<FieldValue>& fields,
                                      std::optional<FieldIndex>& index, std::int32_t& counter, FillStats& stats,
                                      PreparedParts* prepared = nullptr);

// Whether the part may hold a placeholder: a "{{", or braces cut apart by tags.
bool MayHoldPlaceholder(std::string_view part);

// The steps of the pipelines. Each takes the part's Word names, "w:" unless
// given.
std::string MergeSplitPlaceholders(const std::string& part, const FieldIndex& index, FillStats& stats,
                                   const WordNames& names = StandardWordNames());
// The text of the w:t elements in the markup between the braces of a cut
// placeholder (the blanks that indent the tags are not part of it); the
// text without its tags when that markup can't be scanned.
std::string PlaceholderText(const std::string& inner, const WordNames& names = StandardWordNames());
// The text with each line break (CR LF, CR or LF) made one space: a name as a
// report line shows it.
std::string OneLine(std::string_view text);
bool IsHarmlessRunMarkup(const std::string& inner, const WordNames& names = StandardWordNames());
std::string OpenTextRun(const std::string& inner, const WordNames& names = StandardWordNames());

struct PlaceholderAt {
    std::size_t start = 0;
    std::size_t end = 0;
    std::int32_t field = -1;
};
std::vector<PlaceholderAt> FindPlaceholders(std::string_view text, const FieldIndex& index);

std::string ReplacePlaceholders(const std::string& part, const std::vector<FieldValue>& fields, const FieldIndex& index,
                                std::int32_t& counter, FillStats& stats, const WordNames& names = StandardWordNames());
// Lists the placeholders left in the part's text elements: names of no field
// as missing, names of fields as unfillable.
void CollectLeftoverPlaceholders(const std::string& part, const FieldIndex& index, FillStats& stats,
                                 const WordNames& names = StandardWordNames());

// The value's text, tabs and line breaks as run content; what XML can't hold
// is dropped first.
std::string ValueRunContent(std::string_view value, const WordNames& names = StandardWordNames());
std::string TextRunXml(std::string_view text, const WordNames& names = StandardWordNames());
std::string WriteBookmarkStart(std::int32_t number, std::string_view name,
                               const WordNames& names = StandardWordNames());
std::string WriteBookmarkEnd(std::int32_t number, const WordNames& names = StandardWordNames());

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

bool RunHasPlaceholder(const XmlTagScanner& scan, std::uint64_t run, const FieldIndex& index,
                       const WordNames& names = StandardWordNames());
std::string FirstRunProperties(const XmlTagScanner& scan, std::uint64_t run,
                               const WordNames& names = StandardWordNames());
// The same as a view into the scanned text.
std::string_view FirstRunPropertiesText(const XmlTagScanner& scan, std::uint64_t run,
                                        const WordNames& names = StandardWordNames());

} // namespace BRV
