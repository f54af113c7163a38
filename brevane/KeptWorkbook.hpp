#pragma once
// The book of the last whole read of a workbook, kept with the file's bytes it
// was loaded from: the page's look at the workbook reads it whole, and the
// Sync that follows (or a batch's project list) takes the same book when the
// file still holds those bytes, byte for byte, instead of loading it again.
// Any other bytes, however small the change, mean a fresh load. Only books of
// a modest size are kept. Main thread only.
#include <memory>
#include <string>

namespace XL {
class Book;
} // namespace XL

namespace BRV {

using SharedBook = std::shared_ptr<XL::Book>;

// A book the reader owns, released through the library when the last holder
// lets go of it.
SharedBook HoldBook(XL::Book* book);

// The bytes of a workbook file of at most kKeptFileBytes; false for a larger
// file or one that can't be read (the library then reads it by its path).
inline constexpr std::size_t kKeptFileBytes = 4u * 1024u * 1024u;
bool ReadSmallWorkbookFile(const std::string& path, std::string& bytes);

// The kept book when it was loaded from `path` holding exactly `bytes`; null
// otherwise.
SharedBook KeptBook(const std::string& path, const std::string& bytes);

// Keeps a whole book loaded from `path` holding `bytes`, in place of the one
// kept before; a book of more than kKeptCells cell places is not kept (and
// the one before is dropped all the same).
inline constexpr long long kKeptCells = 1'000'000;
void KeepBook(const std::string& path, std::string bytes, SharedBook book);

// Lets go of the kept book (the module's stop; tests).
void DropKeptBook();

} // namespace BRV
