#pragma once
// Small text helpers that the components, the spreadsheet layer, the OS layer
// and the host stand-in share: UTF-8 encoding and decoding, ASCII case and
// hexadecimal digits, trimming, quoting, XML characters, the names of path
// texts, fixed decimals and JSON string literals. Text is UTF-8 in std::string; "." is
// the decimal point whatever the locale. No state; any thread. Built as its own
// library (talvero_text) that needs nothing but the standard library.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Core {

// ---- UTF-8

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends `cp` in UTF-8: one byte below U+0080, two below U+0800, three below
// U+10000, four from there on. Nothing is checked: a surrogate is written in
// three bytes as it stands, and of a value above 0x1FFFFF the first of its four
// bytes keeps only its low eight bits; callers that may meet such values check
// them first.
void AppendUtf8(std::string& out, char32_t cp);

// Whether DecodeUtf8 takes the three-byte form of a surrogate (ED A0..BF 80..BF)
// as malformed, as UTF-8 requires, or as the surrogate's code point.
enum class Utf8Surrogates : std::int32_t {
    Malformed = 0,
    Decoded = 1,
};

// One sequence read by DecodeUtf8.
struct Utf8Sequence {
    char32_t cp = kReplacementCharacter; // U+FFFD when not valid
    std::size_t length = 1;              // bytes it covers, at least 1
    bool valid = false;                  // a well-formed sequence
};

// The sequence that begins at text[at] (`at` < text.size()). A well-formed one
// is the shortest form of a code point up to U+10FFFF that is not a surrogate
// (unless `surrogates` says Decoded). Anything else is not valid and reads as
// U+FFFD over its maximal invalid prefix: the lead byte and the continuation
// bytes after it that could still have begun a well-formed sequence. A stray
// continuation byte and the bytes C0, C1 and F5 to FF (overlong, or the leads of
// the old five- and six-byte forms) are one byte each; a sequence cut short by
// the end of the text covers what is there.
Utf8Sequence DecodeUtf8(std::string_view text, std::size_t at, Utf8Surrogates surrogates = Utf8Surrogates::Malformed);

// True when all of `text` is well-formed UTF-8 (the empty text is).
bool IsWellFormedUtf8(std::string_view text);

// `text` with its control characters written out, so that text from outside
// can't break a line or rewrite what is shown: the bytes below 0x20 and 0x7F as
// "\x" and two upper-case hexadecimal digits (a line feed as \x0A), the C1
// controls U+0080 to U+009F and the line and paragraph separators U+2028 and
// U+2029 as "\u" and four (U+0085 as \u0085). Every other byte, a backslash and
// malformed UTF-8 included, is kept.
std::string EscapeControlCharacters(std::string_view text);

// ---- ASCII case

// A to Z as a to z; every other byte as it is.
char AsciiLower(char c);
std::string AsciiLower(std::string_view text);
// True when `a` and `b` are the same but for the case of A to Z.
bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b);
// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

// ---- Trimming

// Space, tab, carriage return and line feed: what TrimSpace takes off by default.
constexpr std::string_view kLineSpace = " \t\r\n";
// kLineSpace with vertical tab and form feed: the "C" locale's white space.
constexpr std::string_view kAsciiSpace = " \t\r\n\v\f";

// `text` without the bytes of `space` at its start and end; the bytes inside are
// untouched. The view points into `text`. Inline: readers trim every line and
// value they read, most of them a few bytes long.
inline std::string_view TrimSpaceView(std::string_view text, std::string_view space = kLineSpace)
{
    // A plain loop over the few bytes of `space`, which costs less than a
    // library search started for every byte looked at.
    const auto isSpace = [space](char c) {
        for (const char s : space)
            if (c == s)
                return true;
        return false;
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string TrimSpace(std::string_view text, std::string_view space = kLineSpace);

// `text` between two '"', nothing inside escaped.
std::string DoubleQuoted(std::string_view text);

// ---- XML characters

// Space, tab, line feed and carriage return: XML's white space (kLineSpace).
inline bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether XML 1.0 allows the code point `cp` in a document: tab, line feed,
// carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF.
inline bool IsXmlChar(std::uint32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// ---- Path texts (UTF-8 paths as shown, "/" and "\" both separate names)

// The part after the last "/" or "\"; the whole path when it holds neither;
// empty when the path ends with one of them or is empty.
std::string FileNameOfPath(std::string_view path);
// The part before the last "/" or "\"; empty when it holds neither.
std::string FolderOfPath(std::string_view path);
// A path as UTF-8 text, and UTF-8 text as a path: on Windows a narrow
// std::filesystem::path is read in the system's narrow code page, so UTF-8
// text becomes a path only through Utf8ToPath.
std::string WideToUtf8(const std::filesystem::path& path);
std::filesystem::path Utf8ToPath(std::string_view utf8);

// ---- Numbers

// `v` with `decimals` decimals, as printf's "%.*f" writes it: the exact binary
// value rounded (a tie to even), every digit of the integer part, "." as the
// decimal point, "-" kept on a negative zero; NaN and the infinities as "nan",
// "-nan", "inf", "-inf". A negative count is taken as 0.
std::string FixedDecimals(double v, int decimals);

// ---- JSON string literals

// How JsonQuote writes the bytes below 0x20.
enum class JsonControlEscapes : std::int32_t {
    TabAndLineBreaks = 0, // \t \n \r, the others as \u00xx (lower-case hex digits)
    AllAsHex = 1,         // every one as \u00xx (lower-case hex digits)
    AllShortForms = 2,    // \b \f \n \r \t, the others as \u00XX (upper-case hex digits)
};

// The JSON string literal of `text`, quotation marks included: \" and \\, the
// bytes below 0x20 as `escapes` says, every other byte unchanged (UTF-8 is
// passed through, never checked).
std::string JsonQuote(std::string_view text, JsonControlEscapes escapes = JsonControlEscapes::TabAndLineBreaks);

} // namespace Core
