#include "brevane/GenerateFill.hpp"

#include "brevane/PlaceholderNames.hpp"

#include <algorithm>
#include <bit>
#include <limits>

namespace BRV {

namespace {

// The placeholders of a w:t element. A text element that holds markup of its
// own is not Word's and is copied whole: cutting it would split its tags.
std::vector<PlaceholderAt> TextElementPlaceholders(const XmlTagScanner& scan, std::uint64_t i, const FieldIndex& index)
{
    const std::string_view content = ElementContent(scan, i);
    if (content.find('<') != std::string_view::npos) {
        return {};
    }
    return FindPlaceholders(content, index);
}

void NoteIds(const XmlTagScanner& scan, const WordNames& names, std::unordered_set<std::string>& ids)
{
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        const XmlTokenKind k = scan.tokens[i].kind;
        if (k == XmlTokenKind::StartTag || k == XmlTokenKind::EmptyTag) {
            if (std::string id = scan.TagAttribute(i, names.id); !id.empty()) {
                ids.insert(std::move(id));
            }
        }
    }
}

// State of one ReplacePlaceholders call. The walk keeps its own stack of
// frames, so runs nested to any depth (text boxes inside runs inside text
// boxes) cost heap, not call stack, and everything is written straight into
// the one output text.
class Rewriter {
public:
    Rewriter(const XmlTagScanner& scan, const std::vector<FieldValue>& fields, const FieldIndex& index,
             std::int32_t& counter, std::unordered_set<std::string>& usedIds, const WordNames& names)
        : scan_(scan), text_(scan.text), fields_(fields), index_(index), counter_(counter), usedIds_(usedIds),
          names_(names)
    {}

    std::vector<std::int32_t> filled; // the field of every placeholder filled

    // Appends tokens first..last to `out`, every run that holds a placeholder
    // rewritten.
    void Rewrite(std::uint64_t first, std::uint64_t last, std::string& out);

private:
    // A stretch of tokens copied as it is but for the runs rewritten in it, or
    // a run being rewritten: its pieces are opened with the run's own start
    // tag and properties, and blank text between its children waits in `held`
    // until a piece follows.
    struct Frame {
        bool run = false;
        std::uint64_t next = 0; // the next token to look at
        std::uint64_t last = 0; // a stretch: its last token; a run: its end tag
        std::uint64_t copy = 0; // a stretch: the first byte not yet copied
        std::string_view runTag;
        std::string_view props;
        bool opened = false;
        bool firstChild = true;
        std::string held;
    };

    std::int32_t TakeNumber();
    void StepStretch(std::size_t f, std::string& out);
    void StepRun(std::size_t f, std::string& out);
    void Open(Frame& run, std::string& out);
    void Close(Frame& run, std::string& out);
    void FillTextElement(Frame& run, std::uint64_t t, std::string& out);

    const XmlTagScanner& scan_;
    std::string_view text_;
    const std::vector<FieldValue>& fields_;
    const FieldIndex& index_;
    std::int32_t& counter_;
    std::unordered_set<std::string>& usedIds_; // every w:id value of the document
    const WordNames& names_;
    std::vector<Frame> frames_;
};

std::int32_t Rewriter::TakeNumber()
{
    while (counter_ < std::numeric_limits<std::int32_t>::max() && usedIds_.count(std::to_string(counter_)) != 0) {
        ++counter_;
    }
    const std::int32_t number = counter_;
    if (counter_ < std::numeric_limits<std::int32_t>::max()) {
        ++counter_;
    }
    usedIds_.insert(std::to_string(number));
    return number;
}

void Rewriter::Rewrite(std::uint64_t first, std::uint64_t last, std::string& out)
{
    Frame stretch;
    stretch.next = first;
    stretch.last = last;
    stretch.copy = scan_.tokens[first].start;
    frames_.push_back(std::move(stretch));
    while (!frames_.empty()) {
        const std::size_t f = frames_.size() - 1;
        if (frames_[f].run) {
            StepRun(f, out);
        } else {
            StepStretch(f, out);
        }
    }
}

// Walks the stretch until a run to rewrite (pushed, to be walked first) or
// its end (popped). Every token is stepped into, so runs nested anywhere are
// found; a run that is the part's root element stays whole.
void Rewriter::StepStretch(std::size_t f, std::string& out)
{
    Frame& stretch = frames_[f];
    while (stretch.next <= stretch.last) {
        const std::uint64_t i = stretch.next++;
        if (IsStartTag(scan_, i, names_.r) && scan_.parent[i] != NoToken &&
            RunHasPlaceholder(scan_, i, index_, names_)) {
            out.append(text_.substr(stretch.copy, scan_.tokens[i].start - stretch.copy));
            stretch.next = scan_.match[i] + 1;
            stretch.copy = scan_.End(scan_.match[i]);
            Frame run;
            run.run = true;
            run.next = i + 1;
            run.last = scan_.match[i];
            run.runTag = TokenText(scan_, i);
            run.props = FirstRunPropertiesText(scan_, i, names_);
            frames_.push_back(std::move(run));
            return;
        }
    }
    out.append(text_.substr(stretch.copy, scan_.End(stretch.last) - stretch.copy));
    frames_.pop_back();
}

// Walks the run's children until one that is a stretch of its own (pushed,
// inside a piece of this run) or the run's end (closed and popped).
void Rewriter::StepRun(std::size_t f, std::string& out)
{
    Frame& run = frames_[f];
    while (run.next < run.last) {
        const std::uint64_t i = run.next;
        run.next = AfterElement(scan_, i);
        if (scan_.tokens[i].kind == XmlTokenKind::Text) {
            (run.opened ? out : run.held) += TokenText(scan_, i);
            continue;
        }
        const bool isFirst = run.firstChild;
        run.firstChild = false;
        if (isFirst && IsTagNamed(scan_, i, names_.rPr)) {
            continue;
        }
        if (IsStartTag(scan_, i, names_.t)) {
            FillTextElement(run, i, out);
            continue;
        }
        Open(run, out);
        Frame stretch;
        stretch.next = i;
        stretch.last = run.next - 1;
        stretch.copy = scan_.tokens[i].start;
        frames_.push_back(std::move(stretch));
        return;
    }
    Close(run, out);
    frames_.pop_back();
}

void Rewriter::Open(Frame& run, std::string& out)
{
    if (!run.opened) {
        out += run.runTag;
        out += run.props;
        out += run.held;
        run.held.clear();
        run.opened = true;
    }
}

void Rewriter::Close(Frame& run, std::string& out)
{
    if (run.opened) {
        out += names_.runClose;
    }
    run.held.clear();
    run.opened = false;
}

// A text element of the run: copied whole when it holds no placeholder, else
// cut into text pieces around bookmarked values.
void Rewriter::FillTextElement(Frame& run, std::uint64_t t, std::string& out)
{
    const std::string_view content = ElementContent(scan_, t);
    const std::vector<PlaceholderAt> found = TextElementPlaceholders(scan_, t, index_);
    if (found.empty()) {
        Open(run, out);
        out += ElementText(scan_, t);
        return;
    }
    std::size_t p = 0;
    for (const PlaceholderAt& m : found) {
        if (p < m.start) {
            Open(run, out);
            out += TextRunXml(content.substr(p, m.start - p), names_);
        }
        Close(run, out);
        const std::int32_t number = TakeNumber();
        const auto f = static_cast<std::size_t>(m.field);
        const FieldValue& field = fields_[f];
        out += WriteBookmarkStart(number, MakeBookmarkName(field.name, index_.safeNames[f], number, index_.shared[f]),
                                  names_);
        out += run.runTag;
        out += run.props;
        out += ValueRunContent(field.value, names_);
        out += names_.runClose;
        out += WriteBookmarkEnd(number, names_);
        filled.push_back(m.field);
        p = m.end;
    }
    if (p < content.size()) {
        Open(run, out);
        out += TextRunXml(content.substr(p), names_);
    }
}

} // namespace

void NoteWordIds(const std::string& part, FillStats& stats)
{
    NoteWordIdsAndBookmarkSuffix(part, stats);
}

std::int64_t NoteWordIdsAndBookmarkSuffix(const std::string& part, FillStats& stats)
{
    WordNames names;
    ReadWordMarkup(part, names); // a part that can't be read gives its w:id values
    const XmlTagScanner scan(part, false);
    NoteIds(scan, names, stats.usedIds);
    return MaxBookmarkSuffix(scan);
}

void InsertFieldNames(std::set<std::string>& names, const FieldIndex& index, const std::vector<std::int32_t>& indexes)
{
    // The fields' places in name order, each once: ticked off in a bitmap
    // when they are many, sorted as numbers when they are few.
    const std::size_t places = index.byRank.size();
    std::vector<std::int32_t> ranks;
    if (indexes.size() * 16 < places) {
        ranks.reserve(indexes.size());
        for (const std::int32_t f : indexes) {
            ranks.push_back(index.rank[static_cast<std::size_t>(f)]);
        }
        std::sort(ranks.begin(), ranks.end());
        ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    } else {
        std::vector<std::uint64_t> seen((places + 63) / 64, 0);
        for (const std::int32_t f : indexes) {
            const auto r = static_cast<std::size_t>(index.rank[static_cast<std::size_t>(f)]);
            seen[r / 64] |= std::uint64_t{1} << (r % 64);
        }
        for (std::size_t w = 0; w < seen.size(); ++w) {
            for (std::uint64_t bits = seen[w]; bits != 0; bits &= bits - 1) {
                ranks.push_back(static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            }
        }
    }
    auto hint = names.begin();
    for (const std::int32_t r : ranks) {
        const FieldValue& field = index.fields[static_cast<std::size_t>(index.byRank[static_cast<std::size_t>(r)])];
        hint = std::next(names.insert(hint, field.name));
    }
}

std::int32_t UnchangedCount(const FillStats& stats)
{
    std::int32_t count = 0;
    for (const std::string& name : stats.bookmarkedFields) {
        const bool problem = std::any_of(stats.problems.begin(), stats.problems.end(),
                                         [&](const BookmarkProblem& p) { return p.name == name; });
        if (stats.updatedFields.count(name) == 0 && !problem) {
            ++count;
        }
    }
    return count;
}

std::string TextRunXml(std::string_view text, const WordNames& names)
{
    std::string out;
    out.reserve(names.textOpen.size() + text.size() + names.textClose.size());
    out += names.textOpen;
    out += text;
    out += names.textClose;
    return out;
}

namespace {

template <typename... Pieces>
void Append(std::string& out, const Pieces&... pieces)
{
    ((out += pieces), ...);
}

// `<element w:id="number"` of a bookmark's start or end, with room for `more`
// bytes after it.
std::string BookmarkTagWithId(const std::string& element, std::int32_t number, const WordNames& names, std::size_t more)
{
    const std::string id = std::to_string(number);
    std::string out;
    out.reserve(element.size() + names.id.size() + id.size() + 5 + more);
    Append(out, '<', element, ' ', names.id, "=\"", id, '"');
    return out;
}

} // namespace

std::string WriteBookmarkStart(std::int32_t number, std::string_view name, const WordNames& names)
{
    const std::string escaped = XmlEscape(name);
    std::string out = BookmarkTagWithId(names.bookmarkStart, number, names, names.name.size() + escaped.size() + 6);
    Append(out, ' ', names.name, "=\"", escaped, "\"/>");
    return out;
}

std::string WriteBookmarkEnd(std::int32_t number, const WordNames& names)
{
    std::string out = BookmarkTagWithId(names.bookmarkEnd, number, names, 2);
    out += "/>";
    return out;
}

std::string ValueRunContent(std::string_view raw, const WordNames& names)
{
    // Most values are plain text: printable ASCII with nothing to escape.
    if (std::all_of(raw.begin(), raw.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b >= 0x20 && b < 0x80 && c != '&' && c != '<' && c != '>';
        })) {
        return TextRunXml(raw, names);
    }
    const std::string value = XmlAllowedText(raw);
    std::string out;
    std::string buffer;
    auto flush = [&] {
        if (!buffer.empty()) {
            out += TextRunXml(XmlEscapeText(buffer), names);
            buffer.clear();
        }
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
                ++i;
            }
            flush();
            out += names.lineBreak;
        } else if (c == '\t') {
            flush();
            out += names.tabMark;
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            buffer.push_back(c);
        }
    }
    flush();
    return out.empty() ? TextRunXml("", names) : out;
}

std::vector<PlaceholderAt> FindPlaceholders(std::string_view text, const FieldIndex& index)
{
    std::vector<PlaceholderAt> found;
    std::size_t from = 0;
    while (true) {
        const std::size_t c = text.find("{{", from);
        if (c == std::string_view::npos) {
            break;
        }
        const std::size_t e = text.find("}}", c + 2);
        if (e == std::string_view::npos) {
            break;
        }
        const std::string_view inner = text.substr(c + 2, e - c - 2);
        if (const std::size_t nested = inner.rfind("{{"); nested != std::string_view::npos) {
            from = c + 2 + nested;
            continue;
        }
        const std::int32_t field = FindPlaceholderField(index, XmlUnescape(inner));
        from = e + 2;
        if (field != -1) {
            found.push_back({c, e + 2, field});
        }
    }
    return found;
}

bool RunHasPlaceholder(const XmlTagScanner& scan, std::uint64_t run, const FieldIndex& index, const WordNames& names)
{
    const std::uint64_t end = scan.match[run];
    for (std::uint64_t i = run + 1; i < end; i = AfterElement(scan, i)) {
        if (IsStartTag(scan, i, names.t) && !TextElementPlaceholders(scan, i, index).empty()) {
            return true;
        }
    }
    return false;
}

std::string ReplacePlaceholders(const std::string& part, const std::vector<FieldValue>& fields, const FieldIndex& index,
                                std::int32_t& counter, FillStats& stats, const WordNames& names)
{
    if (part.find("{{") == std::string::npos) {
        return part; // no placeholder: not worth a scan
    }
    const XmlTagScanner scan(part, true);
    if (!scan.ok || scan.tokens.empty()) {
        return part;
    }
    NoteIds(scan, names, stats.usedIds);
    Rewriter rewriter(scan, fields, index, counter, stats.usedIds, names);
    std::string out;
    out.reserve(part.size() + 1024);
    rewriter.Rewrite(0, scan.tokens.size() - 1, out);
    InsertFieldNames(stats.updatedFields, index, rewriter.filled);
    InsertFieldNames(stats.bookmarkedFields, index, rewriter.filled);
    return out;
}

void CollectLeftoverPlaceholders(const std::string& part, const FieldIndex& index, FillStats& stats,
                                 const WordNames& names)
{
    if (part.find("{{") == std::string::npos) {
        return;
    }
    const XmlTagScanner scan(part, true);
    if (!scan.ok) {
        return;
    }
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (!IsStartTag(scan, i, names.t)) {
            continue;
        }
        const std::string_view content = ElementContent(scan, i);
        std::size_t from = 0;
        while (true) {
            const std::size_t open = content.find("{{", from);
            if (open == std::string_view::npos) {
                break;
            }
            const std::size_t close = content.find("}}", open + 2);
            if (close == std::string_view::npos) {
                break;
            }
            const std::string name = XmlUnescape(content.substr(open + 2, close - open - 2));
            from = close + 2;
            if (!IsBlankText(name) && name.size() <= 100 && name.find('{') == std::string::npos) {
                AddOnce(FindPlaceholderField(index, name) == -1 ? stats.missingFields : stats.unfillableFields, name);
            }
        }
    }
}

bool MayHoldPlaceholder(std::string_view part)
{
    // A "{{", or a "{" that ends a text element (the start of braces cut apart).
    return part.find("{{") != std::string_view::npos || part.find("{<") != std::string_view::npos;
}

std::string FillTemplatePart(const std::string& part, const std::vector<FieldValue>& fields, std::int32_t& counter,
                             FillStats& stats)
{
    std::optional<FieldIndex> index;
    return FillTemplatePartWithIndex(part, fields, index, counter, stats);
}

std::string FillTemplatePartWithIndex(const std::string& part, const std::vector<FieldValue>& fields,
                                      std::optional<FieldIndex>& indexOf, std::int32_t& counter, FillStats& stats,
                                      PreparedParts* prepared)
{
    if (!MayHoldPlaceholder(part)) {
        return part; // nothing to fill: no index, no scan
    }
    PreparedPart made;
    const PreparedPart* ready = nullptr;
    if (prepared != nullptr) {
        if (const auto kept = prepared->find(&part); kept != prepared->end() && kept->second.source == part) {
            ready = &kept->second;
        }
    }
    if (ready == nullptr) {
        made.markup = ReadWordMarkup(part, made.names);
        if (made.markup == WordMarkup::Readable) {
            if (!indexOf) {
                indexOf.emplace(BuildFieldIndex(fields));
            }
            FillStats noted;
            made.merged = MergeSplitPlaceholders(part, *indexOf, noted, made.names);
            made.missingFields = std::move(noted.missingFields);
            made.splitFields = std::move(noted.splitFields);
        }
        if (prepared != nullptr) {
            made.source = part;
            ready = &prepared->insert_or_assign(&part, std::move(made)).first->second;
        } else {
            ready = &made;
        }
    }
    if (ready->markup != WordMarkup::Readable) {
        stats.unreadableParts += ready->markup == WordMarkup::Unreadable ? 1 : 0;
        return part;
    }
    if (!indexOf) {
        indexOf.emplace(BuildFieldIndex(fields));
    }
    const FieldIndex& index = *indexOf;
    const auto addEachOnce = [](std::vector<std::string>& list, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            if (std::find(list.begin(), list.end(), name) == list.end()) {
                list.push_back(name);
            }
        }
    };
    addEachOnce(stats.missingFields, ready->missingFields);
    addEachOnce(stats.splitFields, ready->splitFields);
    std::string result = ReplacePlaceholders(ready->merged, fields, index, counter, stats, ready->names);
    CollectLeftoverPlaceholders(result, index, stats, ready->names);
    if (result != part) {
        ++stats.changedParts;
    }
    return result;
}

} // namespace BRV
