#include "xl/PlainXmlScanner.hpp"
#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace XL {
namespace {

// A token that long is left to expat rather than carried from piece to piece.
constexpr std::size_t kLongestToken = 1u << 20;

// Byte classes of text: plain bytes are copied as they are.
enum : std::uint8_t { kPlain = 0, kMarkup = 1, kGreater = 2, kMultibyte = 3, kReturn = 4, kRefused = 5 };

constexpr std::array<std::uint8_t, 256> MakeTextClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        std::uint8_t c = kPlain;
        if (b == '<' || b == '&') {
            c = kMarkup;
        } else if (b == '>') {
            c = kGreater;
        } else if (b >= 0x80) {
            c = kMultibyte;
        } else if (b == '\r') {
            c = kReturn;
        } else if (b < 0x20 && b != '\t' && b != '\n') {
            c = kRefused; // control characters
        }
        classes[static_cast<std::size_t>(b)] = c;
    }
    return classes;
}
constexpr std::array<std::uint8_t, 256> kTextClasses = MakeTextClasses();

// Bytes an attribute value's scan stops at: either quote, and what a value
// of the plain form can't hold as it is ('<', '&', tabs, line breaks and
// other control characters), and the lead of a multibyte character.
constexpr std::array<bool, 256> MakeValueStops()
{
    std::array<bool, 256> stops{};
    for (int b = 0; b < 256; ++b) {
        stops[static_cast<std::size_t>(b)] = b < 0x20 || b >= 0x80 || b == '"' || b == '\'' || b == '<' || b == '&';
    }
    return stops;
}
constexpr std::array<bool, 256> kValueStops = MakeValueStops();

constexpr std::array<bool, 256> MakeSpaces()
{
    std::array<bool, 256> spaces{};
    for (const char c : {' ', '\t', '\n', '\r'}) {
        spaces[static_cast<unsigned char>(c)] = true;
    }
    return spaces;
}
constexpr std::array<bool, 256> kSpaces = MakeSpaces();

constexpr bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

constexpr bool IsNameByte(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

std::uint8_t Byte(const char* p)
{
    return static_cast<std::uint8_t>(*p);
}

bool IsContinuation(const char* p)
{
    return (Byte(p) & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at p, 0 when it is not a character the
// plain form takes (faulty UTF-8, a surrogate, U+FFC0 to U+FFFF, beyond
// U+10FFFF), -1 when it runs past end.
int SequenceLength(const char* p, const char* end)
{
    const std::uint8_t lead = Byte(p);
    int length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : (lead == 0xEF ? 0xBE : 0xBF);
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (end - p < length) {
        return -1;
    }
    if (Byte(p + 1) < low || Byte(p + 1) > high) {
        return 0;
    }
    for (int k = 2; k < length; ++k) {
        if (!IsContinuation(p + k)) {
            return 0;
        }
    }
    return length;
}

// The scans below stop at a byte that ends what they scan, without a check
// for the end of the bytes at every step: every piece ends in a 0 byte (see
// Parse), and the XML declaration's pseudo-attributes in its "?>". The caller
// tells the end of a piece from a 0 in the document by where the scan stopped.

const char* SkipSpace(const char* p)
{
    while (kSpaces[Byte(p)]) {
        ++p;
    }
    return p;
}

// Name bytes, those that may start a name, and the prefix's colon.
enum : std::uint8_t { kNameByte = 1, kColonByte = 2, kStartByte = 4 };

constexpr std::array<std::uint8_t, 256> MakeNameClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        classes[static_cast<std::size_t>(b)] =
            static_cast<std::uint8_t>((IsNameByte(c) ? kNameByte : 0) | (IsNameStart(c) ? kStartByte : 0));
    }
    classes[static_cast<unsigned char>(':')] |= kColonByte;
    return classes;
}
constexpr std::array<std::uint8_t, 256> kNameClasses = MakeNameClasses();

bool StartsName(const char* p)
{
    return (kNameClasses[Byte(p)] & kStartByte) != 0;
}

// The end of the name at p; `colon` tells whether it holds a ':'.
const char* ScanName(const char* p, bool& colon)
{
    std::uint8_t seen = 0;
    for (std::uint8_t c = kNameClasses[Byte(p)]; c != 0; c = kNameClasses[Byte(p)]) {
        seen |= c;
        ++p;
    }
    colon = (seen & kColonByte) != 0;
    return p;
}

// A name's local part: all of it without a ':', else as SplitName says.
std::string_view LocalName(std::string_view name, bool colon)
{
    return colon ? SplitName(name, nullptr) : name;
}

// The bytes of a block of text looked at in one go, and the room a piece
// keeps after its end so that a block may start at any byte before it.
constexpr std::size_t kBlock = 16;
constexpr std::size_t kPadding = kBlock;

// The sixteen bytes at p as bits, the lowest for the first byte, set where
// the byte may end a run of plain text: every byte that is not plain by
// kTextClasses, and perhaps tabs and line feeds, which are plain (the caller
// then takes them one at a time).
std::uint32_t TextStops(const char* p)
{
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bytes below 0x20 or from 0x80 up (negative as signed bytes), '<', '&'
    // and '>'.
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(x, _mm_set1_epi8('<'))),
                     _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('&')), _mm_cmpeq_epi8(x, _mm_set1_epi8('>'))));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(stops));
#else
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
        bits |= static_cast<std::uint32_t>(kTextClasses[Byte(p + k)] != kPlain) << k;
    }
    return bits;
#endif
}

// Whether the bytes at p are those of `text` (names are short: a plain loop).
bool SameBytes(const char* p, std::string_view text)
{
    for (const char c : text) {
        if (*p++ != c) {
            return false;
        }
    }
    return true;
}

bool StartsWith(const char* p, const char* end, std::string_view text)
{
    return static_cast<std::size_t>(end - p) >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

// A pseudo-attribute of the XML declaration at p: blanks, the name, "=" and a
// quoted value; false when it is not there as such.
bool PseudoAttribute(const char*& p, const char* end, std::string_view name, std::string_view& value)
{
    const char* q = SkipSpace(p);
    if (q == p || !StartsWith(q, end, name)) {
        return false;
    }
    q = SkipSpace(q + name.size());
    if (q == end || *q != '=') {
        return false;
    }
    q = SkipSpace(q + 1);
    if (q == end || (*q != '"' && *q != '\'')) {
        return false;
    }
    const char quote = *q++;
    const char* close = static_cast<const char*>(std::memchr(q, quote, static_cast<std::size_t>(end - q)));
    if (close == nullptr) {
        return false;
    }
    value = std::string_view(q, static_cast<std::size_t>(close - q));
    p = close + 1;
    return true;
}

void AppendUtf8(char* out, std::size_t& n, std::uint32_t cp)
{
    if (cp < 0x80) {
        out[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        out[n++] = static_cast<char>(0xC0 | (cp >> 6));
        out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out[n++] = static_cast<char>(0xE0 | (cp >> 12));
        out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out[n++] = static_cast<char>(0xF0 | (cp >> 18));
        out[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char* PlainXmlScanner::Space(std::size_t want)
{
    if (state_ != State::Going) {
        return nullptr;
    }
    if (buffer_.size() < carried_ + want + kPadding) {
        buffer_.resize(carried_ + want + kPadding);
    }
    return buffer_.data() + carried_;
}

bool PlainXmlScanner::Parse(std::size_t count, bool last)
{
    if (state_ != State::Going) {
        return false;
    }
    if (carried_ + count + kPadding > buffer_.size()) {
        return Stop(State::NotPlain); // more than Space made room for
    }
    char* const begin = buffer_.data();
    char* const end = begin + carried_ + count;
    *end = '\0'; // where every scan of a token stops
    const char* rest = Scan(begin, end, last);
    if (rest == nullptr) {
        return false;
    }
    if (last) {
        return rest == end && place_ == Place::Epilog ? (state_ = State::Done, true) : Stop(State::NotPlain);
    }
    carried_ = static_cast<std::size_t>(end - rest);
    if (carried_ > kLongestToken) {
        return Stop(State::NotPlain);
    }
    HoldOpenNames(); // before the next piece takes their place
    std::memmove(buffer_.data(), rest, carried_);
    return true;
}

void PlainXmlScanner::HoldOpenNames()
{
    if (heldCount_ == open_.size()) {
        return;
    }
    for (std::size_t k = heldCount_; k < open_.size(); ++k) {
        open_[k].start = static_cast<std::uint32_t>(held_.size());
        held_.append(open_[k].name, open_[k].size);
    }
    for (Open& open : open_) {
        open.name = held_.data() + open.start;
    }
    heldCount_ = open_.size();
}

bool PlainXmlScanner::Stop(State state)
{
    state_ = state;
    return false;
}

const char* PlainXmlScanner::NotPlain()
{
    Stop(State::NotPlain);
    return nullptr;
}

const char* PlainXmlScanner::Scan(const char* begin, const char* end, bool last)
{
    const char* p = begin;
    if (place_ == Place::Start) {
        p = Declaration(p, end, last);
        if (p == nullptr || place_ == Place::Start) {
            return p;
        }
    }
    while (p < end) {
        const char* next = nullptr;
        if (place_ == Place::Content) {
            if (*p == '<') {
                next = p + 1 < end && p[1] == '/' ? EndTag(p, end) : StartTag(p, end);
            } else {
                next = *p == '&' ? Reference(p, end) : Text(p, end);
            }
        } else if (Core::IsXmlSpace(*p)) {
            next = SkipSpace(p);
        } else if (*p == '<' && place_ == Place::Prolog) {
            next = StartTag(p, end);
        } else {
            return NotPlain(); // text outside the root, or a second root
        }
        if (next == nullptr) {
            return nullptr;
        }
        if (next == p) {
            break; // the token goes on in the next piece
        }
        p = next;
    }
    return p;
}

const char* PlainXmlScanner::Declaration(const char* p, const char* end, bool last)
{
    // A byte-order mark, then "<?xml" with version 1.0, encoding UTF-8 (or
    // none) and standalone; or no declaration at all. Returns p while the
    // declaration may still be incomplete.
    const char* q = p;
    if (StartsWith(q, end, "\xEF\xBB\xBF")) {
        q += 3;
    }
    constexpr std::string_view kOpen = "<?xml";
    const std::string_view head(q, static_cast<std::size_t>(end - q));
    const bool opens =
        head.size() > kOpen.size() && head.substr(0, kOpen.size()) == kOpen && Core::IsXmlSpace(head[kOpen.size()]);
    const std::size_t closeAt = opens ? head.find("?>") : std::string_view::npos;
    if (!last && (head.size() <= kOpen.size() || (opens && closeAt == std::string_view::npos))) {
        if (head.size() > 256) {
            return NotPlain();
        }
        return p;
    }
    place_ = Place::Prolog;
    if (!StartsWith(q, end, "<?")) {
        return q; // no declaration: the prolog follows
    }
    if (closeAt == std::string_view::npos) {
        return NotPlain(); // another processing instruction, or no end
    }
    const char* close = q + closeAt;
    const char* at = q + kOpen.size();
    std::string_view value;
    const bool version = PseudoAttribute(at, close, "version", value) && value == "1.0";
    const bool encoding = !PseudoAttribute(at, close, "encoding", value) || EqualsNoCase(value, "UTF-8");
    const bool standalone = !PseudoAttribute(at, close, "standalone", value) || value == "yes" || value == "no";
    if (!version || !encoding || !standalone || SkipSpace(at) != close) {
        return NotPlain();
    }
    return close + 2;
}

[[gnu::always_inline]] inline const char* PlainXmlScanner::StartTag(const char* p, const char* end)
{
    const char* at = p + 1;
    if (at == end) {
        return p;
    }
    if (!StartsName(at)) {
        return NotPlain(); // also "<!" and "<?": comments, sections, instructions
    }
    bool colon = false;
    const char* nameEnd = ScanName(at, colon);
    const std::string_view name(at, static_cast<std::size_t>(nameEnd - at));
    attributes_.clear();
    std::size_t attributeCount = 0;
    bool empty = false;
    // Every scan below stops at the 0 after the piece; a token that reaches
    // it goes on in the next piece.
    for (at = nameEnd;;) {
        const char* spaced = SkipSpace(at);
        if (*spaced == '>') {
            at = spaced + 1;
            break;
        }
        if (*spaced == '/') {
            if (spaced[1] != '>') {
                return spaced + 1 == end ? p : NotPlain();
            }
            at = spaced + 2;
            empty = true;
            break;
        }
        if (spaced == end) {
            return p;
        }
        if (spaced == at || !StartsName(spaced)) {
            return NotPlain();
        }
        bool attributeColon = false;
        const char* attributeEnd = ScanName(spaced, attributeColon);
        const std::string_view attribute(spaced, static_cast<std::size_t>(attributeEnd - spaced));
        at = SkipSpace(attributeEnd);
        if (*at != '=') {
            return at == end ? p : NotPlain();
        }
        at = SkipSpace(at + 1);
        if (*at != '"' && *at != '\'') {
            return at == end ? p : NotPlain();
        }
        const char quote = *at++;
        const char* valueStart = at;
        for (;;) {
            while (!kValueStops[Byte(at)]) {
                ++at;
            }
            if (*at == quote) {
                break;
            }
            if (*at == '"' || *at == '\'') {
                ++at; // the other quote
                continue;
            }
            if (at == end) {
                return p;
            }
            // Not '<', '&', nor tabs and line breaks, which a parser turns into spaces.
            const int length = Byte(at) >= 0x80 ? SequenceLength(at, end) : 0;
            if (length <= 0) {
                return length < 0 ? p : NotPlain();
            }
            at += length;
        }
        const std::string_view value(valueStart, static_cast<std::size_t>(at - valueStart));
        ++at;
        if (attributeCount == kMostAttributes) {
            return NotPlain(); // expat finds repeats among many faster
        }
        for (std::size_t k = 0; k < attributeCount; ++k) {
            if (attributeNames_[k] == attribute) {
                return NotPlain(); // a repeated attribute
            }
        }
        attributeNames_[attributeCount++] = attribute;
        XmlAttribute parsed;
        parsed.local = attributeColon ? SplitName(attribute, &parsed.ns) : attribute;
        parsed.value = value;
        attributes_.push_back(parsed);
    }
    place_ = Place::Content;
    const std::string_view local = LocalName(name, colon);
    handler_.Start(local, attributes_);
    if (empty) {
        handler_.End(local); // as expat, even when the start stopped the parse
    }
    if (!Checked()) {
        return nullptr;
    }
    if (empty) {
        if (open_.empty()) {
            place_ = Place::Epilog;
        }
    } else {
        open_.push_back({name.data(), static_cast<std::uint32_t>(name.size()),
                         static_cast<std::uint32_t>(name.size() - local.size()), 0});
    }
    return at;
}

[[gnu::always_inline]] inline const char* PlainXmlScanner::EndTag(const char* p, const char* end)
{
    const char* at = p + 2;
    if (open_.empty()) {
        return at == end ? p : NotPlain();
    }
    const Open top = open_.back();
    const std::string_view open(top.name, top.size);
    const char* close = nullptr;
    // Mostly the open element's name follows at once, then '>'.
    if (end - at > static_cast<std::ptrdiff_t>(open.size()) && at[open.size()] == '>' && SameBytes(at, open)) {
        close = at + open.size();
    } else {
        if (at == end) {
            return p;
        }
        if (!StartsName(at)) {
            return NotPlain();
        }
        bool colon = false;
        const char* nameEnd = ScanName(at, colon);
        close = SkipSpace(nameEnd);
        if (close == end) {
            return p;
        }
        if (*close != '>' || std::string_view(at, static_cast<std::size_t>(nameEnd - at)) != open) {
            return NotPlain();
        }
    }
    // The handler sees the open name's local part, the same bytes as the tag's.
    const std::string_view local(at + top.local, open.size() - top.local);
    open_.pop_back();
    if (heldCount_ > open_.size()) {
        heldCount_ = open_.size();
        held_.resize(top.start);
    }
    handler_.End(local);
    if (!Checked()) {
        return nullptr;
    }
    if (open_.empty()) {
        place_ = Place::Epilog;
    }
    return close + 1;
}

[[gnu::always_inline]] inline const char* PlainXmlScanner::Text(const char* p, const char* end)
{
    const char* at = p;
    while (at < end) {
        // A block of plain bytes at a time, up to the first that may end the
        // run; the 0 after the piece ends it there at the latest.
        const std::uint32_t stops = TextStops(at);
        if (stops == 0) {
            at += kBlock;
            continue;
        }
        at += std::countr_zero(stops);
        if (at == end) {
            break;
        }
        const std::uint8_t c = kTextClasses[Byte(at)];
        if (c == kPlain) {
            ++at;
        } else if (c == kMarkup) {
            break;
        } else if (c == kGreater) {
            if (at - p >= 2 && at[-1] == ']' && at[-2] == ']') {
                return NotPlain(); // "]]>" is not allowed in text
            }
            ++at;
        } else if (c == kReturn) {
            // A line break of a carriage return, with or without a line feed
            // after it, reads as one line feed.
            if (at + 1 == end) {
                break;
            }
            if (at > p) {
                handler_.Text(std::string_view(p, static_cast<std::size_t>(at - p)));
            }
            handler_.Text("\n");
            return Checked() ? at + (at[1] == '\n' ? 2 : 1) : nullptr;
        } else {
            const int length = c == kMultibyte ? SequenceLength(at, end) : 0;
            if (length <= 0) {
                return length < 0 ? p : NotPlain();
            }
            at += length;
        }
    }
    if (at == end || at == p) {
        return p; // the text, or the line break at its end, may go on in the next piece
    }
    handler_.Text(std::string_view(p, static_cast<std::size_t>(at - p)));
    return Checked() ? at : nullptr;
}

const char* PlainXmlScanner::Reference(const char* p, const char* end)
{
    constexpr std::ptrdiff_t kLongest = 12; // "&#x10FFFF;" and a little more
    const char* limit = end - p > kLongest ? p + kLongest : end;
    const char* semicolon = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(limit - p)));
    if (semicolon == nullptr) {
        return end - p > kLongest ? NotPlain() : p;
    }
    const std::string_view name(p + 1, static_cast<std::size_t>(semicolon - p - 1));
    char out[4];
    std::size_t n = 0;
    if (name == "lt") {
        out[n++] = '<';
    } else if (name == "gt") {
        out[n++] = '>';
    } else if (name == "amp") {
        out[n++] = '&';
    } else if (name == "quot") {
        out[n++] = '"';
    } else if (name == "apos") {
        out[n++] = '\'';
    } else if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t cp = 0;
        if (digits.empty() || digits.size() > 8) {
            return NotPlain();
        }
        for (const char d : digits) {
            std::uint32_t v = 0;
            if (d >= '0' && d <= '9') {
                v = static_cast<std::uint32_t>(d - '0');
            } else if (hex && d >= 'a' && d <= 'f') {
                v = static_cast<std::uint32_t>(d - 'a' + 10);
            } else if (hex && d >= 'A' && d <= 'F') {
                v = static_cast<std::uint32_t>(d - 'A' + 10);
            } else {
                return NotPlain();
            }
            cp = cp * (hex ? 16 : 10) + v;
        }
        if (!Core::IsXmlChar(cp)) {
            return NotPlain();
        }
        AppendUtf8(out, n, cp);
    } else {
        return NotPlain();
    }
    handler_.Text(std::string_view(out, n));
    return Checked() ? semicolon + 1 : nullptr;
}

PlainXmlScanner::State ScanInPieces(std::string_view document, std::size_t piece, XmlHandler& handler)
{
    PlainXmlScanner scanner(handler);
    piece = std::max<std::size_t>(piece, 1);
    for (std::size_t at = 0;; at += piece) {
        const std::size_t n = at < document.size() ? std::min(piece, document.size() - at) : 0;
        char* room = scanner.Space(piece);
        if (room == nullptr) {
            break;
        }
        std::memcpy(room, document.data() + std::min(at, document.size()), n);
        if (!scanner.Parse(n, n == 0) || n == 0) {
            break;
        }
    }
    return scanner.GetState();
}

} // namespace XL
