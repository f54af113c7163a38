// Queries over the tokens of a scanned part: texts, elements, names, and the
// properties of a run.
#include "brevane/GenerateFill.hpp"

namespace BRV {

// Turns token indices of a scan into slices of its text, and steps over whole elements with the
// match table, in which a start tag without a partner holds NoToken. The views returned point into
// the scan's text, so they are good only while that text lives unchanged. No index is checked
// here, so callers must pass one below the token count.
std::string_view FirstRunPropertiesText(const XmlTagScanner& scan, std::uint64_t run, const WordNames& names)
{
    // The run must be a start tag with a partner, because its match bounds the loop.
    const std::uint64_t end = scan.match[run];
    for (std::uint64_t i = run + 1; i < end; i = AfterElement(scan, i)) {
        if (scan.tokens[i].kind == XmlTokenKind::Text) {
            continue;
        }
        // The first child that isn't text decides, so properties standing after another child
        // count as none.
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
        // From the start tag's first byte to the end tag's last; an unmatched start tag yields
        // just itself.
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
        // Children are skipped: a start tag at 3 matched at 7 gives 8.
        return scan.match[i] + 1;
    }
    return i + 1;
}

std::string FirstRunProperties(const XmlTagScanner& scan, std::uint64_t run, const WordNames& names)
{
    return std::string(FirstRunPropertiesText(scan, run, names));
}

} // namespace BRV
