/*
 * Cuts a text into tokens in one forward pass and, when asked, pairs start and end tags through a
 * stack of open start tags. The constructor sizes the lists from a sample, then Tokenize finds
 * each piece of markup or text and gives it to Push, which stores it, links it and last of all
 * tells the watcher. Later queries combine the tokens with the text itself. A fault turns ok
 * false: markup without its end stops the scan, while a mismatched end tag stops only the linking.
 * The escaping functions work on plain strings, and TagAttribute uses XmlUnescape for its result.
 */
#include "brevane/XmlTagScanner.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace BRV {

namespace {

// Needs at <= text.size(), as the unsigned subtraction would wrap otherwise. The length test keeps
// a prefix cut off by the end of the text from matching.
bool StartsAt(std::string_view text, std::size_t at, std::string_view what)
{
    return text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

// Gives -1 for a character that is no digit in the base; the letters count only in base 16.
int DigitValue(char c, std::uint32_t base)
{
    int v = -1;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    }
    return v;
}

// Every offset fits: the constructor refuses longer texts.
std::uint32_t Offset(std::size_t at)
{
    return static_cast<std::uint32_t>(at);
}

// Packs the length above the two tail bytes, so that one comparison rejects most names. For w:r,
// length 3 and tail 0x3A72 give 0x033A72.
std::uint32_t TokenKey(std::uint8_t nameSize, std::uint16_t nameTail)
{
    return std::uint32_t{nameSize} << 16 | nameTail;
}

// The "<" of the text, eight bytes at a time: a byte that equals "<" is
// zero after the XOR, and only zero bytes keep their top bit below. Each
// byte of `lanes` counts its column for up to 255 steps; the columns are
// then summed, in 16-bit lanes so that nothing overflows.
std::size_t CountOpeners(std::string_view text)
{
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t opener = 0x3C3C3C3C3C3C3C3Cu;
    constexpr std::uint64_t bytePairs = 0x00FF00FF00FF00FFu;
    const std::size_t words = text.size() / 8;
    std::size_t count = 0;
    for (std::size_t w = 0; w < words;) {
        // A byte lane gains at most 1 per word, so after 255 words it holds at most 255; one more
        // could carry into its neighbour.
        const std::size_t stop = std::min(words, w + 255);
        std::uint64_t lanes = 0;
        for (; w < stop; ++w) {
            std::uint64_t v = 0;
            // memcpy reads the eight bytes at any alignment. Byte order doesn't matter, since only
            // the number of matches counts.
            std::memcpy(&v, text.data() + 8 * w, sizeof v);
            v ^= opener;
            // Adding 0x7F to the low seven bits gives at most 0xFE, so no carry leaves a byte. The
            // shift moves the mark of a zero byte down to the lane's lowest bit, worth 1.
            lanes += ~(((v & lows) + lows) | v | lows) >> 7;
        }
        // Each 16-bit lane now holds up to 510. The multiplication adds all four into the top 16
        // bits, at most 2040, and the shift brings that sum down.
        const std::uint64_t pairs = (lanes & bytePairs) + ((lanes >> 8) & bytePairs);
        count += static_cast<std::size_t>((pairs * 0x0001000100010001u) >> 48);
    }
    for (std::size_t i = 8 * words; i < text.size(); ++i) {
        count += text[i] == '<' ? 1u : 0u;
    }
    return count;
}

// What a byte does inside a tag: XML's white space, "/" and ">" end its
// name; outside a quoted value, a quote opens one and ">" closes the tag.
constexpr std::uint8_t EndsName = 1;
constexpr std::uint8_t StopsTag = 2;

// Built at compile time so the tokenizer tests a byte with one lookup. "/" ends a name but does
// not stop a tag, since it may also stand just before the closing ">".
constexpr std::array<std::uint8_t, 256> ByteClass = [] {
    std::array<std::uint8_t, 256> table{};
    for (const char c : {' ', '\t', '\n', '\r', '/'}) {
        table[static_cast<unsigned char>(c)] = EndsName;
    }
    table['>'] = EndsName | StopsTag;
    table['"'] = StopsTag;
    table['\''] = StopsTag;
    return table;
}();

} // namespace

// keys_[k] belongs to names_[k]; Watch relies on the two lists running in parallel, and reports k
// to the watcher.
XmlTagWatcher::XmlTagWatcher(std::vector<std::string> names) : names_(std::move(names))
{
    for (const std::string& name : names_) {
        keys_.push_back(TokenKey(NameSizeKey(name), NameTailKey(name)));
    }
}

XmlTagScanner::XmlTagScanner(const std::string& scanned, bool linkTags, XmlTagWatcher* watcher)
    : text(scanned), watcher_(watcher)
{
    if (text.size() > MaxScannedBytes) {
        ok = false;
        return;
    }
    // Each "<" begins one token; text tokens between markup are fewer in
    // Word's parts, where tags mostly follow each other directly. The "<" of
    // the text's first 64 KiB tell how many there will be: counting them all
    // would read a large part once more from memory. A part that grows
    // denser later only makes the lists grow.
    constexpr std::size_t kSample = std::size_t{1} << 16;
    const std::size_t sample = std::min(text.size(), kSample);
    const std::size_t markup = CountOpeners(std::string_view(text).substr(0, sample));
    // Scales the sample's count to the whole text; an empty text would divide by zero. With 1000
    // openers in a 65536-byte sample of 163840 bytes, it gives 2000 + 500 = 2500.
    const std::size_t estimate =
        sample == 0 ? 0 : markup * (text.size() / sample) + markup * (text.size() % sample) / sample;
    // A quarter is added for text tokens. Half the text's length is a sufficient cap, because a
    // tag takes at least three bytes and a text token at least one. The example above reserves
    // 3125 + 16 = 3141.
    const std::size_t expected = std::min(estimate + estimate / 4, text.size() / 2) + 16;
    tokens.reserve(expected);
    linking_ = linkTags;
    if (linking_) {
        match.reserve(expected);
        parent.reserve(expected);
    }
    Tokenize();
    // Tokens after a mismatched end tag, and every token when not linked or
    // when the text could not be tokenized, have neither match nor parent.
    if (!ok && linking_) { // the tokenizer stopped
        // linking_ is still true here only if no mismatch came before the stop. A mismatched end
        // tag or a start tag left open has turned it off, and then the links made so far are kept.
        match.clear();
        parent.clear();
    }
    match.resize(tokens.size(), NoToken);
    parent.resize(tokens.size(), NoToken);
}

// Expects tokens in text order without gaps, because a token's end is read from the start of the
// next one; end_ serves the last.
void XmlTagScanner::Push(const XmlToken& token, std::uint32_t end, std::vector<std::uint32_t>& open)
{
    const auto i = static_cast<std::uint32_t>(tokens.size());
    tokens.push_back(token);
    end_ = end;
    if (linking_) {
        match.push_back(NoToken);
        // The parent is read before a start tag is put on the stack, so that no tag becomes its
        // own parent.
        parent.push_back(open.empty() ? NoToken : open.back());
        if (token.kind == XmlTokenKind::StartTag) {
            open.push_back(i);
        } else if (token.kind == XmlTokenKind::EndTag) {
            if (open.empty() || !NameIs(open.back(), NameOf(i))) {
                // Only linking ends here: Tokenize goes on and the token list still covers the
                // rest of the text, but the watcher gets nothing more.
                ok = false;
                linking_ = false;
                return;
            }
            const std::uint32_t s = open.back();
            match[s] = i;
            match[i] = s;
            // Until here the end tag's parent was its own start tag. With b inside a as tokens 0
            // to 3, token 2 closes token 1: they match each other and both have parent 0.
            parent[i] = parent[s];
            open.pop_back();
        }
    }
    if (watcher_ != nullptr && ok && (token.kind == XmlTokenKind::StartTag || token.kind == XmlTokenKind::EmptyTag)) {
        Watch(i);
    }
}

// The key only preselects, as different names can share length and tail; NameIs decides. If a name
// was given twice, its first index is reported.
void XmlTagScanner::Watch(std::uint32_t i)
{
    const std::uint32_t key = TokenKey(tokens[i].nameSize, tokens[i].nameTail);
    const std::vector<std::uint32_t>& keys = watcher_->keys_;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] == key && NameIs(i, watcher_->names_[k])) {
            watcher_->Seen(*this, i, k);
            return;
        }
    }
}

void XmlTagScanner::Tokenize()
{
    std::vector<std::uint32_t> open;
    const std::string_view t = text;
    const std::size_t n = t.size();
    std::size_t p = 0;
    // Pushes one token from p through the closer. `from` must lie past the opener, or the dashes
    // that open a comment could also count as the ones that close it.
    auto closeAfter = [&](std::size_t from, std::string_view closer) -> bool {
        const std::size_t at = t.find(closer, from);
        if (at == std::string_view::npos) {
            ok = false;
            return false;
        }
        Push({Offset(p), XmlTokenKind::Other, 0, 0}, Offset(at + closer.size()), open);
        p = at + closer.size();
        return true;
    };
    while (p < n) {
        if (t[p] != '<') {
            std::size_t next = t.find('<', p);
            if (next == std::string_view::npos) {
                next = n;
            }
            Push({Offset(p), XmlTokenKind::Text, 0, 0}, Offset(next), open);
            p = next;
            continue;
        }
        bool closed = true;
        const char next = p + 1 < n ? t[p + 1] : '\0';
        // Comments and CDATA must be tried before the general "<!" case, which would end them at
        // the first ">" inside.
        if (next == '!' && StartsAt(t, p, "<!--")) {
            closed = closeAfter(p + 4, "-->");
        } else if (next == '!' && StartsAt(t, p, "<![CDATA[")) {
            closed = closeAfter(p + 9, "]]>");
        } else if (next == '?') {
            closed = closeAfter(p + 2, "?>");
        } else if (next == '!') {
            closed = closeAfter(p + 2, ">");
        } else {
            const bool isEnd = p + 1 < n && t[p + 1] == '/';
            const std::size_t nameStart = p + (isEnd ? 2 : 1);
            std::size_t q = nameStart;
            while (q < n && (ByteClass[static_cast<unsigned char>(t[q])] & EndsName) == 0) {
                ++q;
            }
            if (q >= n) {
                ok = false;
                return;
            }
            const std::size_t nameEnd = q;
            // The closing ">" is the first one outside a quoted value.
            std::size_t close = std::string_view::npos;
            while (q < n) {
                const char c = t[q];
                if ((ByteClass[static_cast<unsigned char>(c)] & StopsTag) == 0) {
                    ++q;
                } else if (c == '>') {
                    close = q;
                    break;
                } else {
                    const std::size_t quoteEnd = t.find(c, q + 1);
                    // Jumps past the whole quoted value, so a ">" in it closes nothing. A quote
                    // without its partner sends q to the end, and the tag then counts as unclosed.
                    q = quoteEnd == std::string_view::npos ? n : quoteEnd + 1;
                }
            }
            if (close == std::string_view::npos || nameEnd == nameStart) {
                ok = false;
                return;
            }
            XmlTokenKind kind = XmlTokenKind::StartTag;
            // The end tag test comes first, so a "/" before ">" can't make an end tag empty. A
            // value ending in "/" doesn't either, as its quote stands between.
            if (isEnd) {
                kind = XmlTokenKind::EndTag;
            } else if (t[close - 1] == '/') {
                kind = XmlTokenKind::EmptyTag;
            }
            const std::string_view name = t.substr(nameStart, nameEnd - nameStart);
            Push({Offset(p), kind, NameSizeKey(name), NameTailKey(name)}, Offset(close + 1), open);
            p = close + 1;
        }
        if (!closed) {
            return;
        }
    }
    if (linking_ && !open.empty()) {
        ok = false; // a start tag left open
        linking_ = false;
    }
}

// nameSize stops at 255, so the length must be found again. This has to stop at the same bytes as
// EndsName, or NameOf and NameIs would see another name than the tokenizer did.
std::uint32_t XmlTagScanner::LongNameEnd(std::uint32_t from) const
{
    std::size_t q = from;
    while (q < text.size() && !Core::IsXmlSpace(text[q]) && text[q] != '/' && text[q] != '>') {
        ++q;
    }
    return Offset(q);
}

std::string_view XmlTagScanner::NameOf(std::uint64_t index) const
{
    const std::uint32_t from = NameStart(index);
    return std::string_view(text).substr(from, NameEnd(index) - from);
}

std::string XmlTagScanner::TagAttribute(std::uint64_t index, std::string_view name) const
{
    const std::uint32_t begin = tokens[index].start;
    const std::string_view t = std::string_view(text).substr(begin, End(index) - begin);
    std::size_t from = 0;
    while (!name.empty()) {
        const std::size_t at = t.find(name, from);
        if (at == std::string_view::npos) {
            break;
        }
        // Moves on before the tests below, so each rejected hit is passed. A search for val
        // rejects the hit inside w:val, because ":" and not a blank precedes it.
        from = at + 1;
        if (at == 0 || !Core::IsXmlSpace(t[at - 1])) {
            continue;
        }
        std::size_t q = at + name.size();
        while (q < t.size() && Core::IsXmlSpace(t[q])) {
            ++q;
        }
        if (q >= t.size() || t[q] != '=') {
            continue;
        }
        ++q;
        while (q < t.size() && Core::IsXmlSpace(t[q])) {
            ++q;
        }
        if (q + 1 >= t.size() || (t[q] != '"' && t[q] != '\'')) {
            continue;
        }
        // Only the quote that opened the value closes it, so the other kind may stand inside. An
        // empty value and an absent attribute give the same result.
        const std::size_t closing = t.find(t[q], q + 1);
        if (closing == std::string_view::npos) {
            continue;
        }
        return XmlUnescape(t.substr(q + 1, closing - q - 1));
    }
    return {};
}

namespace {

std::string EscapeMarkup(std::string_view text, bool quotes)
{
    if (std::none_of(text.begin(), text.end(),
                     [quotes](char c) { return c == '&' || c == '<' || c == '>' || (c == '"' && quotes); })) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    // A single pass over the input, so the "&" of a reference just written is not escaped again.
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"' && quotes) {
            out += "&quot;";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

// The single quote stays as it is, so the result belongs between double quotes.
std::string XmlEscape(std::string_view text)
{
    return EscapeMarkup(text, true);
}

std::string XmlEscapeText(std::string_view text)
{
    return EscapeMarkup(text, false);
}

std::string XmlUnescape(std::string_view text)
{
    if (text.find('&') == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        const std::size_t semi = text.find(';', i + 1);
        // Leaves at most nine characters between "&" and ";", enough for #x10FFFF. It also bounds
        // the number to eight decimal or seven hex digits, so `value` can't overflow 32 bits.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back(text[i++]);
            continue;
        }
        const std::string_view ref = text.substr(i + 1, semi - i - 1);
        if (ref == "amp") {
            out.push_back('&');
        } else if (ref == "lt") {
            out.push_back('<');
        } else if (ref == "gt") {
            out.push_back('>');
        } else if (ref == "quot") {
            out.push_back('"');
        } else if (ref == "apos") {
            out.push_back('\'');
        } else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x' || ref[1] == 'X';
            const std::uint32_t base = hex ? 16 : 10;
            std::uint32_t value = 0;
            for (std::size_t k = hex ? 2 : 1; k < ref.size(); ++k) {
                const int d = DigitValue(ref[k], base);
                if (d < 0) {
                    break;
                }
                // For #x41 this gives 4, then 4 * 16 + 1 = 65, the letter A.
                value = value * base + static_cast<std::uint32_t>(d);
            }
            Core::AppendUtf8(out, value);
        } else {
            out.append(text.substr(i, semi - i + 1));
        }
        // Continues after the reference, so its result is never read as the start of another: an
        // escaped ampersand followed by "lt;" stays a reference.
        i = semi + 1;
    }
    return out;
}

// Quotes have no meaning here, and a "<" without a later ">" drops the rest. References stay
// unresolved; resolving them first would let an escaped "<" pass for a tag.
std::string StripTags(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inTag = false;
    for (const char c : text) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace BRV
