/*
 * Drives expat over a document and hands its events to an XmlHandler, with names split at the
 * prefix. Bytes enter through Feed, or through Space followed by Parse; expat then calls the
 * static callbacks, which reach the handler through the shared ParseState and look at its abort
 * text after each event. A refusal stops expat, and Settle turns it or expat's own error into the
 * message. Once a parse has failed, the parser stays failed. The escape decoding at the end is
 * separate and is applied to text by its callers.
 */
#include "xl/XmlReader.hpp"

#include "core/Text.hpp"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace XL {
namespace {

// Names as written: an element's or attribute's prefix, if any, before a ":".
// Elements are matched by their local names whatever their prefix, and an
// attribute with a prefix (other than a namespace declaration) counts as
// namespaced; the parser does no namespace processing of its own, which costs
// more than the reading it serves.
std::string_view LocalName(const char* name, std::string_view* ns)
{
    return SplitName(name, ns);
}

// What the callbacks share through expat's user data. `attributes` is refilled for each element to
// reuse its memory; its views point into expat's strings, so a handler must copy what it wants to
// keep after Start returns.
struct ParseState {
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    std::string refusal;
    std::vector<XmlAttribute> attributes;
};

void StopWith(ParseState& state, const std::string& why)
{
    // Expat may still deliver an event after being stopped, so the first reason is the one kept.
    if (state.refusal.empty()) {
        state.refusal = why;
    }
    // XML_FALSE makes the stop final rather than a pause; the running parse call then returns an
    // error status.
    XML_StopParser(state.parser, XML_FALSE);
}

void CheckHandler(ParseState& state)
{
    if (!state.handler->abort.empty()) {
        StopWith(state, state.handler->abort);
    }
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attrs)
{
    auto& state = *static_cast<ParseState*>(data);
    state.attributes.clear();
    // Expat passes names and values alternately, ended by a null pointer.
    for (const XML_Char** a = attrs; a[0] != nullptr && a[1] != nullptr; a += 2) {
        XmlAttribute attribute;
        attribute.local = LocalName(a[0], &attribute.ns);
        attribute.value = a[1];
        state.attributes.push_back(attribute);
    }
    state.handler->Start(LocalName(name, nullptr), state.attributes);
    CheckHandler(state);
}

void XMLCALL OnEnd(void* data, const XML_Char* name)
{
    auto& state = *static_cast<ParseState*>(data);
    state.handler->End(LocalName(name, nullptr));
    CheckHandler(state);
}

void XMLCALL OnText(void* data, const XML_Char* text, int length)
{
    auto& state = *static_cast<ParseState*>(data);
    if (length > 0) {
        state.handler->Text(std::string_view(text, static_cast<std::size_t>(length)));
        CheckHandler(state);
    }
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    // Expat calls this before it reads the declaration's internal subset, so the parse ends ahead
    // of any entity defined there.
    StopWith(*static_cast<ParseState*>(data), "document type declarations are not accepted");
}

// The code unit of an escape "_xHHHH_" at `at`, or -1.
std::int32_t EscapeAt(std::string_view text, std::size_t at)
{
    // An escape takes seven bytes, and the length test comes first so that the fixed positions can
    // be read.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
        return -1;
    }
    std::int32_t unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = Core::HexDigitValue(text[i]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

} // namespace

// The derived type lets the header name only State while the callbacks, which are local to this
// file, work on ParseState.
struct XmlParser::State : ParseState {};

XmlParser::XmlParser(XmlHandler& handler) : state_(std::make_unique<State>())
{
    state_->handler = &handler;
    state_->parser = XML_ParserCreate(nullptr);
    if (state_->parser == nullptr) {
        failed_ = true;
        error_ = "no XML parser";
        return;
    }
    // The pointer is converted to ParseState* before it becomes void*, because the callbacks cast
    // it back to exactly that type.
    XML_SetUserData(state_->parser, static_cast<ParseState*>(state_.get()));
    XML_SetElementHandler(state_->parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(state_->parser, OnText);
    XML_SetStartDoctypeDeclHandler(state_->parser, OnDoctype);
    XML_SetParamEntityParsing(state_->parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlParser::~XmlParser()
{
    if (state_->parser != nullptr) {
        XML_ParserFree(state_->parser);
    }
}

namespace {

// The parse's outcome: false with the reason when expat or the handler stopped it.
bool Settle(ParseState& state, XML_Status status, std::string& error)
{
    // The refusal goes before expat's error, which after a stop would only say that parsing was
    // aborted.
    if (status == XML_STATUS_OK && state.refusal.empty()) {
        return true;
    }
    if (!state.refusal.empty()) {
        error = state.refusal;
    } else {
        error = std::string("XML error: ") + XML_ErrorString(XML_GetErrorCode(state.parser)) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(state.parser));
    }
    return false;
}

} // namespace

bool XmlParser::Feed(std::string_view piece, bool last)
{
    if (failed_) {
        return false;
    }
    // Pieces are fed in slices an int can count.
    constexpr std::size_t kSlice = 1u << 30;
    // The body runs once even for an empty piece, so an empty last piece still tells expat that
    // the document has ended. Only the slice that empties the piece can be final.
    do {
        const std::size_t n = std::min(piece.size(), kSlice);
        const bool final = last && n == piece.size();
        const auto status = XML_Parse(state_->parser, piece.data(), static_cast<int>(n), final ? XML_TRUE : XML_FALSE);
        if (!Settle(*state_, status, error_)) {
            failed_ = true;
            return false;
        }
        piece.remove_prefix(n);
    } while (!piece.empty());
    return true;
}

char* XmlParser::Space(std::size_t want)
{
    // A request too large for the limit gets null without marking the parser as failed; a failed
    // allocation does mark it.
    if (failed_ || want > (1u << 30)) {
        return nullptr;
    }
    void* room = XML_GetBuffer(state_->parser, static_cast<int>(want));
    if (room == nullptr) {
        failed_ = true;
        error_ = "out of memory";
    }
    return static_cast<char*>(room);
}

bool XmlParser::Parse(std::size_t count, bool last)
{
    if (failed_) {
        return false;
    }
    // `count` is the number of bytes written at the last Space call and must not exceed what was
    // asked for there.
    const auto status = XML_ParseBuffer(state_->parser, static_cast<int>(count), last ? XML_TRUE : XML_FALSE);
    if (!Settle(*state_, status, error_)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool ParseXml(std::string_view document, XmlHandler& handler, std::string& error)
{
    XmlParser parser(handler);
    if (!parser.Feed(document, true)) {
        error = parser.Error();
        return false;
    }
    return true;
}

// Returns the first match, as a pointer into `attributes` that lasts no longer than the vector.
// With both id and r:id present, `namespaced` passes over the plain one.
const std::string_view* FindAttribute(const std::vector<XmlAttribute>& attributes, std::string_view local,
                                      bool namespaced)
{
    for (const auto& attribute : attributes) {
        if (attribute.local == local && (!namespaced || !attribute.ns.empty())) {
            return &attribute.value;
        }
    }
    return nullptr;
}

std::string DecodeEscapes(std::string_view text)
{
    if (text.find("_x") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::int32_t unit = EscapeAt(text, i);
        if (unit < 0) {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        // Decoded output isn't scanned again: "_x005F_x0041_" gives an underscore, then "x0041_"
        // as plain text.
        i += 7;
        auto cp = static_cast<std::uint32_t>(unit);
        if (cp >= 0xD800 && cp < 0xDC00) {
            const std::int32_t low = EscapeAt(text, i);
            if (low >= 0xDC00 && low < 0xE000) {
                // The units D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                i += 7;
            } else {
                // The second position isn't consumed here, so whatever follows the lone high
                // surrogate is decoded on its own.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        Core::AppendUtf8(out, cp);
    }
    return out;
}

// The result views either `text` or `room`, so both must outlive it, and `room` must not be reused
// meanwhile.
std::string_view DecodeEscapes(std::string_view text, std::string& room)
{
    if (text.find("_x") == std::string_view::npos) {
        return text;
    }
    room = DecodeEscapes(text);
    return room;
}

} // namespace XL
