#include "brevane/ResyncRefresh.hpp"

#include <algorithm>
#include <map>

namespace BRV {

namespace {

bool IsBlankText(std::string_view text)
{
    return text.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct Replacement {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string text;
};

// The first w:bookmarkEnd after `start` with the same w:id.
std::uint64_t FirstEndAfter(const std::map<std::string, std::vector<std::uint64_t>>& ends, const std::string& id,
                            std::uint64_t start)
{
    if (const auto it = ends.find(id); it != ends.end()) {
        for (const std::uint64_t e : it->second) {
            if (e > start) {
                return e;
            }
        }
    }
    return NoToken;
}

std::map<std::string, std::vector<std::uint64_t>> FileEnds(const XmlTagScanner& scan)
{
    std::map<std::string, std::vector<std::uint64_t>> ends;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (IsTagNamed(scan, i, "w:bookmarkEnd")) {
            ends[scan.TagAttribute(i, "w:id")].push_back(i);
        }
    }
    return ends;
}

} // namespace

bool IsRangeMarker(const XmlTagScanner& scan, std::uint64_t i)
{
    const XmlTokenKind k = scan.tokens[i].kind;
    return (k == XmlTokenKind::StartTag || k == XmlTokenKind::EmptyTag) &&
           IsOneOf(scan.NameOf(i), {"w:bookmarkStart", "w:bookmarkEnd", "w:commentRangeStart", "w:commentRangeEnd",
                                    "w:permStart", "w:permEnd"});
}

bool IsPlainTextRun(const XmlTagScanner& scan, std::uint64_t run)
{
    const std::uint64_t end = scan.match[run];
    bool first = true;
    for (std::uint64_t i = run + 1; i < end; i = AfterElement(scan, i)) {
        const XmlTokenKind k = scan.tokens[i].kind;
        if (k == XmlTokenKind::Text) {
            continue;
        }
        const bool isFirst = first;
        first = false;
        if (k == XmlTokenKind::Other) {
            return false;
        }
        if (isFirst && scan.NameOf(i) == "w:rPr") {
            continue;
        }
        if (!IsOneOf(scan.NameOf(i),
                     {"w:t", "w:tab", "w:br", "w:cr", "w:noBreakHyphen", "w:softHyphen", "w:lastRenderedPageBreak"})) {
            return false;
        }
    }
    return true;
}

bool IsInsideParagraph(const XmlTagScanner& scan, std::uint64_t i)
{
    for (std::uint64_t p = scan.parent[i]; p != NoToken; p = scan.parent[p]) {
        const std::string_view name = scan.NameOf(p);
        if (name == "w:p") {
            return true;
        }
        if (!IsOneOf(name, {"w:hyperlink", "w:ins", "w:moveTo", "w:smartTag", "w:customXml", "w:fldSimple",
                            "w:sdtContent", "w:sdt"})) {
            return false;
        }
    }
    return false;
}

std::string BookmarkedText(const XmlTagScanner& scan, std::uint64_t first, std::uint64_t last)
{
    std::string out;
    if (last < first || last == NoToken) {
        return out;
    }
    for (std::uint64_t i = first; i <= last; ++i) {
        if (IsStartTag(scan, i, "w:t")) {
            out += XmlUnescape(ElementContent(scan, i));
        } else if (IsTagNamed(scan, i, "w:tab")) {
            out += '\t';
        } else if (IsTagNamed(scan, i, "w:br") || IsTagNamed(scan, i, "w:cr")) {
            out += '\n';
        } else if (IsTagNamed(scan, i, "w:noBreakHyphen")) {
            out += "\xE2\x80\x91";
        } else if (IsTagNamed(scan, i, "w:softHyphen")) {
            out += "\xC2\xAD";
        }
    }
    return out;
}

std::string NormalizeLineBreaks(std::string_view raw)
{
    const std::string value = XmlAllowedText(raw);
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r') {
            if (i + 1 < value.size() && value[i + 1] == '\n') {
                ++i;
            }
            out.push_back('\n');
        } else if (c == '\t' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) {
            out.push_back(c);
        }
    }
    return out;
}

std::string BookmarkProblemText(const BookmarkProblem& problem)
{
    switch (problem.kind) {
    case BookmarkProblemKind::SeveralParagraphs: return problem.name + ": the bookmark spans several paragraphs";
    case BookmarkProblemKind::SeveralCells: return problem.name + ": the bookmark spans several table cells";
    case BookmarkProblemKind::Overlap:
        return problem.name + ": the bookmark overlaps the one of " + problem.other +
               " (a document made before 1.2.0.0)";
    case BookmarkProblemKind::EmptyBetweenParagraphs:
        return problem.name + ": the bookmark is empty and lies between paragraphs, where the value can't go";
    case BookmarkProblemKind::SeveralFields:
        return problem.name + ": the bookmark " + problem.other + " fits more than one of these Excel fields";
    default:
        return problem.name +
               ": the bookmark holds more than text (a picture, field, link, content control or tracked change)";
    }
}

void AddBookmarkProblem(FieldBookmark& bookmark, const std::vector<FieldValue>& fields, BookmarkProblemKind kind,
                        const std::string& other, FillStats& stats)
{
    if (bookmark.reported) {
        return;
    }
    bookmark.reported = true;
    stats.problems.push_back({fields[static_cast<std::size_t>(bookmark.field)].name, kind, other});
}

std::string RefreshBookmarks(const std::string& part, const std::vector<FieldValue>& fields, const FieldIndex& index,
                             FillStats& stats)
{
    const XmlTagScanner scan(part, true);
    if (!scan.ok) {
        return part;
    }
    const auto ends = FileEnds(scan);
    std::vector<FieldBookmark> bookmarks;
    std::map<std::uint64_t, std::size_t> owner; // start or end token -> bookmark
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (!IsTagNamed(scan, i, "w:bookmarkStart")) {
            continue;
        }
        const std::string name = scan.TagAttribute(i, "w:name");
        std::vector<std::int32_t> fits;
        const std::int32_t field = FieldOfBookmark(index, name, &fits);
        if (field == -2) {
            std::string names;
            for (const std::int32_t f : fits) {
                names += (names.empty() ? "" : " / ") + fields[static_cast<std::size_t>(f)].name;
            }
            stats.problems.push_back({names, BookmarkProblemKind::SeveralFields, name});
        } else if (field >= 0) {
            const std::uint64_t end = FirstEndAfter(ends, scan.TagAttribute(i, "w:id"), i);
            if (end != NoToken) {
                owner[i] = bookmarks.size();
                owner[end] = bookmarks.size();
                bookmarks.push_back({i, end, field, false});
            }
        }
    }
    const auto fieldName = [&](const FieldBookmark& b) -> const std::string& {
        return fields[static_cast<std::size_t>(b.field)].name;
    };
    for (std::size_t b = 0; b < bookmarks.size(); ++b) {
        FieldBookmark& bm = bookmarks[b];
        stats.bookmarkedFields.insert(fieldName(bm));
        if (scan.parent[bm.start] != scan.parent[bm.end]) {
            BookmarkProblemKind kind = BookmarkProblemKind::MoreThanText;
            for (std::uint64_t i = bm.start + 1; i < bm.end; ++i) {
                if (IsAnyTagNamed(scan, i, "w:tc") || IsAnyTagNamed(scan, i, "w:tr") ||
                    IsAnyTagNamed(scan, i, "w:tbl")) {
                    kind = BookmarkProblemKind::SeveralCells;
                    break;
                }
                if (IsAnyTagNamed(scan, i, "w:p")) {
                    kind = BookmarkProblemKind::SeveralParagraphs;
                }
            }
            AddBookmarkProblem(bm, fields, kind, {}, stats);
            continue;
        }
        for (std::uint64_t i = bm.start + 1; i < bm.end; i = AfterElement(scan, i)) {
            const XmlTokenKind k = scan.tokens[i].kind;
            if (k == XmlTokenKind::Text) {
                if (!IsBlankText(TokenText(scan, i))) {
                    AddBookmarkProblem(bm, fields, BookmarkProblemKind::MoreThanText, {}, stats);
                    break;
                }
                continue;
            }
            if (const auto it = owner.find(i); it != owner.end() && it->second != b) {
                FieldBookmark& other = bookmarks[it->second];
                if (!bm.reported) {
                    bm.reported = true;
                    stats.problems.push_back({fieldName(bm), BookmarkProblemKind::Overlap, fieldName(other)});
                }
                if (!other.reported) {
                    other.reported = true;
                    stats.problems.push_back({fieldName(other), BookmarkProblemKind::Overlap, fieldName(bm)});
                }
                continue;
            }
            if (IsTagNamed(scan, i, "w:proofErr") || IsRangeMarker(scan, i) ||
                (IsStartTag(scan, i, "w:r") && IsPlainTextRun(scan, i))) {
                continue;
            }
            AddBookmarkProblem(bm, fields, BookmarkProblemKind::MoreThanText, {}, stats);
            break;
        }
    }
    std::vector<Replacement> plan;
    for (FieldBookmark& bm : bookmarks) {
        if (bm.reported) {
            continue;
        }
        const FieldValue& field = fields[static_cast<std::size_t>(bm.field)];
        if (NormalizeLineBreaks(field.value) == BookmarkedText(scan, bm.start + 1, bm.end - 1)) {
            continue;
        }
        std::string startMarkers;
        std::string endMarkers;
        std::string runTag;
        std::string props;
        bool hasRun = false;
        for (std::uint64_t i = bm.start + 1; i < bm.end; i = AfterElement(scan, i)) {
            if (IsRangeMarker(scan, i)) {
                const std::string_view name = scan.NameOf(i);
                (IsOneOf(name, {"w:bookmarkEnd", "w:commentRangeEnd", "w:permEnd"}) ? endMarkers : startMarkers) +=
                    TokenText(scan, i);
            } else if (!hasRun && IsStartTag(scan, i, "w:r")) {
                hasRun = true;
                runTag = TokenText(scan, i);
                props = FirstRunProperties(scan, i);
            }
        }
        if (!hasRun) {
            if (!IsInsideParagraph(scan, bm.start)) {
                AddBookmarkProblem(bm, fields, BookmarkProblemKind::EmptyBetweenParagraphs, {}, stats);
                continue;
            }
            runTag = "<w:r>";
            const std::uint64_t container = scan.parent[bm.start];
            const std::uint64_t from = container == NoToken ? 0 : container + 1;
            for (std::uint64_t i = from; i < bm.start; i = AfterElement(scan, i)) {
                if (IsStartTag(scan, i, "w:r")) {
                    props = FirstRunProperties(scan, i);
                }
            }
        }
        std::string replacement = startMarkers + runTag + props + ValueRunContent(field.value) + "</w:r>" + endMarkers;
        plan.push_back({static_cast<std::size_t>(scan.tokens[bm.start].end),
                        static_cast<std::size_t>(scan.tokens[bm.end].start), std::move(replacement)});
        stats.updatedFields.insert(field.name);
    }
    std::string out = part;
    for (auto it = plan.rbegin(); it != plan.rend(); ++it) {
        out.replace(it->from, it->to - it->from, it->text);
    }
    return out;
}

std::string FillDocumentPart(const std::string& part, const std::vector<FieldValue>& fields, std::int32_t& counter,
                             FillStats& stats)
{
    const FieldIndex index = BuildFieldIndex(fields);
    const std::string merged = MergeSplitPlaceholders(part, index, stats);
    const std::string refreshed = RefreshBookmarks(merged, fields, index, stats);
    std::string result = ReplacePlaceholders(refreshed, fields, index, counter, stats);
    CollectLeftoverPlaceholders(result, stats);
    if (result != part) {
        ++stats.changedParts;
    }
    return result;
}

std::vector<std::string> BookmarkNames(const std::string& part)
{
    const XmlTagScanner scan(part, false);
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (IsTagNamed(scan, i, "w:bookmarkStart")) {
            names.push_back(scan.TagAttribute(i, "w:name"));
        }
    }
    return names;
}

std::string BookmarkTextForField(const std::string& part, const std::string& fieldName)
{
    const XmlTagScanner scan(part, true);
    if (!scan.ok) {
        return {};
    }
    const std::vector<FieldValue> single{{fieldName, {}}};
    const FieldIndex index = BuildFieldIndex(single);
    const auto ends = FileEnds(scan);
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (IsTagNamed(scan, i, "w:bookmarkStart") && FieldOfBookmark(index, scan.TagAttribute(i, "w:name")) == 0) {
            const std::uint64_t end = FirstEndAfter(ends, scan.TagAttribute(i, "w:id"), i);
            if (end != NoToken) {
                return BookmarkedText(scan, i + 1, end - 1);
            }
        }
    }
    return {};
}

} // namespace BRV
