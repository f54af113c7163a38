#pragma once
// The string-level XML reading of Word parts: a shallow tokenizer that pairs
// start and end tags, one attribute reader and the escapes used around values
// (the check every changed part passes before saving is XmlPartCheck.hpp's).
// All offsets are byte offsets into the UTF-8 text; nothing is decoded or copied.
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

struct XmlToken {
    XmlTokenKind kind = XmlTokenKind::Text;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t nameStart = 0; // 0 for Text and Other
    std::uint64_t nameEnd = 0;
};

inline constexpr std::uint64_t NoToken = ~std::uint64_t{0};

class XmlTagScanner {
public:
    // Scans `text` at once; `linkTags` asks for `match` and `parent`. The text is
    // kept by reference and must outlive the scanner unchanged.
    XmlTagScanner(const std::string& text, bool linkTags);

    const std::string& text;
    std::vector<XmlToken> tokens;
    std::vector<std::uint64_t> match;  // start tag <-> end tag, else NoToken
    std::vector<std::uint64_t> parent; // innermost open start tag, else NoToken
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
