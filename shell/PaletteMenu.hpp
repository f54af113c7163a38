#pragma once
// The menu items that show and hide the palette follow its visibility:
// "Show TALVERO One" / "Hide TALVERO One" in the TALVERO menu, and the check
// mark of the item under Window > Palettes.

namespace Shell {

void UpdatePaletteMenu(bool visible);

} // namespace Shell
