#pragma once
// The numbers of the add-on's own resources, the files beside this header: the
// string lists, the module id, the dialogs and pages, the palette's and the
// tools' icons, and the icons that more than one unit shows. Every unit
// addresses them by these names. Icons that one unit alone draws are named
// where they are drawn.
#include <cstdint>

namespace Resources {

// String lists (StringLists.rtxt).
inline constexpr std::int16_t kNameStrings = 32000;        // item 1 the name, item 2 the description
inline constexpr std::int16_t kMenuStrings = 32500;        // the TALVERO menu
inline constexpr std::int16_t kPaletteMenuStrings = 32501; // the item under Window > Palettes

// The add-on's module id (ModuleId.rtxt), a resource of its own type.
inline constexpr std::int16_t kModuleId = 32500;

// Dialogs and pages (Dialogs.rtxt, TerranelPage.rtxt, TerranelDialog.rtxt,
// OvermontPage.rtxt, BrevanePage.rtxt).
inline constexpr std::int16_t kPaletteDialog = 32200;
inline constexpr std::int16_t kHomePage = 32210;
inline constexpr std::int16_t kLegacyPage = 32230; // a tool whose former standalone add-on is active
inline constexpr std::int16_t kMessagesPage = 32240;
inline constexpr std::int16_t kAboutDialog = 32300;
inline constexpr std::int16_t kKorvanePage = 28200;
inline constexpr std::int16_t kTerranelPage = 31200;
inline constexpr std::int16_t kOvermontPage = 30200;
inline constexpr std::int16_t kBrevanePage = 29200;
inline constexpr std::int16_t kTerranelDialog = 31300;

// Icons (Icons.rtxt): the rail's, About's logo and each tool's.
inline constexpr std::int16_t kHomeIcon = 32100;
inline constexpr std::int16_t kLogoIcon = 32101;
inline constexpr std::int16_t kNotificationsIcon = 32102;
inline constexpr std::int16_t kAboutIcon = 32103;
inline constexpr std::int16_t kTerranelIcon = 31100;
inline constexpr std::int16_t kOvermontIcon = 30100;
inline constexpr std::int16_t kBrevaneIcon = 29100;
inline constexpr std::int16_t kKorvaneIcon = 28100;

// Terranel's recent-file icon (TerranelDialogIcons.rtxt), on its page's list
// and in the dialog's Recent Files menu.
inline constexpr std::int16_t kRecentFileIcon = 31141;

} // namespace Resources
