// The Generate fill and the Re-sync refresh of one Word part on any bytes. The
// first bytes choose a field value; the rest is the part. Checks: a part that
// was well formed stays well formed through the fill and through a refresh of
// the filled part.
#include "brevane/ResyncRefresh.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t split = size == 0 ? 0 : std::min<std::size_t>(data[0] % 16, size - 1);
    const std::string value(reinterpret_cast<const char*>(data) + (size == 0 ? 0 : 1), split);
    const std::string part(reinterpret_cast<const char*>(data) + (size == 0 ? 0 : 1) + split,
                           size - (size == 0 ? 0 : 1 + split));
    const std::vector<BRV::FieldValue> fields = {{"Client Name", value}, {"Client-Name", "x"}, {"A", "a&<b>"}};
    std::int32_t counter = 1;
    BRV::FillStats stats;
    const std::string filled = BRV::FillTemplatePart(part, fields, counter, stats);
    const bool wellFormed = BRV::IsWellFormedPart(part);
    if (wellFormed && filled != part && !BRV::IsWellFormedPart(filled)) {
        std::abort();
    }
    BRV::FillStats again;
    const std::string refreshed = BRV::FillDocumentPart(filled, fields, counter, again);
    if (wellFormed && refreshed != filled && !BRV::IsWellFormedPart(refreshed)) {
        std::abort();
    }
    return 0;
}
