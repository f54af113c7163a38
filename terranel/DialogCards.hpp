#pragma once
// The Terranel dialog's drawn cards: the section header bars, the DXF file
// card and the message card with its status icon. The dialog decides what the
// cards say; these functions decide how they look. Coordinates are points
// inside the user item; width and height are its client size.
#include "host/draw/NativeContext.hpp"
#include "host/gs/UniString.hpp"
#include "terranel/PreviewTheme.hpp"

#include <cstdint>

namespace TRN {

// What the DXF file card shows. `filled` while a file is loaded;
// `footnoteIsPath` when the third line is a folder, shortened at its start.
struct FileCardInfo {
    bool filled = false;
    GS::UniString title;
    GS::UniString detail;
    GS::UniString footnote;
    bool footnoteIsPath = false;
};

// The message card's look.
enum class MessageKind : std::int32_t { Info = 0, Done = 1, Warning = 2, Error = 3 };

inline constexpr std::int16_t kFileCardIconLoaded = 31180;
inline constexpr std::int16_t kFileCardIconEmpty = 31181;

// A rounded bar with the title on the left and the detail right-aligned.
void DrawSectionCard(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                     const GS::UniString& title, const GS::UniString& detail);
// An icon on the left and three lines: title, detail and footnote.
void DrawFileCard(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                  const FileCardInfo& info);
// The status icon and at most two wrapped lines of text.
void DrawMessageCard(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                     MessageKind kind, const GS::UniString& text);
// The icon of `kind`, centred on (x, y).
void DrawStatusIcon(NewDisplay::NativeContext& context, double x, double y, MessageKind kind,
                    const PreviewTheme& theme);

} // namespace TRN
