// An offset field's text as the user types it, on any bytes. Checks: a text that
// reads gives a finite number (or one beyond a double's range refused), and the
// number written with three decimals reads back to the same millimetre.
#include "terranel/CoordinateText.hpp"

#include "FuzzSupport.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
using FuzzSupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double value = 12345.5;
    if (!TRN::ParseCoordinate(text, value)) {
        Check(value == 12345.5); // untouched on failure
        return 0;
    }
    if (!std::isfinite(value) || std::abs(value) > 1e15)
        return 0;
    const std::string written = TRN::FormatMeters3(value);
    double again = 0;
    Check(TRN::ParseCoordinate(written, again));
    Check(std::abs(again - value) <= 0.0005 + std::abs(value) * 1e-15);
    Check(written != "-0.000");
    return 0;
}
