#include "brevane/GenerateFill.hpp"

#include <algorithm>
#include <bit>
#include <limits>

namespace BRV {

namespace {

bool IsBlankText(std::string_view text)
{
    return text.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

void AddOnce(std::vector<std::string>& list, const std::string& raw)
{
    std::string name = OneLine(raw);
    if (std::find(list.begin(), list.end(), name) == list.end()) {
        list.push_back(std::move(name));
    }
}

// Two braces as typed: side by side, or cut apart by tags alone (Word ends a
// run between them). From `from`, the first `brace` directly followed by
// another or by tags and then another; `start` is the first brace, `end` the
// byte after the second. A cut pair whose second brace has a third after it
// is passed over: the pair side by side there is the one typed.
struct BracePair {
    std::size_t start = std::string::npos;
    std::size_t end = std::string::npos;
};

BracePair FindBracePair(std::string_view part, std::size_t from, char brace)
{
    for (std::size_t p = part.find(brace, from); p != std::string_view::npos; p = part.find(brace, p + 1)) {
        std::size_t q = p + 1;
        while (q < part.size() && part[q] == '<') {
            const std::size_t close = part.find('>', q);
            if (close == std::string_view::npos) {
                return {};
            }
            q = close + 1;
        }
        if (q < part.size() && part[q] == brace && (q == p + 1 || q + 1 >= part.size() || part[q + 1] != brace)) {
            return {p, q + 1};
        }
    }
    return {};
}

// The field of a placeholder's name: as written, else as a report line shows
// it (a line break typed inside the braces reads as a blank there).
std::int32_t FindPlaceholderField(const FieldIndex& index, const std::string& name)
{
    const std::int32_t field = index.Find(name);
    if (field != -1 || name.find_first_of("\r\n") == std::string::npos) {
        return field;
    }
    return index.Find(OneLine(name));
}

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
        const FieldValue& field = fields_[static_cast<std::size_t>(m.field)];
        out += WriteBookmarkStart(
            number, MakeBookmarkName(field.name, number, index_.shared[static_cast<std::size_t>(m.field)]), names_);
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

constexpr std::string_view WordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view StrictWordNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";

bool IsWordNamespace(std::string_view ns)
{
    return ns == WordNamespace || ns == StrictWordNamespace;
}

// Every tag read with the namespaces in force where it stands: which prefixes
// the part's names use for Word's namespace, and whether that prefix keeps
// its meaning throughout.
WordMarkup WalkWordMarkup(const XmlTagScanner& scan, WordNames& names)
{
    std::vector<std::string> used;                             // prefixes of Word names ("" for the default)
    std::string wordNs;                                        // the namespace they stand for
    std::vector<std::pair<std::string, std::string>> declared; // every prefix declared, and its namespace
    std::vector<std::string> rootDeclared;                     // the prefixes the root declares
    bool undeclared = false;
    bool twoNamespaces = false; // transitional and strict names in one part
    bool rootSeen = false;
    const auto note = [&](const NamespaceScopes& scopes, std::string_view qualified, bool attribute) {
        const std::string_view prefix = SplitQName(qualified).first;
        if (attribute && (prefix.empty() || prefix == "xml")) {
            return;
        }
        const std::string* ns = scopes.Resolve(prefix);
        if (ns == nullptr) {
            undeclared = true;
        } else if (IsWordNamespace(*ns)) {
            if (std::find(used.begin(), used.end(), prefix) == used.end()) {
                used.emplace_back(prefix);
            }
            twoNamespaces = twoNamespaces || (!wordNs.empty() && wordNs != *ns);
            wordNs = *ns;
        }
    };
    const bool read = WalkTagsInScope(
        scan, [&](std::uint64_t tag, const std::vector<XmlAttribute>& attributes, const NamespaceScopes& scopes) {
            for (const XmlAttribute& attr : attributes) {
                if (attr.name.substr(0, 6) == "xmlns:") {
                    declared.emplace_back(attr.name.substr(6), XmlUnescape(attr.value));
                    if (!rootSeen) {
                        rootDeclared.emplace_back(attr.name.substr(6));
                    }
                } else if (attr.name != "xmlns") {
                    note(scopes, attr.name, true);
                }
            }
            note(scopes, scan.NameOf(tag), false);
            rootSeen = true;
            return true;
        });
    if (!read) {
        return WordMarkup::Readable; // not XML as a parser reads it: read as written
    }
    if (undeclared) {
        return WordMarkup::Readable;
    }
    if (used.empty()) {
        return WordMarkup::NotWord;
    }
    const std::string& prefix = used.front();
    const bool boundAnew = std::any_of(declared.begin(), declared.end(),
                                       [&](const auto& d) { return d.first == prefix && d.second != wordNs; });
    if (used.size() > 1 || twoNamespaces || prefix.empty() || boundAnew ||
        std::find(rootDeclared.begin(), rootDeclared.end(), prefix) == rootDeclared.end()) {
        return WordMarkup::Unreadable;
    }
    names = WordNames(prefix);
    return WordMarkup::Readable;
}

} // namespace

WordNames::WordNames(std::string_view prefixOfWord) : prefix(prefixOfWord)
{
    const auto q = [&](std::string_view local) { return prefix + ":" + std::string(local); };
    r = q("r");
    t = q("t");
    rPr = q("rPr");
    p = q("p");
    tab = q("tab");
    br = q("br");
    cr = q("cr");
    noBreakHyphen = q("noBreakHyphen");
    softHyphen = q("softHyphen");
    lastRenderedPageBreak = q("lastRenderedPageBreak");
    proofErr = q("proofErr");
    bookmarkStart = q("bookmarkStart");
    bookmarkEnd = q("bookmarkEnd");
    commentRangeStart = q("commentRangeStart");
    commentRangeEnd = q("commentRangeEnd");
    permStart = q("permStart");
    permEnd = q("permEnd");
    tc = q("tc");
    tr = q("tr");
    tbl = q("tbl");
    hyperlink = q("hyperlink");
    ins = q("ins");
    moveTo = q("moveTo");
    smartTag = q("smartTag");
    customXml = q("customXml");
    fldSimple = q("fldSimple");
    sdtContent = q("sdtContent");
    sdt = q("sdt");
    id = q("id");
    name = q("name");
    textOpen = "<" + t + " xml:space=\"preserve\">";
    textClose = "</" + t + ">";
    runOpen = "<" + r + ">";
    runClose = "</" + r + ">";
    paragraphClose = "</" + p + ">";
    lineBreak = "<" + br + "/>";
    tabMark = "<" + tab + "/>";
}

const WordNames& StandardWordNames()
{
    static const WordNames names("w");
    return names;
}

void NoteWordIds(const std::string& part, FillStats& stats)
{
    WordNames names;
    ReadWordMarkup(part, names); // a part that can't be read gives its w:id values
    NoteIds(XmlTagScanner(part, false), names, stats.usedIds);
}

namespace {

// Whether a namespace declaration begins at or after `from`.
bool DeclaresFrom(const std::string& part, std::size_t from, const PartMarks* marks)
{
    if (marks == nullptr) {
        return part.find("xmlns", from) != std::string::npos;
    }
    return marks->lastDeclaration != std::string::npos && marks->lastDeclaration >= from;
}

} // namespace

PartMarks ReadPartMarks(std::string_view part)
{
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    constexpr std::string_view kDeclaration = "xmlns";
    PartMarks marks;
    for (std::size_t from = 0; from < part.size(); from += kChunk) {
        // Each chunk reaches into the next by as much as a mark across the
        // seam needs; what starts there is found again with the next chunk.
        const std::string_view chunk = part.substr(from, kChunk + kDeclaration.size() - 1);
        marks.placeholders = marks.placeholders || MayHoldPlaceholder(chunk);
        for (std::size_t at = chunk.find(kDeclaration); at != std::string_view::npos && at < kChunk;
             at = chunk.find(kDeclaration, at + 1)) {
            marks.lastDeclaration = from + at;
        }
    }
    return marks;
}

WordMarkup ReadWordMarkup(const std::string& part, WordNames& names, const PartMarks* marks)
{
    names = WordNames("w");
    // Mostly every declaration sits on the root: then the root alone tells.
    // The root's tag lies near the start; the head is scanned for it.
    const std::string head = part.substr(0, std::size_t{1} << 16);
    const XmlTagScanner headScan(head, false);
    std::uint64_t root = NoToken;
    for (std::uint64_t i = 0; i < headScan.tokens.size() && root == NoToken; ++i) {
        const XmlTokenKind kind = headScan.tokens[i].kind;
        if (kind == XmlTokenKind::StartTag || kind == XmlTokenKind::EmptyTag) {
            root = i;
        }
    }
    std::vector<XmlAttribute> attributes;
    if (root != NoToken && ReadTagAttributes(headScan, root, attributes) &&
        !DeclaresFrom(part, headScan.End(root), marks)) {
        std::vector<std::string_view> bound; // prefixes the root binds to Word's namespace
        bool defaultIsWord = false;
        bool bindsW = false;
        for (const XmlAttribute& attr : attributes) {
            const bool isDefault = attr.name == "xmlns";
            if (!isDefault && attr.name.substr(0, 6) != "xmlns:") {
                continue;
            }
            const std::string_view prefix = isDefault ? std::string_view() : attr.name.substr(6);
            const bool word = IsWordNamespace(XmlUnescape(attr.value));
            bindsW = bindsW || prefix == "w";
            defaultIsWord = defaultIsWord || (isDefault && word);
            if (word && !isDefault) {
                bound.push_back(prefix);
            }
        }
        if (!defaultIsWord && bound.size() == 1) {
            names = WordNames(bound.front());
            return WordMarkup::Readable;
        }
        if (!defaultIsWord && bound.empty()) {
            return bindsW ? WordMarkup::NotWord : WordMarkup::Readable;
        }
    }
    return WalkWordMarkup(XmlTagScanner(part, false), names);
}

std::string_view FirstRunPropertiesText(const XmlTagScanner& scan, std::uint64_t run, const WordNames& names)
{
    const std::uint64_t end = scan.match[run];
    for (std::uint64_t i = run + 1; i < end; i = AfterElement(scan, i)) {
        if (scan.tokens[i].kind == XmlTokenKind::Text) {
            continue;
        }
        return IsTagNamed(scan, i, names.rPr) ? ElementText(scan, i) : std::string_view();
    }
    return {};
}

std::uint64_t TokenCount(const XmlTagScanner& scan)
{
    return scan.tokens.size();
}

std::string_view TokenText(const XmlTagScanner& scan, std::uint64_t i)
{
    const XmlToken& t = scan.tokens[i];
    return std::string_view(scan.text).substr(t.start, scan.End(i) - t.start);
}

std::string_view ElementText(const XmlTagScanner& scan, std::uint64_t i)
{
    const XmlToken& t = scan.tokens[i];
    if (t.kind == XmlTokenKind::StartTag && scan.match[i] != NoToken) {
        return std::string_view(scan.text).substr(t.start, scan.End(scan.match[i]) - t.start);
    }
    return TokenText(scan, i);
}

std::string_view ElementContent(const XmlTagScanner& scan, std::uint64_t i)
{
    const XmlToken& t = scan.tokens[i];
    if (t.kind == XmlTokenKind::StartTag && scan.match[i] != NoToken) {
        return std::string_view(scan.text).substr(scan.End(i), scan.tokens[scan.match[i]].start - scan.End(i));
    }
    return {};
}

bool IsTagNamed(const XmlTagScanner& scan, std::uint64_t i, std::string_view name)
{
    const XmlTokenKind k = scan.tokens[i].kind;
    return (k == XmlTokenKind::StartTag || k == XmlTokenKind::EmptyTag) && scan.NameIs(i, name);
}

bool IsAnyTagNamed(const XmlTagScanner& scan, std::uint64_t i, std::string_view name)
{
    const XmlTokenKind k = scan.tokens[i].kind;
    return (k == XmlTokenKind::StartTag || k == XmlTokenKind::EmptyTag || k == XmlTokenKind::EndTag) &&
           scan.NameIs(i, name);
}

bool IsStartTag(const XmlTagScanner& scan, std::uint64_t i, std::string_view name)
{
    return scan.tokens[i].kind == XmlTokenKind::StartTag && scan.NameIs(i, name);
}

std::uint64_t AfterElement(const XmlTagScanner& scan, std::uint64_t i)
{
    if (scan.tokens[i].kind == XmlTokenKind::StartTag && scan.match[i] != NoToken) {
        return scan.match[i] + 1;
    }
    return i + 1;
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

std::string WriteBookmarkStart(std::int32_t number, std::string_view name, const WordNames& names)
{
    return "<" + names.bookmarkStart + " " + names.id + "=\"" + std::to_string(number) + "\" " + names.name + "=\"" +
           XmlEscape(name) + "\"/>";
}

std::string WriteBookmarkEnd(std::int32_t number, const WordNames& names)
{
    return "<" + names.bookmarkEnd + " " + names.id + "=\"" + std::to_string(number) + "\"/>";
}

std::string ValueRunContent(std::string_view raw, const WordNames& names)
{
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

bool IsHarmlessRunMarkup(const std::string& inner, const WordNames& names)
{
    const XmlTagScanner scan(inner, false);
    if (!scan.ok) {
        return false;
    }
    int depth = 0;
    std::vector<std::string_view> stack;
    std::vector<std::string_view> closers;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        const XmlTokenKind kind = scan.tokens[i].kind;
        if (kind == XmlTokenKind::Text) {
            continue;
        }
        if (kind == XmlTokenKind::Other) {
            return false;
        }
        const std::string_view name = scan.NameOf(i);
        if (depth > 0) {
            if (name == names.rPr && kind == XmlTokenKind::StartTag) {
                ++depth;
            } else if (name == names.rPr && kind == XmlTokenKind::EndTag) {
                --depth;
            }
            continue;
        }
        if (name == names.rPr) {
            if (kind == XmlTokenKind::StartTag) {
                depth = 1;
            } else if (kind == XmlTokenKind::EndTag) {
                return false;
            }
            continue;
        }
        if (kind == XmlTokenKind::EmptyTag) {
            if (name != names.proofErr && name != names.lastRenderedPageBreak) {
                return false;
            }
            continue;
        }
        if (name != names.r && name != names.t) {
            return false;
        }
        if (kind == XmlTokenKind::StartTag) {
            stack.push_back(name);
        } else if (stack.empty()) {
            closers.push_back(name);
        } else if (stack.back() != name) {
            return false;
        } else {
            stack.pop_back();
        }
    }
    return depth == 0 && closers.size() == 2 && closers[0] == names.t && closers[1] == names.r && stack.size() == 2 &&
           stack[0] == names.r && stack[1] == names.t;
}

std::string OpenTextRun(const std::string& inner, const WordNames& names)
{
    const XmlTagScanner scan(inner, false);
    std::uint64_t lastRun = NoToken;
    std::uint64_t lastText = NoToken;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (IsStartTag(scan, i, names.r)) {
            lastRun = i;
        } else if (IsStartTag(scan, i, names.t)) {
            lastText = i;
        }
    }
    if (lastRun != NoToken && lastText != NoToken && lastText > lastRun) {
        const std::uint64_t from = scan.tokens[lastRun].start;
        return inner.substr(from, scan.tokens[lastText].start - from) + names.textOpen;
    }
    return names.runOpen + names.textOpen;
}

std::string MergeSplitPlaceholders(const std::string& part, const FieldIndex& index, FillStats& stats,
                                   const WordNames& names)
{
    // The joined text is built in one pass: `out` holds the part up to
    // `copied` with the placeholders joined so far. Whether a "{{" lies
    // inside a tag is decided on that joined text, from the last "<" or ">"
    // before it, kept up to date as the search moves on; the next "}}" and
    // the next "<" are looked up once for all "{{" before them.
    std::string out;
    std::size_t copied = 0;
    bool insideTag = false;
    std::size_t seen = 0; // the part is read for "<" and ">" up to here
    const auto see = [&insideTag](std::string_view bytes) {
        if (const std::size_t at = bytes.find_last_of("<>"); at != std::string_view::npos) {
            insideTag = bytes[at] == '<';
        }
    };
    BracePair close;
    std::size_t nextTag = 0;
    bool closeKnown = false;
    bool tagKnown = false;
    std::size_t from = 0;
    while (true) {
        const BracePair open = FindBracePair(part, from, '{');
        if (open.start == std::string::npos) {
            break;
        }
        const std::size_t pos = open.start;
        from = pos + 2;
        see(std::string_view(part).substr(seen, pos - seen));
        seen = pos;
        if (insideTag) {
            continue;
        }
        if (!closeKnown || (close.start != std::string::npos && close.start < open.end)) {
            close = FindBracePair(part, open.end, '}');
            closeKnown = true;
        }
        if (close.start == std::string::npos) {
            break;
        }
        const std::size_t end = close.end;
        if (!tagKnown || (nextTag != std::string::npos && nextTag < pos)) {
            nextTag = part.find('<', pos);
            tagKnown = true;
        }
        if (nextTag == std::string::npos || nextTag >= end) {
            from = end; // the placeholder lies in one text element
            continue;
        }
        if (end - pos > 4000) {
            continue;
        }
        const std::string_view span = std::string_view(part).substr(pos, end - pos);
        // The markup between the braces, with the tags that cut either pair
        // of braces apart.
        std::string inner(part, pos + 1, open.end - 1 - (pos + 1));
        inner.append(part, open.end, close.start - open.end);
        inner.append(part, close.start + 1, end - 1 - (close.start + 1));
        const std::string plain = PlaceholderText(inner, names);
        if (span.find(names.paragraphClose) != std::string_view::npos || plain.find("{{") != std::string::npos ||
            plain.find('}') != std::string::npos || plain.size() > 100) {
            continue;
        }
        const std::string name = XmlUnescape(plain);
        if (FindPlaceholderField(index, name) == -1) {
            if (!IsBlankText(name)) {
                AddOnce(stats.missingFields, name);
            }
            from = end;
            continue;
        }
        if (!IsHarmlessRunMarkup(inner, names)) {
            AddOnce(stats.splitFields, name);
            continue;
        }
        std::string joined = "{{" + plain + "}}";
        if (end < part.size() && part[end] != '<') {
            joined += names.textClose + names.runClose + OpenTextRun(inner, names);
        }
        if (out.empty()) {
            out.reserve(part.size());
        }
        out.append(part, copied, pos - copied);
        out += joined;
        copied = end;
        see(joined);
        seen = end;
        from = end;
    }
    if (copied == 0) {
        return part;
    }
    out.append(part, copied, std::string::npos);
    return out;
}

std::string PlaceholderText(const std::string& inner, const WordNames& names)
{
    const XmlTagScanner scan(inner, false);
    if (!scan.ok) {
        return StripTags(inner);
    }
    // The braces open inside a text element when the first tag between them
    // closes one.
    bool inText = false;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (scan.tokens[i].kind != XmlTokenKind::Text) {
            inText = scan.tokens[i].kind == XmlTokenKind::EndTag && scan.NameIs(i, names.t);
            break;
        }
    }
    std::string text;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        const XmlTokenKind kind = scan.tokens[i].kind;
        if (kind == XmlTokenKind::Text) {
            if (inText) {
                text += TokenText(scan, i);
            }
        } else if ((kind == XmlTokenKind::StartTag || kind == XmlTokenKind::EndTag) && scan.NameIs(i, names.t)) {
            inText = kind == XmlTokenKind::StartTag;
        }
    }
    return text;
}

std::string OneLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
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

std::string FirstRunProperties(const XmlTagScanner& scan, std::uint64_t run, const WordNames& names)
{
    return std::string(FirstRunPropertiesText(scan, run, names));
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
    if (!MayHoldPlaceholder(part)) {
        return part; // nothing to fill: no index, no scan
    }
    WordNames names;
    const WordMarkup markup = ReadWordMarkup(part, names);
    if (markup != WordMarkup::Readable) {
        stats.unreadableParts += markup == WordMarkup::Unreadable ? 1 : 0;
        return part;
    }
    const FieldIndex index = BuildFieldIndex(fields);
    const std::string merged = MergeSplitPlaceholders(part, index, stats, names);
    std::string result = ReplacePlaceholders(merged, fields, index, counter, stats, names);
    CollectLeftoverPlaceholders(result, index, stats, names);
    if (result != part) {
        ++stats.changedParts;
    }
    return result;
}

} // namespace BRV
