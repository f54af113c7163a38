// The workbook layer: package structure, cell kinds and texts, styles, and
// damaged or hostile files.
#include "xl/Book.hpp"
#include "xl/BookLoader.hpp"
#include "xl/XmlReader.hpp"

#include "ZipWriter.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace {

using XL::CellType;
using namespace XlTest;

// Books come from CreateXmlBook and are given back through Release, not delete, so a unique_ptr
// needs this deleter. It has no state, and unique_ptr does not call it for a null pointer.
struct BookDeleter {
    void operator()(XL::Book* book) const { book->Release(); }
};
using BookPtr = std::unique_ptr<XL::Book, BookDeleter>;

// Loads the bytes into a fresh book and compares the outcome with expectOk. The check is an
// EXPECT, so a wrong outcome is reported and the test goes on; the book is returned after a failed
// load too, so that callers can look at its error message or its sheet count.
BookPtr LoadBytes(const std::string& bytes, bool expectOk = true)
{
    BookPtr book(XL::CreateXmlBook());
    const bool ok = book->LoadBytes(bytes);
    EXPECT_EQ(ok, expectOk) << book->ErrorMessage();
    return book;
}

// ReadStr gives null for a cell without text, and building a std::string from null is undefined.
// The marker "<null>" also keeps such a cell apart from one that holds an empty text, which comes
// back as "".
std::string Str(const XL::Sheet& sheet, int row, int col)
{
    const char* text = sheet.ReadStr(row, col);
    return text == nullptr ? "<null>" : text;
}

// A relative target starts from the folder of the part that names it, one with a leading slash
// from the package root. The package built here then takes both ways to its sheets, from a
// workbook outside the usual xl folder.
TEST(BookPackage, RelationshipTargetsAbsoluteAndRelative)
{
    EXPECT_EQ(XL::ResolvePartTarget("xl/workbook.xml", "worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(XL::ResolvePartTarget("xl/workbook.xml", "/xl/worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
    // From the folder xl, ".." goes up to the root, "xl" comes down again and "." drops out, which
    // leaves xl/styles.xml.
    EXPECT_EQ(XL::ResolvePartTarget("xl/workbook.xml", "../xl/./styles.xml"), "xl/styles.xml");
    EXPECT_EQ(XL::ResolvePartTarget("", "xl/workbook.xml"), "xl/workbook.xml");
    // More ".." steps than there are folders stop at the root, so the result is x.xml and not a
    // path that leaves the package.
    EXPECT_EQ(XL::ResolvePartTarget("xl/workbook.xml", "../../../x.xml"), "x.xml");

    // A package whose workbook lives elsewhere, reached through absolute and ".." targets.
    const Parts parts = {
        {"_rels/.rels",
         Rels(
             R"(<Relationship Id="r" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/book/main.xml"/>)")},
        {"book/main.xml",
         Workbook(R"(<sheet name="One" sheetId="1" r:id="a"/><sheet name="Two" sheetId="2" r:id="b"/>)")},
        {"book/_rels/main.xml.rels",
         Rels(Rel("a", "worksheet", "/sheets/one.xml") + Rel("b", "worksheet", "../sheets/two.xml"))},
        {"sheets/one.xml", Worksheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")},
        {"sheets/two.xml", Worksheet(R"(<row r="1"><c r="B2"><v>2</v></c></row>)")},
    };
    // The relationships are looked up beside the workbook, in book/_rels/main.xml.rels.
    // "../sheets/two.xml" starts from book/, goes up one folder and ends at sheets/two.xml.
    auto book = LoadBytes(MakeZip(parts));
    ASSERT_EQ(book->SheetCount(), 2);
    EXPECT_EQ(book->GetSheet(0)->ReadNum(0, 0), 1.0);
    // This cell is written as B2 inside a row numbered 1. It is found at row index 1, column index
    // 1, so the cell's own reference wins over the number of its row.
    EXPECT_EQ(book->GetSheet(1)->ReadNum(1, 1), 2.0);
}

// A sheet's index is its place in the workbook's list: the first entry has sheetId 3 and leads
// through rId3 to sheet3.xml, whose cell holds 3. The chart sheet keeps index 1 although it has no
// cells; skipping it would move the sheet after it.
TEST(BookPackage, SheetOrderIsPositionNotSheetIdAndChartSheetsCount)
{
    const Parts parts = {
        {"_rels/.rels", kRootRels},
        {"xl/workbook.xml",
         Workbook(
             R"(<sheet name="Third id" sheetId="3" r:id="rId3"/><sheet name="Chart" sheetId="2" r:id="rId2"/><sheet name="First id" sheetId="1" r:id="rId1"/>)",
             R"(<workbookPr date1904="true"/>)")},
        {"xl/_rels/workbook.xml.rels",
         Rels(Rel("rId1", "worksheet", "worksheets/sheet1.xml") + Rel("rId2", "chartsheet", "chartsheets/sheet1.xml") +
              Rel("rId3", "worksheet", "worksheets/sheet3.xml"))},
        {"xl/worksheets/sheet1.xml", Worksheet(R"(<row><c><v>1</v></c></row>)")},
        {"xl/worksheets/sheet3.xml", Worksheet(R"(<row><c><v>3</v></c></row>)")},
        {"xl/chartsheets/sheet1.xml",
         R"(<chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)"},
    };
    auto book = LoadBytes(MakeZip(parts));
    ASSERT_EQ(book->SheetCount(), 3);
    EXPECT_STREQ(book->GetSheetName(0), "Third id");
    EXPECT_EQ(book->GetSheet(0)->ReadNum(0, 0), 3.0);
    EXPECT_TRUE(book->GetSheet(1)->IsChartSheet());
    EXPECT_EQ(book->GetSheet(1)->LastRow(), 0);
    EXPECT_EQ(book->GetSheet(2)->ReadNum(0, 0), 1.0);
    // An index past the end or below zero gives null, for names and for sheets alike.
    EXPECT_EQ(book->GetSheetName(3), nullptr);
    EXPECT_EQ(book->GetSheet(-1), nullptr);
    // The flag is written here as the word "true", which has to count as set.
    EXPECT_TRUE(book->IsDate1904());
}

// One row, A1 to Q1, holds a cell of each kind. Column indexes below start at 0, so A1 is (0, 0)
// and Q1 is (0, 16).
TEST(BookCells, KindsAndValues)
{
    const std::string data =
        R"(<row r="1"><c r="A1"><v>1.5</v></c><c r="B1" t="s"><v>0</v></c><c r="C1" t="str"><f>A1</f><v>x_x0041_</v></c>)"
        R"(<c r="D1" t="inlineStr"><is><t>in</t><r><t>line</t></r></is></c><c r="E1" t="b"><v>1</v></c>)"
        R"(<c r="F1" t="e"><v>#N/A</v></c><c r="G1" t="d"><v>2023-03-15T18:00:00</v></c><c r="H1" s="0"/>)"
        R"(<c r="I1"><v>0.1</v></c><c r="J1"><v>1.7976931348623157E308</v></c><c r="K1" t="s"><v>9</v></c>)"
        R"(<c r="L1" t="b"><v>0</v></c><c r="M1"><v>12x</v></c>)"
        // Attributes in another order; escaped texts beside plain ones, inline and shared.
        R"(<c t="inlineStr" s="0" r="N1"><is><t>_x0042_c</t></is></c><c r="O1" t="inlineStr"><is><t>plain</t></is></c>)"
        R"(<c s="0" t="s" r="P1"><v>1</v></c><c r="Q1" t="s"><v>2</v></c></row>)";
    // The shared texts have the indexes 0 to 2. The middle one holds an escape, which shows that
    // decoding it leaves its plain neighbours as they are.
    auto book = LoadBytes(OneSheetBook(data, "<si><t>shared</t></si><si><t>_x0043_d</t></si><si><t>after</t></si>"));
    const XL::Sheet& s = *book->GetSheet(0);
    EXPECT_EQ(s.GetCellType(0, 0), CellType::Number);
    EXPECT_EQ(s.ReadNum(0, 0), 1.5);
    EXPECT_EQ(Str(s, 0, 1), "shared");
    // _x0041_ stands for the character with hexadecimal code 41, "A", so the formula's stored text
    // x_x0041_ reads as "xA".
    EXPECT_EQ(Str(s, 0, 2), "xA");
    // An inline text is put together from its direct text and its runs in order: "in" and "line"
    // give "inline".
    EXPECT_EQ(Str(s, 0, 3), "inline");
    EXPECT_EQ(s.GetCellType(0, 4), CellType::Boolean);
    EXPECT_TRUE(s.ReadBool(0, 4));
    EXPECT_EQ(s.GetCellType(0, 5), CellType::Error);
    EXPECT_EQ(s.GetCellType(0, 6), CellType::Number);
    // A cell holding an ISO date reads as a serial number: 15 March 2023 is day 45000, and 18:00
    // is three quarters of a day.
    EXPECT_DOUBLE_EQ(s.ReadNum(0, 6), 45000.75);
    // H1 exists with a style but no value, which is Blank; a position with no cell at all, such as
    // (5, 5) below, is Empty.
    EXPECT_EQ(s.GetCellType(0, 7), CellType::Blank);
    EXPECT_EQ(s.ReadNum(0, 8), 0.1);
    // The largest finite double is still a number, so the range check must not cut off its upper
    // end.
    EXPECT_EQ(s.ReadNum(0, 9), 1.7976931348623157e308);
    EXPECT_EQ(s.GetCellType(0, 10), CellType::Error); // shared index out of range
    EXPECT_EQ(s.GetCellType(0, 11), CellType::Boolean);
    EXPECT_FALSE(s.ReadBool(0, 11));
    // The whole text has to be a number: "12x" becomes an error cell and is not read as 12.
    EXPECT_EQ(s.GetCellType(0, 12), CellType::Error);
    EXPECT_EQ(Str(s, 0, 13), "Bc");
    EXPECT_EQ(Str(s, 0, 14), "plain");
    EXPECT_EQ(Str(s, 0, 15), "Cd");
    EXPECT_EQ(Str(s, 0, 16), "after");
    ASSERT_NE(s.CellAt(0, 13), nullptr);
    // A style attribute of 0 is kept as 0, while a cell without the attribute gets -1, so the two
    // cases stay distinct.
    EXPECT_EQ(s.CellAt(0, 13)->style, 0);
    EXPECT_EQ(s.CellAt(0, 14)->style, -1);
    EXPECT_EQ(s.GetCellType(5, 5), CellType::Empty);
    // A number cell is not turned into text on request; ReadStr gives null for it.
    EXPECT_EQ(s.ReadStr(0, 0), nullptr);
    // LastRow and LastCol are one past the last index used: row index 0 gives 1, and Q1 at column
    // index 16 gives 17.
    EXPECT_EQ(s.LastRow(), 1);
    EXPECT_EQ(s.LastCol(), 17);
}

// A number too small for a double reads as 0, as a spreadsheet shows it; one too
// large stays an error cell.
TEST(BookCells, NumbersBeyondTheRangeOfADouble)
{
    struct Case {
        const char* text;
        CellType type;
    };
    // The written exponent alone does not decide. 0.00001e-320 is 1e-325 and 12345e-330 is about
    // 1.2e-326, both below the smallest double of about 4.9e-324. The twenty-digit exponents do
    // not fit a 64-bit integer, so reading them must not wrap round and change the outcome.
    const Case cases[] = {{"1e-400", CellType::Number},
                          {"-1E-400", CellType::Number},
                          {"4.9e-330", CellType::Number},
                          {"0.00001e-320", CellType::Number},
                          {"12345e-330", CellType::Number},
                          {"1e-99999999999999999999", CellType::Number},
                          {"1e400", CellType::Error},
                          {"-1e+400", CellType::Error},
                          {"1e99999999999999999999", CellType::Error}};
    std::string data = "<row r=\"1\">";
    for (const auto& c : cases) {
        // The cells carry no references, so each takes the next column and case i is found at
        // column i.
        data += std::string("<c><v>") + c.text + "</v></c>";
    }
    auto book = LoadBytes(OneSheetBook(data + "</row>"));
    const XL::Sheet& s = *book->GetSheet(0);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        EXPECT_EQ(s.GetCellType(0, i), cases[i].type) << cases[i].text;
        // An error cell also gives 0.0 from ReadNum, so only the type check above tells too small
        // from too large. A negative zero passes as well, as it compares equal to 0.0.
        EXPECT_EQ(s.ReadNum(0, i), 0.0) << cases[i].text;
    }
}

// A row or cell without a reference follows the one before it. After the unnumbered first row
// comes row 4 at index 3, so the next unnumbered row is index 4; the cell after C4 is D4, at
// column index 3.
TEST(BookCells, RowsAndCellsWithoutReferences)
{
    const std::string data =
        R"(<row><c><v>1</v></c><c><v>2</v></c></row><row r="4"><c r="C4"><v>3</v></c><c><v>4</v></c></row><row><c><v>5</v></c></row>)";
    auto book = LoadBytes(OneSheetBook(data));
    const XL::Sheet& s = *book->GetSheet(0);
    EXPECT_EQ(s.ReadNum(0, 0), 1.0);
    EXPECT_EQ(s.ReadNum(0, 1), 2.0);
    EXPECT_EQ(s.ReadNum(3, 2), 3.0);
    EXPECT_EQ(s.ReadNum(3, 3), 4.0);
    EXPECT_EQ(s.ReadNum(4, 0), 5.0);
    EXPECT_EQ(s.LastRow(), 5);
    EXPECT_EQ(s.LastCol(), 4);
}

// Cells in any order are found by their references; of two cells with one
// reference the later one counts.
TEST(BookCells, CellsOutOfOrderAndRepeated)
{
    // Row 3 comes in two pieces with row 1 between them, and the pieces are joined: A3, B3 and C3
    // are all found. A1 is written as 1 and then as 11, and 11 stays. Row 2 is absent and reads as
    // Empty.
    const std::string data = R"(<row r="3"><c r="C3"><v>33</v></c><c r="A3"><v>31</v></c></row>)"
                             R"(<row r="1"><c r="B1"><v>12</v></c><c r="A1"><v>1</v></c><c r="A1"><v>11</v></c></row>)"
                             R"(<row r="3"><c r="B3" t="b"><v>1</v></c></row>)";
    auto book = LoadBytes(OneSheetBook(data));
    const XL::Sheet& s = *book->GetSheet(0);
    EXPECT_EQ(s.ReadNum(0, 0), 11);
    EXPECT_EQ(s.ReadNum(0, 1), 12);
    EXPECT_EQ(s.GetCellType(1, 0), CellType::Empty);
    EXPECT_EQ(s.ReadNum(2, 0), 31);
    EXPECT_TRUE(s.ReadBool(2, 1));
    EXPECT_EQ(s.ReadNum(2, 2), 33);
    EXPECT_EQ(s.GetCellType(2, 3), CellType::Empty);
    EXPECT_EQ(s.LastRow(), 3);
    EXPECT_EQ(s.LastCol(), 3);
}

// A column choice keeps the first row whole and, below it, the chosen
// columns alone (the others read as empty, the sheet's size stays); when the
// first row comes after another row, the choice says it missed. A part that
// is not plain XML is read again by expat with the choice made again.
TEST(BookCells, AColumnChoiceKeepsTheFirstRowAndTheChosenColumns)
{
    // Held apart from head so that the last case can leave C1 out of the first row and bring it in
    // a second row numbered 1, after the other rows.
    const std::string headAB = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c>)"
                               R"(<c r="B1" t="inlineStr"><is><t>b</t></is></c>)";
    const std::string head = headAB + R"(<c r="C1"><v>7</v></c></row>)";
    const std::string body = R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c><c r="C2"><v>3</v></c></row>)"
                             R"(<row r="3"><c r="A3" t="inlineStr"><is><t>x</t></is></c><c r="D3"><v>4</v></c></row>)";
    struct Case {
        const char* name;
        std::string data;
        bool missed;
    };
    // The comment between the rows in the second case makes the part one that is not plain, so it
    // takes the expat way and must give the same cells as the first case.
    const Case cases[] = {
        {"in order", head + body, false},
        {"not plain", head + "<!-- a comment -->" + body, false},
        {"first row late", headAB + "</row>" + body + R"(<row r="1"><c r="C1"><v>7</v></c></row>)", true},
    };
    for (const Case& c : cases) {
        BookPtr book(XL::CreateXmlBook());
        std::vector<std::string> seen; // the first row as the choice saw it
        // The choice has to be set before LoadBytes, since the columns are dropped while the sheet
        // is read. The lambda writes to the local variable seen, replacing its content on each
        // call, so a choice made twice leaves what the last call saw.
        book->SetColumnChoice([&](std::int32_t index, const std::vector<std::string>& names,
                                  const XL::Sheet& firstRow) -> std::optional<std::vector<bool>> {
            seen = {std::to_string(index), names.at(0), Str(firstRow, 0, 0), Str(firstRow, 0, 1),
                    std::to_string(firstRow.ReadNum(0, 2))};
            // False drops column A and true keeps column B. Columns past the end of the vector are
            // dropped too: D3 reads as Empty below.
            return std::vector<bool>{false, true};
        });
        ASSERT_TRUE(book->LoadBytes(OneSheetBook(c.data))) << c.name << book->ErrorMessage();
        const XL::Sheet& s = *book->GetSheet(0);
        EXPECT_EQ(s.ColumnChoiceMissed(), c.missed) << c.name;
        EXPECT_TRUE(s.ColumnsLeftOut()) << c.name;
        EXPECT_EQ(Str(s, 0, 0), "a") << c.name;
        // Column C is not chosen, yet C1 stays because the first row is kept whole.
        EXPECT_EQ(s.ReadNum(0, 2), 7.0) << c.name;
        EXPECT_EQ(s.ReadNum(1, 1), 2.0) << c.name;
        EXPECT_EQ(s.GetCellType(1, 0), CellType::Empty) << c.name;
        EXPECT_EQ(s.GetCellType(2, 0), CellType::Empty) << c.name;
        EXPECT_EQ(s.GetCellType(2, 3), CellType::Empty) << c.name;
        EXPECT_EQ(s.LastRow(), 3) << c.name;
        // The dropped cell D3 still counts towards the size, so LastCol is 4 although nothing can
        // be read in that column.
        EXPECT_EQ(s.LastCol(), 4) << c.name;
        // In the late case C1 comes after the other rows, so what the choice saw of the first row
        // is not compared. In the other cases it saw sheet index 0, sheet name "S" and the full
        // first row.
        if (!c.missed) {
            EXPECT_EQ(seen, (std::vector<std::string>{"0", "S", "a", "b", std::to_string(7.0)})) << c.name;
        }
    }
    BookPtr whole(XL::CreateXmlBook());
    // An empty optional means no choice: every column is kept, and A3, dropped in the loop above,
    // reads as "x".
    whole->SetColumnChoice([](std::int32_t, const std::vector<std::string>&, const XL::Sheet&) {
        return std::optional<std::vector<bool>>{};
    });
    ASSERT_TRUE(whole->LoadBytes(OneSheetBook(head + body)));
    EXPECT_FALSE(whole->GetSheet(0)->ColumnsLeftOut());
    EXPECT_EQ(Str(*whole->GetSheet(0), 2, 0), "x");
}

TEST(BookCells, SharedStringTexts)
{
    // The first text carries a phonetic guide, which must not be added to the text itself. The
    // second is an empty element, which must read as "" and not as null. The third is split into
    // runs, and the blank at the end of "a " has to survive the joining.
    const std::string sst =
        R"(<si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh><phoneticPr fontId="1"/></si>)"
        R"(<si><t/></si><si><r><t xml:space="preserve">a </t></r><r><rPr><b/></rPr><t>b</t></r></si>)"
        R"(<si><t>_xD834__xDD1E_ _xD834_ _x005F_x0041_ _x0041_ _x004_ _X0041_</t></si>)";
    const std::string data =
        R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c><c t="s"><v>3</v></c></row>)";
    auto book = LoadBytes(OneSheetBook(data, sst));
    const XL::Sheet& s = *book->GetSheet(0);
    EXPECT_EQ(Str(s, 0, 0), "漢字");
    EXPECT_EQ(Str(s, 0, 1), "");
    EXPECT_EQ(Str(s, 0, 2), "a b");
    // The two surrogate escapes join into one character of four UTF-8 bytes, and the lone one
    // becomes U+FFFD. _x005F_ gives an underscore, and the x0041_ after it is not decoded again,
    // so the literal _x0041_ remains. Three hexadecimal digits or a capital X make no escape.
    EXPECT_EQ(Str(s, 0, 3), "\xF0\x9D\x84\x9E \xEF\xBF\xBD _x0041_ A _x004_ _X0041_");
}

TEST(BookStyles, NumberFormatsComeFromCellXfsAndTopLevelNumFmts)
{
    // A cell's s attribute counts within cellXfs alone. Were the entry in cellStyleXfs counted
    // too, each index would be off by one and s="1" would give format 0 instead of 164. The format
    // inside dxfs is for conditional formatting and must not be listed as number format 165.
    const std::string styles = R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>)"
                               R"(<cellStyleXfs><xf numFmtId="10"/></cellStyleXfs>)"
                               R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs>)"
                               R"(<dxfs><dxf><numFmt numFmtId="165" formatCode="dxf only"/></dxf></dxfs>)";
    const std::string data =
        R"(<row><c><v>1</v></c><c s="1"><v>1</v></c><c s="2"><v>1</v></c><c s="7"><v>1</v></c></row>)";
    auto book = LoadBytes(OneSheetBook(data, "", styles));
    const XL::Sheet& s = *book->GetSheet(0);
    std::int32_t id = -1;
    // The first cell has no s attribute and takes cell format 0, so the call succeeds with number
    // format 0 where the book has styles.
    ASSERT_TRUE(s.CellNumFormatId(0, 0, id));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(s.CellNumFormatId(0, 1, id));
    EXPECT_EQ(id, 164);
    ASSERT_TRUE(s.CellNumFormatId(0, 2, id));
    EXPECT_EQ(id, 14);
    EXPECT_FALSE(s.CellNumFormatId(0, 3, id)); // no such cell format
    EXPECT_FALSE(s.CellNumFormatId(9, 9, id));
    EXPECT_STREQ(book->CustomNumFormat(164), "0.000");
    EXPECT_EQ(book->CustomNumFormat(165), nullptr);

    auto plain = LoadBytes(OneSheetBook(R"(<row><c><v>1</v></c></row>)"));
    EXPECT_FALSE(plain->GetSheet(0)->CellNumFormatId(0, 0, id)); // a book without styles
}

TEST(BookPackage, StrictAndPrefixedNamespaces)
{
    const Parts parts = {
        {"_rels/.rels",
         Rels(
             R"(<Relationship Id="rId1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument" Target="xl/workbook.xml"/>)")},
        {"xl/workbook.xml",
         R"(<x:workbook xmlns:x="http://purl.oclc.org/ooxml/spreadsheetml/main" xmlns:rel="http://purl.oclc.org/ooxml/officeDocument/relationships"><x:sheets><x:sheet name="P" sheetId="1" rel:id="s"/></x:sheets></x:workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         Rels(
             R"(<Relationship Id="s" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet" Target="worksheets/sheet1.xml"/>)")},
        {"xl/worksheets/sheet1.xml",
         R"(<x:worksheet xmlns:x="http://purl.oclc.org/ooxml/spreadsheetml/main"><x:sheetData><x:row r="2"><x:c r="B2" t="inlineStr"><x:is><x:t>strict</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)"},
    };
    // The elements carry the prefix x and the sheet's relationship attribute the prefix rel
    // instead of r, so names have to be matched by namespace and not by their usual spelling. The
    // namespaces are those of the strict form of the format.
    auto book = LoadBytes(MakeZip(parts));
    ASSERT_EQ(book->SheetCount(), 1);
    EXPECT_EQ(Str(*book->GetSheet(0), 1, 1), "strict");
}

// Each limit is tried just below or well below what the file needs, and the message has to say
// which limit was met.
TEST(BookLimits, UnpackBudgetAndCellCount)
{
    std::string rows;
    // 200 rows of two cells make 400 cells, so a limit of 399 refuses the book and 400 lets it
    // through: the limit itself is still allowed.
    for (int r = 1; r <= 200; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c><c><v>2</v></c></row>";
    }
    const std::string bytes = OneSheetBook(rows);
    {
        BookPtr book(XL::CreateXmlBook());
        XL::Limits limits;
        limits.maxCells = 399;
        book->SetLimits(limits);
        EXPECT_FALSE(book->LoadBytes(bytes));
        EXPECT_NE(book->ErrorMessage().find("too many cells"), std::string::npos);
        // A load that fails leaves no sheets behind, and the same book object can then be loaded
        // again with a higher limit.
        EXPECT_EQ(book->SheetCount(), 0);
        limits.maxCells = 400;
        book->SetLimits(limits);
        EXPECT_TRUE(book->LoadBytes(bytes));
    }
    {
        BookPtr book(XL::CreateXmlBook());
        XL::Limits limits;
        // The 200 rows are over 9000 bytes of XML, far more than 1000, so the sheet part goes
        // beyond the limit for one entry.
        limits.maxEntryBytes = 1000;
        book->SetLimits(limits);
        EXPECT_FALSE(book->LoadBytes(bytes));
        EXPECT_NE(book->ErrorMessage().find("too large"), std::string::npos);
    }
    {
        // Four megabytes of one repeated cell compress some 500:1: a good workbook,
        // read whole within the budget, refused with the budget's words beyond it.
        std::string big;
        while (big.size() < 4 * 1024 * 1024) {
            big += "<row><c><v>1</v></c></row>";
        }
        const std::string dense = OneSheetBook(big);
        // Makes sure that the file really is as dense as the case needs; with a lower ratio the
        // load below would prove nothing about highly compressed parts.
        ASSERT_GT(big.size() / dense.size(), 300u);
        auto read = LoadBytes(dense);
        ASSERT_EQ(read->SheetCount(), 1);
        // One repeated row is 26 characters long, so the length divided by 26 is the number of
        // rows, about 161,000 and well within a sheet's height.
        EXPECT_EQ(read->GetSheet(0)->LastRow(), static_cast<std::int32_t>(big.size() / 26));
        struct Case {
            std::uint64_t entry;
            std::uint64_t total;
            const char* words;
        };
        // Each case sets one limit below the 4 MiB sheet and leaves the other ample, so the words
        // in the message show which of the two stopped the load.
        for (const Case c : {Case{1024 * 1024, 512u << 20, "would unpack to more than 1 MiB"},
                             Case{256u << 20, 3 * 1024 * 1024, "would unpack to more than 3 MiB in all"}}) {
            BookPtr book(XL::CreateXmlBook());
            XL::Limits limits;
            limits.maxEntryBytes = c.entry;
            limits.maxTotalBytes = c.total;
            book->SetLimits(limits);
            EXPECT_FALSE(book->LoadBytes(dense));
            EXPECT_NE(book->ErrorMessage().find(c.words), std::string::npos) << book->ErrorMessage();
            EXPECT_NE(book->ErrorMessage().find("xl/worksheets/sheet1.xml"), std::string::npos);
        }
    }
    {
        // Strings are limited by count and by their bytes, shared and inline together.
        const std::string sheet = R"(<row><c t="s"><v>1</v></c><c t="inlineStr"><is><t>inline</t></is></c></row>)";
        const std::string book = OneSheetBook(sheet, "<si><t>one</t></si><si><t>two</t></si>");
        struct Case {
            std::uint64_t count;
            std::uint64_t bytes;
            bool ok;
        };
        // The three strings are "one", "two" and "inline". "one" counts although no cell uses it,
        // so a count of 2 is refused. Their 12 letters are charged as 15 bytes, which fits one
        // extra byte for each string: 15 passes and 14 does not.
        for (const Case c : {Case{3, 15, true}, Case{2, 1000, false}, Case{3, 14, false}, Case{1, 1000, false}}) {
            BookPtr limited(XL::CreateXmlBook());
            XL::Limits limits;
            limits.maxStrings = c.count;
            limits.maxStringBytes = c.bytes;
            limited->SetLimits(limits);
            EXPECT_EQ(limited->LoadBytes(book), c.ok) << c.count << " " << c.bytes << limited->ErrorMessage();
            if (c.ok) {
                EXPECT_EQ(Str(*limited->GetSheet(0), 0, 0), "two");
                EXPECT_EQ(Str(*limited->GetSheet(0), 0, 1), "inline");
            } else {
                EXPECT_NE(limited->ErrorMessage().find("strings"), std::string::npos);
            }
        }
    }
    // A sheet has 1048576 rows and its last column is XFD, so row 1048577 and column XFE are each
    // one step outside. The load has to fail, and the sheet count of 0 reads as false.
    EXPECT_FALSE(LoadBytes(OneSheetBook(R"(<row r="1048577"><c><v>1</v></c></row>)"), false)->SheetCount());
    EXPECT_FALSE(LoadBytes(OneSheetBook(R"(<row><c r="XFE1"><v>1</v></c></row>)"), false)->SheetCount());
}

// Entries with a data descriptor: their local headers may hold zeros or repeat
// some or all of the descriptor's values; each form is read. The limits still
// apply to such entries, and a CRC that does not match the data is still refused.
TEST(BookPackage, EntriesWithDataDescriptors)
{
    const Parts parts = OneSheetBookParts(R"(<row><c t="s"><v>0</v></c></row>)", "<si><t>described</t></si>");
    for (auto local : {LocalFields::Zeros, LocalFields::All, LocalFields::Sizes, LocalFields::CompressedSize}) {
        const auto form = static_cast<int>(local);
        auto book = LoadBytes(MakeZipWithDescriptors(parts, local));
        ASSERT_EQ(book->SheetCount(), 1) << form;
        EXPECT_EQ(Str(*book->GetSheet(0), 0, 0), "described");

        // With zeros in the local header the size is not known from there, so the limit must hold
        // by the central record or by the data as it unpacks.
        BookPtr limited(XL::CreateXmlBook());
        XL::Limits limits;
        limits.maxEntryBytes = 200;
        limited->SetLimits(limits);
        EXPECT_FALSE(limited->LoadBytes(MakeZipWithDescriptors(parts, local)));
        EXPECT_NE(limited->ErrorMessage().find("too large"), std::string::npos) << form;
    }
    std::string damaged = MakeZipWithDescriptors(parts, LocalFields::Sizes);
    // The parts are stored uncompressed here, so the text can be found in the archive and changed
    // in place. The recorded CRC stays as it was and no longer matches.
    damaged[damaged.find("described")] = 'D';
    LoadBytes(damaged, false);
}

// A deflated part is inflated from its stored bytes in pieces (a sheet here of
// several pieces of input and of output): read back whole, and refused as
// damaged when its record's CRC or either size is not what its data gives, or
// when its data is cut short or changed.
TEST(BookPackage, DeflatedPartsAreReadWholeAndDamageInTheirRecordsOrDataIsRefused)
{
    std::string rows;
    // A fixed start value gives the same letters on each run. Random letters compress poorly,
    // which keeps the deflated sheet large; they are taken from bit 16 upwards because the low
    // bits of such a generator repeat after a short cycle.
    std::uint32_t seed = 12345;
    std::string last;
    for (int r = 1; r <= 10000; ++r) {
        last.clear();
        for (int k = 0; k < 24; ++k) {
            seed = seed * 1103515245u + 12345u;
            last += static_cast<char>('a' + (seed >> 16) % 26);
        }
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" +
                last + "</t></is></c></row>";
    }
    const std::string good = OneSheetBook(rows);
    const std::string sheet = "xl/worksheets/sheet1.xml";
    const std::size_t local = good.find(sheet);
    // The name occurs first in the local header and again in the central directory, where 46 bytes
    // of fixed fields stand before it. The signature check below confirms that the record starts
    // there.
    const std::size_t central = good.find(sheet, local + 1) - 46;
    ASSERT_NE(local, std::string::npos);
    ASSERT_EQ(good.compare(central, 4, "PK\x01\x02"), 0);
    // ZIP fields are little-endian, so the value is built from the highest byte down. The cast to
    // unsigned char keeps bytes above 0x7F from being sign-extended into the other bits.
    const auto get32 = [](const std::string& b, std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) {
            v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
        }
        return v;
    };
    const auto put32 = [](std::string& b, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            b[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
        }
    };
    // The method is a 16-bit field at offset 10 of the central record; the mask removes the
    // neighbouring field that is read with it.
    ASSERT_EQ(get32(good, central + 10) & 0xFFFFu, 8u); // deflated
    // In the central record the CRC is at offset 16, the stored size at 20 and the unpacked size
    // at 24. The cases below overwrite these places.
    const std::uint32_t stored = get32(good, central + 20);
    const std::uint32_t size = get32(good, central + 24);
    // More than 128 KiB stored and 768 KiB unpacked, so that reading in pieces of 64 KiB and
    // writing in pieces of 256 KiB takes several rounds of each.
    ASSERT_GT(stored, 2u * 64 * 1024);
    ASSERT_GT(size, 3u * 256 * 1024);

    auto read = LoadBytes(good);
    ASSERT_EQ(read->SheetCount(), 1);
    EXPECT_EQ(read->GetSheet(0)->LastRow(), 10000);
    EXPECT_EQ(Str(*read->GetSheet(0), 9999, 0), last);

    const std::size_t header = local - 30; // the local header: its name and extra field, then the data
    // The four bytes at offset 26 hold the length of the name in the low half and that of the
    // extra field in the high half, so the shift leaves the extra field's length to skip.
    const std::size_t data = header + 30 + sheet.size() + (get32(good, header + 26) >> 16);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Each case replaces four bytes at one place. In the last one the XOR inverts the third of the
    // four bytes, in the middle of the deflated data, and writes the other three back unchanged.
    const Case cases[] = {
        {"the CRC", central + 16, get32(good, central + 16) ^ 1u},
        {"the size, one less", central + 24, size - 1},
        {"the size, one more", central + 24, size + 1},
        {"the stored size, halved", central + 20, stored / 2},
        {"a byte of the data", data + stored / 2, get32(good, data + stored / 2) ^ 0x00FF0000u},
    };
    for (const Case& c : cases) {
        std::string damaged = good;
        put32(damaged, c.at, c.value);
        BookPtr book(XL::CreateXmlBook());
        EXPECT_FALSE(book->LoadBytes(damaged)) << c.what;
        // The message has to name the damaged part, not just report a failure.
        EXPECT_NE(book->ErrorMessage().find(sheet), std::string::npos) << c.what << ": " << book->ErrorMessage();
    }
}

// A part is read under one name only: an archive that holds two records of one
// name (readers differ in which they take) or whose local header names a part
// otherwise than its central record is refused, from memory and from a file.
TEST(BookPackage, PartsNamedTwiceOrOtherwiseAreRefused)
{
    const Parts first = OneSheetBookParts(R"(<row r="2"><c r="B2"><v>42</v></c></row>)");
    Parts twice = first;
    twice.emplace_back("xl/worksheets/sheet1.xml", Worksheet(R"(<row r="2"><c r="B2"><v>43</v></c></row>)"));
    // The second name differs in upper and lower case alone and still counts as the same part. The
    // message then gives the later spelling, XL/Worksheets/Sheet1.xml.
    Parts twiceInCase = first;
    twiceInCase.emplace_back("XL/Worksheets/Sheet1.xml", Worksheet(R"(<row r="2"><c r="B2"><v>43</v></c></row>)"));
    std::string renamed = MakeZipWithDescriptors(first, LocalFields::Zeros);
    // Position 19 is the digit in "sheet1", after "xl/worksheets/" with 14 characters and "sheet"
    // with 5, so the name becomes sheet9.xml. The first match is the local header, as the central
    // directory stands at the end of the archive.
    renamed[renamed.find("xl/worksheets/sheet1.xml") + 19] = '9'; // the local header's name only
    std::string renamedDeflated = MakeZip(first);
    renamedDeflated[renamedDeflated.find("xl/worksheets/sheet1.xml") + 19] = '9';
    struct Case {
        const char* what;
        std::string bytes;
        const char* words;
    };
    const Case cases[] = {
        {"a part twice", MakeZipWithDescriptors(twice, LocalFields::All),
         "the archive holds two parts named xl/worksheets/sheet1.xml"},
        {"a part twice in two cases", MakeZipWithDescriptors(twiceInCase, LocalFields::Sizes),
         "the archive holds two parts named XL/Worksheets/Sheet1.xml"},
        {"a local header named otherwise", renamed,
         "the part xl/worksheets/sheet1.xml is named otherwise in its local header"},
        {"the same, deflated", renamedDeflated,
         "the part xl/worksheets/sheet1.xml is named otherwise in its local header"},
    };
    // The process id in the name keeps test programs that run at the same time from writing over
    // each other's file.
    const auto file = std::filesystem::temp_directory_path() / ("xl-names-" + std::to_string(::getpid()) + ".xlsx");
    for (const Case& c : cases) {
        BookPtr book(XL::CreateXmlBook());
        EXPECT_FALSE(book->LoadBytes(c.bytes)) << c.what;
        EXPECT_EQ(book->ErrorMessage(), c.words) << c.what;
        // The unnamed stream is destroyed at the end of this statement, which writes out and
        // closes the file before Load opens it. Each case replaces the content left by the one
        // before.
        std::ofstream(file, std::ios::binary) << c.bytes;
        BookPtr fromFile(XL::CreateXmlBook());
        EXPECT_FALSE(fromFile->Load(file.string())) << c.what;
        EXPECT_EQ(fromFile->ErrorMessage(), c.words) << c.what;
    }
    std::filesystem::remove(file);
    // The same parts once each, with data descriptors or without, are read.
    EXPECT_EQ(LoadBytes(MakeZipWithDescriptors(first, LocalFields::Zeros))->GetSheet(0)->ReadNum(1, 1), 42.0);
    EXPECT_EQ(LoadBytes(MakeZip(first))->GetSheet(0)->ReadNum(1, 1), 42.0);
}

TEST(BookDamage, DocumentTypeDeclarationsAreRefused)
{
    const std::string data =
        R"(<!DOCTYPE worksheet [<!ENTITY a "aaaa">]><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row><c t="inlineStr"><is><t>&a;</t></is></c></row></sheetData></worksheet>)";
    const Parts parts = {
        {"_rels/.rels", kRootRels},
        {"xl/workbook.xml", Workbook(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)")},
        {"xl/_rels/workbook.xml.rels", Rels(Rel("rId1", "worksheet", "worksheets/sheet1.xml"))},
        {"xl/worksheets/sheet1.xml", data},
    };
    // The sheet is refused for its declaration as such, although its one entity is short and
    // harmless to expand.
    auto book = LoadBytes(MakeZip(parts), false);
    EXPECT_NE(book->ErrorMessage().find("document type"), std::string::npos);
}

TEST(BookDamage, BrokenFilesFailCleanly)
{
    const std::string good = OneSheetBook(R"(<row><c><v>1</v></c></row>)");
    // Shows that the uncut file loads, so the failures below come from the cuts alone.
    EXPECT_TRUE(LoadBytes(good)->SheetCount() == 1);
    // The cuts leave nothing, a piece of the first local header (which is 30 bytes before its
    // name), half the file, and a file without its last 10 bytes, which breaks the closing
    // directory record of at least 22 bytes.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, good.size() / 2, good.size() - 10}) {
        LoadBytes(good.substr(0, cut), false);
    }
    LoadBytes("this is not a zip archive at all", false);
    LoadBytes(MakeZip({{"_rels/.rels", kRootRels}}), false); // no workbook part
    // A workbook part without relationships: no sheets, or a sheet without its part.
    EXPECT_EQ(LoadBytes(MakeZip({{"_rels/.rels", kRootRels}, {"xl/workbook.xml", Workbook("")}}))->SheetCount(), 0);
    // The sheet refers to rId1, but no relationships part defines it. The load fails and names the
    // sheet, rather than giving a book with an empty sheet.
    EXPECT_EQ(LoadBytes(MakeZip({{"_rels/.rels", kRootRels},
                                 {"xl/workbook.xml", Workbook(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)")}}),
                        false)
                  ->ErrorMessage(),
              "sheet without a part: S");
    // Here the relationship exists but the part it points to is not in the archive, which is
    // refused as well.
    LoadBytes(MakeZip({{"_rels/.rels", kRootRels},
                       {"xl/workbook.xml", Workbook(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)")},
                       {"xl/_rels/workbook.xml.rels", Rels(Rel("rId1", "worksheet", "worksheets/none.xml"))}}),
              false);
    LoadBytes(OneSheetBook("<row><c><v>1</v></c>"), false); // not well formed

    // Damaged files from other projects' test suites (see data/MANIFEST.tsv).
    for (const char* name :
         {"poi_fuzz_badcrc.xlsx", "poi_fuzz_notzip.xlsx", "poi_xlsx-corrupted.xlsx", "poi_poc-xmlbomb.xlsx"}) {
        BookPtr book(XL::CreateXmlBook());
        EXPECT_FALSE(book->Load(std::string(TALVERO_TEST_DATA) + "/" + name)) << name;
        // A refused file has to leave a message too, so that a caller has something to show.
        EXPECT_FALSE(book->ErrorMessage().empty()) << name;
    }
    BookPtr missing(XL::CreateXmlBook());
    EXPECT_FALSE(missing->Load(std::string(TALVERO_TEST_DATA) + "/no such file.xlsx"));
}

// Checks that files from several other programs load. A row of -1 marks a file that is tested for
// loading and its number of sheets alone.
TEST(BookFiles, WorkbooksSavedByOtherPrograms)
{
    struct Case {
        const char* file;
        int sheets;
        int row;
        int col;
        const char* text; // a string cell, or "" to skip
    };
    const Case cases[] = {
        {"poi_SimpleStrict.xlsx", 1, 0, 0, "test"},
        {"sheetjs_sheet_visibility_strict.xlsx", 3, -1, -1, ""},
        {"poi_InlineString.xlsx", 1, -1, -1, ""},
        {"sheetjs_phonetic_text.xlsx", 1, -1, -1, ""},
        {"sheetjs_xlsx-stream-d-date-cell.xlsx", 1, -1, -1, ""},
        {"sheetjs_1904.xlsx", 1, -1, -1, ""},
        {"sheetjs_ErrorTypes.xlsx", 1, -1, -1, ""},
        {"xlsxwriter_shared_strings02.xlsx", 1, -1, -1, ""},
    };
    for (const auto& c : cases) {
        BookPtr book(XL::CreateXmlBook());
        ASSERT_TRUE(book->Load(std::string(TALVERO_TEST_DATA) + "/" + c.file)) << c.file << book->ErrorMessage();
        // The number in the table is a lower bound, so a file with more sheets passes too.
        EXPECT_GE(book->SheetCount(), c.sheets) << c.file;
        if (c.row >= 0) {
            EXPECT_EQ(Str(*book->GetSheet(0), c.row, c.col), c.text) << c.file;
        }
    }
    // Two files that differ in their date system are read, so a flag stuck at either value would
    // fail one of the two checks.
    BookPtr mac(XL::CreateXmlBook());
    ASSERT_TRUE(mac->Load(std::string(TALVERO_TEST_DATA) + "/sheetjs_1904.xlsx"));
    EXPECT_TRUE(mac->IsDate1904());
    BookPtr win(XL::CreateXmlBook());
    ASSERT_TRUE(win->Load(std::string(TALVERO_TEST_DATA) + "/sheetjs_1900.xlsx"));
    EXPECT_FALSE(win->IsDate1904());
}

} // namespace
