// The JSON reader's and writers' edge cases, as tables.
#include "core/Json.hpp"
#include "core/WholeJson.hpp"
#include "tests/core/JsonTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <optional>
#include <string>

namespace {

using namespace std::string_literals;
using namespace JsonTest;
using Core::FindMember;
using Core::JsonNumber;
using Core::JsonQuote;
using Core::ParseJson;

// The brackets balance, so the depth and `inner` alone decide what the text holds: Nested(2, "0")
// is "[[0]]". With an empty `inner` the innermost array is itself the deepest value, so Nested(33,
// "") puts a value inside 32 containers, just as Nested(32, "0") does. That is why the accepted
// and refused tables use different counts for the two forms.
std::string Nested(int depth, const std::string& inner)
{
    // `depth` must not be negative, since the cast would turn it into an enormous count.
    const auto n = static_cast<std::size_t>(depth);
    return std::string(n, '[') + inner + std::string(n, ']');
}

// The object counterpart of Nested: NestedObjects(2, "7") is {"a":{"a":7}}. Here `inner` must be a
// complete value, because an empty one would leave the innermost colon with nothing after it and
// the text would be refused for that and not for its depth.
std::string NestedObjects(int depth, const std::string& inner)
{
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "{\"a\":";
    }
    return text + inner + std::string(static_cast<std::size_t>(depth), '}');
}

// Builds the value that Nested should decode to, from the inside out. NestedValue(32, Arr({}))
// pairs with Nested(33, ""), because the empty array passed in is the 33rd container.
JsonValue NestedValue(int depth, JsonValue inner)
{
    for (int i = 0; i < depth; ++i) {
        JsonValue outer = Arr({});
        // The tree built so far moves into the new outer array, which then becomes `inner` for the
        // next round. Moving keeps each round from copying the levels already built, and `inner`
        // is assigned again before its next use.
        outer.items.push_back(std::move(inner));
        inner = std::move(outer);
    }
    return inner;
}

// `text` is a std::string so that a row can hold computed text such as Nested(32, "0"). `what`
// labels the row in failure messages.
struct DecodedCase {
    const char* what;
    std::string text;
    JsonValue expected;
};

TEST(ParseJson, DecodesAcceptedDocuments)
{
    const DecodedCase cases[] = {
        // White space and containers
        {"empty object in all four white-space bytes", " \t\r\n{} \t\r\n", Obj({})},
        {"empty array", "[]", Arr({})},
        {"empty array with space inside", "[ \n ]", Arr({})},
        {"empty object with space inside", "{ \t\r\n }", Obj({})},
        {"array in document order", "[3, \"a\" ,true,false,null ,[ ]]",
         Arr({Num(3), Str("a"), Bool(true), Bool(false), Null(), Arr({})})},
        {"object members", "{ \"b\" : 1 , \"a\":{\"c\":[]} }", Obj({{"a", Obj({{"c", Arr({})}})}, {"b", Num(1)}})},
        {"the last of repeated keys wins", "{\"a\":1,\"a\":2}", Obj({{"a", Num(2)}})},
        {"repeated key, kinds differ", "{\"a\":[1],\"b\":0,\"a\":\"x\"}", Obj({{"a", Str("x")}, {"b", Num(0)}})},
        {"empty key", "{\"\":0}", Obj({{"", Num(0)}})},
        {"key with a zero byte", "{\"a\\u0000b\":1}", Obj({{"a\0b"s, Num(1)}})},
        {"keys differing in case", "{\"Key\":1,\"key\":2}", Obj({{"Key", Num(1)}, {"key", Num(2)}})},
        // Depth
        {"32 nested arrays around a number", Nested(32, "0"), NestedValue(32, Num(0))},
        {"33 nested arrays, the innermost empty", Nested(33, ""), NestedValue(32, Arr({}))},
        {"32 nested objects around a number", NestedObjects(32, "7"),
         [] {
             // Matches NestedObjects(32, "7"): each round wraps the value so far as member "a" of
             // a new object. The lambda is called on the spot, so its result can stand in the
             // table as an ordinary initializer.
             JsonValue v = Num(7);
             for (int i = 0; i < 32; ++i) {
                 v = Obj({{"a", v}});
             }
             return v;
         }()},
        // Literals
        {"true", "true", Bool(true)},
        {"false", " false ", Bool(false)},
        {"null", "null", Null()},
        // Strings
        {"simple escapes", R"("\"\\\/\b\f\n\r\t")", Str("\"\\/\b\f\n\r\t")},
        {"escaped slash", R"("a\/b")", Str("a/b")},
        {"u escape of a zero", R"("\u0000")", Str("\0"s)},
        {"one-byte UTF-8", R"("\u0041\u007f")", Str("A\x7f")},
        {"two-byte UTF-8", R"("\u0080\u00e9\u07FF")", Str("\xc2\x80\xc3\xa9\xdf\xbf")},
        {"three-byte UTF-8", R"("\u0800\u20AC\uffff")", Str("\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf")},
        {"surrogate pair of U+1F600", R"("\ud83d\ude00")", Str("\xf0\x9f\x98\x80")},
        {"surrogate pair in capitals", R"("\uD83D\uDE00")", Str("\xf0\x9f\x98\x80")},
        {"first astral code point", R"("\ud800\udc00")", Str("\xf0\x90\x80\x80")},
        {"last code point", R"("\udbff\udfff")", Str("\xf4\x8f\xbf\xbf")},
        {"raw bytes 0x7F to 0xFF kept", "\"\x7f\x80\xc3\xa9\xff\xfe\"", Str("\x7f\x80\xc3\xa9\xff\xfe")},
        {"escaped backslash before u", R"("\\u0041")", Str("\\u0041")},
        {"empty string", "\"\"", Str("")},
        // Numbers
        {"zero", "0", Num(0)},
        {"negative zero keeps its sign", "-0", Num(-0.0)},
        {"integer", "-42", Num(-42)},
        {"fraction", "1.5", Num(1.5)},
        {"exponents", "[1e5,1E5,1e+5,1e-5,2.5E-3]", Arr({Num(1e5), Num(1e5), Num(1e5), Num(1e-5), Num(2.5e-3)})},
        {"leading plus sign", "+1", Num(1)},
        {"no digit before the point", "[.5,-.5,+.5e1]", Arr({Num(0.5), Num(-0.5), Num(5)})},
        {"no digit after the point", "[5.,5.e3]", Arr({Num(5), Num(5000)})},
        {"leading zeros", "[007,-007,00,00.5]", Arr({Num(7), Num(-7), Num(0), Num(0.5)})},
        {"largest double", "1.7976931348623157e308", Num(std::numeric_limits<double>::max())},
        {"smallest subnormal", "4.9406564584124654e-324", Num(std::numeric_limits<double>::denorm_min())},
        {"underflow reads as zero", "1e-400", Num(0)},
        {"correctly rounded", "[0.1,9007199254740993]", Arr({Num(0.1), Num(9007199254740992.0)})},
        {"a number ends at a comma", "[1,2]", Arr({Num(1), Num(2)})},
    };
    for (const auto& c : cases) {
        // No row expects this string, so a reader that reports success without setting the output
        // fails the comparison below.
        JsonValue out = Str("left over");
        // EXPECT and not ASSERT, so one failing row does not hide the results of the rows after
        // it.
        EXPECT_TRUE(ParseJson(c.text, out)) << c.what;
        EXPECT_TRUE(SameJson(out, c.expected))
            << c.what << ": got " << Describe(out) << ", expected " << Describe(c.expected);
    }
}

// A refused document has no expected value of its own: the output must be null for every row, so
// the label and the text are enough.
struct RefusedCase {
    const char* what;
    std::string text;
};

TEST(ParseJson, RefusesAndLeavesNull)
{
    // Rows with a zero byte need the `s` suffix. Without it the text would end at the first zero,
    // and "{}\0" would become the valid document "{}". The row with 100000 brackets asks for an
    // ordinary refusal, however deep the text goes. A 1 followed by 309 zeros is 1e309, above the
    // largest double of about 1.8e308, so plain digits can overflow just as an exponent can.
    const RefusedCase cases[] = {
        // The document as a whole
        {"empty text", ""},
        {"white space only", " \t\r\n"},
        {"a byte after the document", " {} x"},
        {"a second document", "{} {}"},
        {"a zero byte after the document", "{}\0"s},
        {"a zero byte before the document", "\0{}"s},
        {"UTF-8 byte-order mark", "\xef\xbb\xbf{}"},
        {"form feed is not white space", "\f{}"},
        {"vertical tab is not white space", "{}\v"},
        {"no-break space is not white space", "\xc2\xa0{}"},
        // Arrays and objects
        {"trailing comma in an array", "[1,]"},
        {"trailing comma in an object", "{\"a\":1,}"},
        {"unquoted key", "{a:1}"},
        {"key in single quotes", "{'a':1}"},
        {"number as key", "{1:2}"},
        {"two elements without a comma", "[1 2]"},
        {"two members without a comma", "{\"a\":1 \"b\":2}"},
        {"no colon", "{\"a\" 1}"},
        {"no value", "{\"a\":}"},
        {"lone comma in an object", "{,}"},
        {"lone comma in an array", "[,]"},
        {"leading comma", "[,1]"},
        {"unclosed array", "[1"},
        {"unclosed object", "{\"a\":1"},
        {"closed by the wrong bracket", "[1}"},
        {"stray closing bracket", "]"},
        // Depth
        {"33 nested arrays around a number", Nested(33, "0")},
        {"34 nested arrays, the innermost empty", Nested(34, "")},
        {"33 nested objects around a number", NestedObjects(33, "0")},
        {"very deep nesting", Nested(100000, "")},
        // Literals
        {"true glued to a letter", "truex"},
        {"true glued to a letter in an array", "[truex]"},
        {"cut-off null", "nul"},
        {"null with an extra letter", "nulll"},
        {"True with a capital", "True"},
        {"None", "None"},
        // Strings
        {"unterminated string", "\"abc"},
        {"backslash at the end", "\"abc\\"},
        {"raw tab", "\"a\tb\""},
        {"raw line feed", "\"a\nb\""},
        {"raw zero byte", "\"a\0b\""s},
        {"raw 0x1F", "\"\x1f\""},
        {"escape letter outside the list", R"("\q")"},
        {"escaped single quote", R"("\'")"},
        {"capital U escape", R"("\U0041")"},
        {"escape of a zero digit", R"("\0")"},
        {"non-hexadecimal digit", R"("\u12g4")"},
        {"signed hexadecimal digits", R"("\u+123")"},
        {"short u escape", R"("\u12")"},
        {"u escape cut off by the end", "\"\\u12"},
        {"high surrogate alone", R"("\ud83d")"},
        {"low surrogate alone", R"("\ude00")"},
        {"high surrogate then another byte", R"("\ud83dx")"},
        {"high surrogate then a non-surrogate escape", R"("\ud83d\u0041")"},
        {"two high surrogates", R"("\ud83d\ud83d")"},
        {"low before high", R"("\ude00\ud83d")"},
        {"high surrogate then another escape", R"("\ud83d\n")"},
        // Numbers
        {"two decimal points", "1.2.3"},
        {"two leading minus signs", "--1"},
        {"minus after the digits", "1-"},
        {"plus and minus", "+-1"},
        {"exponent without a mantissa", "e5"},
        {"exponent without digits", "1e"},
        {"exponent sign without digits", "1e+"},
        {"two exponents", "1e5e5"},
        {"fraction after the exponent", "1e5.5"},
        {"lone minus sign", "-"},
        {"lone plus sign", "+"},
        {"lone decimal point", "."},
        {"exponent of 999", "1e999"},
        {"negative overflow", "-1e400"},
        {"integer beyond the double range", "1" + std::string(309, '0')},
        {"Infinity", "Infinity"},
        {"minus Infinity", "-Infinity"},
        {"NaN", "NaN"},
        {"hexadecimal", "0x10"},
        {"decimal comma", "1,5"},
        {"digit grouping", "1_000"},
    };
    for (const auto& c : cases) {
        // Starts as a filled object so that the null check below means something. It fails if a
        // refusal leaves the old content in place, and also if it leaves the part read before the
        // error, such as the 1 of "[1,]".
        JsonValue out = Obj({{"left", Str("over")}});
        EXPECT_FALSE(ParseJson(c.text, out)) << c.what << ": got " << Describe(out);
        EXPECT_TRUE(SameJson(out, Null())) << c.what;
    }
}

// The input is the `text` field of the same object that receives the result. If the reader cleared
// or assigned its output before it had finished with the input, it would be reading changed or
// released memory. The output may therefore be replaced only once the whole text has been read.
TEST(ParseJson, ReadsTextThatViewsIntoTheOutput)
{
    JsonValue v = Str("[1,{\"a\":\"b\"}]");
    ASSERT_TRUE(ParseJson(v.text, v));
    EXPECT_TRUE(SameJson(v, Arr({Num(1), Obj({{"a", Str("b")}})})));
}

// A locale whose numbers use a decimal comma and digit grouping.
struct CommaNumbers : std::numpunct<char> {
    // With this separator a number reader that follows the locale would stop at the point in "1.5"
    // or take it for grouping.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // This is the character with value 3, not the digit '3', and means groups of three digits. A
    // stream under this locale would write 1234.5 with three decimals as 1.234,500, which the test
    // could not mistake for 1234.500.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ParseJson, NumbersIgnoreTheGlobalLocale)
{
    // The new locale takes ownership of the facet, so the bare `new` needs no matching delete. The
    // global locale belongs to the whole process, which is why the previous one is kept here to be
    // put back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    JsonValue v;
    const bool ok = ParseJson("[1.5,1234.25]", v);
    const std::string written = JsonNumber(1234.5, 3);
    // Restored before anything is checked, so neither the failure messages below nor later tests
    // run under the comma locale. The results are held in locals until then, and nothing between
    // the two switches may return early.
    std::locale::global(previous);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(SameJson(v, Arr({Num(1.5), Num(1234.25)}))) << Describe(v);
    EXPECT_EQ(written, "1234.500");
}

// The expected results are addresses inside `doc`, so a match shows that the lookup returns the
// stored member itself and not merely an equal value. `doc` must stay unchanged once the table is
// built, or these pointers could dangle.
TEST(FindMember, FindsOnlyExactKeysOfObjects)
{
    JsonValue doc;
    ASSERT_TRUE(ParseJson(R"({"key":1,"Key":[2],"":3,"k\u0000":4})", doc));
    struct Case {
        const char* what;
        const JsonValue* value;
        std::string key;
        const JsonValue* expected;
    };
    // These values are named locals because the table holds pointers to them.
    const JsonValue array = Arr({Num(1)});
    const JsonValue string = Str("key");
    const JsonValue null;
    const Case cases[] = {
        {"lower-case key", &doc, "key", &doc.members.at("key")},
        {"capitalised key", &doc, "Key", &doc.members.at("Key")},
        {"key in capitals finds no twin", &doc, "KEY", nullptr},
        {"empty key", &doc, "", &doc.members.at("")},
        {"key with a zero byte", &doc, "k\0"s, &doc.members.at("k\0"s)},
        {"prefix of a key", &doc, "ke", nullptr},
        {"key with a zero byte cut off", &doc, "k", nullptr},
        {"an array", &array, "0", nullptr},
        {"a string", &string, "key", nullptr},
        {"null", &null, "key", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindMember(*c.value, c.key), c.expected) << c.what;
    }
}

// The member readers of both document types read the same shapes by the same
// rules; only what counts as an integer differs with what the readers keep of a
// number (a double here, the written form in RapidJSON).
TEST(MemberReaders, ReadTheSameShapesOfBothDocumentTypes)
{
    // An empty optional means that the reader of that kind must refuse the member and leave its
    // output alone. No row fills both `text` and `boolean`, or either of them together with an
    // integer, so each row also checks that no kind is converted into another: "3" is not read as
    // a string, nor true as 1.
    const struct {
        const char* member; // the JSON text of member "m"
        std::optional<std::string> text;
        std::optional<bool> boolean;
        std::optional<std::int64_t> integer; // within [-5, 5] of the small reader
        std::optional<std::int64_t> int64;   // RapidJSON's integer
    } cases[] = {
        {R"("x")", "x", {}, {}, {}},
        {R"("")", "", {}, {}, {}},
        {R"("a\u0000b")", "a\0b"s, {}, {}, {}},
        {"true", {}, true, {}, {}},
        {"false", {}, false, {}, {}},
        {"3", {}, {}, 3, 3},
        {"-5", {}, {}, -5, -5},
        {"5", {}, {}, 5, 5},
        {"6", {}, {}, {}, 6},   // out of the range asked for
        {"-6", {}, {}, {}, -6}, // the same below
        {"3.0", {}, {}, 3, {}}, // the small reader keeps the value only
        {"3e0", {}, {}, 3, {}},
        {"3.5", {}, {}, {}, {}},
        {"null", {}, {}, {}, {}},
        {"[1]", {}, {}, {}, {}},
        {R"({"m": 1})", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // Another member comes first, so "m" has to be found by its name and not by its place. The
        // row whose value is {"m": 1} nests a second "m": a lookup that went down into nested
        // objects would find the 1, which lies within the range, where a refusal is expected.
        const std::string text = std::string(R"({"other": 1, "m": )") + c.member + "}";
        JsonValue small;
        // ASSERT here, because without a parsed document the checks that follow would say nothing
        // about the member readers.
        ASSERT_TRUE(ParseJson(text, small)) << text;
        rapidjson::Document whole;
        ASSERT_TRUE(Core::ParseWholeJson(text, whole)) << text;

        // The start value doubles as the expected value for a refused read: value_or("kept")
        // demands the member's text on success and an untouched output otherwise. The row with the
        // empty string shows that an empty text counts as read.
        std::string s = "kept";
        std::string w = "kept";
        EXPECT_EQ(Core::ReadStringMember(small, "m", s), c.text.has_value()) << text;
        EXPECT_EQ(Core::ReadStringMember(whole, "m", w), c.text.has_value()) << text;
        EXPECT_EQ(s, c.text.value_or("kept")) << text;
        EXPECT_EQ(w, c.text.value_or("kept")) << text;
        EXPECT_EQ(FindMember(small, "m", JsonKind::String) != nullptr, c.text.has_value()) << text;
        EXPECT_EQ(Core::FindString(whole, "m") != nullptr, c.text.has_value()) << text;

        // One start value would not be enough: if the flag began as true, reading true would look
        // the same as not writing at all. With both starts, the row "true" must turn false into
        // true, while the row "3" must leave either one as it was.
        for (const bool kept : {false, true}) {
            bool sb = kept;
            bool wb = kept;
            EXPECT_EQ(Core::ReadBoolMember(small, "m", sb), c.boolean.has_value()) << text;
            EXPECT_EQ(Core::ReadBoolMember(whole, "m", wb), c.boolean.has_value()) << text;
            EXPECT_EQ(sb, c.boolean.value_or(kept)) << text;
            EXPECT_EQ(wb, c.boolean.value_or(kept)) << text;
        }

        // 99 lies outside [-5, 5] and is in no row, so an untouched output cannot be mistaken for
        // a value that was read.
        std::int64_t si = 99;
        std::int32_t si32 = 99;
        std::int64_t wi = 99;
        EXPECT_EQ(Core::ReadIntegerMember(small, "m", -5, 5, si), c.integer.has_value()) << text;
        // The same read with 32-bit bounds and a 32-bit output, which must agree with the 64-bit
        // one on every row. The RapidJSON reader below takes no bounds, hence 6 and -6 are read
        // there and refused here.
        EXPECT_EQ(Core::ReadIntegerMember(small, "m", std::int32_t{-5}, std::int32_t{5}, si32), c.integer.has_value())
            << text;
        EXPECT_EQ(Core::ReadInt64Member(whole, "m", wi), c.int64.has_value()) << text;
        EXPECT_EQ(si, c.integer.value_or(99)) << text;
        EXPECT_EQ(si32, c.integer.value_or(99)) << text;
        EXPECT_EQ(wi, c.int64.value_or(99)) << text;
    }

    // No member, or no object: nothing is read and nothing changes.
    for (const char* text : {R"({"M": "x"})", R"(["m"])", R"("m")"}) {
        // The three documents come close to a match: a key that differs only in case, an array
        // holding the string "m", and the string "m" itself.
        JsonValue small;
        ASSERT_TRUE(ParseJson(text, small)) << text;
        rapidjson::Document whole;
        ASSERT_TRUE(Core::ParseWholeJson(text, whole)) << text;
        std::string out = "kept";
        bool flag = true;
        std::int64_t number = 7;
        // When the first reader refuses, as it should, the || goes on to call the second, so a
        // pass means that both refused.
        EXPECT_FALSE(Core::ReadStringMember(small, "m", out) || Core::ReadStringMember(whole, "m", out)) << text;
        EXPECT_FALSE(Core::ReadBoolMember(small, "m", flag) || Core::ReadBoolMember(whole, "m", flag)) << text;
        EXPECT_FALSE(Core::ReadIntegerMember(small, "m", -5, 5, number) || Core::ReadInt64Member(whole, "m", number))
            << text;
        // Both readers were given the same three outputs, so a stray write by either one shows
        // here.
        EXPECT_TRUE(out == "kept" && flag && number == 7) << text;
        EXPECT_EQ(Core::FindMember(whole, "m"), nullptr) << text;
    }
}

TEST(MemberReaders, IntegersOfTheSmallReaderStayWithinTheirBoundsAndTheirType)
{
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The limits of the type are subtle because the number arrives as a double.
    // 9223372036854775807 rounds up to 2^63, one more than the type holds, and must be refused
    // although its digits equal kMax. Converting kMax itself to double also gives 2^63, so a plain
    // comparison of doubles against that bound would let it through. -2^63 is exact as a double
    // and is read.
    const struct {
        const char* number;
        std::int64_t low;
        std::int64_t high;
        std::optional<std::int64_t> read;
    } cases[] = {
        {"0", 0, 0, 0},
        {"-0", 0, 0, 0},
        {"1", 2, 3, {}},
        {"9999999999999", 0, 9999999999999, 9999999999999},
        {"10000000000000", 0, 9999999999999, {}},
        {"9007199254740993", 0, kMax, 9007199254740992}, // the double's value
        {"-9223372036854775808", kMin, kMax, kMin},
        {"9223372036854775807", kMin, kMax, {}}, // a double of 2^63: beyond the type
        {"1e300", kMin, kMax, {}},
    };
    for (const auto& c : cases) {
        JsonValue doc;
        ASSERT_TRUE(ParseJson(std::string(R"({"n": )") + c.number + "}", doc)) << c.number;
        // 42 is in no row, so it can stand for an output left alone.
        std::int64_t out = 42;
        EXPECT_EQ(Core::ReadIntegerMember(doc, "n", c.low, c.high, out), c.read.has_value()) << c.number;
        EXPECT_EQ(out, c.read.value_or(42)) << c.number;
    }
    // The same edge for 32 bits: 2147483648 is 2^31, one above the largest std::int32_t, while
    // -2147483648 is exactly the smallest. Both are exact as doubles, so only the bounds decide
    // here.
    JsonValue doc;
    ASSERT_TRUE(ParseJson(R"({"n": 2147483648, "m": -2147483648})", doc));
    std::int32_t n = 1;
    EXPECT_FALSE(Core::ReadIntegerMember(doc, "n", std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), n));
    EXPECT_TRUE(Core::ReadIntegerMember(doc, "m", std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(), n));
    EXPECT_EQ(n, std::numeric_limits<std::int32_t>::min());
}

TEST(JsonQuote, EscapesQuotesBackslashesAndControlBytesOnly)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"\"\\\t\r\n\x01\xc3\xa9/", R"("\"\\\t\r\n\u0001)"
                                    "\xc3\xa9"
                                    R"(/")"},
        {"\b\f", R"("\u0008\u000c")"},
        {"\0\x1f"s, R"("\u0000\u001f")"},
        {"\x0b\x1a", R"("\u000b\u001a")"},
        {"\x7f\x80\xff", "\"\x7f\x80\xff\""},
        {"a/b", R"("a/b")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonQuote(c.text), c.expected) << Printable(c.text);
    }
}

// Ties the writer to the reader over all 256 byte values. Control bytes must come back from their
// escapes as single bytes, and bytes from 0x80 up must pass through both ways even though, in this
// order, they are not valid UTF-8.
TEST(JsonQuote, ReadsBackAsTheSameBytes)
{
    std::string every;
    // The counter is an int because an unsigned char could never reach 256, and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        every += static_cast<char>(b);
    }
    JsonValue v;
    ASSERT_TRUE(ParseJson(JsonQuote(every), v));
    EXPECT_TRUE(SameJson(v, Str(every)));
}

TEST(JsonNumber, WritesWholeNumbersPlainAndOthersInFixedNotation)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Whole numbers below 9e15 in magnitude are written without decimals whatever the precision;
    // from 9e15 on they take the fixed form like any fraction. So -0.0 is whole and gives "0",
    // while -0.0004 is not and keeps its sign as "-0.000". NaN and the infinities, which JSON
    // cannot express, give "0". A precision of -1 yields what 0 would: 1.5 is a tie and goes to
    // the even 2, as 2.5 does at precision 0.
    const struct {
        double x;
        int precision;
        const char* expected;
    } cases[] = {
        {1, 3, "1"},
        {-3, 3, "-3"},
        {0, 3, "0"},
        {-0.0, 3, "0"},
        {40, 3, "40"},
        {1234567890, 3, "1234567890"},
        {-1234567890, 3, "-1234567890"},
        {8999999999999999, 3, "8999999999999999"},
        {-8999999999999999, 3, "-8999999999999999"},
        {9e15, 3, "9000000000000000.000"},
        {-9e15, 3, "-9000000000000000.000"},
        {1e20, 3, "100000000000000000000.000"},
        {2.5, 3, "2.500"},
        {0.5, 3, "0.500"},
        {-1.25, 3, "-1.250"},
        {12.5, 3, "12.500"},
        {1.23449, 3, "1.234"},
        {0.0625, 3, "0.062"}, // the fixed formatting rounds the exact binary value: a tie goes to even
        {1.0005, 3, "1.000"}, // 1.0005 is 1.000499999... in binary
        {-0.0004, 3, "-0.000"},
        {2.5, 0, "2"},
        {0.1, 17, "0.10000000000000001"},
        {1.5, -1, "2"},
        {std::nan(""), 3, "0"},
        {inf, 3, "0"},
        {-inf, 3, "0"},
    };
    for (const auto& c : cases) {
        // The message shows the number and the precision, since the rows carry no label and some
        // numbers, such as 2.5, appear more than once.
        EXPECT_EQ(JsonNumber(c.x, c.precision), c.expected) << Describe(Num(c.x)) << " at " << c.precision;
    }
}

} // namespace
