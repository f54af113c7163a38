#pragma once
// The one palette, "TALVERO One": its identity with the host, the host's
// palette callback, and the entry points the menu, the listeners and the event
// hub use. Main thread only.
//
// Until the palette itself is built, these keep only what the host can ask
// back (is it visible) and count the requests that will show pages.
#include "core/Hub.hpp"
#include "host/api/ApiTypes.hpp"
#include "host/gs/Guid.hpp"

#include <array>
#include <cstdint>

namespace Shell {

// The palette's GUID, "0AEB8D1C-7E91-4295-8797-A2761ECACDBB".
const GS::Guid& PaletteGuid();
// The wrap-around sum of the GUID's four 32-bit words: 0x7FF16D52.
std::int32_t PaletteReferenceId();

// The host's modeless-palette callback; ignores other reference ids and always
// answers 0.
GSErrCode PaletteControl(std::int32_t referenceId, API_PaletteMessageID message, std::intptr_t param);

// Menu: shows the palette when hidden, hides it when shown.
void TogglePalette();
// Menu and rail: the About dialog.
void RunAboutDialog();
// A module's Open: the palette shown on the tool's tab.
void ShowPaletteOnTool(std::int32_t toolId);

void RefreshAllPages();
void RefreshPages();
void RefreshHomePage();
void RefreshMessagesPage();
// The event hub's observer.
void OnHubEvent(const Core::HubEvent& event);

// FreeData, after the palette was unregistered from the host.
void DestroyPalette();

// What was asked of the palette so far (the pages that will answer these are
// not built yet).
struct PaletteRequests {
    int toggles = 0;
    int aboutRuns = 0;
    std::array<int, 4> toolShows{}; // ShowPaletteOnTool per tool id (0 to 3)
    int destroys = 0;
};
const PaletteRequests& PaletteRequestCounts();
void ResetPaletteRequestCounts();

} // namespace Shell
