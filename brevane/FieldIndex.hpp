#pragma once
// Field values of a project column, the index that traces placeholders and
// bookmark names back to them, the bookmark names made for a field, and the
// scans for the numbers already used by bookmarks and w:id attributes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BRV {

struct FieldValue {
    std::string name;
    std::string value;
};

struct FieldIndex {
    const std::vector<FieldValue>& fields;
    std::map<std::string, std::int32_t> exactNames;
    std::map<std::string, std::int32_t> foldedNames;
    std::vector<bool> shared;
    std::vector<std::vector<std::string>> exactCandidates;
    std::vector<std::vector<std::string>> foldedCandidates;

    // The index of the field with this name (exact, then folded), or -1.
    std::int32_t Find(const std::string& name) const;
};

FieldIndex BuildFieldIndex(const std::vector<FieldValue>& fields);

// Latin letters with diacritics become lower-case ASCII letters.
std::string FoldDiacritics(std::string_view text);

// The name reduced to letters, digits and single underscores; never empty.
std::string BookmarkNameForField(std::string_view fieldName);

// The bookmark for a field and a number, at most 40 code points.
std::string MakeBookmarkName(std::string_view fieldName, std::int32_t number, bool shared);

// A cut safe name, "_" and four hex digits of the name's hash.
std::string HashedBookmarkBase(std::string_view fieldName, std::int32_t room);

// The first n code points of a text.
std::string Utf8Prefix(std::string_view text, std::size_t n);

// The field a bookmark name belongs to; -2 when several fit (then listed in
// `matches` when given), -1 when none.
std::int32_t FieldOfBookmark(const FieldIndex& index, std::string_view bookmark,
                             std::vector<std::int32_t>* matches = nullptr);

bool HasAnyFieldBookmark(const std::vector<std::string>& bookmarkNames, const std::vector<FieldValue>& fields);

// The largest number of a w:id attribute (double or single quoted) preceded by a
// blank, -1 when none, at most 0x3FFFFFFF.
std::int64_t MaxWordElementId(std::string_view part);

// The largest number after the last "__" of a w:bookmarkStart's w:name, -1 when
// none, at most 0x3FFFFFFF.
std::int64_t MaxBookmarkSuffix(const std::string& part);

} // namespace BRV
