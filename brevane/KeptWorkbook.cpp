/*
 * Keeps one loaded book in a single static slot, next to the path and bytes it was loaded from,
 * and hands it out when both match. Holders share ownership, so emptying or refilling the slot
 * gives up just the slot's own reference.
 */
#include "brevane/KeptWorkbook.hpp"

#include "core/Text.hpp"
#include "platform/Files.hpp"
#include "xl/Book.hpp"

namespace BRV {
namespace {

struct Kept {
    std::string path;
    std::string bytes;
    SharedBook book;
};

Kept& TheKept()
{
    static Kept kept; // main thread only
    return kept;
}

long long CellPlaces(const XL::Book& book)
{
    long long places = 0;
    for (std::int32_t i = 0; i < book.SheetCount(); ++i) {
        if (const XL::Sheet* sheet = book.GetSheet(i); sheet != nullptr) {
            // The cast comes before the multiplication, so the product is worked out in long long:
            // 100,000 rows by 50,000 columns is already past 32 bits.
            places += static_cast<long long>(sheet->LastRow()) * sheet->LastCol();
        }
    }
    return places;
}

} // namespace

SharedBook HoldBook(XL::Book* book)
{
    return SharedBook(book, [](XL::Book* b) {
        if (b != nullptr) {
            b->Release();
        }
    });
}

bool ReadSmallWorkbookFile(const std::string& path, std::string& bytes)
{
    const std::filesystem::path file = Core::Utf8ToPath(path);
    const Platform::FileStatus status = Platform::GetFileStatus(file);
    if (!status.IsRegular() || status.size > kKeptFileBytes) {
        return false;
    }
    // The size is checked again on the bytes read: the file may have grown.
    return !Platform::ReadFileBytes(file, bytes) && bytes.size() <= kKeptFileBytes;
}

SharedBook KeptBook(const std::string& path, const std::string& bytes)
{
    const Kept& kept = TheKept();
    if (kept.book != nullptr && kept.path == path && kept.bytes == bytes) {
        return kept.book;
    }
    return nullptr;
}

void KeepBook(const std::string& path, std::string bytes, SharedBook book)
{
    Kept& kept = TheKept();
    // Cleared before the size check, so a null or too large new book still leaves the slot empty,
    // not holding the previous one.
    kept = {};
    if (book != nullptr && CellPlaces(*book) <= kKeptCells) {
        kept = {path, std::move(bytes), std::move(book)};
    }
}

void DropKeptBook()
{
    TheKept() = {};
}

} // namespace BRV
