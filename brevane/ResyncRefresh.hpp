#pragma once
// Re-sync's refresh of one Word part: every field bookmark whose text differs
// from the field's current value gets one new run with the value; bookmarks that
// can't safely be rewritten are left alone and reported. New placeholders are
// then filled as Generate does. Also the two bookmark readers of the document scan.
#include "brevane/GenerateFill.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace BRV {

struct FieldBookmark {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::int32_t field = -1;
    bool reported = false;
};

// Refresh, then fill new placeholders; counts the part in `changedParts` when changed.
std::string FillDocumentPart(const std::string& part, const std::vector<FieldValue>& fields, std::int32_t& counter,
                             FillStats& stats);
// The same for each part of one document, the index of `fields` made at the
// first part that needs it and kept in `index` for the others.
std::string FillDocumentPartWithIndex(const std::string& part, const std::vector<FieldValue>& fields,
                                      std::optional<FieldIndex>& index, std::int32_t& counter, FillStats& stats);

std::string RefreshBookmarks(const std::string& part, const std::vector<FieldValue>& fields, const FieldIndex& index,
                             FillStats& stats, const WordNames& names = StandardWordNames());

void AddBookmarkProblem(FieldBookmark& bookmark, const std::vector<FieldValue>& fields, BookmarkProblemKind kind,
                        const std::string& other, FillStats& stats);

// The plain text tokens first..last show (w:t contents, tabs, breaks, hyphens).
std::string BookmarkedText(const XmlTagScanner& scan, std::uint64_t first, std::uint64_t last,
                           const WordNames& names = StandardWordNames());
// The value as ValueRunContent writes it and BookmarkedText reads it back.
std::string NormalizeLineBreaks(std::string_view value);
std::string BookmarkProblemText(const BookmarkProblem& problem);
std::vector<std::string> BookmarkNames(const std::string& part);
std::string BookmarkTextForField(const std::string& part, const std::string& fieldName);

bool IsInsideParagraph(const XmlTagScanner& scan, std::uint64_t i, const WordNames& names = StandardWordNames());
bool IsRangeMarker(const XmlTagScanner& scan, std::uint64_t i, const WordNames& names = StandardWordNames());
bool IsPlainTextRun(const XmlTagScanner& scan, std::uint64_t run, const WordNames& names = StandardWordNames());

} // namespace BRV
