/*
 * Holds a loaded workbook in compact form and answers lookups by row and column. Load and
 * LoadBytes empty the book, open the zip package and hand it to BookLoader; any failure goes
 * through Fail, which empties the book again. Cells lie in one array per sheet with an index of
 * row starts: PlaceCell fills both, IndexCells puts them in final order, and Find relies on that
 * order. String cells carry only an index into the book's StringPool, so sheets need their book
 * alive to give text or formats.
 */
#include "xl/Book.hpp"

#include "xl/BookLoader.hpp"

#include "core/Text.hpp"
#include "platform/Memory.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

namespace XL {

// Null when memory runs out, instead of an exception. The caller owns the book and ends it with
// Release.
Book* CreateXmlBook()
{
    return new (std::nothrow) Book();
}

Book::Book() = default;
Book::~Book() = default;

// Limits, column choice and error text survive. Sheet, name and string pointers handed out earlier
// become invalid.
void Book::Clear()
{
    date1904_ = false;
    names_.clear();
    sheets_.clear();
    numFmts_.clear();
    xfNumFmt_.clear();
    strings_.Clear();
    sharedCount_ = 0;
}

// Returns false so that a caller can clear, record the reason and leave in one statement.
bool Book::Fail(const std::string& message)
{
    Clear();
    error_ = message;
    return false;
}

bool Book::Load(const std::string& path)
{
    Clear();
    error_.clear();
    std::ifstream in(Core::Utf8ToPath(path), std::ios::binary);
    if (!in) {
        return Fail("the file can't be opened");
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Measures the packed file against the unpacking budget before the package is opened; tellg
    // gives -1 on failure, which the first test catches.
    if (size < 0 || static_cast<std::uint64_t>(size) > limits_.maxTotalBytes) {
        return Fail("the file is too large or can't be read");
    }
    in.close();
    ZipPackage package;
    std::string error;
    if (!package.OpenFile(path, error)) {
        return Fail(error);
    }
    return LoadFrom(package);
}

bool Book::LoadBytes(const std::string& bytes)
{
    Clear();
    error_.clear();
    ZipPackage package;
    std::string error;
    if (!package.Open(bytes, error)) {
        return Fail(error);
    }
    return LoadFrom(package);
}

bool Book::LoadFrom(ZipPackage& package)
{
    package.maxEntryBytes = limits_.maxEntryBytes;
    package.maxTotalBytes = limits_.maxTotalBytes;
    try {
        BookLoader loader(*this, package);
        if (!loader.Run()) {
            // A reason already recorded in the book wins over the general text.
            return Fail(error_.empty() ? "the workbook can't be read" : error_);
        }
    } catch (const std::bad_alloc&) {
        // How much is allocated depends on the workbook, so running out counts as a failed load.
        // Other exceptions pass through.
        return Fail("out of memory");
    }
    return true;
}

bool StringPool::Add(std::string_view text, std::uint64_t maxCount, std::uint64_t maxBytes, std::uint32_t& index)
{
    // The extra byte is the closing NUL: a pool of 10 bytes takes "abc" up to 14. Starts are
    // 32-bit, hence the fixed ceiling beside the caller's limit. A refused string leaves the pool
    // and `index` unchanged.
    const std::uint64_t bytes = static_cast<std::uint64_t>(text_.size()) + text.size() + 1;
    if (start_.size() >= maxCount || bytes > maxBytes || bytes > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    index = static_cast<std::uint32_t>(start_.size());
    start_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_.append(text);
    text_.push_back('\0');
    return true;
}

void StringPool::Reserve(std::uint64_t partBytes, std::uint64_t maxBytes)
{
    text_.reserve(static_cast<std::size_t>(std::min(partBytes, maxBytes)));
    start_.reserve(static_cast<std::size_t>(partBytes / 16));
}

void StringPool::Truncate(std::size_t count)
{
    if (count < start_.size()) {
        // The start of the first dropped string is the end of the kept text: with "ab" and "c" the
        // starts are 0 and 3, and Truncate(1) keeps 3 bytes. The text must be cut first, while
        // that start still exists.
        text_.resize(start_[count]);
        start_.resize(count);
    }
}

void StringPool::Clear()
{
    // Swapping with an empty object gives the memory back, which clear() need not do.
    std::string().swap(text_);
    std::vector<std::uint32_t>().swap(start_);
}

const char* Book::GetSheetName(std::int32_t index) const
{
    if (index < 0 || index >= SheetCount()) {
        return nullptr;
    }
    // The range check counts sheets_, so names_ must have an entry for each sheet.
    return names_[static_cast<std::size_t>(index)].c_str();
}

const Sheet* Book::GetSheet(std::int32_t index) const
{
    if (index < 0 || index >= SheetCount()) {
        return nullptr;
    }
    return sheets_[static_cast<std::size_t>(index)].get();
}

const char* Book::CustomNumFormat(std::int32_t id) const
{
    for (const auto& [fmtId, code] : numFmts_) {
        if (fmtId == id) {
            return code.c_str();
        }
    }
    return nullptr;
}

const Cell* Sheet::Find(std::int32_t row, std::int32_t col) const
{
    // The last test covers an index that IndexCells hasn't completed: the last row then has no end
    // entry and can't be searched.
    if (row < 0 || row >= lastRow_ || static_cast<std::size_t>(row) + 1 >= rowStart_.size()) {
        return nullptr;
    }
    // With row starts 0, 3, 3, 5, row 1 is empty and row 2 holds cells 3 and 4. The binary search
    // needs ascending columns within the row.
    const auto begin = cells_.begin() + rowStart_[static_cast<std::size_t>(row)];
    const auto end = cells_.begin() + rowStart_[static_cast<std::size_t>(row) + 1];
    const auto it = std::lower_bound(begin, end, col, [](const Cell& cell, std::int32_t c) { return cell.col < c; });
    if (it == end || it->col != col) {
        return nullptr;
    }
    return &*it;
}

void Sheet::PlaceCell(std::int32_t row, const Cell& cell)
{
    if (!unordered_ && !cells_.empty()) {
        const auto lastRow = static_cast<std::int32_t>(rowStart_.size()) - 1;
        // The last start belongs to the row being filled. A repeated column counts as out of order
        // too, so that IndexCells removes the duplicate.
        if (row < lastRow || (row == lastRow && cell.col <= cells_.back().col)) {
            unordered_ = true;
            rowOfCell_.reserve(cells_.capacity());
            // Recovers the rows of the cells placed so far: starts 0, 2, 2 with 5 cells give 0, 0,
            // 2, 2, 2.
            for (std::size_t r = 0; r < rowStart_.size(); ++r) {
                const std::size_t end = r + 1 < rowStart_.size() ? rowStart_[r + 1] : cells_.size();
                rowOfCell_.insert(rowOfCell_.end(), end - rowStart_[r], static_cast<std::int32_t>(r));
            }
        }
    }
    if (unordered_) {
        rowOfCell_.push_back(row);
    } else {
        // Rows skipped on the way get the same start, which makes them empty.
        while (rowStart_.size() <= static_cast<std::size_t>(row)) {
            rowStart_.push_back(static_cast<std::uint32_t>(cells_.size()));
        }
    }
    if (cells_.size() >= cellsCommitted_ && cells_.size() < cells_.capacity()) {
        // The room reserved for the part's cells is backed a stretch at a time
        // as the cells reach it: one call for the stretch in place of a fault
        // at every page, and room the cells never reach is left untouched.
        constexpr std::size_t kStretch = (std::size_t{1} << 20) / sizeof(Cell);
        const std::size_t stretch = std::min(kStretch, cells_.capacity() - cells_.size());
        Platform::CommitPages(cells_.data() + cells_.size(), stretch * sizeof(Cell));
        cellsCommitted_ = cells_.size() + stretch;
    }
    cells_.push_back(cell);
}

// The array keeps its capacity for the cells read next, and the chart and column-choice flags stay
// as they are.
void Sheet::ClearCells()
{
    lastRow_ = lastCol_ = 0;
    cells_.clear();
    cellsCommitted_ = 0;
    rowStart_.clear();
    unordered_ = false;
    rowOfCell_.clear();
}

void Sheet::IndexCells()
{
    if (unordered_) {
        const std::size_t n = cells_.size();
        std::vector<std::uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i) {
            order[i] = static_cast<std::uint32_t>(i);
        }
        // Sorts indexes, so cells_ and rowOfCell_ stay in step. Stability keeps cells of one place
        // in reading order, which the "later one wins" step below depends on.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return rowOfCell_[a] != rowOfCell_[b] ? rowOfCell_[a] < rowOfCell_[b] : cells_[a].col < cells_[b].col;
        });
        std::vector<Cell> sorted;
        std::vector<std::int32_t> rows;
        sorted.reserve(n);
        rows.reserve(n);
        for (const std::uint32_t i : order) {
            if (!sorted.empty() && rows.back() == rowOfCell_[i] && sorted.back().col == cells_[i].col) {
                sorted.back() = cells_[i]; // the later one of one place
            } else {
                sorted.push_back(cells_[i]);
                rows.push_back(rowOfCell_[i]);
            }
        }
        cells_ = std::move(sorted);
        rowStart_.clear();
        for (std::size_t k = 0; k < cells_.size(); ++k) {
            while (rowStart_.size() <= static_cast<std::size_t>(rows[k])) {
                rowStart_.push_back(static_cast<std::uint32_t>(k));
            }
        }
        unordered_ = false;
        std::vector<std::int32_t>().swap(rowOfCell_);
    }
    // Fills up to lastRow_ + 1 entries, covering trailing rows without cells and the end entry
    // Find reads for the last row.
    while (rowStart_.size() < static_cast<std::size_t>(lastRow_) + 1) {
        rowStart_.push_back(static_cast<std::uint32_t>(cells_.size()));
    }
}

CellType Sheet::GetCellType(std::int32_t row, std::int32_t col) const
{
    const Cell* cell = Find(row, col);
    return cell == nullptr ? CellType::Empty : cell->type;
}

double Sheet::ReadNum(std::int32_t row, std::int32_t col) const
{
    const Cell* cell = Find(row, col);
    // The kind is tested first because number and text share storage. A missing cell also gives 0,
    // so GetCellType is needed to tell it from a real zero.
    return cell != nullptr && cell->type == CellType::Number ? cell->number : 0.0;
}

const char* Sheet::ReadStr(std::int32_t row, std::int32_t col) const
{
    const Cell* cell = Find(row, col);
    return cell == nullptr ? nullptr : StringOf(*cell);
}

const char* Sheet::StringOf(const Cell& cell) const
{
    if (cell.type != CellType::String || book_ == nullptr) {
        return nullptr;
    }
    // Points into the pool's buffer, so it holds only until the pool changes.
    return book_->strings_.At(cell.text);
}

bool Sheet::ReadBool(std::int32_t row, std::int32_t col) const
{
    const Cell* cell = Find(row, col);
    return cell != nullptr && cell->type == CellType::Boolean && cell->number != 0.0;
}

bool Sheet::CellNumFormatId(std::int32_t row, std::int32_t col, std::int32_t& id) const
{
    const Cell* cell = Find(row, col);
    return cell != nullptr && NumFormatIdOf(*cell, id);
}

bool Sheet::NumFormatIdOf(const Cell& cell, std::int32_t& id) const
{
    if (book_ == nullptr || book_->xfNumFmt_.empty()) {
        return false;
    }
    // A cell without a style uses format 0. With xfNumFmt_ {0, 14}, style 1 gives 14, style -1
    // gives 0, and style 2 fails with `id` untouched.
    const auto style = static_cast<std::size_t>(cell.style < 0 ? 0 : cell.style);
    if (style >= book_->xfNumFmt_.size()) {
        return false;
    }
    id = book_->xfNumFmt_[style];
    return true;
}

} // namespace XL
