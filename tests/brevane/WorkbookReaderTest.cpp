// The project database workbook read through the reader: sheet and header
// choice, project columns, rows, duplicates, Custom kinds and the open
// failures. Fixtures: data/xlsx (make_fixtures.py).
#include "brevane/WorkbookReader.hpp"
#include "brevane/KeptWorkbook.hpp"
#include "core/FileIO.hpp"
#include "tests/support/ScratchFolder.hpp"
#include "xl/Book.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace BRV {
namespace {

const std::string kXlsx = std::string(TALVERO_TEST_DATA) + "/xlsx/";

class WorkbookReaderTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("LC_ALL", "en_US.UTF-8", 1); } // a fixed locale: m/d/yyyy, "." and ","
    void TearDown() override { unsetenv("LC_ALL"); }
};

TEST_F(WorkbookReaderTest, SheetHeadersAndProjectColumns)
{
    WorkbookReader reader;
    ASSERT_TRUE(reader.OpenWorkbook(kXlsx + "project.xlsx")) << reader.error;
    EXPECT_EQ(reader.error, "");
    EXPECT_EQ(reader.fieldNameColumn, 0); // "FIELD NAME" on the " project INFO " sheet, not the first sheet
    EXPECT_EQ(reader.customColumn, 1);
    EXPECT_EQ(reader.categoryColumn, 2);
    // Every header up to the first empty one counts, Custom and Category included.
    EXPECT_EQ(reader.WorkbookProjectColumns(), (std::vector<std::string>{"Custom", "Category", "P-100", "P-200"}));
    EXPECT_EQ(reader.WorkbookRowValues(" project number "),
              (std::vector<std::string>{"Standard", "General", "P-100", "p-200"}));
    EXPECT_TRUE(reader.WorkbookRowValues("No such row").empty());
    EXPECT_TRUE(reader.WorkbookRowValues("  ").empty());
}

TEST_F(WorkbookReaderTest, ProjectFieldsWithKindsDuplicatesAndCellTexts)
{
    WorkbookReader reader;
    ASSERT_TRUE(reader.OpenWorkbook(kXlsx + "project.xlsx"));
    const auto fields = reader.ReadProjectFields(2); // P-100
    ASSERT_EQ(fields.size(), 6u);
    struct Row {
        const char* name;
        const char* value;
        const char* category;
        ProjectFieldKind kind;
    };
    using K = ProjectFieldKind;
    const Row rows[] = {
        {"Project Number", "P-100", "General", K::Standard}, {"Project Name", "Harbour Hall", "General", K::Standard},
        {"Site Name", "  Pier 4  ", "Site", K::Custom},      {"Budget", "1,234,567.89", "Money", K::Unspecified},
        {"Start", "3/15/2023", "Dates", K::Unspecified},     {"Approved", "true", "Flags", K::Custom},
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, rows[i].name);
        EXPECT_EQ(fields[i].value, rows[i].value) << rows[i].name;
        EXPECT_EQ(fields[i].category, rows[i].category) << rows[i].name;
        EXPECT_EQ(fields[i].kind, rows[i].kind) << rows[i].name;
    }
    EXPECT_EQ(reader.duplicates, (std::vector<std::string>{"SITE NAME"}));
    EXPECT_EQ(reader.warnings, (std::vector<std::string>{"Invalid Custom value \"yes\" for field \"Budget\""}));
    const auto other = reader.ReadProjectFields(3);
    EXPECT_EQ(other[3].value, "-42.50");
    EXPECT_EQ(other[4].value, "2/29/2024");
    EXPECT_EQ(other[5].value, "false");
    reader.CloseWorkbook();
    EXPECT_TRUE(reader.duplicates.empty());
    EXPECT_TRUE(reader.ReadProjectFields(0).empty());
}

// LibreOffice writes its own "General" code under a custom id and escapes the
// date code's separators.
TEST_F(WorkbookReaderTest, WorkbookSavedByLibreOffice)
{
    WorkbookReader reader;
    ASSERT_TRUE(reader.OpenWorkbook(kXlsx + "libreoffice.xlsx")) << reader.error;
    EXPECT_EQ(reader.WorkbookProjectColumns(), (std::vector<std::string>{"P-1", "P-2"}));
    const auto fields = reader.ReadProjectFields(1);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[1].value, "-7");
    EXPECT_EQ(fields[2].value, "2024-02-29");
    EXPECT_EQ(fields[3].value, "FALSE");
    EXPECT_EQ(reader.ReadProjectFields(0)[1].value, "1234.5");
}

TEST_F(WorkbookReaderTest, OpenFailures)
{
    WorkbookReader reader;
    const std::string load =
        "Could not open the Excel file. It may be open in another application, or it is not a valid .xlsx workbook.";
    const std::string sheet =
        "The workbook does not contain a valid \"Project Info\" sheet. Please make sure the project database table is "
        "placed on a sheet named \"Project Info\" with a \"Field Name\" column header.";
    EXPECT_FALSE(reader.OpenWorkbook(kXlsx + "missing.xlsx"));
    EXPECT_EQ(reader.error, load);
    EXPECT_EQ(reader.book, nullptr);

    const auto folder = std::filesystem::temp_directory_path() / ("brv-reader-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string source = kXlsx + "project.xlsx";
    std::string bytes;
    ASSERT_TRUE(Core::ReadWholeFile(source, bytes));
    std::ofstream(folder / "truncated.xlsx", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(folder / "text.xlsx", std::ios::binary) << "Field Name,P-1\nSite,Dock\n";
    for (const char* name : {"truncated.xlsx", "text.xlsx"}) {
        EXPECT_FALSE(reader.OpenWorkbook((folder / name).string())) << name;
        EXPECT_EQ(reader.error, load) << name;
    }
    std::filesystem::remove_all(folder);

    // A sheet without "Field Name", and a workbook without sheets: the sheet
    // message, the book stays loaded.
    for (const char* name : {"openpyxl.xlsx", "no-worksheets.xlsx"}) {
        EXPECT_FALSE(reader.OpenWorkbook(kXlsx + name)) << name;
        EXPECT_EQ(reader.error, sheet) << name;
        EXPECT_NE(reader.book, nullptr) << name;
        EXPECT_EQ(reader.sheet, nullptr) << name;
        EXPECT_TRUE(reader.WorkbookProjectColumns().empty()) << name;
    }

    ASSERT_TRUE(reader.OpenWorkbook(kXlsx + "project.xlsx"));
    EXPECT_EQ(reader.error, "");
}

// A sheet far beyond the cell limit fails like any unreadable file, without
// exhausting memory.
TEST_F(WorkbookReaderTest, VeryLargeSheetFailsWithTheOpenMessage)
{
    const std::string big = std::string(TALVERO_SOURCE_DIR) + "/tests/xl/data/large-sheet.xlsx";
    WorkbookReader reader;
    EXPECT_FALSE(reader.OpenWorkbook(big));
    EXPECT_EQ(reader.error,
              "Could not open the Excel file. It may be open in another application, or it is not a valid .xlsx "
              "workbook.");
}

TEST_F(WorkbookReaderTest, ReadProjectColumnTakesTheColumnAtItsPlace)
{
    std::vector<ProjectInfoField> fields;
    std::vector<std::string> duplicates, warnings;
    std::string message;
    ASSERT_TRUE(ReadProjectColumn(kXlsx + "project.xlsx", 3, "P-200", fields, duplicates, warnings, message));
    EXPECT_EQ(fields[1].value, "North Wing");
    EXPECT_EQ(duplicates, (std::vector<std::string>{"SITE NAME"}));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(message, "");
    // Index 0 now holds "Custom": the title P-200 further right is not taken
    // in its place, it may be another project's column.
    EXPECT_FALSE(ReadProjectColumn(kXlsx + "project.xlsx", 0, "P-200", fields, duplicates, warnings, message));
    EXPECT_EQ(message,
              "The project column \"P-200\" has moved or been renamed in the workbook. Choose the column again.");
    EXPECT_FALSE(ReadProjectColumn(kXlsx + "project.xlsx", 9, "P-200", fields, duplicates, warnings, message));
    EXPECT_EQ(message,
              "The workbook no longer has the project column \"P-200\" where it was chosen. Choose the column again.");
    EXPECT_FALSE(ReadProjectColumn(kXlsx + "missing.xlsx", 0, "P-100", fields, duplicates, warnings, message));
    EXPECT_EQ(message.rfind("Could not open the Excel file.", 0), 0u);
}

// The Sync command reads only the columns its project needs; what it reads
// is what the whole sheet gives, for every project column and on a workbook
// whose project sheet is not the first.
TEST_F(WorkbookReaderTest, ReadProjectColumnReadsWhatTheWholeSheetGives)
{
    WorkbookReader whole;
    ASSERT_TRUE(whole.OpenWorkbook(kXlsx + "project.xlsx"));
    const std::vector<std::string> titles = whole.WorkbookProjectColumns();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const std::vector<ProjectInfoField> expected = whole.ReadProjectFields(index);
        DropKeptBook(); // the column's own read, not the whole read's book
        std::vector<ProjectInfoField> fields;
        std::vector<std::string> duplicates, warnings;
        std::string message;
        ASSERT_TRUE(ReadProjectColumn(kXlsx + "project.xlsx", index, titles[i], fields, duplicates, warnings, message))
            << titles[i] << ": " << message;
        ASSERT_EQ(fields.size(), expected.size()) << titles[i];
        for (std::size_t r = 0; r < fields.size(); ++r) {
            EXPECT_EQ(fields[r].name, expected[r].name) << titles[i];
            EXPECT_EQ(fields[r].value, expected[r].value) << titles[i];
            EXPECT_EQ(fields[r].category, expected[r].category) << titles[i];
            EXPECT_EQ(fields[r].kind, expected[r].kind) << titles[i];
        }
        EXPECT_EQ(duplicates, whole.duplicates) << titles[i];
        EXPECT_EQ(warnings, whole.warnings) << titles[i];
    }
    WorkbookReader one;
    DropKeptBook();
    ASSERT_TRUE(one.OpenWorkbook(kXlsx + "project.xlsx", 2));
    EXPECT_TRUE(one.sheet->ColumnsLeftOut());
    EXPECT_EQ(one.WorkbookProjectColumns(), titles);
    EXPECT_TRUE(one.ReadProjectFields(3)[1].value.empty()); // P-200's column was left out
}

// The book of a whole read (the page's look at the workbook) is taken again by
// the next read of the same bytes, the Sync's column read included, after the
// first reader is gone; bytes changed under the same size and modification
// time are loaded afresh, as is another workbook put in the file's place.
TEST_F(WorkbookReaderTest, WholeReadsBookTakenAgainForTheSameBytesOnly)
{
    namespace fs = std::filesystem;
    TestSupport::ScratchFolder folder;
    const fs::path file = folder.Path() / "book.xlsx";
    fs::copy_file(kXlsx + "project.xlsx", file);
    auto whole = std::make_unique<WorkbookReader>();
    ASSERT_TRUE(whole->OpenWorkbook(file.string()));
    const XL::Book* const loaded = whole->book;
    const std::vector<ProjectInfoField> expected = whole->ReadProjectFields(3);
    const std::vector<std::string> titles = whole->WorkbookProjectColumns();
    whole.reset();

    std::vector<ProjectInfoField> fields;
    std::vector<std::string> duplicates, warnings;
    std::string message;
    ASSERT_TRUE(ReadProjectColumn(file.string(), 3, titles[3], fields, duplicates, warnings, message)) << message;
    ASSERT_EQ(fields.size(), expected.size());
    EXPECT_EQ(fields[1].value, expected[1].value);
    WorkbookReader column;
    ASSERT_TRUE(column.OpenWorkbook(file.string(), 2));
    EXPECT_EQ(column.book, loaded);
    EXPECT_FALSE(column.sheet->ColumnsLeftOut());
    column.CloseWorkbook();

    // One byte of the packed sheet changed: its check fails on the fresh load.
    std::string bytes;
    ASSERT_TRUE(Core::ReadWholeFile(file.string(), bytes));
    const auto time = fs::last_write_time(file);
    const std::string part = "xl/worksheets/sheet1.xml";
    const std::size_t name = bytes.find(part); // in the part's local header, which comes first
    ASSERT_TRUE(name != std::string::npos && name >= 30);
    const auto extra = static_cast<std::size_t>(static_cast<unsigned char>(bytes[name - 2]) |
                                                static_cast<unsigned char>(bytes[name - 1]) << 8);
    const std::size_t data = name + part.size() + extra;
    ASSERT_LT(data + 4, bytes.size());
    bytes[data + 4] = static_cast<char>(bytes[data + 4] ^ 0x01);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    fs::last_write_time(file, time);
    EXPECT_FALSE(ReadProjectColumn(file.string(), 3, titles[3], fields, duplicates, warnings, message));
    EXPECT_EQ(message.rfind("Could not open the Excel file.", 0), 0u) << message;

    fs::copy_file(kXlsx + "glance.xlsx", file, fs::copy_options::overwrite_existing);
    WorkbookReader other;
    ASSERT_TRUE(other.OpenWorkbook(file.string()));
    EXPECT_NE(other.WorkbookProjectColumns(), titles);
    DropKeptBook();
}

} // namespace
} // namespace BRV
