#pragma once
// UiKit::PageHost: what a page may ask of the palette. The palette
// (OnePalette.hpp) is the only implementation.
#include "host/gs/UniString.hpp"

#include <cstdint>

namespace UiKit {

class PageHost {
public:
    virtual ~PageHost() = default;
    // One event-log line for the palette (prefixed "Palette: ").
    virtual void Log(const GS::UniString& text) = 0;
    // The page's height changed: the palette sizes itself again for its current page.
    virtual void PageHeightChanged(std::int16_t height) = 0;
    // The tool's tab (id + 1) becomes the current tab unless it already is.
    virtual void ShowToolPage(std::int32_t toolId) = 0;
    // The About dialog.
    virtual void ShowAbout() = 0;
};

} // namespace UiKit
