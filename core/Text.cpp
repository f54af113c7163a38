/*
 * Text helpers that work on bytes: UTF-8 encoding and decoding, ASCII case and hex digits, path
 * splitting, fixed decimals, and escaping. DecodeUtf8 carries both the validity check and the
 * control character escaper, which step through the text by the length it reports. JsonQuote goes
 * byte by byte instead and leaves the encoding unchecked. The functions keep no state between
 * calls.
 */
#include "core/Text.hpp"

#include <charconv>

namespace Core {

// The value is not checked: a surrogate is written as three bytes like its neighbours. U+20AC
// gives E0 | 02, 80 | 02 and 80 | 2C, so the bytes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte & 0xFF)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

// `at` must lie inside the text, as the lead byte is read without a check.
Utf8Sequence DecodeUtf8(std::string_view text, std::size_t at, Utf8Surrogates surrogates)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1, true};
    // The lead byte gives the number of continuation bytes and the range of the
    // first one, which rules out overlong forms, surrogates and values above
    // U+10FFFF; the later ones are 80..BF.
    std::size_t extra = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0Fu;
        // E0 9F BF would spell U+07FF, which has a two-byte form.
        if (lead == 0xE0)
            low = 0xA0;
        // ED A0 would begin U+D800, the first surrogate; the other mode lets it through.
        if (lead == 0xED && surrogates == Utf8Surrogates::Malformed)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        // F4 90 would begin U+110000, one past the last code point.
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {};
    }
    std::size_t length = 1;
    for (std::size_t k = 0; k < extra; ++k) {
        if (at + length >= text.size())
            return {kReplacementCharacter, length, false};
        const auto next = static_cast<unsigned char>(text[at + length]);
        // The byte that breaks the sequence is not counted, so a caller decodes it next: E2 82 41
        // gives length 2, and then 'A' is read on its own.
        if (next < low || next > high)
            return {kReplacementCharacter, length, false};
        low = 0x80;
        high = 0xBF;
        cp = (cp << 6) | (next & 0x3Fu);
        ++length;
    }
    return {cp, length, true};
}

bool IsWellFormedUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = DecodeUtf8(text, at);
        if (!sequence.valid)
            return false;
        at += sequence.length;
    }
    return true;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    // The bytes of multi-byte UTF-8 sequences lie outside A to Z and pass unchanged.
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

std::string TrimSpace(std::string_view text, std::string_view space)
{
    return std::string(TrimSpaceView(text, space));
}

// Nothing is escaped: a quotation mark inside the text stays as it is.
std::string DoubleQuoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// Either slash separates: "a/b\c" gives "c", and a path that ends in a slash gives an empty name.
std::string FileNameOfPath(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The separator itself is dropped: "C:\x" gives "C:", while "/x" gives an empty text, just like a
// path without a slash.
std::string FolderOfPath(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string FixedDecimals(double v, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // The longest text: a sign, the 309 integer digits of the largest double, the
    // point and the decimals.
    std::string out(312 + static_cast<std::size_t>(decimals), '\0');
    // to_chars writes a full stop whatever the locale and adds no terminator, so the size is cut
    // to the end it returns.
    const auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed, decimals);
    out.resize(ec == std::errc() ? static_cast<std::size_t>(end - out.data()) : 0);
    return out;
}

std::string EscapeControlCharacters(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
            ++at;
            continue;
        }
        if (b < 0x80) {
            out += text[at++];
            continue;
        }
        const Utf8Sequence sequence = DecodeUtf8(text, at);
        const char32_t cp = sequence.cp;
        if (sequence.valid && ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029)) {
            out += "\\u";
            // Four digits are enough, as the code points chosen here lie below 0x10000.
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(cp >> shift) & 0x0F];
        } else {
            // Malformed bytes come this way too and are copied unchanged.
            out.append(text, at, sequence.length);
        }
        at += sequence.length;
    }
    return out;
}

std::string JsonQuote(std::string_view text, JsonControlEscapes escapes)
{
    const bool allShort = escapes == JsonControlEscapes::AllShortForms;
    const char* hex = allShort ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
            continue;
        }
        if (b >= 0x20) {
            out += ch;
            continue;
        }
        char shortForm = 0;
        if (escapes != JsonControlEscapes::AllAsHex) {
            switch (ch) {
            case '\t': shortForm = 't'; break;
            case '\n': shortForm = 'n'; break;
            case '\r': shortForm = 'r'; break;
            case '\b': shortForm = allShort ? 'b' : 0; break;
            case '\f': shortForm = allShort ? 'f' : 0; break;
            default: break;
            }
        }
        if (shortForm != 0) {
            out += '\\';
            out += shortForm;
        } else {
            out += "\\u00";
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    out += '"';
    return out;
}

std::string WideToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    // Copied unit by unit, because a std::u8string does not convert to a std::string.
    return std::string(text.begin(), text.end());
}

std::filesystem::path Utf8ToPath(std::string_view utf8)
{
    // char8_t input makes the path read the bytes as UTF-8; plain char would be taken in the
    // platform's native narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace Core
