#include "xl/PlainXmlScanner.hpp"
#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace XL {
namespace {

// A token that long is left to expat rather than carried from piece to piece.
constexpr std::size_t kLongestToken = 1u << 20;
// Repeated attributes are looked for pair by pair: a tag with more is left to expat.
constexpr std::size_t kMostAttributes = 64;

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

constexpr std::array<bool, 256> MakeNameChars()
{
    std::array<bool, 256> chars{};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        chars[static_cast<std::size_t>(b)] = IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
    }
    return chars;
}
constexpr std::array<bool, 256> kNameChars = MakeNameChars();

bool IsNameChar(char c)
{
    return kNameChars[static_cast<std::uint8_t>(c)];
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

const char* SkipSpace(const char* p, const char* end)
{
    while (p < end && kSpaces[Byte(p)]) {
        ++p;
    }
    return p;
}

const char* SkipName(const char* p, const char* end)
{
    while (p < end && IsNameChar(*p)) {
        ++p;
    }
    return p;
}

// The eight bytes at p, each with its high bit set where the byte may end a
// run of plain text: below 0x20 or above 0x7F, '<', '&' or '>'. (Tabs and
// line feeds, which are plain, are marked too, and then taken one at a
// time.) Past the first marked byte the marks may be wrong; the first is not.
std::uint64_t TextStops(const char* p)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::uint64_t x = 0;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big) {
        x = __builtin_bswap64(x); // the first byte lowest
    }
    const auto zeros = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t below = (x - kOnes * 0x20) & ~x & kHighs;
    return (x & kHighs) | below | zeros(x ^ (kOnes * '<')) | zeros(x ^ (kOnes * '&')) | zeros(x ^ (kOnes * '>'));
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
    const char* q = SkipSpace(p, end);
    if (q == p || !StartsWith(q, end, name)) {
        return false;
    }
    q = SkipSpace(q + name.size(), end);
    if (q == end || *q != '=') {
        return false;
    }
    q = SkipSpace(q + 1, end);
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
    if (buffer_.size() < carried_ + want) {
        buffer_.resize(carried_ + want);
    }
    return buffer_.data() + carried_;
}

bool PlainXmlScanner::Parse(std::size_t count, bool last)
{
    if (state_ != State::Going) {
        return false;
    }
    const char* begin = buffer_.data();
    const char* end = begin + carried_ + count;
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
    std::memmove(buffer_.data(), rest, carried_);
    return true;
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
            next = SkipSpace(p, end);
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
    if (!version || !encoding || !standalone || SkipSpace(at, close) != close) {
        return NotPlain();
    }
    return close + 2;
}

const char* PlainXmlScanner::StartTag(const char* p, const char* end)
{
    const char* at = p + 1;
    if (at == end) {
        return p;
    }
    if (!IsNameStart(*at)) {
        return NotPlain(); // also "<!" and "<?": comments, sections, instructions
    }
    const char* nameEnd = SkipName(at, end);
    const std::string_view name(at, static_cast<std::size_t>(nameEnd - at));
    attributes_.clear();
    attributeNames_.clear();
    bool empty = false;
    for (at = nameEnd;;) {
        const char* spaced = SkipSpace(at, end);
        if (spaced == end) {
            return p;
        }
        if (*spaced == '>') {
            at = spaced + 1;
            break;
        }
        if (*spaced == '/') {
            if (spaced + 1 == end) {
                return p;
            }
            if (spaced[1] != '>') {
                return NotPlain();
            }
            at = spaced + 2;
            empty = true;
            break;
        }
        if (spaced == at || !IsNameStart(*spaced)) {
            return NotPlain();
        }
        const char* attributeEnd = SkipName(spaced, end);
        const std::string_view attribute(spaced, static_cast<std::size_t>(attributeEnd - spaced));
        at = SkipSpace(attributeEnd, end);
        if (at == end) {
            return p;
        }
        if (*at != '=') {
            return NotPlain();
        }
        at = SkipSpace(at + 1, end);
        if (at == end) {
            return p;
        }
        if (*at != '"' && *at != '\'') {
            return NotPlain();
        }
        const char quote = *at++;
        const char* valueStart = at;
        while (at < end) {
            if (!kValueStops[Byte(at)]) {
                ++at;
                continue;
            }
            if (*at == quote) {
                break;
            }
            if (*at == '"' || *at == '\'') {
                ++at; // the other quote
                continue;
            }
            // Not '<', '&', nor tabs and line breaks, which a parser turns into spaces.
            const int length = Byte(at) >= 0x80 ? SequenceLength(at, end) : 0;
            if (length <= 0) {
                return length < 0 ? p : NotPlain();
            }
            at += length;
        }
        if (at == end) {
            return p;
        }
        const std::string_view value(valueStart, static_cast<std::size_t>(at - valueStart));
        ++at;
        if (attributeNames_.size() >= kMostAttributes) {
            return NotPlain(); // expat finds repeats among many faster
        }
        for (const std::string_view seen : attributeNames_) {
            if (seen == attribute) {
                return NotPlain(); // a repeated attribute
            }
        }
        attributeNames_.push_back(attribute);
        XmlAttribute parsed;
        parsed.local = SplitName(attribute, &parsed.ns);
        parsed.value = value;
        attributes_.push_back(parsed);
    }
    place_ = Place::Content;
    const std::string_view local = SplitName(name, nullptr);
    handler_.Start(local, attributes_);
    if (empty) {
        handler_.End(local); // as expat, even when the start stopped the parse
    }
    if (!Checked()) {
        return nullptr;
    }
    if (empty) {
        if (openStarts_.empty()) {
            place_ = Place::Epilog;
        }
    } else {
        openStarts_.push_back(static_cast<std::uint32_t>(openNames_.size()));
        openNames_.append(name);
    }
    return at;
}

const char* PlainXmlScanner::EndTag(const char* p, const char* end)
{
    const char* at = p + 2;
    const std::string_view open =
        openStarts_.empty() ? std::string_view() : std::string_view(openNames_).substr(openStarts_.back());
    const char* nameEnd = nullptr;
    const char* close = nullptr;
    // Mostly the open element's name follows at once, then '>'.
    if (!open.empty() && end - at > static_cast<std::ptrdiff_t>(open.size()) && at[open.size()] == '>' &&
        SameBytes(at, open)) {
        nameEnd = close = at + open.size();
    } else {
        if (at == end) {
            return p;
        }
        if (!IsNameStart(*at)) {
            return NotPlain();
        }
        nameEnd = SkipName(at, end);
        close = SkipSpace(nameEnd, end);
        if (close == end) {
            return p;
        }
        if (*close != '>' || open.empty() || std::string_view(at, static_cast<std::size_t>(nameEnd - at)) != open) {
            return NotPlain();
        }
    }
    const std::string_view name(at, static_cast<std::size_t>(nameEnd - at));
    openNames_.resize(openStarts_.back());
    openStarts_.pop_back();
    handler_.End(SplitName(name, nullptr));
    if (!Checked()) {
        return nullptr;
    }
    if (openStarts_.empty()) {
        place_ = Place::Epilog;
    }
    return close + 1;
}

const char* PlainXmlScanner::Text(const char* p, const char* end)
{
    const char* at = p;
    while (at < end) {
        if (end - at >= 8) {
            // Eight plain bytes at a time, up to the first that may end the run.
            const std::uint64_t stops = TextStops(at);
            if (stops == 0) {
                at += 8;
                continue;
            }
            at += std::countr_zero(stops) / 8;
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
