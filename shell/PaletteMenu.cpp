/*
 * Makes two menu items match the given visibility: the text of one and the check mark of the
 * other. The text goes first, so it changes even when the flags cannot be read.
 */
#include "shell/PaletteMenu.hpp"

#include "host/api/AddOnApi.hpp"
#include "resources/ResourceIds.hpp"

namespace Shell {

namespace {
constexpr API_MenuItemRef kShowItem{Resources::kMenuStrings, 1};
constexpr API_MenuItemRef kPalettesItem{Resources::kPaletteMenuStrings, 1};
constexpr std::int32_t kChecked = 2;
} // namespace

void UpdatePaletteMenu(bool visible)
{
    ACAPI_MenuItem_SetMenuItemText(kShowItem,
                                   GS::UniString::FromUtf8(visible ? "Hide TALVERO One" : "Show TALVERO One"));
    std::int32_t flags = 0;
    if (ACAPI_MenuItem_GetMenuItemFlags(kPalettesItem, &flags) != NoError)
        return;
    // Other flag bits survive: 5 becomes 7 when shown, 7 becomes 5 when hidden.
    flags = visible ? (flags | kChecked) : (flags & ~kChecked);
    ACAPI_MenuItem_SetMenuItemFlags(kPalettesItem, flags);
}

} // namespace Shell
