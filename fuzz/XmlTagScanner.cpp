// XmlTagScanner on any bytes, with and without linking. Checks: tokens follow each
// other without gaps from offset 0; a clean scan ends at the text's length; tag
// names lie inside their tokens and are recognised by their own text; linked
// start and end tags point at each other and share a name; TagAttribute and the escapes accept whatever the text holds;
// the part check reads any bytes, and any bytes cleaned and escaped make the
// content of an element it accepts.
#include "brevane/XmlPartCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool link : {false, true}) {
        const BRV::XmlTagScanner scan(text, link);
        std::uint64_t at = 0;
        for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
            const BRV::XmlToken& t = scan.tokens[i];
            const std::uint32_t end = scan.End(i);
            if (t.start != at || end <= t.start || end > size) {
                std::abort();
            }
            const std::uint32_t nameStart = scan.NameStart(i);
            const std::uint32_t nameEnd = scan.NameEnd(i);
            if (t.kind != BRV::XmlTokenKind::Text && t.kind != BRV::XmlTokenKind::Other &&
                (nameStart < t.start || nameEnd > end || nameEnd <= nameStart)) {
                std::abort();
            }
            if (!scan.NameIs(i, scan.NameOf(i))) {
                std::abort();
            }
            at = end;
            if (scan.match[i] != BRV::NoToken &&
                (scan.match[scan.match[i]] != i || scan.NameOf(i) != scan.NameOf(scan.match[i]))) {
                std::abort();
            }
            if (t.kind == BRV::XmlTokenKind::StartTag || t.kind == BRV::XmlTokenKind::EmptyTag) {
                (void)scan.TagAttribute(i, "w:id");
            }
        }
        if (scan.ok && at != size) {
            std::abort();
        }
        if (scan.match.size() != scan.tokens.size() || scan.parent.size() != scan.tokens.size()) {
            std::abort();
        }
    }
    if (BRV::XmlUnescape(BRV::XmlEscape(text)) != text) {
        std::abort();
    }
    (void)BRV::StripTags(text);
    (void)BRV::IsWellFormedPart(text);
    if (!BRV::IsWellFormedPart("<a>" + BRV::XmlEscapeText(BRV::XmlAllowedText(text)) + "</a>") ||
        !BRV::IsWellFormedPart("<a b=\"" + BRV::XmlEscape(BRV::XmlAllowedText(text)) + "\"/>")) {
        std::abort();
    }
    return 0;
}
