#pragma once
// The string-level XML reading of Word parts: a shallow tokenizer that pairs
// start and end tags, one attribute reader and the escapes used around values
// (the check every changed part passes before saving is XmlPartCheck.hpp's).
// All offsets are byte offsets into the UTF-8 text; nothing is decoded or copied.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace BRV {

enum class XmlTokenKind : std::uint8_t {
    Text = 0,     // characters up to the next "<" or the end
    StartTag = 1, // <w:r>
    EndTag = 2,   // </w:r>
    EmptyTag = 3, // <w:br/>
    Other = 4,    // comment, CDATA, processing instruction, declaration
};

// Offsets and token indexes are 32-bit: a part's tokens stay half the size
// and twice as many fit in the cache. Parts are far smaller (a package entry
// is limited to 256 MiB when it is opened); a longer text is not scanned.
struct XmlToken {
    XmlTokenKind kind = XmlTokenKind::Text;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t nameStart = 0; // 0 for Text and Other
    std::uint32_t nameEnd = 0;
};

inline constexpr std::uint32_t NoToken = ~std::uint32_t{0};
// The longest text the scanner reads; a longer one leaves `ok` false.
inline constexpr std::size_t MaxScannedBytes = NoToken - 1;

class XmlTagScanner {
public:
    // Scans `text` at once; `linkTags` asks for `match` and `parent`. The text is
    // kept by reference and must outlive the scanner unchanged.
    XmlTagScanner(const std::string& text, bool linkTags);

    const std::string& text;
    std::vector<XmlToken> tokens;
    std::vector<std::uint32_t> match;  // start tag <-> end tag, else NoToken
    std::vector<std::uint32_t> parent; // innermost open start tag, else NoToken
    bool ok = true;

    // The unescaped value of attribute `name` inside token `index`; empty when absent.
    std::string TagAttribute(std::uint64_t index, std::string_view name) const;

    // The tag name of token `index` (empty for Text and Other).
    std::string_view NameOf(std::uint64_t index) const;

private:
    void Tokenize();
    void Link();
};

// For attribute values: & < > and the double quote become references.
std::string XmlEscape(std::string_view text);
// For element text: & < > only.
std::string XmlEscapeText(std::string_view text);
// Resolves the five named references and numeric ones; other text is kept.
std::string XmlUnescape(std::string_view text);
// Drops every run from "<" to the next ">" (and stray ">").
std::string StripTags(std::string_view text);

} // namespace BRV
