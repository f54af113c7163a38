#pragma once
// The project database workbook: the "Project Info" sheet (else the first), its
// "Field Name", "Custom" and "Category" headers, the project columns to the right
// of "Field Name", and one project's column read into field records. Cells read
// as Excel shows them. A reader lives for one operation on the main thread; the
// book it loads may outlive it as the kept book of KeptWorkbook.hpp.
#include "brevane/NumberFormat.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace XL {
class Book;
class Sheet;
} // namespace XL

namespace BRV {

// A row's "Custom" cell.
enum class ProjectFieldKind : std::int32_t {
    Unspecified = 0,
    Standard = 1,
    Custom = 2,
};

struct ProjectInfoField {
    std::string name;     // trimmed
    std::string value;    // untrimmed
    std::string category; // trimmed; empty without a "Category" header
    ProjectFieldKind kind = ProjectFieldKind::Unspecified;
};

class WorkbookReader {
public:
    WorkbookReader() = default;
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader&) = delete;
    WorkbookReader& operator=(const WorkbookReader&) = delete;

    // Opens the workbook (UTF-8 path) and finds sheet and headers; false with
    // `error` set on failure. With `onlyProject` (0 first), the sheet's rows
    // below the header are read in the columns that project's fields need
    // alone (Field Name, Custom, Category and its own): the other columns
    // then read as empty, unless the book kept from a whole read of the same
    // bytes is taken. A whole read (no `onlyProject`) keeps its book.
    bool OpenWorkbook(const std::string& path, std::int32_t onlyProject = -1);
    void CloseWorkbook();

    // The text of one cell as Excel shows it; "" without a sheet or for empty,
    // blank and error cells.
    std::string CellText(const XL::Sheet* of, std::int32_t row, std::int32_t col) const;
    std::vector<std::string> WorkbookProjectColumns() const;
    // Trimmed values across the project columns of the first row named `label`.
    std::vector<std::string> WorkbookRowValues(const std::string& label) const;
    // The rows of project column `project` (0 first); refills duplicates and warnings.
    std::vector<ProjectInfoField> ReadProjectFields(std::int32_t project);
    // The same rows as (name, value) pairs appended to `into`: what the document
    // batches keep of each column. Refills duplicates and warnings.
    void ReadProjectValues(std::int32_t project, std::vector<std::pair<std::string, std::string>>& into);

    XL::Book* book = nullptr;
    const XL::Sheet* sheet = nullptr;
    std::int32_t headerRow = 0;
    std::int32_t fieldNameColumn = -1;
    std::int32_t customColumn = -1;
    std::int32_t categoryColumn = -1;
    NumberFormatContext formatContext;
    std::string error;
    std::vector<std::string> duplicates;
    std::vector<std::string> warnings;

private:
    // The headers of the sheet's first row.
    void FindHeaders(const XL::Sheet* of);
    // The columns to keep of a sheet whose first row is read, for one project.
    std::optional<std::vector<bool>> ColumnsOf(const XL::Sheet& firstRow, std::int32_t project);
    // Loads the new, empty `book` from the file's `bytes` when given, else
    // from `path`; with `onlyProject`, that project's columns alone.
    bool LoadNewBook(const std::string& path, const std::string* bytes, std::int32_t onlyProject);

    // The rows every project column shares (names, categories, kinds, the
    // duplicates and warnings), worked out once for the sheet and columns they
    // were read with, so that reading every column reads them once.
    struct SharedRow {
        std::int32_t row = 0;
        std::string name;
        std::string category;
        ProjectFieldKind kind = ProjectFieldKind::Unspecified;
    };
    struct SharedRows {
        const XL::Sheet* sheet = nullptr;
        std::int32_t headerRow = 0;
        std::int32_t fieldNameColumn = -1;
        std::int32_t customColumn = -1;
        std::int32_t categoryColumn = -1;
        std::vector<SharedRow> rows;
        std::vector<std::string> duplicates;
        std::vector<std::string> warnings;
    };
    const SharedRows& Rows();
    SharedRows rows_;
    std::shared_ptr<XL::Book> held_; // `book`, shared with the kept book (KeptWorkbook.hpp)
};

// The whole read of the Sync command: open, take the column at `columnIndex`
// when it still carries `columnTitle` (refused otherwise), read it, with
// report-window lines on the way.
bool ReadProjectColumn(const std::string& path, std::int32_t columnIndex, const std::string& columnTitle,
                       std::vector<ProjectInfoField>& fields, std::vector<std::string>& duplicates,
                       std::vector<std::string>& warnings, std::string& message);

// Leading and trailing white space removed: space, tab, carriage return, line
// feed, vertical tab and form feed.
std::string TrimText(const std::string& text);
// Equal after full Unicode upper-casing.
bool EqualsNoCase(const std::string& a, const std::string& b);

} // namespace BRV
