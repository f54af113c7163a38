// The merge of placeholders that Word cut into several runs: the braces and
// the name between them joined into the run where they begin, where only run
// boundaries and formatting lie between.
#include "brevane/GenerateFill.hpp"
#include "brevane/PlaceholderNames.hpp"

#include <string>
#include <string_view>

namespace BRV {

namespace {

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

} // namespace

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

} // namespace BRV
