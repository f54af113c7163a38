// The text helpers: UTF-8 at its boundaries and in its broken forms, ASCII case,
// trimming, fixed decimals, the three ways of quoting JSON strings and the
// writing out of control characters.
#include "core/Text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::literals;

constexpr char32_t kFffd = Core::kReplacementCharacter;

// The bytes as \xNN for a failure message.
std::string Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // Plain char may be signed. Without the cast a byte such as 0xC3 could turn negative and
        // index before the digits; with it, 0xC3 gives 12 and 3, so "\xC3".
        const auto b = static_cast<unsigned char>(c);
        out += "\\x";
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

// Every sequence of `text` in order: its code point and the bytes it covers.
std::vector<std::pair<char32_t, std::size_t>> DecodeAll(std::string_view text, Core::Utf8Surrogates surrogates)
{
    std::vector<std::pair<char32_t, std::size_t>> out;
    // The step is the length the decoder reports, so a broken sequence must cover at least one
    // byte or this loop would not end.
    for (std::size_t at = 0; at < text.size();) {
        const Core::Utf8Sequence sequence = Core::DecodeUtf8(text, at, surrogates);
        // U+FFFD in the result usually means broken input, but the text may also hold a real one.
        // Comparing with its own encoding EF BF BD tells the two apart, so the valid flag is
        // checked at each position.
        EXPECT_EQ(sequence.valid, sequence.cp != kFffd || text.substr(at, 3) == "\xEF\xBF\xBD") << Hex(text);
        out.emplace_back(sequence.cp, sequence.length);
        at += sequence.length;
    }
    return out;
}

TEST(Utf8, EncodesEachLengthUpToItsLastCodePoint)
{
    // The lengths change after 0x7F, 0x7FF and 0xFFFF, so the table holds the code points on both
    // sides of each change. The NUL needs the s suffix: a plain literal would become an empty
    // string.
    const std::pair<char32_t, std::string> cases[] = {
        {0x0000, "\0"s},
        {0x007F, "\x7F"},
        {0x0080, "\xC2\x80"},
        {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F3D4, "\xF0\x9F\x8F\x94"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // Not checked: a surrogate or a value beyond U+10FFFF is written as it stands.
        {0xD800, "\xED\xA0\x80"},
        {0xDFFF, "\xED\xBF\xBF"},
        {0x110000, "\xF4\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
    };
    for (const auto& [cp, bytes] : cases) {
        // The text starts with a letter to show that the encoding is appended and what was there
        // is kept.
        std::string out = "a";
        Core::AppendUtf8(out, cp);
        EXPECT_EQ(out, "a" + bytes) << std::hex << static_cast<std::uint32_t>(cp);
    }
}

TEST(Utf8, EveryScalarValueReadsBackFromItsEncoding)
{
    std::string bytes;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not scalar values. Leaving out these 2048 keeps 1,112,064 code points for
        // the round trip.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        bytes.clear();
        Core::AppendUtf8(bytes, cp);
        const Core::Utf8Sequence sequence = Core::DecodeUtf8(bytes, 0);
        // An assertion that ends the test at the first mismatch, since a broken decoder could
        // otherwise print a message for each of over a million code points.
        ASSERT_TRUE(sequence.valid && sequence.cp == cp && sequence.length == bytes.size())
            << std::hex << static_cast<std::uint32_t>(cp);
    }
}

// A malformed sequence is one U+FFFD over its maximal invalid prefix; decoding
// goes on at the byte that ended the prefix.
TEST(Utf8, DecodesBrokenFormsAsOneReplacementPerMaximalInvalidPrefix)
{
    using Decoded = std::vector<std::pair<char32_t, std::size_t>>;
    // The pairs are the code point and the bytes it covers. E2 82 could still become a whole
    // sequence, so before an A it is one replacement of length 2. ED A0 can't when surrogates are
    // malformed: ED ends alone after one byte, and A0 and 80 are then strays, which makes three
    // replacements. When surrogates are decoded, the same three bytes are one D800.
    const struct {
        const char* what;
        std::string text;
        Decoded strict;
        Decoded withSurrogates; // when it differs from `strict`
    } cases[] = {
        {"the boundaries of each length",
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         {{0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}},
         {}},
        {"beside the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {{0xD7FF, 3}, {0xE000, 3}}, {}},
        {"a high surrogate", "\xED\xA0\x80", {{kFffd, 1}, {kFffd, 1}, {kFffd, 1}}, {{0xD800, 3}}},
        {"a low surrogate", "\xED\xBF\xBFx", {{kFffd, 1}, {kFffd, 1}, {kFffd, 1}, {'x', 1}}, {{0xDFFF, 3}, {'x', 1}}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {{kFffd, 1}, {kFffd, 1}, {kFffd, 1}, {kFffd, 1}}, {}},
        {"overlong NUL in two bytes", "\xC0\x80", {{kFffd, 1}, {kFffd, 1}}, {}},
        {"overlong U+007F", "\xC1\xBF", {{kFffd, 1}, {kFffd, 1}}, {}},
        {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", {{kFffd, 1}, {kFffd, 1}, {kFffd, 1}}, {}},
        {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", {{kFffd, 1}, {kFffd, 1}, {kFffd, 1}, {kFffd, 1}}, {}},
        {"two bytes cut short", "\xC3", {{kFffd, 1}}, {}},
        {"three bytes cut short", "\xE2\x82", {{kFffd, 2}}, {}},
        {"four bytes cut short", "\xF0\x9F\x8F", {{kFffd, 3}}, {}},
        {"cut short, then a whole one", "\xF0\x9F\x8F\xF0\x9F\x8F\x94", {{kFffd, 3}, {0x1F3D4, 4}}, {}},
        {"a letter where a continuation belongs",
         "\xE2\x82"
         "A",
         {{kFffd, 2}, {'A', 1}},
         {}},
        {"a lead where a continuation belongs", "\xC3\xC3\xA9", {{kFffd, 1}, {0xE9, 2}}, {}},
        {"stray continuation bytes", "\x80\xBF", {{kFffd, 1}, {kFffd, 1}}, {}},
        {"the lead of a five-byte form", "\xF8\x88\x80\x80\x80", Decoded(5, {kFffd, 1}), {}},
        {"the lead of a six-byte form", "\xFC\x84\x80\x80\x80\x80", Decoded(6, {kFffd, 1}), {}},
        {"leads that begin nothing", "\xF5\xFE\xFF", Decoded(3, {kFffd, 1}), {}},
        {"U+FFFD itself", "\xEF\xBF\xBD", {{kFffd, 3}}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeAll(c.text, Core::Utf8Surrogates::Malformed), c.strict) << c.what;
        // An empty second list means the same result as strict. That is unambiguous because none
        // of the texts is empty, so no real result is an empty list.
        EXPECT_EQ(DecodeAll(c.text, Core::Utf8Surrogates::Decoded),
                  c.withSurrogates.empty() ? c.strict : c.withSurrogates)
            << c.what;
    }
}

TEST(Utf8, DecodesFromAnOffsetAndTellsWellFormedText)
{
    // The offset counts bytes. The three letters take 0 to 2, so 3 is the lead byte C3; with A9
    // after it the sequence is U+00E9, and at the end of the text it is a replacement one byte
    // long.
    const Core::Utf8Sequence e = Core::DecodeUtf8("caf\xC3\xA9", 3);
    EXPECT_TRUE(e.valid && e.cp == 0xE9 && e.length == 2);
    const Core::Utf8Sequence cut = Core::DecodeUtf8("caf\xC3", 3);
    EXPECT_TRUE(!cut.valid && cut.cp == kFffd && cut.length == 1);

    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x80\x93 \xF0\x9F\x8F\x94",
         true},
        {"\0"s, true},
        {"a\x80", false},
        {"\xC3", false},
        {"caf\xE9", false}, // Latin-1
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& [text, wellFormed] : cases)
        EXPECT_EQ(Core::IsWellFormedUtf8(text), wellFormed) << Hex(text);
}

TEST(AsciiLower, FoldsOnlyAToZ)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"ABC xyz 019", "abc xyz 019"},
        {"@AZ[`az{", "@az[`az{"}, // the bytes on either side of each range stay
        {"Content-Type", "content-type"},
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"}, // no letter beyond ASCII
        {"\xC1\xDA", "\xC1\xDA"},                   // A and Z with the top bit set
        {"A\0B"s, "a\0b"s},
    };
    for (const auto& [text, lower] : cases) {
        EXPECT_EQ(Core::AsciiLower(text), lower) << Hex(text);
        // The overload for a single char must agree with the one for strings at every position.
        // Indexing the expected text by i relies on folding never changing the length, which holds
        // for the rows above.
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(Core::AsciiLower(text[i]), lower[i]) << Hex(text) << " at " << i;
    }
}

TEST(TrimSpace, TrimsSpaceTabCarriageReturnAndLineFeedAtBothEnds)
{
    // The last row gives its length because a string built from the bare literal would end at the
    // NUL. A NUL at the start is no space and stays.
    const std::pair<std::string, std::string> cases[] = {
        {"  a b \r\n", "a b"},
        {" \t ", ""},
        {"", ""},
        {"a", "a"},
        {"\n\r\tx\t\r\n", "x"},
        {"a\tb", "a\tb"},
        {"\va\f", "\va\f"}, // other control bytes stay
        {std::string("\0a", 2), std::string("\0a", 2)},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(Core::TrimSpace(text), want) << text;
}

TEST(TrimSpace, TakesTheSetItIsGivenAndViewsIntoTheText)
{
    // The same text is trimmed by kAsciiSpace and left whole by kLineSpace, since vertical tab and
    // form feed belong to the first set but not to the second. An empty set trims nothing, and a
    // set may hold the NUL byte, for which the sv suffix keeps the length.
    const struct {
        std::string text;
        std::string_view space;
        std::string trimmed;
    } cases[] = {
        {"\v\f a \f\v", Core::kAsciiSpace, "a"},
        {"\v\f a \f\v", Core::kLineSpace, "\v\f a \f\v"},
        {" \t\r\n\v\f", Core::kAsciiSpace, ""},
        {" \t1,5\t ", " \t", "1,5"},
        {"\n1\n", " \t", "\n1\n"},
        {"..a..", ".", "a"},
        {"\0a\0"s, "\0"sv, "a"},
        {" a ", "", " a "},
    };
    for (const auto& c : cases) {
        const std::string_view view = Core::TrimSpaceView(c.text, c.space);
        EXPECT_EQ(view, c.trimmed) << Hex(c.text);
        EXPECT_EQ(Core::TrimSpace(c.text, c.space), c.trimmed) << Hex(c.text);
        // The view must point into the text it was given and not into a copy, so it is valid just
        // as long as that text. An empty view is let through wherever it points.
        EXPECT_TRUE(view.empty() ||
                    (view.data() >= c.text.data() && view.data() + view.size() <= c.text.data() + c.text.size()));
    }
}

TEST(FixedDecimals, WritesWhatPrintfWritesForEveryCount)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Ties show the rounding: 0.0625 at three decimals lies exactly between 0.062 and 0.063 and
    // goes to the even 2. The sign survives when the digits round to zero. For a negative count
    // the helper differs from printf, which takes a negative precision as none given.
    const struct {
        double v;
        int decimals;
        std::string text;
    } cases[] = {
        {2.25, 1, "2.2"}, // the exact binary value rounded, a tie to even
        {2.35, 1, "2.4"}, // 2.35000000000000008882 in binary
        {0.0625, 3, "0.062"},
        {1.0005, 3, "1.000"}, // 1.000499999... in binary
        {-0.0004, 3, "-0.000"},
        {-0.0, 0, "-0"},
        {2.5, 0, "2"},
        {1.5, -1, "2"}, // a negative count is 0
        {1e20, 0, "100000000000000000000"},
        {0.1, 20, "0.10000000000000000555"},
        {123.456, 4, "123.4560"},
        {std::nan(""), 3, "nan"},
        {inf, 2, "inf"},
        {-inf, 2, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Core::FixedDecimals(c.v, c.decimals), c.text) << c.v << " at " << c.decimals;

    // The widest texts: every integer digit of the largest double, every decimal
    // of the smallest.
    const std::string largest = Core::FixedDecimals(-std::numeric_limits<double>::max(), 1074);
    // The minus, 309 integer digits, the point and 1074 decimals make 1385 characters, so a fixed
    // buffer sized for ordinary numbers would be too small.
    EXPECT_EQ(largest.size(), 1 + 309 + 1 + 1074u);
    EXPECT_EQ(largest.substr(0, 18), "-17976931348623157");
    const std::string smallest = Core::FixedDecimals(std::numeric_limits<double>::denorm_min(), 1074);
    // The smallest double is 2 to the power of -1074, which has exactly 1074 decimals. With the
    // leading "0." that is 1076 characters, and no digit is lost to rounding.
    EXPECT_EQ(smallest.size(), 2 + 1074u);
    EXPECT_EQ(smallest.substr(smallest.size() - 10), "3447265625");
    // One decimal fewer leaves ...344726562 and a 5: a tie, to the even 2.
    EXPECT_EQ(Core::FixedDecimals(std::numeric_limits<double>::denorm_min(), 1073).substr(1075 - 9), "344726562");
}

TEST(JsonQuote, WritesControlBytesInTheWayItIsAskedTo)
{
    using Core::JsonControlEscapes;
    const struct {
        std::string text;
        std::string tabAndLineBreaks;
        std::string allAsHex;
        std::string allShortForms;
    } cases[] = {
        {"", R"("")", R"("")", R"("")"},
        {"a\"b\\c/", R"("a\"b\\c/")", R"("a\"b\\c/")", R"("a\"b\\c/")"},
        {"\t\n\r", R"("\t\n\r")", R"("\u0009\u000a\u000d")", R"("\t\n\r")"},
        {"\b\f", R"("\u0008\u000c")", R"("\u0008\u000c")", R"("\b\f")"},
        {"\0\x01\x0b\x1a\x1f"s, R"("\u0000\u0001\u000b\u001a\u001f")", R"("\u0000\u0001\u000b\u001a\u001f")",
         R"("\u0000\u0001\u000B\u001A\u001F")"},
        {" \x7f\x80\xc3\xa9\xff", "\" \x7f\x80\xc3\xa9\xff\"", "\" \x7f\x80\xc3\xa9\xff\"",
         "\" \x7f\x80\xc3\xa9\xff\""},
    };
    for (const auto& c : cases) {
        // A call without a mode must give the same as TabAndLineBreaks, so changing the default
        // argument fails here.
        EXPECT_EQ(Core::JsonQuote(c.text), c.tabAndLineBreaks) << Hex(c.text);
        EXPECT_EQ(Core::JsonQuote(c.text, JsonControlEscapes::TabAndLineBreaks), c.tabAndLineBreaks) << Hex(c.text);
        EXPECT_EQ(Core::JsonQuote(c.text, JsonControlEscapes::AllAsHex), c.allAsHex) << Hex(c.text);
        EXPECT_EQ(Core::JsonQuote(c.text, JsonControlEscapes::AllShortForms), c.allShortForms) << Hex(c.text);
    }
}

TEST(EscapeControlCharacters, WritesOutWhatCouldBreakALineAndKeepsTheRest)
{
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"plain C:\\Users\\a \"b\" ~", "plain C:\\Users\\a \"b\" ~"},
        {"id\n2026-01-01 00:00:00 [AC30] Updates: forged", "id\\x0A2026-01-01 00:00:00 [AC30] Updates: forged"},
        {"\r\n\t\0\x01\x1b[2J\x1f\x7f"s, "\\x0D\\x0A\\x09\\x00\\x01\\x1B[2J\\x1F\\x7F"},
        // C1 controls (NEL among them) and the Unicode line and paragraph separators.
        {"a\xC2\x80"
         "b\xC2\x85"
         "c\xC2\x9F"
         "d\xE2\x80\xA8"
         "e\xE2\x80\xA9",
         "a\\u0080b\\u0085c\\u009Fd\\u2028e\\u2029"},
        // Letters beside them, the no-break space and the other separators of that block stay.
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xC2\xA0\xE2\x80\xA7\xE2\x80\xAA \xE2\x9C\x93 \xF0\x9F\x98\x80",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xC2\xA0\xE2\x80\xA7\xE2\x80\xAA \xE2\x9C\x93 \xF0\x9F\x98\x80"},
        // Malformed UTF-8 is kept byte for byte, a lone C1 byte and a cut sequence included.
        {"\x85\xC2\xE2\x80", "\x85\xC2\xE2\x80"},
        {"\xC0\x8A", "\xC0\x8A"},
    };
    for (const auto& c : cases) {
        const std::string escaped = Core::EscapeControlCharacters(c.text);
        EXPECT_EQ(escaped, c.escaped) << Hex(c.text);
        // A check that doesn't depend on the table: whatever the input, no ASCII control byte is
        // left. The cast matters where char is signed, since bytes from 0x80 up would be negative
        // and count as below 0x20.
        for (const char ch : escaped)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << Hex(c.text);
    }
}

} // namespace
