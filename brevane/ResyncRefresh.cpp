/*
 * Puts field values into one XML part of a Word document, in the bookmarks of the fields and in
 * the placeholders of its text. FillDocumentPartWithIndex leads the part through the steps: split
 * placeholders are merged, RefreshBookmarks rewrites the bookmarks, and placeholders found in the
 * result are replaced. RefreshBookmarks scans the part once, gathering the bookmark tags on the
 * way, and runs BookmarkRefresh in the order Find, CheckAll, Plan. All positions are token indexes
 * of that scan, so the part must stay unchanged until ApplyReplacements has built the new text.
 * Problems and field names gather in the caller's FillStats, and a reported bookmark is not
 * rewritten.
 */
#include "brevane/ResyncRefresh.hpp"
#include "brevane/PlaceholderNames.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace BRV {

namespace {

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool NameIsOneOf(const XmlTagScanner& scan, std::uint64_t i, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return scan.NameIs(i, name); });
}

// The planned rewrites of one part: the stretches from, to of the part are
// replaced by stretches of `texts`.
struct Replacements {
    // from and to are byte offsets in the part, textBegin and textEnd byte offsets in `texts`,
    // each end exclusive. Offsets are kept rather than views because `texts` still grows, and may
    // move, while rewrites are being prepared.
    struct Stretch {
        std::size_t from = 0;
        std::size_t to = 0;
        std::size_t textBegin = 0;
        std::size_t textEnd = 0;
    };
    std::vector<Stretch> stretches;
    std::string texts;
};

// The text with each planned stretch replaced, built in one pass that copies
// every untouched stretch once. The plan is in text order and its stretches
// never overlap (overlapping bookmarks are reported, not rewritten).
std::string ApplyReplacements(const std::string& part, const Replacements& plan)
{
    if (plan.stretches.empty()) {
        return part;
    }
    std::string out;
    // An upper bound, so the appends below never reallocate: `texts` may also hold rewrites that
    // were prepared and then dropped.
    out.reserve(part.size() + plan.texts.size());
    std::size_t copied = 0;
    for (const Replacements::Stretch& r : plan.stretches) {
        // `copied` is how far the part has been consumed. With the part "abcdef" and one stretch 2
        // to 4 replaced by "XY", "ab" and "XY" are appended, `copied` becomes 4, and the tail "ef"
        // follows after the loop. A stretch beginning before `copied` is passed over, since r.from
        // - copied would wrap around.
        if (r.from >= copied) {
            out.append(part, copied, r.from - copied);
            out.append(plan.texts, r.textBegin, r.textEnd - r.textBegin);
            copied = r.to;
        }
    }
    out.append(part, copied, std::string::npos);
    return out;
}

// Every w:bookmarkEnd of a part with its w:id, in text order, and the same
// sorted by the id's hash (then by token) once a lookup needs it: the ends
// of one id lie together there in text order.
struct BookmarkEnd {
    std::uint64_t hash = 0;
    std::uint64_t token = 0;
    std::string id;
};
struct BookmarkEnds {
    std::vector<BookmarkEnd> inText;
    std::vector<std::uint32_t> byHash; // indexes into inText
    std::size_t cursor = 0;            // the first end after the last start asked for
};

// Used for ordering and a quick comparison within one lookup table; different ids may share a
// hash, so FirstEndAfter compares the ids themselves before it accepts an end.
std::uint64_t IdHash(std::string_view id)
{
    return std::hash<std::string_view>{}(id);
}

struct BookmarkStart {
    std::uint64_t token = 0;
    std::string name;
    std::string id;
};

// The bookmark starts and ends of a part in text order, with the attributes
// the refresh reads, gathered while the part is scanned.
class BookmarkTags final : public XmlTagWatcher {
public:
    explicit BookmarkTags(const WordNames& names)
        : XmlTagWatcher({names.bookmarkStart, names.bookmarkEnd}), id_(names.id), name_(names.name)
    {}

    // `name` is the position of the tag's name in the list given to XmlTagWatcher by the
    // constructor: 0 is a bookmark start, the other one an end. Changing the order of that list
    // would swap the two.
    void Seen(const XmlTagScanner& scan, std::uint32_t index, std::size_t name) override
    {
        if (name == 0) {
            starts.push_back({index, scan.TagAttribute(index, name_), scan.TagAttribute(index, id_)});
        } else {
            std::string id = scan.TagAttribute(index, id_);
            // The braces evaluate their elements from left to right, so the hash is taken before
            // the id is moved away.
            ends.inText.push_back({IdHash(id), index, std::move(id)});
        }
    }

    std::vector<BookmarkStart> starts;
    BookmarkEnds ends;

private:
    std::string id_;
    std::string name_;
};

// The first w:bookmarkEnd after `start` with the same w:id. A bookmark's end
// mostly follows its start after a few others: the ends right after the start
// are looked at first, the ends by hash only when none of them has the id.
std::uint64_t FirstEndAfter(BookmarkEnds& ends, const std::string& id, std::uint64_t start)
{
    constexpr std::size_t kNearby = 8;
    const std::vector<BookmarkEnd>& inText = ends.inText;
    std::size_t& at = ends.cursor;
    // The cursor only moves forward while starts are asked for in text order, which makes a run of
    // lookups over the part linear. With ends at tokens 5, 9 and 14, start 7 leaves it at the end
    // of token 9. Asking for start 3 next finds the end before the cursor, token 5, already past
    // 3, and so begins again from 0.
    if (at > 0 && inText[at - 1].token > start) {
        at = 0; // starts asked for out of text order
    }
    while (at < inText.size() && inText[at].token <= start) {
        ++at;
    }
    for (std::size_t k = at; k < inText.size() && k < at + kNearby; ++k) {
        if (inText[k].id == id) {
            return inText[k].token;
        }
    }
    // The nearby loop has then looked at every end that remains after the start, so the id has
    // none and the hash table need not be built.
    if (inText.size() <= at + kNearby) {
        return NoToken;
    }
    // Built at the first lookup that needs it and kept for the later ones, so `inText` must be
    // complete by then. The scan fills it before any lookup is made.
    if (ends.byHash.empty()) {
        ends.byHash.resize(inText.size());
        for (std::size_t k = 0; k < inText.size(); ++k) {
            ends.byHash[k] = static_cast<std::uint32_t>(k);
        }
        // The index settles equal hashes. As `inText` is in token order, this is also the order by
        // token that the search below depends on.
        std::sort(ends.byHash.begin(), ends.byHash.end(), [&](std::uint32_t x, std::uint32_t y) {
            return inText[x].hash != inText[y].hash ? inText[x].hash < inText[y].hash : x < y;
        });
    }
    const std::uint64_t hash = IdHash(id);
    // Finds the first end with this hash whose token is at least start + 1, that is, after the
    // start. Ends of the same id that lie before the start are skipped by the search itself.
    auto it = std::lower_bound(ends.byHash.begin(), ends.byHash.end(), std::make_pair(hash, start + 1),
                               [&](std::uint32_t k, const std::pair<std::uint64_t, std::uint64_t>& key) {
                                   return inText[k].hash != key.first ? inText[k].hash < key.first
                                                                      : inText[k].token < key.second;
                               });
    for (; it != ends.byHash.end() && inText[*it].hash == hash; ++it) {
        if (inText[*it].id == id) {
            return inText[*it].token;
        }
    }
    return NoToken;
}

} // namespace

// These tags delimit a range and hold no text of their own, so they may lie inside a bookmark that
// is rewritten. Check lets them pass and Prepare carries them into the new text; both must go by
// this same list, or a marker would be lost.
bool IsRangeMarker(const XmlTagScanner& scan, std::uint64_t i, const WordNames& names)
{
    const XmlTokenKind k = scan.tokens[i].kind;
    return (k == XmlTokenKind::StartTag || k == XmlTokenKind::EmptyTag) &&
           NameIsOneOf(scan, i,
                       {names.bookmarkStart, names.bookmarkEnd, names.commentRangeStart, names.commentRangeEnd,
                        names.permStart, names.permEnd});
}

// True when the run holds nothing but text, tabs, breaks and the hyphen elements, so that
// replacing the whole run loses nothing else. `run` must be a start tag, as its matching end
// bounds the walk.
bool IsPlainTextRun(const XmlTagScanner& scan, std::uint64_t run, const WordNames& names)
{
    const std::uint64_t end = scan.match[run];
    bool first = true;
    for (std::uint64_t i = run + 1; i < end; i = AfterElement(scan, i)) {
        const XmlTokenKind k = scan.tokens[i].kind;
        if (k == XmlTokenKind::Text) {
            continue;
        }
        // Text between the tags does not use up the first place, so run properties after white
        // space still count as the first child. Properties met later than that make the run not
        // plain.
        const bool isFirst = first;
        first = false;
        if (k == XmlTokenKind::Other) {
            return false;
        }
        if (isFirst && scan.NameIs(i, names.rPr)) {
            continue;
        }
        if (!NameIsOneOf(scan, i,
                         {names.t, names.tab, names.br, names.cr, names.noBreakHyphen, names.softHyphen,
                          names.lastRenderedPageBreak})) {
            return false;
        }
    }
    return true;
}

// Climbs the ancestors through wrappers that may stand between a paragraph and its runs. A
// bookmark in a hyperlink of a paragraph gives true; the first ancestor that is neither a
// paragraph nor such a wrapper, or the top of the part, gives false.
bool IsInsideParagraph(const XmlTagScanner& scan, std::uint64_t i, const WordNames& names)
{
    for (std::uint64_t p = scan.parent[i]; p != NoToken; p = scan.parent[p]) {
        const std::string_view name = scan.NameOf(p);
        if (name == names.p) {
            return true;
        }
        if (!IsOneOf(name, {names.hyperlink, names.ins, names.moveTo, names.smartTag, names.customXml, names.fldSimple,
                            names.sdtContent, names.sdt})) {
            return false;
        }
    }
    return false;
}

// Both bounds are inclusive. For an empty bookmark with its start at token 10 and its end at 11,
// callers pass 11 and 10, and `last < first` gives the empty text.
std::string BookmarkedText(const XmlTagScanner& scan, std::uint64_t first, std::uint64_t last, const WordNames& names)
{
    std::string out;
    if (last < first || last == NoToken) {
        return out;
    }
    for (std::uint64_t i = first; i <= last; ++i) {
        // Tabs, breaks and hyphens become the characters a field value has for them, because
        // Prepare compares this text with the normalized value. An element left out here would
        // make a bookmark look changed at every refresh.
        if (IsStartTag(scan, i, names.t)) {
            out += XmlUnescape(ElementContent(scan, i));
        } else if (IsTagNamed(scan, i, names.tab)) {
            out += '\t';
        } else if (IsTagNamed(scan, i, names.br) || IsTagNamed(scan, i, names.cr)) {
            out += '\n';
        } else if (IsTagNamed(scan, i, names.noBreakHyphen)) {
            out += "\xE2\x80\x91";
        } else if (IsTagNamed(scan, i, names.softHyphen)) {
            out += "\xC2\xAD";
        }
    }
    return out;
}

// Brings a value into the form BookmarkedText returns: "a\r\nb\rc" becomes "a\nb\nc", and control
// characters other than tab and line feed are dropped. Without this, a value with Windows line
// breaks would never equal its own bookmark text.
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
            // The cast matters where char is signed: the bytes of a UTF-8 character beyond ASCII
            // would be negative there, fall below 0x20 and be dropped.
            out.push_back('\n');
        } else if (c == '\t' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) {
            out.push_back(c);
        }
    }
    return out;
}

namespace {

// `other` differs by kind: for Overlap it is the other field's name, for SeveralFields the
// bookmark's own name, while `name` then lists the fields that fit it.
std::string ProblemText(const BookmarkProblem& problem)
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

} // namespace

// Field and bookmark names may hold line breaks; a report line never does.
std::string BookmarkProblemText(const BookmarkProblem& problem)
{
    return OneLine(ProblemText(problem));
}

void AddBookmarkProblem(FieldBookmark& bookmark, const std::vector<FieldValue>& fields, BookmarkProblemKind kind,
                        const std::string& other, FillStats& stats)
{
    // The first problem of a bookmark is the one reported. The flag also keeps the bookmark out of
    // Prepare and Plan, so setting it is what stops the rewrite.
    if (bookmark.reported) {
        return;
    }
    bookmark.reported = true;
    stats.problems.push_back({fields[static_cast<std::size_t>(bookmark.field)].name, kind, other});
}

namespace {

// What the check of a bookmark prepared for its rewrite, while the
// bookmark's text was still in the cache.
struct Rewrite {
    enum class State : std::uint8_t {
        None,    // not prepared: reported when checked
        Same,    // the bookmark already shows the value
        Ready,   // the new text is ready
        Markers, // no run inside: only the markers to keep are ready
    };
    State state = State::None;
    std::size_t textBegin = 0; // in the plan's texts
    std::size_t textEnd = 0;
    std::size_t markersSplit = 0; // Markers: the end markers begin here
};

// The refresh of one part's field bookmarks. Each bookmark is checked and,
// when it can be rewritten, its new text is prepared right away, while its
// stretch of the part is still in the cache (in a large part, a second pass
// would read it from memory again). The plan is made once every bookmark has
// been checked, and leaves out any that a later check reported.
class BookmarkRefresh {
public:
    BookmarkRefresh(const XmlTagScanner& scan, const std::vector<FieldValue>& fields, FillStats& stats,
                    const WordNames& names)
        : scan_(scan), fields_(fields), stats_(stats), names_(names)
    {}

    // Finds the field bookmarks among the part's bookmark starts.
    void Find(BookmarkTags& tags, const FieldIndex& index);
    // Checks each bookmark and prepares the rewrite of those that pass.
    void CheckAll();
    // The plan of every rewrite still standing, in text order.
    Replacements Plan(std::vector<std::int32_t>& updated);

    std::vector<FieldBookmark> bookmarks;

private:
    void Check(std::size_t b);
    void Prepare(std::size_t b);
    std::size_t OwnerOf(std::uint64_t token) const;
    const std::string& FieldName(const FieldBookmark& b) const
    {
        return fields_[static_cast<std::size_t>(b.field)].name;
    }
    void AppendRewrite(const FieldBookmark& bm, std::string_view startMarkers, std::string_view runTag,
                       std::string_view props, std::string_view endMarkers);

    const XmlTagScanner& scan_;
    const std::vector<FieldValue>& fields_;
    FillStats& stats_;
    const WordNames& names_;
    std::vector<std::pair<std::uint64_t, std::size_t>> owner_; // start or end token, bookmark; sorted
    std::vector<Rewrite> rewrites_;
    Replacements plan_;
};

// Pairs each start that belongs to a field with its end and fills `bookmarks` in text order, which
// CheckAll and Plan keep. A start without a matching end is passed over without a report.
void BookmarkRefresh::Find(BookmarkTags& tags, const FieldIndex& index)
{
    std::vector<std::string_view> startNames;
    startNames.reserve(tags.starts.size());
    for (const BookmarkStart& start : tags.starts) {
        startNames.emplace_back(start.name);
    }
    const std::vector<std::int32_t> fieldOfStart = FieldsOfBookmarks(index, startNames);
    BookmarkEnds& ends = tags.ends;
    for (std::size_t s = 0; s < tags.starts.size(); ++s) {
        const BookmarkStart& start = tags.starts[s];
        const std::int32_t field = fieldOfStart[s];
        // -2 marks a name that fits several fields. The single lookup is repeated to collect them,
        // and they are reported joined, as in "A / B". No entry is made in `bookmarks`, so nothing
        // is written there; other negative answers mean that no field is concerned.
        if (field == -2) {
            std::vector<std::int32_t> fits;
            FieldOfBookmark(index, start.name, &fits);
            std::string fitting;
            for (const std::int32_t f : fits) {
                fitting += (fitting.empty() ? "" : " / ") + fields_[static_cast<std::size_t>(f)].name;
            }
            stats_.problems.push_back({fitting, BookmarkProblemKind::SeveralFields, start.name});
        } else if (field >= 0) {
            const std::uint64_t end = FirstEndAfter(ends, start.id, start.token);
            if (end != NoToken) {
                // Both tags of the bookmark are entered, so that Check, meeting either one inside
                // another bookmark, can tell whose it is.
                owner_.emplace_back(start.token, bookmarks.size());
                owner_.emplace_back(end, bookmarks.size());
                bookmarks.push_back({start.token, end, field, false});
            }
        }
    }
    std::sort(owner_.begin(), owner_.end());
}

// Returns bookmarks.size() for a token no field bookmark owns. Zero is the lowest bookmark index,
// so the search lands on the first entry of the token. Two starts with the same id can share one
// end token; the earlier bookmark is then named as its owner.
std::size_t BookmarkRefresh::OwnerOf(std::uint64_t token) const
{
    const auto it = std::lower_bound(owner_.begin(), owner_.end(), std::make_pair(token, std::size_t{0}));
    return it != owner_.end() && it->first == token ? it->second : bookmarks.size();
}

void BookmarkRefresh::CheckAll()
{
    rewrites_.assign(bookmarks.size(), {});
    // Checking one bookmark can also report another, before or after it. A later one is then not
    // prepared; an earlier one may have been already, and Plan drops it by its flag.
    for (std::size_t b = 0; b < bookmarks.size(); ++b) {
        Check(b);
        if (!bookmarks[b].reported) {
            Prepare(b);
        }
    }
}

void BookmarkRefresh::Check(std::size_t b)
{
    const XmlTagScanner& scan = scan_;
    const WordNames& names = names_;
    FieldBookmark& bm = bookmarks[b];
    // With different parents, the text between the tags crosses an element boundary and can't be
    // replaced as a whole. The walk goes token by token, not element by element, to see which
    // boundary: a table tag decides at once, while a paragraph tag is only noted, since a table
    // tag may still follow. With neither, as when only the end lies in a hyperlink, it stays
    // MoreThanText.
    if (scan.parent[bm.start] != scan.parent[bm.end]) {
        BookmarkProblemKind kind = BookmarkProblemKind::MoreThanText;
        for (std::uint64_t i = bm.start + 1; i < bm.end; ++i) {
            if (IsAnyTagNamed(scan, i, names.tc) || IsAnyTagNamed(scan, i, names.tr) ||
                IsAnyTagNamed(scan, i, names.tbl)) {
                kind = BookmarkProblemKind::SeveralCells;
                break;
            }
            if (IsAnyTagNamed(scan, i, names.p)) {
                kind = BookmarkProblemKind::SeveralParagraphs;
            }
        }
        AddBookmarkProblem(bm, fields_, kind, {}, stats_);
        return;
    }
    // Start and end are siblings here, so stepping over whole elements meets just what lies
    // directly between them. Each must be of a kind the rewrite can drop or carry over.
    for (std::uint64_t i = bm.start + 1; i < bm.end; i = AfterElement(scan, i)) {
        const XmlTokenKind k = scan.tokens[i].kind;
        if (k == XmlTokenKind::Text) {
            if (!IsBlankText(TokenText(scan, i))) {
                AddBookmarkProblem(bm, fields_, BookmarkProblemKind::MoreThanText, {}, stats_);
                return;
            }
            continue;
        }
        const bool bookmarkTag = IsTagNamed(scan, i, names.bookmarkStart) || IsTagNamed(scan, i, names.bookmarkEnd);
        // A tag of another field's bookmark inside this one means that the two rewrites would
        // cover the same stretch. Both are reported, each naming the other, and the walk goes on
        // so that further bookmarks overlapping this one are reported too.
        if (const std::size_t o = bookmarkTag ? OwnerOf(i) : bookmarks.size(); o < bookmarks.size() && o != b) {
            FieldBookmark& other = bookmarks[o];
            if (!bm.reported) {
                bm.reported = true;
                stats_.problems.push_back({FieldName(bm), BookmarkProblemKind::Overlap, FieldName(other)});
            }
            if (!other.reported) {
                other.reported = true;
                stats_.problems.push_back({FieldName(other), BookmarkProblemKind::Overlap, FieldName(bm)});
            }
            continue;
        }
        // Proofing marks are let through but not kept: Prepare collects range markers and the
        // first run, nothing else. Range markers that get here belong to no field bookmark.
        if (IsTagNamed(scan, i, names.proofErr) || IsRangeMarker(scan, i, names) ||
            (IsStartTag(scan, i, names.r) && IsPlainTextRun(scan, i, names))) {
            continue;
        }
        AddBookmarkProblem(bm, fields_, BookmarkProblemKind::MoreThanText, {}, stats_);
        return;
    }
}

// Appends one complete run with the value to the plan's texts, between the markers. The views
// passed in must not point into plan_.texts, which may move as it grows.
void BookmarkRefresh::AppendRewrite(const FieldBookmark& bm, std::string_view startMarkers, std::string_view runTag,
                                    std::string_view props, std::string_view endMarkers)
{
    std::string& text = plan_.texts;
    text += startMarkers;
    text += runTag;
    text += props;
    text += ValueRunContent(fields_[static_cast<std::size_t>(bm.field)].value, names_);
    text += names_.runClose;
    text += endMarkers;
}

// Expects a bookmark that passed Check, as it takes for granted that only plain runs, range
// markers, proofing marks and blanks lie inside.
void BookmarkRefresh::Prepare(std::size_t b)
{
    const XmlTagScanner& scan = scan_;
    const WordNames& names = names_;
    const FieldBookmark& bm = bookmarks[b];
    Rewrite& rewrite = rewrites_[b];
    const FieldValue& field = fields_[static_cast<std::size_t>(bm.field)];
    // Nothing is planned for an equal text, so the runs inside keep their own formatting and the
    // part stays unchanged on account of this bookmark.
    if (NormalizeLineBreaks(field.value) == BookmarkedText(scan, bm.start + 1, bm.end - 1, names)) {
        rewrite.state = Rewrite::State::Same;
        return;
    }
    std::string startMarkers;
    std::string endMarkers;
    std::string_view runTag;
    std::string_view props;
    bool hasRun = false;
    for (std::uint64_t i = bm.start + 1; i < bm.end; i = AfterElement(scan, i)) {
        // Opening markers go before the new run and closing ones after it, in their old order. A
        // comment that covered one of two runs therefore covers the whole value afterwards, and
        // each pair stays in the right order.
        if (IsRangeMarker(scan, i, names)) {
            const std::string_view name = scan.NameOf(i);
            const bool closes = IsOneOf(name, {names.bookmarkEnd, names.commentRangeEnd, names.permEnd});
            (closes ? endMarkers : startMarkers) += TokenText(scan, i);
        } else if (!hasRun && IsStartTag(scan, i, names.r)) {
            // The value takes the tag and properties of the first run; the formatting of later
            // runs in the bookmark is given up.
            hasRun = true;
            runTag = TokenText(scan, i);
            props = FirstRunPropertiesText(scan, i, names);
        }
    }
    std::string& text = plan_.texts;
    rewrite.textBegin = text.size();
    if (hasRun) {
        AppendRewrite(bm, startMarkers, runTag, props, endMarkers);
        rewrite.state = Rewrite::State::Ready;
    } else {
        // The run's properties come from the paragraph: left to the plan,
        // which meets few such bookmarks.
        text += startMarkers;
        // With 100 bytes in the texts, 40 of start markers and 30 of end markers, textBegin is
        // 100, the split 140 and textEnd 170. Plan cuts the two apart again by these numbers.
        rewrite.markersSplit = text.size();
        text += endMarkers;
        rewrite.state = Rewrite::State::Markers;
    }
    rewrite.textEnd = text.size();
}

// To be called once, after CheckAll, as it moves the plan out. It may still report bookmarks, so
// the problems in the stats are complete only afterwards.
Replacements BookmarkRefresh::Plan(std::vector<std::int32_t>& updated)
{
    const XmlTagScanner& scan = scan_;
    const WordNames& names = names_;
    for (std::size_t b = 0; b < bookmarks.size(); ++b) {
        FieldBookmark& bm = bookmarks[b];
        Rewrite& rewrite = rewrites_[b];
        if (bm.reported || rewrite.state == Rewrite::State::None || rewrite.state == Rewrite::State::Same) {
            continue;
        }
        if (rewrite.state == Rewrite::State::Markers) {
            // A run can't stand directly between paragraphs or in a table cell, so an empty
            // bookmark there is reported instead of filled.
            if (!IsInsideParagraph(scan, bm.start, names)) {
                AddBookmarkProblem(bm, fields_, BookmarkProblemKind::EmptyBetweenParagraphs, {}, stats_);
                continue;
            }
            std::string_view props;
            const std::uint64_t container = scan.parent[bm.start];
            const std::uint64_t from = container == NoToken ? 0 : container + 1;
            // Each run before the bookmark in the same parent overwrites `props`, so the nearest
            // one before it sets the formatting. Without such a run, the new run gets no
            // properties of its own.
            for (std::uint64_t i = from; i < bm.start; i = AfterElement(scan, i)) {
                if (IsStartTag(scan, i, names.r)) {
                    props = FirstRunPropertiesText(scan, i, names);
                }
            }
            const std::string& texts = plan_.texts;
            // Copied out because AppendRewrite appends to the same string. The stretch is then
            // pointed at the newly appended text, and the markers stored earlier stay behind
            // unused.
            const std::string startMarkers = texts.substr(rewrite.textBegin, rewrite.markersSplit - rewrite.textBegin);
            const std::string endMarkers = texts.substr(rewrite.markersSplit, rewrite.textEnd - rewrite.markersSplit);
            rewrite.textBegin = texts.size();
            AppendRewrite(bm, startMarkers, names.runOpen, props, endMarkers);
            rewrite.textEnd = texts.size();
        }
        // Runs from just after the start tag to just before the end tag. The two bookmark tags
        // stay in the part, so the next refresh can find the field again.
        plan_.stretches.push_back({static_cast<std::size_t>(scan.End(bm.start)),
                                   static_cast<std::size_t>(scan.tokens[bm.end].start), rewrite.textBegin,
                                   rewrite.textEnd});
        updated.push_back(bm.field);
    }
    return std::move(plan_);
}

} // namespace

std::string RefreshBookmarks(const std::string& part, const std::vector<FieldValue>& fields, const FieldIndex& index,
                             FillStats& stats, const WordNames& names)
{
    BookmarkTags tags(names);
    // The scan runs in the constructor and fills `tags` as it goes, so `tags` must be made first.
    // A part that can't be scanned is returned as it was, with nothing added to the stats.
    const XmlTagScanner scan(part, true, &tags);
    if (!scan.ok) {
        return part;
    }
    BookmarkRefresh refresh(scan, fields, stats, names);
    refresh.Find(tags, index);
    refresh.CheckAll();
    std::vector<std::int32_t> examined; // the fields of the bookmarks checked
    examined.reserve(refresh.bookmarks.size());
    // Bookmarks reported with a problem are included, so a field can be among the bookmarked ones
    // without being among the updated.
    for (const FieldBookmark& bm : refresh.bookmarks) {
        examined.push_back(bm.field);
    }
    std::vector<std::int32_t> updated; // and of those rewritten
    const Replacements plan = refresh.Plan(updated);
    InsertFieldNames(stats.bookmarkedFields, index, examined);
    InsertFieldNames(stats.updatedFields, index, updated);
    return ApplyReplacements(part, plan);
}

// For a single part: the field index is made for this call and dropped. Over several parts with
// the same fields, FillDocumentPartWithIndex saves making it again.
std::string FillDocumentPart(const std::string& part, const std::vector<FieldValue>& fields, std::int32_t& counter,
                             FillStats& stats)
{
    std::optional<FieldIndex> index;
    return FillDocumentPartWithIndex(part, fields, index, counter, stats);
}

std::string FillDocumentPartWithIndex(const std::string& part, const std::vector<FieldValue>& fields,
                                      std::optional<FieldIndex>& indexOf, std::int32_t& counter, FillStats& stats)
{
    // Each step is skipped where it can't apply, and no step copies the part
    // only to hand it on.
    const PartMarks marks = ReadPartMarks(part);
    const bool placeholders = marks.placeholders;
    // Searched without a namespace prefix, since the part's own prefix is not known until
    // ReadWordMarkup has filled `names`. A match may be a false alarm, which costs just the fuller
    // reading below.
    if (!placeholders && part.find("bookmarkStart") == std::string::npos) {
        return part;
    }
    WordNames names;
    const WordMarkup markup = ReadWordMarkup(part, names, &marks);
    if (markup != WordMarkup::Readable) {
        stats.unreadableParts += markup == WordMarkup::Unreadable ? 1 : 0;
        return part;
    }
    // Made for the first part that needs it and kept in the caller's variable. It must be emptied
    // when the fields change, as nothing here compares it with them.
    if (!indexOf) {
        indexOf.emplace(BuildFieldIndex(fields));
    }
    const FieldIndex& index = *indexOf;
    std::string merged;
    // Merging changes the text, and with it every token position, so it has to come before the
    // scan in RefreshBookmarks.
    if (placeholders) {
        merged = MergeSplitPlaceholders(part, index, stats, names);
    }
    std::string result = RefreshBookmarks(placeholders ? merged : part, fields, index, stats, names);
    // Without placeholders in the part, only a value written into a bookmark
    // can have brought one in.
    const bool mayHold = placeholders || std::any_of(fields.begin(), fields.end(), [](const FieldValue& f) {
                             return f.value.find("{{") != std::string::npos;
                         });
    // A value such as "{{Client}}" just written into a bookmark is caught here as well, though the
    // part had no placeholder before.
    if (mayHold && result.find("{{") != std::string::npos) {
        result = ReplacePlaceholders(result, fields, index, counter, stats, names);
        CollectLeftoverPlaceholders(result, index, stats, names);
    }
    // Compared with the part as it came in, so steps that end in the same text do not count it as
    // changed.
    if (result != part) {
        ++stats.changedParts;
    }
    return result;
}

// Names come in text order and repeated ones are kept. Markup that isn't readable gives an empty
// list, the same as a part without bookmarks.
std::vector<std::string> BookmarkNames(const std::string& part)
{
    WordNames names;
    if (ReadWordMarkup(part, names) != WordMarkup::Readable) {
        return {};
    }
    const XmlTagScanner scan(part, false);
    std::vector<std::string> bookmarks;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (IsTagNamed(scan, i, names.bookmarkStart)) {
            bookmarks.push_back(scan.TagAttribute(i, names.name));
        }
    }
    return bookmarks;
}

std::string BookmarkTextForField(const std::string& part, const std::string& fieldName)
{
    WordNames names;
    if (ReadWordMarkup(part, names) != WordMarkup::Readable) {
        return {};
    }
    BookmarkTags tags(names);
    const XmlTagScanner scan(part, true, &tags);
    if (!scan.ok) {
        return {};
    }
    const std::vector<FieldValue> single{{fieldName, {}}};
    // The index holds this one field, so an answer of 0 means that the bookmark is its own. The
    // first such bookmark that has an end gives the text; later ones are not looked at.
    const FieldIndex index = BuildFieldIndex(single);
    for (const BookmarkStart& start : tags.starts) {
        if (FieldOfBookmark(index, start.name) == 0) {
            const std::uint64_t end = FirstEndAfter(tags.ends, start.id, start.token);
            if (end != NoToken) {
                return BookmarkedText(scan, start.token + 1, end - 1, names);
            }
        }
    }
    // An empty text can thus mean an unreadable part, no bookmark for the field, or a bookmark
    // with nothing in it; callers can't tell these apart.
    return {};
}

} // namespace BRV
