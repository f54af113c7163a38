// Brevane's settings text on any bytes: it is read or refused whole, and a
// record that was read writes a text that reads back to the same text.
#include "brevane/Settings.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    BRV::BRVSettings settings;
    if (!BRV::ReadSettingsText(text, settings)) {
        return 0;
    }
    const std::string written = BRV::RenderSettings(settings);
    BRV::BRVSettings again;
    if (!BRV::ReadSettingsText(written, again) || BRV::RenderSettings(again) != written) {
        std::abort();
    }
    return 0;
}
