#pragma once
// A scanner for the plain XML that spreadsheet programs write into their large
// parts (sheets and shared strings), several times faster than a general
// parser: elements and attributes with ASCII names, text and attribute values
// in UTF-8, the five predefined entities and character references. It makes
// the same handler calls expat makes for such a document. At the first thing
// outside that plain form (a comment, a CDATA section, a processing
// instruction, a document type, another encoding, a tab, line break or
// reference in an attribute value, a name beyond ASCII) and at
// every fault it stops and says so; the caller then rewinds what the handler
// built and has expat parse the whole document, which decides.
#include "xl/XmlReader.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace XL {

class PlainXmlScanner {
public:
    enum class State : std::uint8_t {
        Going,       // more pieces welcome
        Done,        // the document ended well formed
        NotPlain,    // outside the plain form, or faulty: parse it with expat
        HandlerStop, // the handler stopped it (its abort text)
    };

    explicit PlainXmlScanner(XmlHandler& handler) : handler_(handler) {}

    // Room for the next piece of at most `want` bytes; null once it stopped.
    char* Space(std::size_t want);
    // Scans the `count` bytes written at Space; `last` with the final call.
    // False once it stopped (see GetState).
    bool Parse(std::size_t count, bool last);
    State GetState() const { return state_; }

private:
    enum class Place : std::uint8_t { Start, Prolog, Content, Epilog };
    // Scans what can be scanned of [begin, end); returns where an incomplete
    // token begins (end when none), or null when it stopped.
    const char* Scan(const char* begin, const char* end, bool last);
    // Each returns the position after its token, `end` when the token is
    // incomplete, or null when the scan stops.
    const char* Declaration(const char* p, const char* end, bool last);
    const char* StartTag(const char* p, const char* end);
    const char* EndTag(const char* p, const char* end);
    const char* Text(const char* p, const char* end);
    const char* Reference(const char* p, const char* end);
    bool Stop(State state);
    const char* NotPlain(); // stops as NotPlain; null
    bool Checked() { return handler_.abort.empty() || Stop(State::HandlerStop); }

    XmlHandler& handler_;
    State state_ = State::Going;
    Place place_ = Place::Start;
    // Repeated attributes are looked for pair by pair: a tag with more is left to expat.
    static constexpr std::size_t kMostAttributes = 64;
    // An open element: its name as written, in the piece being scanned or,
    // once the scan of that piece is done, in held_ from `start` on; and the
    // length of its prefix with the ':' (0 without one).
    struct Open {
        const char* name;
        std::uint32_t size;
        std::uint32_t local;
        std::uint32_t start;
    };
    // Copies the names of the open elements that still lie in the piece to held_.
    void HoldOpenNames();

    // The pieces, with a 0 byte after the last one and room to read a block
    // of bytes at any place up to it (see Parse).
    std::string buffer_;
    std::size_t carried_ = 0; // bytes at the start of buffer_ that wait for the rest of their token
    std::vector<Open> open_;
    std::string held_;          // the names of open elements of pieces scanned before
    std::size_t heldCount_ = 0; // open_[0, heldCount_) have their names in held_
    std::vector<XmlAttribute> attributes_;
    std::array<std::string_view, kMostAttributes> attributeNames_; // a tag's, as written, prefix and all
};

// Scans a document held whole, handed over in pieces of `piece` bytes (at
// least 1); the state it ended in.
PlainXmlScanner::State ScanInPieces(std::string_view document, std::size_t piece, XmlHandler& handler);

} // namespace XL
