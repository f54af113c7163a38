/*
 * Ties Word bookmarks to fields: it makes bookmark names from field names and finds the field a
 * bookmark stands for. BuildFieldIndex works out the spellings each field may appear under and
 * files their hashes in tables, which are filled, then sealed, then read. FieldOfBookmark cuts the
 * number off a bookmark and tries exact spellings, then spellings without diacritics, then names
 * cut at 40 characters. Hashes only narrow the search, and a hit counts once the text itself
 * agrees. The name makers and the lookup share the same length arithmetic, so they must change
 * together.
 */
#include "brevane/FieldIndex.hpp"

#include "brevane/XmlTagScanner.hpp"
#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace BRV {

namespace {

// Both Max functions at the end return at most this, which leaves over a billion numbers free
// before a signed 32-bit id would overflow.
constexpr std::int64_t IdCap = 0x3FFFFFFF;

// Counts the bytes that don't continue a UTF-8 sequence, so a two-byte letter counts once.
// Bookmark lengths are measured this way throughout, not in bytes.
std::size_t CountCodePoints(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The ASCII letter an accented one folds to, or 0 for a code point that stays as it is. Capitals
// fold to lower case too, while plain ASCII gives 0 and keeps its case: "État" becomes "etat".
char FoldedLetter(std::uint32_t cp)
{
    if ((cp >= 0xC0 && cp <= 0xC5) || (cp >= 0xE0 && cp <= 0xE5) || cp == 0x102 || cp == 0x103) {
        return 'a';
    }
    if ((cp >= 0xC8 && cp <= 0xCB) || (cp >= 0xE8 && cp <= 0xEB)) {
        return 'e';
    }
    if ((cp >= 0xCD && cp <= 0xCF) || (cp >= 0xED && cp <= 0xEF) || cp == 0x12E || cp == 0x12F) {
        return 'i';
    }
    if (cp == 0xD1 || cp == 0xF1) {
        return 'n';
    }
    switch (cp) {
    case 0xD3:
    case 0xD4:
    case 0xD6:
    case 0xD8:
    case 0xF3:
    case 0xF4:
    case 0xF6:
    case 0xF8:
    case 0x150:
    case 0x151: return 'o';
    case 0xDF:
    case 0x15A:
    case 0x15B:
    case 0x15E:
    case 0x15F:
    case 0x218:
    case 0x219: return 's';
    case 0x162:
    case 0x163:
    case 0x21A:
    case 0x21B: return 't';
    default: break;
    }
    if ((cp >= 0xDA && cp <= 0xDC) || (cp >= 0xFA && cp <= 0xFC) || cp == 0x170 || cp == 0x171) {
        return 'u';
    }
    return 0;
}

// The underscore is not among the signs that pass, so BookmarkNameForField treats it as a
// separator and runs of it collapse. A safe name therefore never holds "__", the mark that sets
// off a bookmark's number.
bool PassesInBookmark(std::uint32_t cp)
{
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) {
        return true;
    }
    if (cp >= 0xC0 && cp <= 0x24F) {
        // The multiplication and division signs sit amid the Latin letters; the two Greek code
        // points left out below are punctuation.
        return cp != 0xD7 && cp != 0xF7;
    }
    if (cp >= 0x370 && cp <= 0x3FF) {
        return cp != 0x37E && cp != 0x387;
    }
    return (cp >= 0x400 && cp <= 0x52F) || (cp >= 0x1E00 && cp <= 0x1EFF);
}

// Adds `text` to the candidates that begin at `from`, unless it is one.
void AddCandidate(std::vector<std::string>& texts, std::size_t from, std::string text)
{
    // The search starts at `from` because `texts` holds the candidates of all fields: a text that
    // another field has already must still be added for this one.
    if (std::find(texts.begin() + static_cast<std::ptrdiff_t>(from), texts.end(), text) == texts.end()) {
        texts.push_back(std::move(text));
    }
}

// Appends the candidates of a name whose bookmark-safe name is `safe`; returns
// where they begin and end.
std::array<std::uint32_t, 2> AppendCandidates(std::vector<std::string>& texts, const std::string& name,
                                              const std::string& safe)
{
    // A name gives up to three spellings: "Project No." gives "Project_No", "Project_No." and
    // "Project No.", while "Client" gives just one. They are returned as positions, which stay
    // valid when `texts` grows and moves.
    const std::size_t from = texts.size();
    AddCandidate(texts, from, safe);
    std::string underscored = name;
    std::replace(underscored.begin(), underscored.end(), ' ', '_');
    AddCandidate(texts, from, std::move(underscored));
    AddCandidate(texts, from, name);
    return {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(texts.size())};
}

// The 16-bit hash of a hashed bookmark base: 32-bit FNV-1a over the name's
// bytes, folded to 16 bits.
std::uint32_t NameHash(std::string_view name)
{
    // This hash becomes part of bookmark names stored in documents, so changing either constant or
    // the folding would leave existing hashed bookmarks without their field.
    std::uint32_t h = 0x811C9DC5u;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x01000193u;
    }
    return (h ^ (h >> 16)) & 0xFFFFu;
}

// Builds a base of at most `room` characters when `room` is 5 or more: the start of the safe name,
// an underscore and four hexadecimal digits. With room 37, 32 characters of the name are kept, and
// 32 + 5 = 37.
std::string HashedBase(std::string_view safeName, std::uint32_t hash, std::int32_t room)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(hash));
    const std::size_t keep = room > 5 ? static_cast<std::size_t>(room - 5) : 0;
    return Utf8Prefix(safeName, keep) + "_" + text;
}

// The hash a hashed base ends with ("_" and four lower-case hexadecimal
// digits), or a value above 16 bits when it ends otherwise.
std::uint32_t HashOfBase(std::string_view base)
{
    // One above the largest 16-bit hash, so it can't be mistaken for a hash that was read.
    // "Client_00ff" gives 255; "Client_00FF" gives None, since HashedBase writes lower case.
    constexpr std::uint32_t None = 0x10000;
    if (base.size() < 5 || base[base.size() - 5] != '_') {
        return None;
    }
    std::uint32_t hash = 0;
    for (const char c : base.substr(base.size() - 4)) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && !(c >= 'a' && c <= 'f')) {
            return None;
        }
        hash = hash * 16 + static_cast<std::uint32_t>(digit ? c - '0' : c - 'a' + 10);
    }
    return hash;
}

// For the tables in memory only: std::hash may give other values in another run of the program, so
// unlike NameHash it must not end up in a document.
std::uint64_t TextHash(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

// The 16-bit hash of a hashed base spread over 64 bits, as FieldsByHash
// wants its hashes (a bijection, so equal keys stay equal).
std::uint64_t SpreadHash(std::uint32_t hash)
{
    // FieldsByHash picks its buckets by the leading bits, and a bare 16-bit value has none set, so
    // all pairs would share one bucket. The value 0x10000, meaning no hash, gets a key that no
    // real hash has.
    return (hash + 1) * 0x9E3779B97F4A7C15ull;
}

bool HasCandidate(std::span<const std::string> candidates, std::string_view text)
{
    return std::find(candidates.begin(), candidates.end(), text) != candidates.end();
}

// A field can be found by a candidate and by its hash at once. The repeat must go before Decide,
// which takes two entries for two different fields.
void SortFits(std::vector<std::int32_t>& fits)
{
    std::sort(fits.begin(), fits.end());
    fits.erase(std::unique(fits.begin(), fits.end()), fits.end());
}

// True for empty text as well, so callers test for that first.
bool AllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One pass of FieldOfBookmark; returns true when it decided.
bool Decide(const std::vector<std::int32_t>& fits, std::int32_t& result, std::vector<std::int32_t>* matches)
{
    // One fit is the answer and several give -2, with the fields in `matches` when asked for. With
    // no fit `result` is left alone, so that the next pass can go on.
    if (fits.size() == 1) {
        result = fits.front();
        return true;
    }
    if (fits.size() > 1) {
        result = -2;
        if (matches != nullptr) {
            *matches = fits;
        }
        return true;
    }
    return false;
}

// Sorts `order` (indexes of `fields`) by name in byte order, as
// std::string compares: a most-significant-byte radix sort, so names that
// share long beginnings cost a pass per shared byte rather than a full
// comparison each time two of them meet. Short runs are finished by
// insertion sort; the work list replaces recursion.
void SortByName(std::vector<std::int32_t>& order, const std::vector<FieldValue>& fields)
{
    constexpr std::size_t kSmall = 24;
    const auto nameOf = [&](std::int32_t f) -> std::string_view { return fields[static_cast<std::size_t>(f)].name; };
    struct Run {
        std::size_t from;
        std::size_t to;
        std::size_t depth; // every name of the run has the same first `depth` bytes
    };
    // The work list holds runs still to be sorted, each a separate stretch of `order`, so the
    // sequence in which they are taken doesn't matter.
    std::vector<Run> work{{0, order.size(), 0}};
    std::vector<std::int32_t> moved(order.size());
    while (!work.empty()) {
        const Run run = work.back();
        work.pop_back();
        if (run.to - run.from <= kSmall) {
            // The shared first `depth` bytes are left out of the comparison. The substr can't
            // throw, because a name gets into a run of that depth only by having at least that
            // many bytes.
            const auto less = [&](std::int32_t a, std::int32_t b) {
                return nameOf(a).substr(run.depth) < nameOf(b).substr(run.depth);
            };
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(run.from),
                      order.begin() + static_cast<std::ptrdiff_t>(run.to), less);
            continue;
        }
        // Bucket 0 holds the names that end at `depth`, bucket b + 1 those
        // whose byte there is b.
        std::array<std::size_t, 258> starts{};
        // The cast to unsigned char puts bytes above 127 after ASCII, the same order that the
        // string_view comparison of small runs uses.
        const auto bucketOf = [&](std::int32_t f) {
            const std::string_view name = nameOf(f);
            return run.depth < name.size() ? std::size_t{static_cast<unsigned char>(name[run.depth])} + 1 : 0;
        };
        // Counts are stored one entry further on, so that after the running sum starts[b] is where
        // bucket b begins and starts[b + 1] where it ends.
        for (std::size_t k = run.from; k < run.to; ++k) {
            ++starts[bucketOf(order[k]) + 1];
        }
        for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
            starts[b + 1] += starts[b];
        }
        // A second copy moves on as names are placed, since `starts` is needed unchanged below to
        // cut the sub-runs.
        std::array<std::size_t, 258> next = starts;
        for (std::size_t k = run.from; k < run.to; ++k) {
            moved[run.from + next[bucketOf(order[k])]++] = order[k];
        }
        std::copy(moved.begin() + static_cast<std::ptrdiff_t>(run.from),
                  moved.begin() + static_cast<std::ptrdiff_t>(run.to),
                  order.begin() + static_cast<std::ptrdiff_t>(run.from));
        // Starts at bucket 1: the names in bucket 0 end here after the same bytes, so they are
        // equal and need no more sorting. A bucket with one name is in place already.
        for (std::size_t b = 1; b + 1 < starts.size(); ++b) {
            if (starts[b + 1] - starts[b] > 1) {
                work.push_back({run.from + starts[b], run.from + starts[b + 1], run.depth + 1});
            }
        }
    }
}

// Each name's place among the distinct names, and a field of each place.
void RankNames(FieldIndex& index)
{
    // Equal names share a rank, and byRank keeps the lowest field index among them. For the names
    // B, A, B the order is A, B, B, so `rank` is 1, 0, 1 and `byRank` is 1, 0.
    const std::vector<FieldValue>& fields = index.fields;
    std::vector<std::int32_t> order(fields.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::int32_t>(i);
    }
    SortByName(order, fields);
    index.rank.assign(fields.size(), 0);
    index.byRank.clear();
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto f = static_cast<std::size_t>(order[k]);
        if (k == 0 || fields[f].name != fields[static_cast<std::size_t>(order[k - 1])].name) {
            index.byRank.push_back(order[k]);
        } else {
            // The sort doesn't keep equal names in field order, so the lowest index has to be
            // picked here.
            index.byRank.back() = std::min(index.byRank.back(), order[k]);
        }
        index.rank[f] = static_cast<std::int32_t>(index.byRank.size() - 1);
    }
}

} // namespace

// Call once after the last Add and before any lookup: the shift and the directory that lookups
// read are set here.
void FieldsByHash::Seal()
{
    // About one pair per directory entry: the leading bits that number the
    // entries are as many as it takes to count the pairs. The pairs are
    // placed by those bits alone (a counting sort), in the order added.
    unsigned bits = 1;
    // Five pairs give 3 bits, hence 8 buckets and a shift of 61. Starting at one bit keeps the
    // shift at 63 or less, as shifting a 64-bit value by 64 is undefined; the cap of 24 bounds the
    // directory's size.
    while (bits < 24 && (std::size_t{1} << bits) < pairs_.size()) {
        ++bits;
    }
    shift_ = 64 - bits;
    const std::size_t buckets = std::size_t{1} << bits;
    // The extra entry closes the last bucket, so that the end of bucket b can be read as starts_[b
    // + 1] without a special case.
    starts_.assign(buckets + 1, 0);
    for (const auto& pair : pairs_) {
        ++starts_[static_cast<std::size_t>(pair.first >> shift_) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        starts_[b + 1] += starts_[b];
    }
    std::vector<std::pair<std::uint64_t, std::int32_t>> placed(pairs_.size());
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (const auto& pair : pairs_) {
        placed[next[static_cast<std::size_t>(pair.first >> shift_)]++] = pair;
    }
    pairs_ = std::move(placed);
}

namespace {

// Only a hint to the processor: results are the same where it does nothing.
void PrefetchLine(const void* at)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

} // namespace

void FieldsByHash::PrefetchEntry(std::uint64_t hash) const
{
    if (!pairs_.empty()) {
        PrefetchLine(&starts_[static_cast<std::size_t>(hash >> shift_)]);
    }
}

// Returns the field of the bucket's first pair without comparing hashes, so it may be a field that
// doesn't match. It serves to guess what to fetch next and must not be used as a lookup result.
std::int32_t FieldsByHash::PrefetchGroup(std::uint64_t hash) const
{
    if (pairs_.empty()) {
        return -1;
    }
    const std::size_t bucket = static_cast<std::size_t>(hash >> shift_);
    const std::uint32_t first = starts_[bucket];
    if (first == starts_[bucket + 1]) {
        return -1;
    }
    PrefetchLine(&pairs_[first]);
    return pairs_[first].second;
}

// An exact name wins over a folded one, whatever their positions; within each step the lowest
// field index wins. With the fields "Durée" and "Duree", "Duree" finds the second, though the
// first folds to the same text. Gives -1 when neither step finds one.
std::int32_t FieldIndex::Find(const std::string& name) const
{
    // Different texts can share a hash, so each hit is compared with the key itself.
    const auto first = [](const FieldsByHash& table, std::string_view key, const auto& textOf) {
        std::int32_t best = -1;
        table.ForEach(TextHash(key), [&](std::int32_t field) {
            if ((best < 0 || field < best) && textOf(field) == key) {
                best = field;
            }
        });
        return best;
    };
    const std::int32_t exact = first(
        byName, name, [&](std::int32_t f) -> const std::string& { return fields[static_cast<std::size_t>(f)].name; });
    if (exact >= 0) {
        return exact;
    }
    return first(byFoldedName, FoldDiacritics(name),
                 [&](std::int32_t f) -> const std::string& { return folded[static_cast<std::size_t>(f)]; });
}

// Every per-field list gets one entry per field in input order, so a field's index works in all of
// them, and the tables store that index as their value.
FieldIndex BuildFieldIndex(const std::vector<FieldValue>& fields)
{
    FieldIndex index{fields, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    const std::size_t n = fields.size();
    for (auto* list : {&index.safeNames, &index.foldedSafeNames, &index.folded}) {
        list->reserve(n);
    }
    index.byName.Reserve(n);
    index.byFoldedName.Reserve(n);
    index.candidateTexts.reserve(3 * n);
    index.candidateRanges.reserve(n);
    index.byExactCandidate.Reserve(3 * n);
    index.byNameHash.Reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto field = static_cast<std::int32_t>(i);
        const std::string& name = fields[i].name;
        index.folded.push_back(FoldDiacritics(name));
        const std::string& folded = index.folded.back();
        const bool plain = folded == name; // no letter folded: the folded texts are the exact ones
        index.byName.Add(TextHash(name), field);
        index.byFoldedName.Add(TextHash(folded), field);
        index.safeNames.push_back(BookmarkNameForField(name));
        index.foldedSafeNames.push_back(plain ? index.safeNames.back() : BookmarkNameForField(folded));
        const auto exact = AppendCandidates(index.candidateTexts, name, index.safeNames.back());
        // A plain name reuses its exact range, which saves storing the same texts twice, and is
        // not filed in the folded tables below: a second pass over equal texts would find nothing
        // new.
        const auto foldedRange =
            plain ? exact : AppendCandidates(index.candidateTexts, folded, index.foldedSafeNames.back());
        index.candidateRanges.push_back({exact[0], exact[1], foldedRange[0], foldedRange[1]});
        // Runs only after all of this field's candidates are appended, since the spans point into
        // candidateTexts and would dangle if it grew.
        const auto file = [&](std::span<const std::string> candidates, FieldsByHash& table) {
            for (const std::string& candidate : candidates) {
                table.Add(TextHash(candidate), field);
                // From 38 characters on, the name and "__" fill all 40 places, so a cut at 40
                // loses the whole number. A candidate of 38 is stored ending in "__", one of 39
                // ending in a single added underscore.
                if (CountCodePoints(candidate) >= 38) {
                    index.byCutName.Add(TextHash(Utf8Prefix(candidate + "__", 40)), field);
                }
            }
        };
        file(index.ExactCandidates(i), index.byExactCandidate);
        // The hash is taken from the field's own name, not its safe name, so that fields whose
        // safe names coincide can still be told apart.
        index.byNameHash.Add(SpreadHash(NameHash(name)), field);
        if (!plain) {
            file(index.FoldedCandidates(i), index.byFoldedCandidate);
            index.byFoldedHash.Add(SpreadHash(NameHash(folded)), field);
        }
    }
    for (auto* table : {&index.byName, &index.byFoldedName, &index.byExactCandidate, &index.byFoldedCandidate,
                        &index.byCutName, &index.byNameHash, &index.byFoldedHash}) {
        table->Seal();
    }
    // A field is shared when another one has its safe name.
    FieldsByHash bySafe;
    bySafe.Reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        bySafe.Add(TextHash(index.safeNames[i]), static_cast<std::int32_t>(i));
    }
    bySafe.Seal();
    // Every field of a clashing group is marked, not just the later ones: "Project No" and
    // "Project No." both become "Project_No", so both are shared.
    index.shared.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        bySafe.ForEach(TextHash(index.safeNames[i]), [&](std::int32_t other) {
            const auto k = static_cast<std::size_t>(other);
            if (k != i && index.safeNames[k] == index.safeNames[i]) {
                index.shared[i] = true;
            }
        });
    }
    RankNames(index);
    return index;
}

// Folds single code points only: a letter followed by a separate combining accent stays as it is.
// The result is never longer than the input, so the one reserve is enough.
std::string FoldDiacritics(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A malformed sequence (U+FFFD) is copied as it stands.
        const Core::Utf8Sequence sequence = Core::DecodeUtf8(text, i);
        const char letter = FoldedLetter(sequence.cp);
        if (letter != 0) {
            out.push_back(letter);
        } else {
            out.append(text.substr(i, sequence.length));
        }
        i += sequence.length;
    }
    return out;
}

// Keeps letters and digits and turns each run of other signs into one underscore, with none at
// either end: " Price (EUR) " becomes "Price_EUR". A name with nothing to keep, the empty one
// included, becomes "Field".
std::string BookmarkNameForField(std::string_view fieldName)
{
    std::string out;
    bool separated = false;
    for (std::size_t i = 0; i < fieldName.size();) {
        // A malformed sequence (U+FFFD) separates like any other sign.
        const Core::Utf8Sequence sequence = Core::DecodeUtf8(fieldName, i);
        if (PassesInBookmark(sequence.cp)) {
            out.append(fieldName.substr(i, sequence.length));
            separated = false;
        } else if (!out.empty() && !separated) {
            out.push_back('_');
            separated = true;
        }
        i += sequence.length;
    }
    while (!out.empty() && out.back() == '_') {
        out.pop_back();
    }
    if (out.empty()) {
        return "Field";
    }
    // Word wants a bookmark to begin with a letter, so "2nd Client" becomes "F_2nd_Client".
    if (out[0] >= '0' && out[0] <= '9') {
        out.insert(0, "F_");
    }
    return out;
}

// The first `n` code points. It cuts just before the lead byte of the next one, so no character is
// split; shorter text comes back whole.
std::string Utf8Prefix(std::string_view text, std::size_t n)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n) {
                return std::string(text.substr(0, i));
            }
            ++seen;
        }
    }
    return std::string(text);
}

std::string HashedBookmarkBase(std::string_view fieldName, std::int32_t room)
{
    return HashedBase(BookmarkNameForField(fieldName), NameHash(fieldName), room);
}

std::string MakeBookmarkName(std::string_view fieldName, std::int32_t number, bool shared)
{
    return MakeBookmarkName(fieldName, BookmarkNameForField(fieldName), number, shared);
}

// Gives the safe name and number, or the hashed base and number when the safe name is shared or
// too long. Word allows 40 characters, the number included.
std::string MakeBookmarkName(std::string_view fieldName, std::string_view safeName, std::int32_t number, bool shared)
{
    const std::string suffix = "__" + std::to_string(number);
    // For number 7 the suffix is "__7" and room is 37. A safe name of 45 letters is then cut to
    // 32, and 32 + 5 for the hash + 3 for the suffix makes 40.
    const std::int32_t room = suffix.size() < 40 ? 40 - static_cast<std::int32_t>(suffix.size()) : 1;
    if (shared || CountCodePoints(safeName) > static_cast<std::size_t>(room)) {
        return HashedBookmarkBase(fieldName, room) + suffix;
    }
    std::string name;
    name.reserve(safeName.size() + suffix.size());
    name += safeName;
    name += suffix;
    return name;
}

namespace {

// A bookmark's name without its number ("__" and up to 37 digits), and the
// number's length.
std::pair<std::string_view, std::size_t> BookmarkBase(std::string_view bookmark)
{
    // Searches from the end, so an earlier "__" stays in the base. "Client__3" gives "Client" and
    // 1, "Client" gives itself and 0. 37 digits is the most that fits into 40 characters beside
    // "__" and one character of name.
    if (const std::size_t at = bookmark.rfind("__"); at != std::string_view::npos) {
        const std::string_view tail = bookmark.substr(at + 2);
        if (!tail.empty() && tail.size() <= 37 && AllDigits(tail)) {
            return {bookmark.substr(0, at), tail.size()};
        }
    }
    return {bookmark, 0};
}

} // namespace

// Returns the field's index, -1 when no field fits, or -2 when several do; `matches` is written
// only in that last case.
std::int32_t FieldOfBookmark(const FieldIndex& index, std::string_view bookmark, std::vector<std::int32_t>* matches)
{
    const std::pair<std::string_view, std::size_t> split = BookmarkBase(bookmark);
    const std::string_view base = split.first;
    const std::size_t digits = split.second;
    // The room MakeBookmarkName had for this many digits, 40 less "__" and the number. It has to
    // agree, or the hashed base rebuilt below would be cut at another place.
    const std::int32_t room = 38 - static_cast<std::int32_t>(digits);
    const std::uint32_t hash = digits > 0 ? HashOfBase(base) : 0x10000;
    const std::uint64_t baseHash = TextHash(base);
    std::int32_t result = -1;
    // Exact spellings decide first; the folded ones are asked only when no field fits exactly, so
    // an accented twin can't make an exact match ambiguous.
    for (int pass = 0; pass < 2; ++pass) {
        const auto& safeNames = pass == 0 ? index.safeNames : index.foldedSafeNames;
        std::vector<std::int32_t> fits;
        (pass == 0 ? index.byExactCandidate : index.byFoldedCandidate).ForEach(baseHash, [&](std::int32_t field) {
            const auto f = static_cast<std::size_t>(field);
            if (HasCandidate(pass == 0 ? index.ExactCandidates(f) : index.FoldedCandidates(f), base)) {
                fits.push_back(field);
            }
        });
        (pass == 0 ? index.byNameHash : index.byFoldedHash).ForEach(SpreadHash(hash), [&](std::int32_t field) {
            // Sixteen bits collide easily, so the whole base is rebuilt from the field's safe name
            // and compared.
            if (HashedBase(safeNames[static_cast<std::size_t>(field)], hash, room) == base) {
                fits.push_back(field);
            }
        });
        SortFits(fits);
        if (Decide(fits, result, matches)) {
            return result;
        }
    }
    // A name of exactly 40 characters without a readable number may have been cut off. Exact and
    // folded candidates are both tried, as byCutName holds both.
    if (digits == 0 && CountCodePoints(bookmark) == 40) {
        std::vector<std::int32_t> fits;
        index.byCutName.ForEach(TextHash(bookmark), [&](std::int32_t field) {
            const auto f = static_cast<std::size_t>(field);
            for (const std::span<const std::string> list : {index.ExactCandidates(f), index.FoldedCandidates(f)}) {
                for (const std::string& c : list) {
                    if (CountCodePoints(c) >= 38 && Utf8Prefix(c + "__", 40) == bookmark) {
                        fits.push_back(field);
                    }
                }
            }
        });
        SortFits(fits);
        Decide(fits, result, matches);
    }
    return result;
}

// Gives the same results as calling FieldOfBookmark on each name in turn; the staging only affects
// speed.
std::vector<std::int32_t> FieldsOfBookmarks(const FieldIndex& index, const std::vector<std::string_view>& bookmarks)
{
    // A lookup first reads the directory entry of its exact candidates'
    // hash, then the group it points to, then the candidates of the group's
    // field: each is asked for `kAhead` lookups before it is read, the one
    // before it `kAhead` lookups earlier still.
    constexpr std::size_t kAhead = 6;
    const std::size_t n = bookmarks.size();
    std::vector<std::uint64_t> hashes(n);
    for (std::size_t k = 0; k < n; ++k) {
        hashes[k] = TextHash(BookmarkBase(bookmarks[k]).first);
    }
    std::vector<std::int32_t> groupField(n); // the field of each lookup's group's first pair, -1 for none
    std::vector<std::int32_t> result(n);
    // Runs 3 * kAhead steps past the end so that the last lookups get through all stages. With 10
    // bookmarks, k goes to 27: lookup 0 is answered at 18 and lookup 9 at 27.
    for (std::size_t k = 0; k < n + 3 * kAhead; ++k) {
        if (k < n) {
            index.byExactCandidate.PrefetchEntry(hashes[k]);
        }
        // The first test keeps the unsigned subtraction from wrapping below zero.
        if (k >= kAhead && k - kAhead < n) {
            const std::int32_t field = index.byExactCandidate.PrefetchGroup(hashes[k - kAhead]);
            groupField[k - kAhead] = field;
            if (field >= 0) {
                PrefetchLine(&index.candidateRanges[static_cast<std::size_t>(field)]);
            }
        }
        if (k >= 2 * kAhead && k - 2 * kAhead < n) {
            if (const std::int32_t field = groupField[k - 2 * kAhead]; field >= 0) {
                PrefetchLine(index.ExactCandidates(static_cast<std::size_t>(field)).data());
            }
        }
        if (k >= 3 * kAhead) {
            result[k - 3 * kAhead] = FieldOfBookmark(index, bookmarks[k - 3 * kAhead]);
        }
    }
    return result;
}

bool HasAnyFieldBookmark(const std::vector<std::string>& bookmarkNames, const std::vector<FieldValue>& fields)
{
    if (bookmarkNames.empty() || fields.empty()) {
        return false;
    }
    const FieldIndex index = BuildFieldIndex(fields);
    // An ambiguous bookmark (-2) counts as well, since it does fit some field.
    return std::any_of(bookmarkNames.begin(), bookmarkNames.end(),
                       [&](const std::string& name) { return FieldOfBookmark(index, name) != -1; });
}

// Finds the largest w:id by plain text search, in either quote style and on any element. Gives -1
// when there is none; an id without digits counts as 0.
std::int64_t MaxWordElementId(std::string_view part)
{
    std::int64_t best = -1;
    for (const std::string_view pattern : {std::string_view("w:id=\""), std::string_view("w:id='")}) {
        std::size_t from = 0;
        while (true) {
            const std::size_t at = part.find(pattern, from);
            if (at == std::string_view::npos) {
                break;
            }
            from = at + pattern.size();
            // White space must come before the attribute, or a longer name that ends in w:id would
            // match too.
            const char before = at > 0 ? part[at - 1] : 'x';
            if (before != ' ' && before != '\t' && before != '\n' && before != '\r') {
                continue;
            }
            // strtoll-like: optional sign, then digits.
            std::size_t q = from;
            bool negative = false;
            if (q < part.size() && (part[q] == '-' || part[q] == '+')) {
                negative = part[q] == '-';
                ++q;
            }
            std::int64_t value = 0;
            bool any = false;
            while (q < part.size() && part[q] >= '0' && part[q] <= '9') {
                any = true;
                // Stopping at one above the cap keeps a long run of digits from overflowing; the
                // last line brings the result down to the cap.
                value = std::min<std::int64_t>(value * 10 + (part[q] - '0'), IdCap + 1);
                ++q;
            }
            best = std::max(best, any ? (negative ? -value : value) : 0);
        }
    }
    return std::min(best, IdCap);
}

std::int64_t MaxBookmarkSuffix(const std::string& part)
{
    return MaxBookmarkSuffix(XmlTagScanner(part, false));
}

// The largest number after "__" in the part's bookmark names, or -1 when none has one.
// "Client__12" counts as 12, "Client__12b" is passed over.
std::int64_t MaxBookmarkSuffix(const XmlTagScanner& scan)
{
    std::int64_t best = -1;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        const XmlTokenKind kind = scan.tokens[i].kind;
        if ((kind != XmlTokenKind::StartTag && kind != XmlTokenKind::EmptyTag) || !scan.NameIs(i, "w:bookmarkStart")) {
            continue;
        }
        const std::string name = scan.TagAttribute(i, "w:name");
        const std::size_t at = name.rfind("__");
        if (name.size() <= 1 || at == std::string::npos) {
            continue;
        }
        const std::string tail = name.substr(at + 2);
        // Nine digits at most, so stoll can't go out of range; longer numbers are ignored rather
        // than capped.
        if (tail.empty() || tail.size() > 9 || !AllDigits(tail)) {
            continue;
        }
        best = std::max<std::int64_t>(best, std::stoll(tail));
    }
    return std::min(best, IdCap);
}

} // namespace BRV
