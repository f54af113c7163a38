#pragma once
// Field values of a project column, the index that traces placeholders and
// bookmark names back to them, the bookmark names made for a field, and the
// scans for the numbers already used by bookmarks and w:id attributes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BRV {

class XmlTagScanner;

struct FieldValue {
    std::string name;
    std::string value;
};

// Fields filed under 64-bit hashes: (hash, field) pairs grouped by the
// leading bits of the hash, and a directory of where each group begins, so a
// lookup reads the directory and the few pairs of one group.
class FieldsByHash {
public:
    void Add(std::uint64_t hash, std::int32_t field) { pairs_.emplace_back(hash, field); }
    void Reserve(std::size_t n) { pairs_.reserve(n); }
    // Groups the pairs and builds the directory; after it, no more Add.
    void Seal();
    // Calls visit(field) for each field filed under `hash`, in no set order.
    template <typename Visit>
    void ForEach(std::uint64_t hash, Visit&& visit) const
    {
        if (pairs_.empty()) {
            return;
        }
        const std::size_t bucket = static_cast<std::size_t>(hash >> shift_);
        for (std::uint32_t k = starts_[bucket]; k < starts_[bucket + 1]; ++k) {
            if (pairs_[k].first == hash) {
                visit(pairs_[k].second);
            }
        }
    }

    // Asks the processor to load what ForEach(hash) reads: the directory
    // entry, or (once that has come) the group's first pair, and returns the
    // field of that pair (-1 when the group is empty). A lookup of many names
    // asks for each a few names ahead, so that the loads overlap.
    void PrefetchEntry(std::uint64_t hash) const;
    std::int32_t PrefetchGroup(std::uint64_t hash) const;

private:
    std::vector<std::pair<std::uint64_t, std::int32_t>> pairs_;
    std::vector<std::uint32_t> starts_;
    unsigned shift_ = 63;
};

struct FieldIndex {
    const std::vector<FieldValue>& fields;
    FieldsByHash byName;              // by the hash of each name
    FieldsByHash byFoldedName;        // and of each folded name
    std::vector<std::string> folded;  // FoldDiacritics of each name
    std::vector<std::int32_t> rank;   // each name's place among the distinct names in byte order
    std::vector<std::int32_t> byRank; // a field of each place, the first with that name
    std::vector<bool> shared;
    // Each field's candidates, exact and folded, as ranges of one list (the
    // folded range is the exact one where folding changes nothing).
    std::vector<std::string> candidateTexts;
    std::vector<std::array<std::uint32_t, 4>> candidateRanges; // exact from, to; folded from, to
    std::span<const std::string> ExactCandidates(std::size_t field) const
    {
        const auto& r = candidateRanges[field];
        return std::span<const std::string>(candidateTexts).subspan(r[0], r[1] - r[0]);
    }
    std::span<const std::string> FoldedCandidates(std::size_t field) const
    {
        const auto& r = candidateRanges[field];
        return std::span<const std::string>(candidateTexts).subspan(r[2], r[3] - r[2]);
    }

    // What FieldOfBookmark compares, worked out once per field so that a
    // bookmark is traced in time independent of the number of fields: the
    // fields by the hashes of their candidates, of their cut names (a
    // candidate of 38 or more code points and "__", cut to 40), and of the
    // 16-bit hash a hashed base carries; a lookup confirms every field it
    // finds against the field's own texts. The folded tables hold only fields
    // whose folded name differs from the name: the others never fit in the
    // folded pass without fitting the exact one.
    FieldsByHash byExactCandidate;
    FieldsByHash byFoldedCandidate;
    FieldsByHash byCutName;
    FieldsByHash byNameHash;
    FieldsByHash byFoldedHash;
    std::vector<std::string> safeNames;       // BookmarkNameForField of each name
    std::vector<std::string> foldedSafeNames; // of each folded name

    // The index of the first field with this name (exact, then folded), or -1.
    std::int32_t Find(const std::string& name) const;
};

FieldIndex BuildFieldIndex(const std::vector<FieldValue>& fields);

// Latin letters with diacritics become lower-case ASCII letters.
std::string FoldDiacritics(std::string_view text);

// The name reduced to letters, digits and single underscores; never empty.
std::string BookmarkNameForField(std::string_view fieldName);

// The bookmark for a field and a number, at most 40 code points.
std::string MakeBookmarkName(std::string_view fieldName, std::int32_t number, bool shared);
// The same with the name's BookmarkNameForField given (an index holds it).
std::string MakeBookmarkName(std::string_view fieldName, std::string_view safeName, std::int32_t number, bool shared);

// A cut safe name, "_" and four hex digits of the name's hash.
std::string HashedBookmarkBase(std::string_view fieldName, std::int32_t room);

// The first n code points of a text.
std::string Utf8Prefix(std::string_view text, std::size_t n);

// The field a bookmark name belongs to; -2 when several fit (then listed in
// `matches` when given), -1 when none.
std::int32_t FieldOfBookmark(const FieldIndex& index, std::string_view bookmark,
                             std::vector<std::int32_t>* matches = nullptr);

// FieldOfBookmark of each bookmark, in the same order, reading ahead in the
// index: for many bookmarks, much faster than one call each once the index
// no longer fits in the processor's caches.
std::vector<std::int32_t> FieldsOfBookmarks(const FieldIndex& index, const std::vector<std::string_view>& bookmarks);

bool HasAnyFieldBookmark(const std::vector<std::string>& bookmarkNames, const std::vector<FieldValue>& fields);

// The largest number of a w:id attribute (double or single quoted) preceded by a
// blank, -1 when none, at most 0x3FFFFFFF.
std::int64_t MaxWordElementId(std::string_view part);

// The largest number after the last "__" of a w:bookmarkStart's w:name, -1 when
// none, at most 0x3FFFFFFF.
std::int64_t MaxBookmarkSuffix(const std::string& part);
// The same for a part scanned already.
std::int64_t MaxBookmarkSuffix(const XmlTagScanner& scan);

} // namespace BRV
