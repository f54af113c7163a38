// XmlTagScanner on any bytes, with and without linking. Checks: tokens follow each
// other without gaps from offset 0; a clean scan ends at the text's length; tag
// names lie inside their tokens and are recognised by their own text; linked
// start and end tags point at each other and share a name; a watcher is handed
// while scanning exactly the tags, and attribute values, that a pass over the
// finished scan finds; TagAttribute and the escapes accept whatever the text holds;
// the part check reads any bytes, and any bytes cleaned and escaped make the
// content of an element it accepts.
#include "brevane/XmlPartCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::vector<std::string> kWatched = {"w:bookmarkStart", "a", "b"};

class Watched final : public BRV::XmlTagWatcher {
public:
    Watched() : BRV::XmlTagWatcher(kWatched) {}
    void Seen(const BRV::XmlTagScanner& scan, std::uint32_t index, std::size_t name) override
    {
        seen.emplace_back(index, name, scan.TagAttribute(index, "w:id"));
    }
    std::vector<std::tuple<std::uint32_t, std::size_t, std::string>> seen;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool link : {false, true}) {
        Watched watched;
        const BRV::XmlTagScanner scan(text, link, &watched);
        if (scan.ok) {
            decltype(watched.seen) found;
            for (std::uint32_t i = 0; i < scan.tokens.size(); ++i) {
                const BRV::XmlTokenKind kind = scan.tokens[i].kind;
                for (std::size_t k = 0; k < kWatched.size(); ++k) {
                    if ((kind == BRV::XmlTokenKind::StartTag || kind == BRV::XmlTokenKind::EmptyTag) &&
                        scan.NameOf(i) == kWatched[k]) {
                        found.emplace_back(i, k, scan.TagAttribute(i, "w:id"));
                    }
                }
            }
            if (found != watched.seen) {
                std::abort();
            }
        }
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
