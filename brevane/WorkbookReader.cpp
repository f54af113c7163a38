/*
 * Reads a project table from an .xlsx workbook: a header row with a "Field Name" column, one
 * project column after another to its right, and one field in each row below. OpenWorkbook comes
 * first: it takes a kept book or loads one, picks the sheet and finds the headers, and the read
 * methods work on that state, giving nothing when no sheet is set. Rows builds the list of fields
 * once, so reading another project only changes the value column. CloseWorkbook drops the book
 * together with all that points into it. ReadProjectColumn runs the whole course for one project
 * and reports failures to the host.
 */
#include "brevane/WorkbookReader.hpp"

#include "brevane/KeptWorkbook.hpp"
#include "brevane/NumberFormatRender.hpp"
#include "brevane/ProjectColumn.hpp"
#include "core/Text.hpp"
#include "host/api/AddOnApi.hpp"
#include "platform/Locale.hpp"
#include "platform/Memory.hpp"
#include "xl/Book.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace BRV {
namespace {

constexpr const char* kInitFailed = "Could not initialise the Excel reader.";
constexpr const char* kLoadFailed =
    "Could not open the Excel file. It may be open in another application, or it is not a valid .xlsx workbook.";
constexpr const char* kNoSheet =
    "The workbook does not contain a valid \"Project Info\" sheet. Please make sure the project database table is "
    "placed on a sheet named \"Project Info\" with a \"Field Name\" column header.";

void Report(const std::string& line, bool alert)
{
    ACAPI_WriteReport(GS::UniString::FromUtf8(line), alert);
}

} // namespace

std::string TrimText(const std::string& text)
{
    return Core::TrimSpace(text, Core::kAsciiSpace);
}

namespace {

// The text upper-cased in full (Unicode); ASCII text, the usual case, without
// the round trip through the library, which gives the same.
std::string UpperCased(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper) {
        // One byte outside ASCII sends the whole original text to the library, not the partly
        // converted copy.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return Platform::Utf8UpperCase(text);
        }
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

} // namespace

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a == b || UpperCased(a) == UpperCased(b);
}

WorkbookReader::~WorkbookReader()
{
    CloseWorkbook();
}

// The sheet points into the book, so both go together. rows_ must go too: Rows recognises its list
// by the sheet's address, which a later book could reuse. `error` is kept, so the reason for a
// failed open can still be read.
void WorkbookReader::CloseWorkbook()
{
    held_.reset();
    book = nullptr;
    sheet = nullptr;
    headerRow = 0;
    fieldNameColumn = customColumn = categoryColumn = -1;
    duplicates.clear();
    warnings.clear();
    rows_ = {};
}

namespace {

// The sheet the reader reads: the first named "Project Info", else the first.
std::int32_t ChosenSheet(const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsNoCase(TrimText(names[i]), "Project Info")) {
            return static_cast<std::int32_t>(i);
        }
    }
    // -1 means the book has no sheets. The fallback to the first sheet is still refused by
    // OpenWorkbook if it lacks a "Field Name" header.
    return names.empty() ? -1 : 0;
}

} // namespace

// Looks at the first row only. The first column with each title wins, and -1 stands for a title
// that is not there, as for all three when `of` is null.
void WorkbookReader::FindHeaders(const XL::Sheet* of)
{
    headerRow = 0;
    fieldNameColumn = customColumn = categoryColumn = -1;
    for (std::int32_t c = 0; of != nullptr && c < of->LastCol(); ++c) {
        const std::string t = TrimText(CellText(of, 0, c));
        if (t.empty()) {
            continue;
        }
        if (fieldNameColumn == -1 && EqualsNoCase(t, "Field Name")) {
            fieldNameColumn = c;
        } else if (customColumn == -1 && EqualsNoCase(t, "Custom")) {
            customColumn = c;
        } else if (categoryColumn == -1 && EqualsNoCase(t, "Category")) {
            categoryColumn = c;
        }
    }
}

// Called while the book is still loading, when only the first row can be read. Gives no choice
// when that row has no "Field Name" or too few project columns for the one asked for.
std::optional<std::vector<bool>> WorkbookReader::ColumnsOf(const XL::Sheet& firstRow, std::int32_t project)
{
    FindHeaders(&firstRow);
    if (fieldNameColumn == -1) {
        return std::nullopt;
    }
    // WorkbookProjectColumns reads the member `sheet`, so the first row is put there for that call
    // and the former value is put back afterwards.
    const XL::Sheet* const read = sheet;
    sheet = &firstRow;
    const std::int32_t projects = static_cast<std::int32_t>(WorkbookProjectColumns().size());
    sheet = read;
    if (project >= projects) {
        return std::nullopt;
    }
    // Sized to end at the value column: with the field names in column 1 and project 2, that is
    // column 4 and the size is 5. A category in column 6 makes it grow to 7.
    std::vector<bool> keep(static_cast<std::size_t>(fieldNameColumn + project + 2), false);
    for (const std::int32_t c : {fieldNameColumn, customColumn, categoryColumn, fieldNameColumn + project + 1}) {
        if (c >= 0) {
            if (static_cast<std::size_t>(c) >= keep.size()) {
                keep.resize(static_cast<std::size_t>(c) + 1, false);
            }
            keep[static_cast<std::size_t>(c)] = true;
        }
    }
    return keep;
}

bool WorkbookReader::LoadNewBook(const std::string& path, const std::string* bytes, std::int32_t onlyProject)
{
    if (onlyProject >= 0) {
        // Below the header row, only the columns that project's rows are read from.
        book->SetColumnChoice([this, onlyProject](std::int32_t index, const std::vector<std::string>& names,
                                                  const XL::Sheet& firstRow) -> std::optional<std::vector<bool>> {
            // An empty list asks for no columns of the other sheets. ChosenSheet is also what
            // OpenWorkbook goes by, so the sheet loaded here is the one read later.
            if (index != ChosenSheet(names)) {
                return std::vector<bool>{};
            }
            return ColumnsOf(firstRow, onlyProject);
        });
    }
    return bytes != nullptr ? book->LoadBytes(*bytes) : book->Load(path);
}

// A negative onlyProject reads the whole workbook; otherwise only that project's columns are
// loaded, and the other projects must not be read from this reader. held_ keeps the book alive,
// while `book` and `sheet` are plain pointers into it.
bool WorkbookReader::OpenWorkbook(const std::string& path, std::int32_t onlyProject)
{
    CloseWorkbook();
    // A workbook of modest size is read as bytes, so that the book of the last
    // whole read of those very bytes can be taken again.
    std::string bytes;
    const bool small = ReadSmallWorkbookFile(path, bytes);
    held_ = small ? KeptBook(path, bytes) : nullptr;
    const bool kept = held_ != nullptr;
    if (!kept) {
        held_ = HoldBook(XL::CreateXmlBook());
        if (held_ == nullptr) {
            error = kInitFailed;
            return false;
        }
    }
    book = held_.get();
    // Must be set, like `book`, before the load: ColumnsOf reads header cells through CellText
    // during it, and a numeric title is formatted with this context.
    formatContext = LocaleNumberFormatContext();
    if (!kept && !LoadNewBook(path, small ? &bytes : nullptr, onlyProject)) {
        error = kLoadFailed;
        held_.reset();
        book = nullptr;
        return false;
    }
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < book->SheetCount(); ++i) {
        const char* name = book->GetSheetName(i);
        names.emplace_back(name != nullptr ? name : "");
    }
    const std::int32_t chosen = ChosenSheet(names);
    sheet = chosen < 0 ? nullptr : book->GetSheet(chosen);
    if (sheet != nullptr && sheet->ColumnChoiceMissed()) {
        return OpenWorkbook(path); // the header row came late: read the whole sheet
    }
    // Needed even after ColumnsOf, which saw only the first row during loading and does not run at
    // all for a kept or whole book.
    FindHeaders(sheet);
    if (sheet != nullptr && fieldNameColumn != -1) {
        // Only a book that was freshly loaded, read whole and found usable is kept. One limited to
        // a project's columns would lack cells that a later read of another project needs.
        if (small && !kept && onlyProject < 0) {
            KeepBook(path, std::move(bytes), held_);
        }
        error.clear();
        return true;
    }
    // Clearing both makes the read methods return nothing after this failure, instead of reading a
    // sheet without the table.
    sheet = nullptr;
    fieldNameColumn = -1;
    error = kNoSheet;
    return false;
}

// Gives the value as formatted text rather than the raw number. No sheet, no cell and cell types
// not handled below all give an empty text.
std::string WorkbookReader::CellText(const XL::Sheet* of, std::int32_t row, std::int32_t col) const
{
    const XL::Cell* cell = of == nullptr ? nullptr : of->CellAt(row, col);
    if (cell == nullptr) {
        return {};
    }
    switch (cell->type) {
    case XL::CellType::Number: {
        std::int32_t id = 0;
        // A cell without a format of its own is treated as format 0, General.
        if (!of->NumFormatIdOf(*cell, id)) {
            id = 0;
        }
        std::string code;
        // In .xlsx files the custom formats are numbered from 164 and their codes are stored in
        // the book; lower ids are built in. A custom id without a code falls back to General.
        if (id > 163 && book != nullptr) {
            const char* custom = book->CustomNumFormat(id);
            code = custom != nullptr ? custom : "General";
        } else {
            code = BuiltinNumberFormat(id, formatContext);
        }
        // The date system matters for date formats: the number 1 is 1 January 1900 in one and 2
        // January 1904 in the other.
        return FormatCellNumber(cell->number, code, formatContext, book != nullptr && book->IsDate1904());
    }
    case XL::CellType::String: {
        const char* text = of->StringOf(*cell);
        return text != nullptr ? text : "";
    }
    case XL::CellType::Boolean: return cell->number != 0.0 ? "true" : "false";
    default: return {};
    }
}

// The run of projects ends at the first blank title: with titles in C and D, a blank E and a title
// in F, only C and D count. As there are no gaps, project j is always at fieldNameColumn + 1 + j,
// which the other methods rely on.
std::vector<std::string> WorkbookReader::WorkbookProjectColumns() const
{
    std::vector<std::string> titles;
    if (sheet == nullptr || fieldNameColumn == -1) {
        return titles;
    }
    for (std::int32_t c = fieldNameColumn + 1; c < sheet->LastCol(); ++c) {
        std::string t = TrimText(CellText(sheet, headerRow, c));
        if (t.empty()) {
            break;
        }
        titles.push_back(std::move(t));
    }
    return titles;
}

// The first row with the label wins, as it does in Rows. Blank cells are kept as empty values so
// that positions match the project columns; an empty result means that no row has the label or
// that there are no projects.
std::vector<std::string> WorkbookReader::WorkbookRowValues(const std::string& label) const
{
    const std::string wanted = TrimText(label);
    std::vector<std::string> values;
    if (sheet == nullptr || fieldNameColumn == -1 || wanted.empty()) {
        return values;
    }
    const auto n = static_cast<std::int32_t>(WorkbookProjectColumns().size());
    for (std::int32_t r = headerRow + 1; r < sheet->LastRow(); ++r) {
        if (EqualsNoCase(TrimText(CellText(sheet, r, fieldNameColumn)), wanted)) {
            for (std::int32_t j = 0; j < n; ++j) {
                values.push_back(TrimText(CellText(sheet, r, fieldNameColumn + 1 + j)));
            }
            return values;
        }
    }
    return values;
}

// The list is reused as long as the sheet and the header positions are the same. `sheet` must not
// be null, which both callers check first. The reference holds until the list is rebuilt or the
// workbook closed.
const WorkbookReader::SharedRows& WorkbookReader::Rows()
{
    if (rows_.sheet == sheet && rows_.headerRow == headerRow && rows_.fieldNameColumn == fieldNameColumn &&
        rows_.customColumn == customColumn && rows_.categoryColumn == categoryColumn) {
        return rows_;
    }
    rows_ = SharedRows{sheet, headerRow, fieldNameColumn, customColumn, categoryColumn, {}, {}, {}};
    std::unordered_set<std::string> seen;
    seen.reserve(static_cast<std::size_t>(std::max(sheet->LastRow() - headerRow, 0)));
    for (std::int32_t r = headerRow + 1; r < sheet->LastRow(); ++r) {
        SharedRow row;
        row.row = r;
        row.name = TrimText(CellText(sheet, r, fieldNameColumn));
        if (row.name.empty()) {
            continue;
        }
        // Names are compared without regard to case, and the first row wins: "Client" followed by
        // "CLIENT" keeps the first and lists the second as a duplicate.
        if (!seen.insert(UpperCased(row.name)).second) {
            rows_.duplicates.push_back(row.name);
            continue;
        }
        if (categoryColumn != -1) {
            row.category = TrimText(CellText(sheet, r, categoryColumn));
        }
        if (customColumn != -1) {
            const std::string t = TrimText(CellText(sheet, r, customColumn));
            if (EqualsNoCase(t, "Custom")) {
                row.kind = ProjectFieldKind::Custom;
            } else if (EqualsNoCase(t, "Standard")) {
                row.kind = ProjectFieldKind::Standard;
            } else if (!t.empty()) {
                // An unknown word leaves the row with its default kind and adds a warning; a blank
                // cell leaves the default without one.
                rows_.warnings.push_back("Invalid Custom value \"" + t + "\" for field \"" + row.name + "\"");
            }
        }
        rows_.rows.push_back(std::move(row));
    }
    return rows_;
}

// Project 0 is the column just right of the field names. Names come trimmed from Rows, while the
// value keeps its spaces. `duplicates` and `warnings` are set anew by each call.
std::vector<ProjectInfoField> WorkbookReader::ReadProjectFields(std::int32_t project)
{
    duplicates.clear();
    warnings.clear();
    std::vector<ProjectInfoField> fields;
    if (sheet == nullptr || fieldNameColumn == -1) {
        return fields;
    }
    const std::int32_t valueColumn = fieldNameColumn + project + 1;
    const SharedRows& shared = Rows();
    duplicates = shared.duplicates;
    warnings = shared.warnings;
    fields.reserve(shared.rows.size());
    for (const SharedRow& row : shared.rows) {
        fields.push_back({row.name, CellText(sheet, row.row, valueColumn), row.category, row.kind});
    }
    return fields;
}

// Adds to `into` and leaves what it already holds. Only names and values are given, without
// category and kind.
void WorkbookReader::ReadProjectValues(std::int32_t project, std::vector<std::pair<std::string, std::string>>& into)
{
    duplicates.clear();
    warnings.clear();
    if (sheet == nullptr || fieldNameColumn == -1) {
        return;
    }
    const std::int32_t valueColumn = fieldNameColumn + project + 1;
    const SharedRows& shared = Rows();
    duplicates = shared.duplicates;
    warnings = shared.warnings;
    Platform::ReserveLarge(into, into.size() + shared.rows.size());
    for (const SharedRow& row : shared.rows) {
        into.emplace_back(row.name, CellText(sheet, row.row, valueColumn));
    }
}

bool ReadProjectColumn(const std::string& path, std::int32_t columnIndex, const std::string& columnTitle,
                       std::vector<ProjectInfoField>& fields, std::vector<std::string>& duplicates,
                       std::vector<std::string>& warnings, std::string& message)
{
    Report("Opening Excel file: " + path, false);
    WorkbookReader reader;
    if (!reader.OpenWorkbook(path, columnIndex)) {
        message = reader.error;
        Report(message, true);
        return false;
    }
    // The column is the one picked, at its place: another column that carries
    // the same title is another project.
    const ProjectColumnLookup lookup =
        FindProjectColumn(reader.WorkbookProjectColumns(), ProjectColumnRef{columnIndex, columnTitle});
    if (!lookup.ok) {
        reader.CloseWorkbook();
        message = lookup.message;
        Report(message, true);
        return false;
    }
    const std::int32_t taken = lookup.index;
    fields = reader.ReadProjectFields(taken);
    // Copied before the close below, which empties both lists.
    duplicates = reader.duplicates;
    warnings = reader.warnings;
    reader.CloseWorkbook();
    // A valid column in a table without named rows counts as a failure, so success means at least
    // one field.
    if (fields.empty()) {
        message = "No data rows found for the selected project.";
        Report(message, true);
        return false;
    }
    return true;
}

} // namespace BRV
