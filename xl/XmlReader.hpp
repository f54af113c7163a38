#pragma once
// Streamed XML reading for the workbook parts: elements by local name (any
// prefix), attributes with their prefix, character data. A
// document type declaration is refused, so no entity is ever expanded.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace XL {

struct XmlAttribute {
    std::string_view ns;    // the prefix ("r" of "r:id"); empty when none
    std::string_view local; // local name
    std::string_view value;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view local, const std::vector<XmlAttribute>& attributes) = 0;
    virtual void End(std::string_view local) = 0;
    virtual void Text(std::string_view text) = 0;
    // Set by a handler to stop the parse as a failure with this text.
    std::string abort;
};

// Parses the whole document; false with `error` set when it is not well formed,
// declares a document type, or the handler stopped it.
bool ParseXml(std::string_view document, XmlHandler& handler, std::string& error);

// The same, for a document that arrives in pieces.
class XmlParser {
public:
    explicit XmlParser(XmlHandler& handler);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // The next piece; `last` with the final one (which may be empty). False once
    // the document failed, with the reason in Error().
    bool Feed(std::string_view piece, bool last);
    // The same without a copy: the piece is written into the parser's own
    // buffer, at most `want` bytes at Space(want) (null once the document
    // failed), then parsed with Parse(count, last).
    char* Space(std::size_t want);
    bool Parse(std::size_t count, bool last);
    const std::string& Error() const { return error_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    bool failed_ = false;
    std::string error_;
};

// A name as written split at its first ":": the local name after it, and the
// prefix before it into `ns` (left empty for "xmlns" and for a name without
// one).
inline std::string_view SplitName(std::string_view name, std::string_view* ns)
{
    // Names are short: a plain loop passes one sooner than a library search.
    std::size_t cut = 0;
    while (cut < name.size() && name[cut] != ':') {
        ++cut;
    }
    if (cut == name.size()) {
        if (ns != nullptr) {
            *ns = {};
        }
        return name;
    }
    if (ns != nullptr) {
        *ns = name.substr(0, cut) == "xmlns" ? std::string_view() : name.substr(0, cut);
    }
    return name.substr(cut + 1);
}

// The value of the attribute `local` (with or without a prefix, or only with
// one when `namespaced`); null when missing.
const std::string_view* FindAttribute(const std::vector<XmlAttribute>& attributes, std::string_view local,
                                      bool namespaced = false);

// Text with Excel's _xHHHH_ escapes decoded (UTF-16 code units, surrogate pairs
// joined, a lone surrogate as U+FFFD; _x005F_ is the underscore itself).
std::string DecodeEscapes(std::string_view text);
// The same without a copy for a text that holds no escape: the text itself,
// or the decoded text put in `room`.
std::string_view DecodeEscapes(std::string_view text, std::string& room);

} // namespace XL
