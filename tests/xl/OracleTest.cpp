// Every cell of the fixture workbooks (written by xlsxwriter and openpyxl, see
// tests/brevane/data/xlsx/make_fixtures.py) read as openpyxl reads it
// (oracle.tsv, made by make_oracle.py): same kind, same value, and no cell
// the oracle does not have.
#include "xl/Book.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

namespace {

const std::string kFolder = std::string(TALVERO_SOURCE_DIR) + "/tests/brevane/data/xlsx/";

// One cell of the oracle. The kinds n, b and e stand for a number, a boolean and an error, and any
// other kind is compared as a string; a boolean counts as true just when value is 1.
struct Expected {
    std::string kind;
    std::string value;
};

// Undoes the escapes in a value: backslash t gives a tab, backslash n a newline, and any other
// escaped character itself. Both characters of a pair are consumed at once, so two backslashes
// followed by t give a backslash and a t, not a tab. A lone backslash at the end is kept.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out.push_back(next == 't' ? '\t' : next == 'n' ? '\n' : next);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Where our reading deliberately differs from openpyxl's: openpyxl leaves
// Excel's _xHHHH_ escapes in the text, we decode them as Excel does.
const std::map<std::tuple<std::string, int, int, int>, std::string> kDifferences = {
    {{"kinds.xlsx", 0, 34, 1},
     "tab\there_x0041_\x01"
     "end"},
    {{"kinds-1904.xlsx", 0, 34, 1},
     "tab\there_x0041_\x01"
     "end"},
    {{"kinds-inline.xlsx", 0, 34, 1},
     "tab\there_x0041_\x01"
     "end"},
};

TEST(OpenpyxlOracle, CellKindsAndValuesAgree)
{
    std::ifstream in(kFolder + "oracle.tsv");
    ASSERT_TRUE(in) << "oracle.tsv missing";
    std::map<std::string, std::map<std::tuple<int, int, int>, Expected>> byFile;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string file, sheet, row, col, kind, value;
        std::getline(fields, file, '\t');
        std::getline(fields, sheet, '\t');
        std::getline(fields, row, '\t');
        std::getline(fields, col, '\t');
        std::getline(fields, kind, '\t');
        // Read to the end of the line, not to a tab, so the last field may be empty or hold tabs.
        std::getline(fields, value);
        // std::stoi throws when a field does not start with a number, so the table can have
        // neither a heading nor a blank line.
        byFile[file][{std::stoi(sheet), std::stoi(row), std::stoi(col)}] = {kind, Unescape(value)};
    }
    // Keeps a nearly empty table from passing with hardly anything compared.
    ASSERT_GE(byFile.size(), 5u);
    for (const auto& [file, cells] : byFile) {
        // Freed through Release, also when an ASSERT leaves the test early.
        std::unique_ptr<XL::Book, void (*)(XL::Book*)> book(XL::CreateXmlBook(), [](XL::Book* b) { b->Release(); });
        ASSERT_TRUE(book->Load(kFolder + file)) << file << ": " << book->ErrorMessage();
        std::size_t seen = 0;
        for (std::int32_t s = 0; s < book->SheetCount(); ++s) {
            const XL::Sheet& sheet = *book->GetSheet(s);
            for (std::int32_t r = 0; r < sheet.LastRow(); ++r) {
                for (std::int32_t c = 0; c < sheet.LastCol(); ++c) {
                    const auto type = sheet.GetCellType(r, c);
                    const auto found = cells.find({s, r, c});
                    const std::string where =
                        file + " sheet " + std::to_string(s) + " R" + std::to_string(r) + "C" + std::to_string(c);
                    if (found == cells.end()) {
                        EXPECT_TRUE(type == XL::CellType::Empty || type == XL::CellType::Blank) << where;
                        continue;
                    }
                    ++seen;
                    const Expected& want = found->second;
                    if (want.kind == "n") {
                        // ASSERT, so that a cell of another kind is not then read as a number.
                        ASSERT_EQ(type, XL::CellType::Number) << where;
                        double x = 0;
                        std::from_chars(want.value.data(), want.value.data() + want.value.size(), x);
                        EXPECT_EQ(sheet.ReadNum(r, c), x) << where;
                    } else if (want.kind == "b") {
                        ASSERT_EQ(type, XL::CellType::Boolean) << where;
                        EXPECT_EQ(sheet.ReadBool(r, c), want.value == "1") << where;
                    } else if (want.kind == "e") {
                        // Just the kind is compared here, not which error it is.
                        EXPECT_EQ(type, XL::CellType::Error) << where;
                    } else {
                        ASSERT_EQ(type, XL::CellType::String) << where;
                        const auto differs = kDifferences.find({file, s, r, c});
                        EXPECT_EQ(sheet.ReadStr(r, c), differs == kDifferences.end() ? want.value : differs->second)
                            << where;
                    }
                }
            }
        }
        // Keys are unique and each position is visited once, so equal counts mean that no cell of
        // the oracle lies on a sheet, row or column the loops did not reach.
        EXPECT_EQ(seen, cells.size()) << file << ": cells of the oracle not found";
    }
}

} // namespace
