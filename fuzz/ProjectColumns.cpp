// The workbook's project columns on any bytes (a workbook file): the headers, the
// columns' titles, each column's rows and the choice of a column by place and
// title. Checks: every column is found at its own place, a changed title is
// refused with a message, and a column's rows have trimmed names, none twice.
#include "brevane/ProjectColumn.hpp"
#include "brevane/WorkbookReader.hpp"
#include "xl/Book.hpp"

#include "FuzzSupport.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using FuzzSupport::Check;

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_path = (FuzzSupport::ScratchFolder("project-columns") / "book.xlsx").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    BRV::WorkbookReader reader;
    if (!reader.OpenWorkbook(g_path)) {
        Check(!reader.error.empty());
        return 0;
    }
    // Each column's read walks every row: a far-away cell would make one input
    // take seconds, so such sheets are only opened.
    if (reader.sheet->LastRow() > 2048 || reader.sheet->LastCol() > 256)
        return 0;
    const auto titles = reader.WorkbookProjectColumns();
    const auto numbers = reader.WorkbookRowValues("Project Number");
    Check(numbers.empty() || numbers.size() == titles.size());
    for (std::size_t i = 0; i < titles.size() && i < 16; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        Check(!titles[i].empty() && BRV::TrimText(titles[i]) == titles[i]);
        const auto found = BRV::FindProjectColumn(titles, {index, titles[i]});
        Check(found.ok && found.index == index);
        const auto changed = BRV::FindProjectColumn(titles, {index, titles[i] + "~"});
        Check(!changed.ok && !changed.message.empty());

        const auto fields = reader.ReadProjectFields(index);
        for (std::size_t a = 0; a < fields.size() && a < 64; ++a) {
            Check(!fields[a].name.empty() && BRV::TrimText(fields[a].name) == fields[a].name);
            Check(BRV::TrimText(fields[a].category) == fields[a].category);
            for (std::size_t b = 0; b < a; ++b)
                Check(!BRV::EqualsNoCase(fields[a].name, fields[b].name));
        }
    }
    const auto outside = BRV::FindProjectColumn(titles, {static_cast<std::int32_t>(titles.size()), "P"});
    Check(!outside.ok);
    return 0;
}
