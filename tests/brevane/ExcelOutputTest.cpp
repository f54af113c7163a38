// The renderer against Excel's own text: every number cell of a number-format
// workbook, read and rendered by the workbook reader, compared with the CSV
// Excel saved from the same workbook (data/numfmt/MANIFEST.tsv). Where our
// rendering deliberately differs from Excel, the table below says so case by
// case; any other difference fails.
#include "brevane/WorkbookReader.hpp"
#include "xl/Book.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace BRV {
namespace {

const std::string kFolder = std::string(TALVERO_TEST_DATA) + "/numfmt/";

std::vector<std::vector<std::string>> ReadCsv(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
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

std::string Code(const WorkbookReader& reader, const XL::Sheet* sheet, int r, int c)
{
    std::int32_t id = 0;
    sheet->CellNumFormatId(r, c, id);
    const char* custom = reader.book->CustomNumFormat(id);
    return id > 163 && custom != nullptr ? custom : BuiltinNumberFormat(id, reader.formatContext);
}

struct Difference {
    std::string excel;
    std::string ours;
    std::string why;
};

// Keyed by sheet, row and column of the cell (zero-based).
using Key = std::tuple<int, int, int>;

// data/numfmt/differences.tsv: every cell where our text deliberately differs
// from Excel's, with Excel's text, ours and the reason.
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
        f.resize(7);
        table[{std::stoi(f[0]), std::stoi(f[1]), std::stoi(f[2])}] = {f[4], f[5], f[6]};
    }
    return table;
}

TEST(ExcelOutput, NumberFormatWorkbookMatchesExcelText)
{
    WorkbookReader reader;
    EXPECT_FALSE(reader.OpenWorkbook(kFolder + "sheetjs_number_format.xlsm")); // no "Field Name": the book stays
    ASSERT_NE(reader.book, nullptr);
    // The locale the CSVs were saved under: English (United States) on a Mac.
    reader.formatContext = NumberFormatContext{};
    reader.formatContext.shortDateCode = "m/d/yy";
    const auto differences = LoadDifferences();
    ASSERT_FALSE(differences.empty());
    std::size_t compared = 0;
    std::set<Key> differing;
    for (int s = 0; s < 4; ++s) {
        const auto csv = ReadCsv(kFolder + "number_format." + std::to_string(s) + ".csv");
        const XL::Sheet* sheet = reader.book->GetSheet(s);
        ASSERT_NE(sheet, nullptr);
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
                    differing.insert({s, r, c});
                    EXPECT_EQ(excel, known->second.excel) << "sheet " << s << " R" << r << "C" << c;
                    EXPECT_EQ(ours, known->second.ours)
                        << "sheet " << s << " R" << r << "C" << c << " (" << known->second.why << ")";
                } else if (ours != excel) {
                    ADD_FAILURE() << "sheet " << s << " R" << r << "C" << c << " " << sheet->ReadNum(r, c) << " in ["
                                  << Code(reader, sheet, r, c) << "]: Excel [" << excel << "], ours [" << ours << "]";
                }
            }
        }
    }
    EXPECT_GT(compared, 500u);
    EXPECT_EQ(differing.size(), differences.size());
}

} // namespace
} // namespace BRV
