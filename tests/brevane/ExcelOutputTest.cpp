// The renderer against Excel's own text: every number cell of a number-format
// workbook, read and rendered by the workbook reader, compared with the CSV
// Excel saved from the same workbook (data/numfmt/MANIFEST.tsv). Where our
// rendering deliberately differs from Excel, the table below says so case by
// case; any other difference fails.
#include "brevane/NumberFormatRender.hpp"
#include "brevane/WorkbookReader.hpp"
#include "xl/Book.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace BRV {
namespace {

const std::string kFolder = std::string(TALVERO_TEST_DATA) + "/numfmt/";

// Splits the text in one pass with a single flag for being inside quotes, so commas and line
// breaks in a quoted field are data. A field is stored when a comma or '\n' ends it, and text that
// ends in '\n' therefore leaves one empty row at the end. A file that cannot be opened gives a
// single empty row, which the size checks in the tests have to catch.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // Starts with one row because rows.back() must exist before the first comma is seen.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one quote character: "a ""b""" reads as a
            // "b". This test has to come before the one for a closing quote, or the first of the
            // pair would end the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else {
            field.push_back(c);
        }
    }
    return rows;
}

// The format code of a cell, for the reason checks and the failure messages. Ids up to 163 are
// left to the built-in table even if the workbook has a code for them; a higher id without a code
// of its own also goes to that table.
std::string Code(const WorkbookReader& reader, const XL::Sheet* sheet, int r, int c)
{
    std::int32_t id = 0;
    sheet->CellNumFormatId(r, c, id);
    const char* custom = reader.book->CustomNumFormat(id);
    return id > 163 && custom != nullptr ? custom : BuiltinNumberFormat(id, reader.formatContext);
}

// One row of the table: both texts exactly as expected, and in why the key that FindReason looks
// up in kReasons.
struct Difference {
    std::string excel;
    std::string ours;
    std::string why;
};

// Keyed by sheet, row and column of the cell (zero-based).
using Key = std::tuple<int, int, int>;

// data/numfmt/differences.tsv: every cell where our text deliberately differs
// from Excel's, with Excel's text, ours and the reason's key.
std::map<Key, Difference> LoadDifferences()
{
    std::map<Key, Difference> table;
    std::ifstream in(kFolder + "differences.tsv");
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) {
            f.push_back(field);
        }
        // getline yields no last field when a line ends in a tab, so an empty final column would
        // leave f short. Padding to seven keeps the indexes below in range. Column 3 is not read,
        // and a repeated key keeps its last row.
        f.resize(7);
        table[{std::stoi(f[0]), std::stoi(f[1]), std::stoi(f[2])}] = {f[4], f[5], f[6]};
    }
    return table;
}

// One differing cell as the reasons see it.
struct Seen {
    double x;
    std::string code;
    std::string excel;
    std::string ours;
    // A reference, so a Seen must not outlive the context it was built with.
    const NumberFormatContext& context;

    // The section the sign of x chooses (the renderer's rule).
    std::size_t Chosen() const
    {
        // For x = -5, "0;(0)" has two sections and gives 1, while "0" has one and gives 0. Zero
        // takes section 2 only when there are three or more; with two it shares the first section
        // with the positive numbers.
        const auto n = SplitFormatSections(code).size();
        return x < 0 && n >= 2 ? 1 : (x == 0 && n >= 3 ? 2 : 0);
    }
    std::string Section(std::size_t i) const { return SplitFormatSections(code).at(i); }
    std::string General(double v) const { return FormatGeneralNumber(v, context); }
    // The test for empty text is needed because find_first_not_of also returns npos on an empty
    // string.
    bool ExcelFillsWithHashes() const { return !excel.empty() && excel.find_first_not_of('#') == std::string::npos; }
};

// Looks only for the opening of a condition, so "[<" also covers "[<=" and "[<>". Colours such as
// "[Red]" do not match.
bool HasCondition(const std::string& section)
{
    return section.find("[<") != std::string::npos || section.find("[>") != std::string::npos ||
           section.find("[=") != std::string::npos;
}

// The reasons a cell may differ from Excel, each with what it says of our text:
// a row of differences.tsv fails when its output does not fit its reason.
struct Reason {
    const char* key;
    const char* says;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // What a check needs has to come in through Seen.
    bool (*fits)(const Seen&);
};

// Rows are found by key, so their order has no effect. Most checks work out the text we should
// show from the number and the code again, so a row of the table cannot excuse an arbitrary text.
const Reason kReasons[] = {
    {"fraction", "a fraction section (placeholders or a fixed denominator after the \"/\") is shown in General",
     [](const Seen& s) {
         const auto section = ParseFormatSection(s.Section(s.Chosen()));
         // Excel's text is a fraction, or a whole number where the fraction part is zero.
         const bool excelFraction = s.excel.find_first_not_of("-0123456789 /") == std::string::npos;
         // Sections with a condition are kept out because they have a reason of their own; a row
         // filed under the wrong key fails here.
         return section.fallbackToGeneral && !HasCondition(s.Section(s.Chosen())) && excelFraction &&
                s.ours == s.General(s.x);
     }},
    {"condition", "a section with a condition is shown in General",
     [](const Seen& s) { return HasCondition(s.Section(s.Chosen())) && s.ours == s.General(s.x); }},
    {"condition-sign",
     "conditions are not evaluated: a negative number takes the second section, as its sign says, where "
     "Excel takes the first by its condition",
     [](const Seen& s) {
         // The second section is rendered with the magnitude, -x, as the sign has already been
         // spent on choosing it. If that section had a condition too, the "condition" reason would
         // apply instead.
         return s.x < 0 && s.Chosen() == 1 && HasCondition(s.Section(0)) && !HasCondition(s.Section(1)) &&
                s.ours == FormatCellNumber(-s.x, s.Section(1), s.context, false);
     }},
    {"negative-date",
     "a negative number in a date or time section is shown in General where Excel fills the "
     "cell with #",
     [](const Seen& s) {
         return s.x < 0 && s.ExcelFillsWithHashes() && ParseFormatSection(s.Section(s.Chosen())).isDateTime &&
                s.ours == s.General(s.x);
     }},
    {"negative-date-text-section",
     "a negative number in a date code with a text section \"@\" takes that section, which shows the "
     "number without its sign, where Excel fills the cell with #",
     [](const Seen& s) {
         // Chosen() == 1 also proves that there is a second section, so Section(1) cannot throw.
         // The expected text is General of -x, the number without its sign, unlike
         // "negative-date", which keeps it.
         return s.x < 0 && s.ExcelFillsWithHashes() && s.Chosen() == 1 && s.Section(1) == "@" &&
                ParseFormatSection(s.Section(0)).isDateTime && s.ours == s.General(-s.x);
     }},
    {"millisecond-digits",
     "fractions of a second show the leading digits of the millisecond, where Excel rounds the last one",
     [](const Seen& s) {
         // The same text up to the seconds, whose value is one unit of the last digit less.
         const auto colon = s.excel.rfind(':');
         // The seconds start after the last colon, or at the start of the text when there is none.
         // For "12:34:56.79" start is 6 and the dot is at 8.
         const auto start = colon == std::string::npos ? 0 : colon + 1;
         const auto dot = s.excel.rfind('.');
         // Equal lengths and an equal beginning guarantee that both tails have the same number of
         // decimals, so the two numbers compared below differ only in the seconds.
         if (dot == std::string::npos || dot < start || s.ours.size() != s.excel.size() ||
             s.ours.compare(0, start, s.excel, 0, start) != 0) {
             return false;
         }
         // Two digits after the dot make the unit 0.01: Excel's 56.79 against our 56.78 is exactly
         // one unit less. The margin of a hundredth of a unit absorbs the binary rounding of the
         // subtraction.
         const double unit = std::pow(10.0, -static_cast<double>(s.excel.size() - dot - 1));
         const double less = std::stod(s.excel.substr(start)) - std::stod(s.ours.substr(start));
         return std::abs(less - unit) < unit / 100;
     }},
    {"csv-charset",
     "the CSV is Windows-1252, which has no such currency sign: Excel wrote _ in its place; ours is "
     "Excel's text with the sign",
     [](const Seen& s) {
         std::string narrowed;
         // Steps by whole UTF-8 characters, so a sign of two or three bytes becomes a single "_",
         // as in Excel's text. The second comparison below demands at least one such character;
         // without it two equal ASCII texts would fit.
         for (std::size_t i = 0; i < s.ours.size(); i += Utf8CharLength(s.ours, i)) {
             const auto n = Utf8CharLength(s.ours, i);
             narrowed += n == 1 ? s.ours.substr(i, 1) : "_";
         }
         return narrowed == s.excel && narrowed != s.ours;
     }},
    {"builtin-accounting",
     "built-in ids 41 to 44 have no currency sign and no fill padding: Excel's text without its \"$\" "
     "and the blank before it",
     [](const Seen& s) {
         // Compares the text of the code rather than the id, so a custom format spelled like one
         // of these four is accepted as well.
         bool builtin = false;
         for (int id = 41; id <= 44; ++id) {
             builtin = builtin || s.code == BuiltinNumberFormat(id, s.context);
         }
         // Takes out two characters, the blank and the "$", at their first occurrence: " $1.00 "
         // becomes "1.00 ".
         const auto dollar = s.excel.find(" $");
         return builtin && dollar != std::string::npos &&
                s.ours == s.excel.substr(0, dollar) + s.excel.substr(dollar + 2);
     }},
    {"system-date-code",
     "the system long-date code [$-F800] is not replaced by the system's format: the code is rendered "
     "as written",
     [](const Seen& s) {
         // rfind with position 0 tests for a prefix. "[$-F800]" is eight characters long, so
         // substr(8) is the rest of the code, which must render to the same text by itself.
         return s.code.rfind("[$-F800]", 0) == 0 &&
                s.ours == FormatCellNumber(s.x, s.code.substr(8), s.context, false) && s.x >= 0;
     }},
};

// Returns a pointer into kReasons, which lives as long as the program, or null for an unknown key;
// the caller reports that as a failure of the cell.
const Reason* FindReason(const std::string& key)
{
    for (const auto& reason : kReasons) {
        if (key == reason.key) {
            return &reason;
        }
    }
    return nullptr;
}

// Walks the number cells of four sheets beside their CSVs. A cell missing from the differences
// table must match Excel exactly; a listed cell must match both recorded texts and also fit its
// reason. The two counts at the end make sure that the walk really reached the cells.
TEST(ExcelOutput, NumberFormatWorkbookMatchesExcelText)
{
    WorkbookReader reader;
    EXPECT_FALSE(reader.OpenWorkbook(kFolder + "sheetjs_number_format.xlsm")); // no "Field Name": the book stays
    ASSERT_NE(reader.book, nullptr);
    // The locale the CSVs were saved under: English (United States) on a Mac.
    reader.formatContext = NumberFormatContext{};
    reader.formatContext.shortDateCode = "m/d/yy";
    const auto differences = LoadDifferences();
    // An unreadable table would load as an empty one, so this stops the test before every known
    // difference is reported as new.
    ASSERT_FALSE(differences.empty());
    std::size_t compared = 0;
    std::set<Key> differing;
    for (int s = 0; s < 4; ++s) {
        const auto csv = ReadCsv(kFolder + "number_format." + std::to_string(s) + ".csv");
        const XL::Sheet* sheet = reader.book->GetSheet(s);
        ASSERT_NE(sheet, nullptr);
        // The bounds of the sheet and of the CSV both apply, row by row, since a CSV row may be
        // shorter than the sheet is wide. Cells outside either are not compared.
        for (int r = 0; r < sheet->LastRow() && static_cast<std::size_t>(r) < csv.size(); ++r) {
            for (int c = 0;
                 c < sheet->LastCol() && static_cast<std::size_t>(c) < csv[static_cast<std::size_t>(r)].size(); ++c) {
                if (sheet->GetCellType(r, c) != XL::CellType::Number) {
                    continue;
                }
                ++compared;
                const std::string excel = csv[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                const std::string ours = reader.CellText(sheet, r, c);
                const auto known = differences.find({s, r, c});
                if (known != differences.end()) {
                    // Recorded before the checks, so the count at the end depends on which cells
                    // were reached and not on whether they passed.
                    differing.insert({s, r, c});
                    EXPECT_EQ(excel, known->second.excel) << "sheet " << s << " R" << r << "C" << c;
                    // A change in our rendering of a listed cell fails here even if it now agrees
                    // with Excel, so the table has to be updated along with the renderer.
                    EXPECT_EQ(ours, known->second.ours)
                        << "sheet " << s << " R" << r << "C" << c << " (" << known->second.why << ")";
                    const Reason* reason = FindReason(known->second.why);
                    if (reason == nullptr) {
                        ADD_FAILURE() << "sheet " << s << " R" << r << "C" << c << ": no reason " << known->second.why;
                    } else {
                        const Seen seen{sheet->ReadNum(r, c), Code(reader, sheet, r, c), excel, ours,
                                        reader.formatContext};
                        EXPECT_TRUE(reason->fits(seen)) << "sheet " << s << " R" << r << "C" << c << " " << seen.x
                                                        << " in [" << seen.code << "]: Excel [" << excel << "], ours ["
                                                        << ours << "] does not fit \"" << reason->says << "\"";
                    }
                } else if (ours != excel) {
                    ADD_FAILURE() << "sheet " << s << " R" << r << "C" << c << " " << sheet->ReadNum(r, c) << " in ["
                                  << Code(reader, sheet, r, c) << "]: Excel [" << excel << "], ours [" << ours << "]";
                }
            }
        }
    }
    // Guards against a pass with little or nothing compared, for instance when a CSV is missing
    // and reads as one empty row.
    EXPECT_GT(compared, 500u);
    // Fails when a row of the table names a cell that was not visited or holds no number, so stale
    // rows cannot linger.
    EXPECT_EQ(differing.size(), differences.size());
}

// Excel's table of fraction formats (data/numfmt/fraction_formats.csv: numerator,
// denominator, the number, then the number in ten fraction formats as Excel shows
// it). Every one of those codes, with placeholders or a fixed denominator after
// the "/", is a fraction, so each number shows in General. Excel's own text is
// checked to be that number as a fraction of the column's kind, which holds the
// columns' codes to what Excel rendered.
TEST(ExcelOutput, FractionFormatsShowInGeneral)
{
    struct Column {
        const char* title;
        const char* code;
        double fixedDenominator; // 0: up to maxDenominator
        // Serves twice: as the upper limit for the denominator Excel shows, and through
        // 1/maxDenominator as the allowed distance from the number.
        double maxDenominator;
    };
    const Column columns[] = {
        {"1Digit", "# ?/?", 0, 9},
        {"2Digit",
         "# ?"
         "?/??",
         0, 99}, // "?" "?/" so that no trigraph forms
        {"3Digit",
         "# ??"
         "?/???",
         0, 999},
        {"Half", "# ?/2", 2, 2},
        {"Quarter", "# ?/4", 4, 4},
        {"Eight", "# ?/8", 8, 8},
        {"Sixteenth",
         "# ?"
         "?/16",
         16, 16},
        {"Tenth", "# ?/10", 10, 10},
        {"100th",
         "# ?"
         "?/100",
         100, 100},
        {"Tika-1132",
         "# ?"
         "?/?????????",
         0, 999999999},
    };
    const auto csv = ReadCsv(kFolder + "fraction_formats.csv");
    ASSERT_GT(csv.size(), 300u);
    // Three leading columns, then one for each format in the order of the array; the titles are
    // compared again below, cell by cell.
    ASSERT_EQ(csv[0].size(), 3 + std::size(columns));
    const NumberFormatContext context;
    std::size_t checked = 0;
    for (std::size_t r = 1; r < csv.size(); ++r) {
        const auto& row = csv[r];
        // Passes over short rows, among them the empty one ReadCsv leaves after the last line
        // break, before row[0] and row[1] are converted.
        if (row.size() < csv[0].size() || row[0].empty()) {
            continue;
        }
        // Computed from numerator and denominator, at full double precision, rather than taken
        // from the number in the third column.
        const double x = std::stod(row[0]) / std::stod(row[1]);
        for (std::size_t c = 0; c < std::size(columns); ++c) {
            const Column& column = columns[c];
            ASSERT_EQ(csv[0][3 + c], column.title);
            const std::string& excel = row[3 + c];
            // Excel's text: [-][whole] [numerator/denominator], blank-padded.
            double whole = 0, numerator = 0, denominator = 1;
            bool negative = false;
            std::istringstream in(excel);
            std::string word;
            while (in >> word) {
                if (word.front() == '-') {
                    negative = true;
                    word.erase(0, 1);
                }
                // A minus sign set apart from its digits by padding leaves an empty word, which
                // stod would reject.
                if (word.empty()) {
                    continue;
                }
                const auto slash = word.find('/');
                if (slash == std::string::npos) {
                    whole = std::stod(word);
                } else {
                    numerator = std::stod(word.substr(0, slash));
                    denominator = std::stod(word.substr(slash + 1));
                    if (column.fixedDenominator > 0) {
                        EXPECT_EQ(denominator, column.fixedDenominator) << column.title << " " << excel;
                    }
                    EXPECT_LE(denominator, column.maxDenominator) << column.title << " " << excel;
                }
            }
            // The sign is applied to the whole sum because it was stripped from the word it stood
            // on: "-1 1/2" is read as 1 and 1/2 and gives -1.5, not -0.5.
            const double shown = (negative ? -1 : 1) * (whole + numerator / denominator);
            // For 0.3 in quarters Excel's nearest fraction is 1/4, off by 0.05 and well inside the
            // limit of 0.25. The 1e-12 covers floating-point error.
            EXPECT_LE(std::abs(shown - x), 1.0 / column.maxDenominator + 1e-12)
                << column.title << ": Excel [" << excel << "] for " << x;
            EXPECT_EQ(FormatCellNumber(x, column.code, context, false), FormatGeneralNumber(x, context))
                << x << " in " << column.code;
            ++checked;
        }
    }
    EXPECT_GT(checked, 3000u);
}

} // namespace
} // namespace BRV
