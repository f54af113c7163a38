#pragma once
// The spreadsheet library as Brevane uses it: an .xlsx workbook loaded whole into
// memory, its sheets in workbook order, and per cell its kind, value and
// number-format id. Text in and out is UTF-8. A book belongs to one thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace XL {

enum class CellType : std::uint8_t {
    Empty = 0,  // no cell element at all
    Number = 1, // a number (also a date cell of kind "d", as its serial)
    String = 2, // shared, inline or formula string
    Boolean = 3,
    Blank = 4, // a cell element without a value (formatting only)
    Error = 5, // an error value such as #N/A
};

// 16 bytes a cell.
struct Cell {
    std::int32_t style = -1; // index into the cell formats; -1: none given
    std::uint16_t col = 0;   // below 16384
    CellType type = CellType::Empty;
    union {
        double number = 0.0; // the number; for a Boolean cell 1 or 0
        std::uint32_t text;  // String cells: the index into the book's string pool
    };
};

class Book;

// A book's strings, one after the other in one buffer, each ending in a NUL, and
// where each starts: a string costs its bytes and five more.
class StringPool {
public:
    // Adds `text`; false when that would pass `maxCount` strings or `maxBytes`
    // bytes in all.
    bool Add(std::string_view text, std::uint64_t maxCount, std::uint64_t maxBytes, std::uint32_t& index);
    std::size_t Count() const { return start_.size(); }
    // Room for the strings of a part of `partBytes` bytes (their text is shorter
    // than the part, each takes some 16 bytes of markup at least).
    void Reserve(std::uint64_t partBytes, std::uint64_t maxBytes);
    const char* At(std::uint32_t index) const { return index < start_.size() ? text_.data() + start_[index] : nullptr; }
    // Keeps the first `count` strings only.
    void Truncate(std::size_t count);
    void Clear();

private:
    std::string text_;
    std::vector<std::uint32_t> start_;
};

class Sheet {
public:
    // One past the last row / column that holds a cell element; 0 when empty.
    std::int32_t LastRow() const { return lastRow_; }
    std::int32_t LastCol() const { return lastCol_; }

    CellType GetCellType(std::int32_t row, std::int32_t col) const;
    double ReadNum(std::int32_t row, std::int32_t col) const;
    // The text of a String cell; null for any other kind.
    const char* ReadStr(std::int32_t row, std::int32_t col) const;
    bool ReadBool(std::int32_t row, std::int32_t col) const;
    // The number-format id of the cell's format; false when the cell has no
    // format (no cell, or no cell formats in the book).
    bool CellNumFormatId(std::int32_t row, std::int32_t col, std::int32_t& id) const;

    // The same for a cell found once: the cell at a place (null when there is
    // none), and its text and number-format id as the calls above give them.
    const Cell* CellAt(std::int32_t row, std::int32_t col) const { return Find(row, col); }
    const char* StringOf(const Cell& cell) const;
    bool NumFormatIdOf(const Cell& cell, std::int32_t& id) const;

    bool IsChartSheet() const { return chart_; }
    // Whether a column choice (Book::SetColumnChoice) left cells of this
    // sheet out, and whether it had to be given up: a cell of the first row
    // came after a later row's, so the choice may have missed a column, and
    // the cells of the columns left out until then are missing.
    bool ColumnsLeftOut() const { return columnsLeftOut_; }
    bool ColumnChoiceMissed() const { return choiceMissed_; }

private:
    friend class BookLoader;
    friend class SheetLoader;
    const Cell* Find(std::int32_t row, std::int32_t col) const;

    // Adds a cell as it is read. Cells in row and column order, as programs write
    // them, are indexed as they come; after the first one out of order, the row
    // of each is kept for IndexCells.
    void PlaceCell(std::int32_t row, const Cell& cell);
    // Orders the cells read by row and column (the later of two with one place
    // wins) when they came out of order, and completes the row index.
    void IndexCells();
    // Forgets the cells read so far.
    void ClearCells();

    const Book* book_ = nullptr;
    bool chart_ = false;
    std::int32_t lastRow_ = 0;
    std::int32_t lastCol_ = 0;
    // Every cell in row order, each row's in ascending column order; the cells of
    // row r are cells_[rowStart_[r]] up to cells_[rowStart_[r + 1]].
    std::vector<Cell> cells_;
    std::size_t cellsCommitted_ = 0; // cells_'s room backed with memory ahead of the cells placed
    std::vector<std::uint32_t> rowStart_;
    // While loading: whether a cell came out of order, and then each cell's row.
    bool unordered_ = false;
    std::vector<std::int32_t> rowOfCell_;
    bool columnsLeftOut_ = false;
    bool choiceMissed_ = false;
};

// Which columns a load keeps of a sheet below its first row, chosen once the
// first row is read: given the sheet's index, the names of every sheet and
// the sheet with its first row, true at the index of each column to keep (a
// column past the end is left out), or nullopt to keep every column. Cells
// left out are counted against the limits all the same; every cell of the
// first row is kept.
using ColumnChoice = std::function<std::optional<std::vector<bool>>(
    std::int32_t sheet, const std::vector<std::string>& sheetNames, const Sheet& firstRow)>;

// Limits of what a load accepts.
struct Limits {
    // The unpacking budget: bytes one part, and all parts together, may unpack to.
    std::uint64_t maxEntryBytes = 256u * 1024u * 1024u;
    std::uint64_t maxTotalBytes = 512u * 1024u * 1024u;
    std::uint64_t maxCells = 5'000'000;                  // cells of all sheets together
    std::uint64_t maxStrings = 16'000'000;               // shared and inline strings together
    std::uint64_t maxStringBytes = 256u * 1024u * 1024u; // the bytes of all those strings
};

class Book {
public:
    Book();
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // Reads the workbook file; false (and an error text) when it can't be read.
    // A failed load leaves the book empty.
    bool Load(const std::string& path);
    bool LoadBytes(const std::string& bytes); // the same from the file's bytes
    void SetLimits(const Limits& limits) { limits_ = limits; }
    void SetColumnChoice(ColumnChoice choice) { columnChoice_ = std::move(choice); }

    std::int32_t SheetCount() const { return static_cast<std::int32_t>(sheets_.size()); }
    // Null when the index is out of range.
    const char* GetSheetName(std::int32_t index) const;
    const Sheet* GetSheet(std::int32_t index) const;
    // The workbook's own format code for a number-format id; null when it has none.
    const char* CustomNumFormat(std::int32_t id) const;
    bool IsDate1904() const { return date1904_; }
    const std::string& ErrorMessage() const { return error_; }

    // Releases the book (the object deletes itself).
    void Release() { delete this; }

private:
    friend class BookLoader;
    friend class Sheet;
    friend class SheetLoader;
    void Clear();
    bool Fail(const std::string& message);
    bool LoadFrom(class ZipPackage& package);

    Limits limits_;
    ColumnChoice columnChoice_;
    std::string error_;
    bool date1904_ = false;
    std::vector<std::string> names_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<std::pair<std::int32_t, std::string>> numFmts_; // id, code
    std::vector<std::int32_t> xfNumFmt_;                        // cell format -> number-format id
    StringPool strings_;                                        // shared strings, then inline ones
    std::size_t sharedCount_ = 0;
};

// A new empty book; null when the library can't start.
Book* CreateXmlBook();

} // namespace XL
