// Number-format codes: the built-in table, sections, tokens and the locale's
// date picture; then rendering, case by case.
#include "brevane/NumberFormat.hpp"
#include "brevane/NumberFormatRender.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace BRV {
namespace {

using K = FormatTokenKind;

// Returning the list converts it to a vector, which copies the tokens. The array behind the braces
// lives only until the end of the full expression, so a caller keeps the vector and not the list.
std::vector<FormatToken> Tokens(std::initializer_list<FormatToken> list)
{
    return list;
}

TEST(FormatSectionParse, TokensOfTypicalCodes)
{
    struct Case {
        const char* code;
        std::vector<FormatToken> tokens;
    };
    // Neighbouring literal characters join into one token, so the symbol from "[$...-407]" and the
    // blank after it form a single literal, while digit placeholders stay one token each. "[Red]"
    // and the fill "*-" yield no token, "_)" yields a blank, and "[hh]" is reduced to "[h]". An
    // "E" counts as an exponent when a sign follows: "0E+0" style codes give K::Exponent, but
    // "0E5" gives the literal "E5".
    const Case cases[] = {
        {"#,##0.00", Tokens({{K::Digit, "#"},
                             {K::Thousands, ","},
                             {K::Digit, "#"},
                             {K::Digit, "#"},
                             {K::Digit, "0"},
                             {K::DecimalPoint, "."},
                             {K::Digit, "0"},
                             {K::Digit, "0"}})},
        {"[Red]-0.00",
         Tokens({{K::Literal, "-"}, {K::Digit, "0"}, {K::DecimalPoint, "."}, {K::Digit, "0"}, {K::Digit, "0"}})},
        {"[$\xE2\x82\xAC-407] #,##0", Tokens({{K::Literal, "\xE2\x82\xAC "},
                                              {K::Digit, "#"},
                                              {K::Thousands, ","},
                                              {K::Digit, "#"},
                                              {K::Digit, "#"},
                                              {K::Digit, "0"}})},
        {"\"Total \"0", Tokens({{K::Literal, "Total "}, {K::Digit, "0"}})},
        {"0_)", Tokens({{K::Digit, "0"}, {K::Literal, " "}})},
        {"0*-", Tokens({{K::Digit, "0"}})},
        {"yyyy-mm-dd",
         Tokens(
             {{K::DateTime, "yyyy"}, {K::Literal, "-"}, {K::DateTime, "mm"}, {K::Literal, "-"}, {K::DateTime, "dd"}})},
        {"YYYY", Tokens({{K::DateTime, "yyyy"}})},
        {"[hh]:mm", Tokens({{K::DateTime, "[h]"}, {K::Literal, ":"}, {K::DateTime, "mm"}})},
        {"0.00E+00", Tokens({{K::Digit, "0"},
                             {K::DecimalPoint, "."},
                             {K::Digit, "0"},
                             {K::Digit, "0"},
                             {K::Exponent, "+"},
                             {K::Digit, "0"},
                             {K::Digit, "0"}})},
        {"0E5", Tokens({{K::Digit, "0"}, {K::Literal, "E5"}})},
        {"General", Tokens({{K::General, ""}})},
        {"@", Tokens({{K::Text, ""}})},
    };
    for (const auto& c : cases) {
        // Whole vectors are compared, so a missing, extra or reordered token fails the case just
        // as a wrong text does.
        EXPECT_EQ(ParseFormatSection(c.code).tokens, c.tokens) << c.code;
    }
}

TEST(FormatSectionParse, Flags)
{
    const auto ampm = ParseFormatSection("h:mm AM/PM");
    EXPECT_TRUE(ampm.isDateTime);
    EXPECT_TRUE(ampm.hasAmPm);
    // Date tokens carry lower-case text whatever the code's case: "AM/PM" arrives as "am/pm", as
    // "YYYY" arrives as "yyyy" in the token table.
    EXPECT_EQ(ampm.tokens.back(), (FormatToken{K::DateTime, "am/pm"}));
    EXPECT_TRUE(ParseFormatSection("yyyy-mm-dd").isDateTime);
    // A condition such as "[<100]" is not evaluated; the section is marked so that the number is
    // shown in General instead.
    EXPECT_TRUE(ParseFormatSection("[<100]0").fallbackToGeneral);
    // The slashes of a date code must not be taken for a fraction bar, or 3/15/2023 would come out
    // as the bare serial.
    EXPECT_FALSE(ParseFormatSection("m/d/yyyy").fallbackToGeneral);
    // Every fraction form: a placeholder or a fixed denominator after the "/".
    // (A "??" before "/" is written "?" "?/" so that no trigraph forms.)
    for (const char* fraction : {"# ?/?",
                                 "# ?"
                                 "?/??",
                                 "?/?", "# ?/2", "# ?/4", "#\\ ?/8",
                                 "# ?"
                                 "?/16",
                                 "# ?/10",
                                 "# ?"
                                 "?/100",
                                 "0 ?/ 3", "#\"/\"#"}) {
        EXPECT_TRUE(ParseFormatSection(fraction).fallbackToGeneral) << fraction;
    }
    for (const char* other : {"0\" km/h\"", "0 \"/\"", "\"1/2\" 0"}) {
        EXPECT_FALSE(ParseFormatSection(other).fallbackToGeneral) << other;
    }
    // A "/" and a denominator inside quoted or escaped text are literals, not a
    // fraction part: the number is rendered with them.
    struct Literal {
        const char* code;
        const char* text; // of 12
    };
    const NumberFormatContext plain;
    // Most codes here keep the slash as text, so 12 in "0\/4" gives "12/4". A bare slash before a
    // quoted "4" is text too. The last two have a real denominator after the slash, even with a
    // blank before it in "0 ?/ 3", and therefore fall back to General, which shows 12.
    for (const Literal c :
         {Literal{"0\"/4\"", "12/4"}, Literal{"0\" per 1/4\"", "12 per 1/4"},
          Literal{"0\" items/8 boxes\"", "12 items/8 boxes"}, Literal{"0\\/4", "12/4"}, Literal{"0\\/\\4", "12/4"},
          Literal{"0/\"4\"", "12/4"}, Literal{"# ?/4", "12"}, Literal{"0 ?/ 3", "12"}}) {
        EXPECT_EQ(FormatCellNumber(12, c.code, plain, false), c.text) << c.code;
    }
    // A bracket that is never closed leaves no usable token, so the section must ask for General
    // and not render as empty text.
    const auto open = ParseFormatSection("[Red");
    EXPECT_TRUE(open.fallbackToGeneral);
    EXPECT_TRUE(open.tokens.empty());
}

TEST(FormatSections, SplitOutsideQuotesBracketsAndEscapes)
{
    // The empty piece between two semicolons is kept, because a section's place decides which
    // values it serves: dropping it would move "@" from fourth to third.
    EXPECT_EQ(SplitFormatSections("0;-0;;@"), (std::vector<std::string>{"0", "-0", "", "@"}));
    // An empty code still yields one section, an empty one, so the result has a first element here
    // too.
    EXPECT_EQ(SplitFormatSections(""), (std::vector<std::string>{""}));
    // Semicolons inside quotes, inside brackets or after a backslash do not split. The pieces keep
    // their quotes and backslashes, which the section parser needs to see later.
    EXPECT_EQ(SplitFormatSections("\"a;b\"0;[$;-1]0;0\\;0"),
              (std::vector<std::string>{"\"a;b\"0", "[$;-1]0", "0\\;0"}));
}

TEST(BuiltinFormats, TableAndLocaleDates)
{
    NumberFormatContext german;
    german.shortDateCode = ExcelDatePatternFromLocale("dd.MM.yyyy");
    EXPECT_EQ(BuiltinNumberFormat(14, german), "dd.mm.yyyy");
    // Id 22 is the locale's short date with " h:mm" added, so a change to shortDateCode shows in
    // both 14 and 22.
    EXPECT_EQ(BuiltinNumberFormat(22, german), "dd.mm.yyyy h:mm");
    NumberFormatContext japanese;
    japanese.shortDateCode = ExcelDatePatternFromLocale("yyyy/M/d");
    EXPECT_EQ(BuiltinNumberFormat(14, japanese), "yyyy/m/d");
    const NumberFormatContext plain;
    EXPECT_EQ(BuiltinNumberFormat(14, plain), "m/d/yyyy");
    // Id 0 and ids without an entry of their own in the table give "General" and not an empty
    // string or an error.
    for (int id : {0, 23, 30, 36, 50, 164}) {
        EXPECT_EQ(BuiltinNumberFormat(id, plain), "General") << id;
    }
    EXPECT_EQ(BuiltinNumberFormat(13, plain), "# ?"
                                              "?/??");
    EXPECT_EQ(BuiltinNumberFormat(41, plain), "#,##0 ;(#,##0);\"-\"");
    EXPECT_EQ(BuiltinNumberFormat(49, plain), "@");
}

TEST(LocaleDatePicture, Conversion)
{
    EXPECT_EQ(ExcelDatePatternFromLocale("d MMMM yyyy"), "d mmmm yyyy");
    EXPECT_EQ(ExcelDatePatternFromLocale("d 'de' MMMM 'de' yyyy"), "d \"de\" mmmm \"de\" yyyy");
    // The literal is split before "d" because d is a hexadecimal digit and would otherwise be read
    // as part of the escape \x88. In the result the year, month and day characters are quoted so
    // that they count as literal text in the number-format code.
    EXPECT_EQ(ExcelDatePatternFromLocale("yyyy\xE5\xB9\xB4M\xE6\x9C\x88"
                                         "d\xE6\x97\xA5"),
              "yyyy\"\xE5\xB9\xB4\"m\"\xE6\x9C\x88\"d\"\xE6\x97\xA5\"");
    // Weekday letters E turn into d, and a single "y" widens to "yyyy".
    EXPECT_EQ(ExcelDatePatternFromLocale("EEEE, MMM d, y"), "dddd, mmm d, yyyy");
    // The era letter G has no counterpart and is dropped, but the blank before it stays, which is
    // why the expected text ends in a space.
    EXPECT_EQ(ExcelDatePatternFromLocale("dd.MM.yy G"), "dd.mm.yy ");
    // The hour letter is dropped as well, since only the date part is wanted. Inside the quoted
    // run a doubled apostrophe stands for one, so 'o''clock' becomes "o'clock".
    EXPECT_EQ(ExcelDatePatternFromLocale("h 'o''clock'"), " \"o'clock\"");
}

struct RenderCase {
    double x;
    const char* code;
    const char* text;
};

// Runs the cases against one context and one date system. A failing case does not stop the rest,
// and its message names the value and the code.
void ExpectRenders(const std::vector<RenderCase>& cases, const NumberFormatContext& context, bool date1904 = false)
{
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCellNumber(c.x, c.code, context, date1904), c.text) << c.x << " in " << c.code;
    }
}

// A decimal of at most ten digits, nine of them after the point, as typed:
// General shows it as written, without trailing zeros, whatever double holds it.
TEST(FormatRender, GeneralShowsShortDecimalsAsWritten)
{
    const NumberFormatContext context;
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937_64 random(41);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 10);
        // Places run from 0 to the number of digits, but at most 9. With as many places as digits
        // the whole part is empty and the text starts with the point, as in ".125".
        const int places = static_cast<int>(random() % static_cast<std::uint64_t>(std::min(digits, 9) + 1));
        std::string typed;
        for (int k = 0; k < digits; ++k) {
            typed.push_back(static_cast<char>('0' + random() % 10));
        }
        std::string whole = typed.substr(0, typed.size() - static_cast<std::size_t>(places));
        std::string fraction = typed.substr(whole.size());
        const std::string written = whole + (places > 0 ? "." : "") + fraction;
        double x = 0;
        std::from_chars(written.data(), written.data() + written.size(), x);
        // Zero is skipped because the check of -x below would expect "-0", while General writes
        // negative zero as "0".
        if (x == 0) {
            continue;
        }
        whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
        // When the fraction has no digit but 0, find_last_not_of gives npos, and adding 1 wraps to
        // 0, so everything is erased. For "120" the last other digit is at 1, so erasing starts at
        // 2 and leaves "12".
        fraction.erase(std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
        const std::string shown = (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
        EXPECT_EQ(FormatGeneralNumber(x, context), shown) << written;
        EXPECT_EQ(FormatGeneralNumber(-x, context), "-" + shown) << written;
    }
}

TEST(FormatRender, General)
{
    const NumberFormatContext context;
    // The cases sit on both sides of the limits: 99999999999 has eleven digits and is written out,
    // 1e11 has twelve and takes an exponent. At the small end 1e-9 still fits nine places, while
    // 5e-10 goes to "5E-10". An empty code acts like General.
    ExpectRenders({{1234.5, "General", "1234.5"},
                   {0.1 + 0.2, "General", "0.3"},
                   {-2.5, "general", "-2.5"},
                   {12345678901.5, "General", "12345678902"},
                   {1234567.891, "General", "1234567.891"},
                   {123456789012.0, "General", "1.23457E+11"},
                   {1e11, "General", "1E+11"},
                   {5e-10, "General", "5E-10"},
                   {0.0, "General", "0"},
                   {-0.0, "", "0"},
                   // Short decimals, shown as they are, and their neighbours that round.
                   {126.25, "General", "126.25"},
                   {-0.125, "General", "-0.125"},
                   {0.001, "General", "0.001"},
                   {1e-9, "General", "0.000000001"},
                   {1.5e-9, "General", "0.000000002"},
                   {0.1234567891, "General", "0.123456789"},
                   {9999999999.0, "General", "9999999999"},
                   {9999999999.5, "General", "10000000000"},
                   {99999999999.0, "General", "99999999999"},
                   {99999999999.4, "General", "99999999999"}},
                  context);
    NumberFormatContext comma;
    comma.decimalSeparator = ",";
    EXPECT_EQ(FormatCellNumber(1234.5, "General", comma, false), "1234,5");
    EXPECT_EQ(FormatCellNumber(0.001, "General", comma, false), "0,001");
    // NaN and infinity have no digits to show, so they give empty text whatever the code.
    EXPECT_EQ(FormatCellNumber(std::numeric_limits<double>::quiet_NaN(), "0", context, false), "");
    EXPECT_EQ(FormatCellNumber(std::numeric_limits<double>::infinity(), "0", context, false), "");
}

TEST(FormatRender, NumberSections)
{
    const NumberFormatContext context;
    // A comma after the last digit placeholder divides by 1000: 1234567 in "#,##0," becomes
    // 1234.567 and shows "1,235". Three integer placeholders before an exponent keep it a multiple
    // of 3, so 12345 gives "12.3E+3". A second section supplies its own sign, hence "(5)" without
    // a minus, and -0.004 loses its minus because it rounds to zero.
    ExpectRenders({{1234.567, "#,##0.00", "1,234.57"},
                   {-1234.567, "#,##0.00", "-1,234.57"},
                   {0.5, "0%", "50%"},
                   {0.125, "0.0%", "12.5%"},
                   {1234.5, "0.00E+00", "1.23E+03"},
                   {0.00012, "0.00E+00", "1.20E-04"},
                   {9.999, "0.00E+00", "1.00E+01"},
                   {12345, "##0.0E+0", "12.3E+3"},
                   {1234567, "#,##0,", "1,235"},
                   {1234567, "0.0,,", "1.2"},
                   {-5, "0;(0)", "(5)"},
                   {0, "0;(0);\"nil\"", "nil"},
                   {-0.004, "0.00", "0.00"},
                   {0.005, "0.00", "0.01"},
                   {5, "0.0#", "5.0"},
                   {5.25, "0.0#", "5.25"},
                   {7, "00000", "00007"},
                   {12.345, "???.??", " 12.35"},
                   {3.5, "# ?/?", "3.5"},
                   {150, "[<100]0;0", "150"},
                   {1234, "[$\xE2\x82\xAC-407] #,##0", "\xE2\x82\xAC 1,234"},
                   {0.5, "@", "0.5"},
                   {-3, "General;-General", "-3"},
                   {-1, "\"x\"0", "-x1"},
                   {12.5, ".00", "12.50"},
                   {0.5, ".00", ".50"},
                   {0, "#,###", ""},
                   {1234567, "#,###", "1,234,567"}},
                  context);
}

TEST(FormatRender, DatesAndTimes)
{
    const NumberFormatContext context;
    // The whole part counts days and the fraction is the time: 1.25 days are 30 hours, so "[m]"
    // gives 1800. Serial 60 is 29 February 1900, a day the calendar never had, and 61 must stay 1
    // March. The value 0.99999999 is 86399.999 seconds: without decimals it rounds up and wraps to
    // 0:00:00, with decimals it is cut.
    ExpectRenders({{45000, "dddd, mmmm d, yyyy", "Wednesday, March 15, 2023"},
                   {45000, "d-mmm-yy", "15-Mar-23"},
                   {45000, "mmmmm", "M"},
                   {45000.5, "m/d/yyyy h:mm", "3/15/2023 12:00"},
                   {45000.75, "h:mm AM/PM", "6:00 PM"},
                   {0, "h:mm a/p", "12:00 A"},
                   {1.5, "[h]:mm:ss", "36:00:00"},
                   {1.25, "[m]", "1800"},
                   {0.99999999, "h:mm:ss", "0:00:00"},
                   {0.99999999, "h:mm:ss.000", "23:59:59.999"},
                   {59, "yyyy-mm-dd", "1900-02-28"},
                   {60, "yyyy-mm-dd", "1900-02-29"},
                   {61, "yyyy-mm-dd", "1900-03-01"},
                   {0, "yyyy-mm-dd", "1899-12-31"},
                   {-1, "yyyy-mm-dd", "-1"},
                   {2958465, "yyyy-mm-dd", "9999-12-31"}},
                  context);
    EXPECT_EQ(FormatCellNumber(0, "yyyy-mm-dd", context, true), "1904-01-01");
    NumberFormatContext named;
    named.monthNames = {"Januar", "Februar", "M\xC3\xA4rz"};
    // Growing the list to twelve leaves April to December as empty strings, which the second check
    // below relies on.
    named.monthNames.resize(12);
    EXPECT_EQ(FormatCellNumber(45000, "mmmm", named, false), "M\xC3\xA4rz");
    EXPECT_EQ(FormatCellNumber(45400, "mmmm", named, false), "April"); // empty entry: English
}

// Values whose rendering would leave the range of the conversions: shown in
// General instead.
TEST(FormatRender, OutOfRangeValuesShowInGeneral)
{
    const NumberFormatContext context;
    // 1e307 times 100 exceeds the largest double, about 1.8E+308. 9e18 fits a signed 64-bit
    // integer, but 9e18 days in seconds do not. 2958466 is one day past 9999-12-31.
    ExpectRenders({{1e307, "0%", "1E+307"},
                   {1.7e308, "0.0%%", "1.7E+308"},
                   {2958466, "yyyy-mm-dd", "2958466"},
                   {1e300, "[h]:mm", "1E+300"},
                   {9e18, "[s]", "9E+18"}},
                  context);
    // The 1904 system starts 1462 days later, so its last day is 2958465 - 1462 = 2957003 and the
    // next serial falls back to General.
    EXPECT_EQ(FormatCellNumber(2957004, "yyyy", context, true), "2957004");
    EXPECT_EQ(FormatCellNumber(2957003, "yyyy", context, true), "9999");
}

// Where the rendering deliberately differs from the text Excel shows.
TEST(FormatRender, DeliberateDifferencesFromExcel)
{
    struct Case {
        double x;
        const char* code;
        // This text is never compared; it records the difference, and only the next field is
        // checked.
        const char* excel;
        const char* ours;
        const char* why;
    };
    // Two traced cases: 0.6789 of a day is 58656.96 seconds, or 16:17:36.96, and cutting the last
    // digit gives "17:36.9". In "0.0E+0\"x\"0" the exponent 3 fills two placeholders as "03", and
    // the "x" between them moves behind it.
    const Case cases[] = {
        {0, "yyyy-mm-dd", "1900-01-00", "1899-12-31", "serial 0 is the day before 1 January 1900"},
        {1234, "_(* #,##0_)", " 1,234 ", " 1,234 ", "fill characters leave no trace: no padding to the column width"},
        {3.5, "# ?/?", "3 1/2", "3.5", "fractions are shown in General"},
        {1234.5, "# ?/4", "1234 2/4", "1234.5", "fractions with a fixed denominator too"},
        {1.05, "# ?/2", "1    ", "1.05", "fractions with a fixed denominator too"},
        {0.5,
         "# ?"
         "?/16",
         "  8/16", "0.5", "fractions with a fixed denominator too"},
        // Systematic differences the rendering rules produce, one case each.
        {1234567, "?,???????", " 1,234,567", "1,234,567",
         "with grouping on, unused \"?\" placeholders leave no blanks: the digits are grouped in the first slot"},
        {3.14159, "#,##0.00e+00", "#VALUE!", "3.14E+00",
         "a lower-case \"e\" with a sign is an exponent like \"E\", and it is written upper-case"},
        {0.25, "[hh]:mm", "06:00", "6:00", "elapsed hours are not padded to the length of \"[hh]\""},
        {0.6, "hh:mm a/p", "02:24 p", "02:24 P", "\"a/p\" writes \"A\" or \"P\" whatever the code's case"},
        {1234.5, "0.0E+0\"x\"0", "1.2E+0x3", "1.2E+03x",
         "literals among the exponent's placeholders are written after the whole exponent"},
        {150, "[>100]\"big\";0", "big", "150", "conditions are shown in General"},
        {-1, "yyyy-mm-dd", "########", "-1", "negative dates are shown in General"},
        {12345.6789, "mm:ss.0", "17:37.0", "17:36.9", "fractions of a second are not rounded"},
        {1234, "#,##0 ;(#,##0);\"-\"", " $1,234 ", "1,234 ", "built-in ids 41 to 44 have no currency"},
    };
    const NumberFormatContext context;
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCellNumber(c.x, c.code, context, false), c.ours) << c.code << ": " << c.why;
    }
}

TEST(FormatRender, DigitHelpers)
{
    // The pair holds the digits before and after the point, with a whole part of zero given as
    // empty text. Rounding carries across the point: 999.996 at 2 places gives "1000" and "00".
    EXPECT_EQ(DecimalDigits(0.005, 2), (std::pair<std::string, std::string>{"", "01"}));
    EXPECT_EQ(DecimalDigits(0.004, 2), (std::pair<std::string, std::string>{"", "00"}));
    EXPECT_EQ(DecimalDigits(999.996, 2), (std::pair<std::string, std::string>{"1000", "00"}));
    EXPECT_EQ(DecimalDigits(0, -1), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(GroupDigits("1234567", ","), "1,234,567");
    EXPECT_EQ(GroupDigits("123", "."), "123");
    const auto parts = SerialToDateTime(45000.75, false, false);
    EXPECT_EQ(parts.year, 2023);
    EXPECT_EQ(parts.month, 3);
    EXPECT_EQ(parts.day, 15);
    // Weekdays count from Sunday as 0, so Wednesday is 3.
    EXPECT_EQ(parts.weekday, 3);
    EXPECT_EQ(parts.hour, 18);
}

} // namespace
} // namespace BRV

namespace BRV {
namespace {

TEST(LocaleContext, FromTheUserLocale)
{
    // The variable must be set before the context is built, since the separators, date code and
    // names are taken from the locale in that call.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const NumberFormatContext german = LocaleNumberFormatContext();
    // The checks below run with the variable gone, so the German output has to come from the
    // values held in the context.
    unsetenv("LC_ALL");
    EXPECT_EQ(german.decimalSeparator, ",");
    EXPECT_EQ(german.thousandsSeparator, ".");
    EXPECT_EQ(german.shortDateCode, "d.m.yyyy");
    EXPECT_EQ(german.monthNames.size(), 12u);
    EXPECT_EQ(german.dayAbbreviations.size(), 7u);
    EXPECT_EQ(FormatCellNumber(45000, german.shortDateCode, german, false), "15.3.2023");
    // The code itself keeps "," for grouping and "." for the decimal point in any locale; the
    // context's separators replace them only in the output.
    EXPECT_EQ(FormatCellNumber(1234.5, "#,##0.00", german, false), "1.234,50");
    EXPECT_EQ(FormatCellNumber(45000, "dddd", german, false), "Mittwoch");
}

} // namespace
} // namespace BRV
