// The workbook layer on arbitrary bytes: a load either succeeds or fails with a
// message; every sheet and cell of a loaded book can be read.
#include "xl/Book.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XL::Book* book = XL::CreateXmlBook();
    XL::Limits limits;
    limits.maxEntryBytes = 8u * 1024u * 1024u;
    limits.maxTotalBytes = 32u * 1024u * 1024u;
    limits.maxCells = 100000;
    book->SetLimits(limits);
    if (book->LoadBytes(std::string(reinterpret_cast<const char*>(data), size))) {
        for (std::int32_t s = 0; s < book->SheetCount(); ++s) {
            const XL::Sheet* sheet = book->GetSheet(s);
            (void)book->GetSheetName(s);
            for (std::int32_t r = 0; r < sheet->LastRow() && r < 64; ++r) {
                for (std::int32_t c = 0; c < sheet->LastCol() && c < 64; ++c) {
                    std::int32_t id = 0;
                    (void)sheet->GetCellType(r, c);
                    (void)sheet->ReadNum(r, c);
                    (void)sheet->ReadStr(r, c);
                    (void)sheet->CellNumFormatId(r, c, id);
                    (void)book->CustomNumFormat(id);
                }
            }
        }
    }
    book->Release();
    return 0;
}
