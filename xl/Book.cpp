#include "xl/Book.hpp"

#include "xl/BookLoader.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>

namespace XL {

Book* CreateXmlBook()
{
    return new (std::nothrow) Book();
}

Book::Book() = default;
Book::~Book() = default;

void Book::Clear()
{
    date1904_ = false;
    names_.clear();
    sheets_.clear();
    numFmts_.clear();
    xfNumFmt_.clear();
    strings_.clear();
    sharedCount_ = 0;
}

bool Book::Fail(const std::string& message)
{
    Clear();
    error_ = message;
    return false;
}

bool Book::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail("the file can't be opened");
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > limits_.maxTotalBytes) {
        return Fail("the file is too large or can't be read");
    }
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) {
        return Fail("the file can't be read");
    }
    return LoadBytes(bytes);
}

bool Book::LoadBytes(const std::string& bytes)
{
    Clear();
    error_.clear();
    ZipPackage package;
    package.maxEntryBytes = limits_.maxEntryBytes;
    package.maxTotalBytes = limits_.maxTotalBytes;
    package.maxRatio = limits_.maxRatio;
    std::string error;
    if (!package.Open(bytes, error)) {
        return Fail(error);
    }
    try {
        BookLoader loader(*this, package);
        if (!loader.Run()) {
            return Fail(error_.empty() ? "the workbook can't be read" : error_);
        }
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
    return true;
}

const char* Book::GetSheetName(std::int32_t index) const
{
    if (index < 0 || index >= SheetCount()) {
        return nullptr;
    }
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
    const auto r = rows_.find(row);
    if (r == rows_.end()) {
        return nullptr;
    }
    const auto& cells = r->second;
    const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                     [](const auto& cell, std::int32_t c) { return cell.first < c; });
    if (it == cells.end() || it->first != col) {
        return nullptr;
    }
    return &it->second;
}

CellType Sheet::GetCellType(std::int32_t row, std::int32_t col) const
{
    const Cell* cell = Find(row, col);
    return cell == nullptr ? CellType::Empty : cell->type;
}

double Sheet::ReadNum(std::int32_t row, std::int32_t col) const
{
    const Cell* cell = Find(row, col);
    return cell != nullptr && cell->type == CellType::Number ? cell->number : 0.0;
}

const char* Sheet::ReadStr(std::int32_t row, std::int32_t col) const
{
    const Cell* cell = Find(row, col);
    if (cell == nullptr || cell->type != CellType::String || book_ == nullptr || cell->text >= book_->strings_.size()) {
        return nullptr;
    }
    return book_->strings_[cell->text].c_str();
}

bool Sheet::ReadBool(std::int32_t row, std::int32_t col) const
{
    const Cell* cell = Find(row, col);
    return cell != nullptr && cell->type == CellType::Boolean && cell->boolean;
}

bool Sheet::CellNumFormatId(std::int32_t row, std::int32_t col, std::int32_t& id) const
{
    const Cell* cell = Find(row, col);
    if (cell == nullptr || book_ == nullptr || book_->xfNumFmt_.empty()) {
        return false;
    }
    const auto style = static_cast<std::size_t>(cell->style < 0 ? 0 : cell->style);
    if (style >= book_->xfNumFmt_.size()) {
        return false;
    }
    id = book_->xfNumFmt_[style];
    return true;
}

} // namespace XL
