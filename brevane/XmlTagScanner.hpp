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

// Offsets and token indexes are 32-bit. Parts are far smaller (a package
// entry is limited to 256 MiB when it is opened); a longer text is not
// scanned. A token keeps where it starts: it ends where the next one starts,
// and a tag's name starts right after "<" or "</". The name is kept as its
// length (255 for longer ones) and its last two bytes, so most tags are told
// apart from a name without reading the text, which in a large part has
// long left the cache when its tags are looked at again. Eight bytes a token
// keep a part's tokens to about the size of its text.
struct XmlToken {
    std::uint32_t start = 0;
    XmlTokenKind kind = XmlTokenKind::Text;
    std::uint8_t nameSize = 0; // 0 for Text and Other
    std::uint16_t nameTail = 0;
};

static_assert(sizeof(XmlToken) == 8);

inline std::uint8_t NameSizeKey(std::string_view name)
{
    return static_cast<std::uint8_t>(name.size() < 255 ? name.size() : 255);
}

inline std::uint16_t NameTailKey(std::string_view name)
{
    const std::size_t n = name.size();
    const auto byte = [&](std::size_t back) { return n >= back ? static_cast<unsigned char>(name[n - back]) : 0u; };
    return static_cast<std::uint16_t>(byte(2) << 8 | byte(1));
}

inline constexpr std::uint32_t NoToken = ~std::uint32_t{0};

// The longest text the scanner reads; a longer one leaves `ok` false.
inline constexpr std::size_t MaxScannedBytes = NoToken - 1;

class XmlTagScanner;

// Start and empty tags of the names asked for, handed over by the scan as it
// meets them, while their text is still in the cache: in a large part, a
// later pass over the tags would read each one from memory again. When a tag
// is handed over, the tokens up to it are in place (their links too when
// asked for, except the matches of elements still open). Nothing is handed
// over once the scan has found a fault.
class XmlTagWatcher {
public:
    explicit XmlTagWatcher(std::vector<std::string> names);
    virtual ~XmlTagWatcher() = default;
    XmlTagWatcher(const XmlTagWatcher&) = delete;
    XmlTagWatcher& operator=(const XmlTagWatcher&) = delete;

    // Token `index` of `scan` is a start or empty tag named names[name].
    virtual void Seen(const XmlTagScanner& scan, std::uint32_t index, std::size_t name) = 0;

private:
    friend class XmlTagScanner;
    std::vector<std::string> names_;
    std::vector<std::uint32_t> keys_; // each name's size and last two bytes, as XmlToken keeps them
};

class XmlTagScanner {
public:
    // Scans `text` at once; `linkTags` asks for `match` and `parent`, and
    // `watcher`, when given, is handed its tags on the way. The text is kept
    // by reference and must outlive the scanner unchanged.
    XmlTagScanner(const std::string& text, bool linkTags, XmlTagWatcher* watcher = nullptr);

    const std::string& text;
    std::vector<XmlToken> tokens;
    std::vector<std::uint32_t> match;  // start tag <-> end tag, else NoToken
    std::vector<std::uint32_t> parent; // innermost open start tag, else NoToken
    bool ok = true;

    // The unescaped value of attribute `name` inside token `index`; empty when absent.
    std::string TagAttribute(std::uint64_t index, std::string_view name) const;

    // Where token `index` ends, and its tag name's start and end (both at
    // the token's start for Text and Other).
    std::uint32_t End(std::uint64_t index) const { return index + 1 < tokens.size() ? tokens[index + 1].start : end_; }
    std::uint32_t NameStart(std::uint64_t index) const
    {
        const XmlToken& tok = tokens[index];
        switch (tok.kind) {
        case XmlTokenKind::StartTag:
        case XmlTokenKind::EmptyTag: return tok.start + 1;
        case XmlTokenKind::EndTag: return tok.start + 2;
        default: return tok.start;
        }
    }
    std::uint32_t NameEnd(std::uint64_t index) const
    {
        const std::uint32_t from = NameStart(index);
        return tokens[index].nameSize < 255 ? from + tokens[index].nameSize : LongNameEnd(from);
    }

    // The tag name of token `index` (empty for Text and Other).
    std::string_view NameOf(std::uint64_t index) const;
    // Whether that name is `name`.
    bool NameIs(std::uint64_t index, std::string_view name) const
    {
        const XmlToken& tok = tokens[index];
        if (tok.nameSize != NameSizeKey(name) || tok.nameTail != NameTailKey(name)) {
            return false;
        }
        const std::uint32_t from = NameStart(index);
        if (tok.nameSize == 255 && LongNameEnd(from) - from != name.size()) {
            return false;
        }
        // The last two bytes are known to agree; names are short.
        const char* at = text.data() + from;
        for (std::size_t k = 0; k + 2 < name.size(); ++k) {
            if (at[k] != name[k]) {
                return false;
            }
        }
        return true;
    }

private:
    // Tokenizes, and when linking pairs the tags as they come, while the
    // start tag's name is likely still in the cache.
    void Tokenize();
    void Push(const XmlToken& token, std::uint32_t end, std::vector<std::uint32_t>& open);
    // Hands token `i` to the watcher when its name is one of the watcher's.
    void Watch(std::uint32_t i);

    // The end of a name of 255 bytes or more, found in the text.
    std::uint32_t LongNameEnd(std::uint32_t from) const;

    bool linking_ = false; // links asked for, and no end tag found without its start
    XmlTagWatcher* watcher_ = nullptr;
    std::uint32_t end_ = 0; // where the last token ends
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
