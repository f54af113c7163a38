#include "shell/OnePalette.hpp"

#include "core/EventLog.hpp"
#include "host/api/AddOnApi.hpp"

#include <string>

namespace Shell {

namespace {

bool gVisible = false;
PaletteRequests gRequests;

// A palette line: "Palette: " + text in the event log, "TALVERO One: " + text
// in the host's debug output.
void Log(const std::string& text)
{
    Core::LogEvent("Palette: " + text);
    DBPrintf("TALVERO One: %s\n", text.c_str());
}

} // namespace

const GS::Guid& PaletteGuid()
{
    static const GS::Guid guid = *GS::Guid::FromString("0AEB8D1C-7E91-4295-8797-A2761ECACDBB");
    return guid;
}

std::int32_t PaletteReferenceId()
{
    static const std::int32_t id = [] {
        std::uint32_t sum = 0;
        for (const std::uint32_t word : PaletteGuid().Words())
            sum += word;
        return static_cast<std::int32_t>(sum);
    }();
    return id;
}

GSErrCode PaletteControl(std::int32_t referenceId, API_PaletteMessageID message, std::intptr_t param)
{
    if (referenceId != PaletteReferenceId())
        return NoError;
    if (message == APIPalMsg_IsPaletteVisible && param != 0)
        *reinterpret_cast<bool*>(param) = gVisible;
    return NoError;
}

void TogglePalette()
{
    ++gRequests.toggles;
    gVisible = !gVisible;
    Log(gVisible ? "Menu: shown" : "Menu: hidden");
}

void RunAboutDialog()
{
    ++gRequests.aboutRuns;
}

void ShowPaletteOnTool(std::int32_t toolId)
{
    const auto index = static_cast<std::uint16_t>(toolId);
    ++gRequests.toolShows[index > 3 ? 0 : index];
    gVisible = true;
}

void RefreshAllPages() {}

void RefreshPages() {}

void RefreshHomePage() {}

void RefreshMessagesPage() {}

void OnHubEvent(const Core::HubEvent& /*event*/) {}

void DestroyPalette()
{
    ++gRequests.destroys;
    gVisible = false;
}

const PaletteRequests& PaletteRequestCounts()
{
    return gRequests;
}

void ResetPaletteRequestCounts()
{
    gRequests = PaletteRequests{};
    gVisible = false;
}

} // namespace Shell
