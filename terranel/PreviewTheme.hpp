#pragma once
// The colours of the Terranel dialog's previews, cards and layer list, one set
// for the host's light and one for its dark appearance. Made afresh for every
// drawing pass, so a change of appearance shows at the next redraw.
#include "host/draw/Color.hpp"

namespace TRN {

using Rgba = Gfx::Color;

struct PreviewTheme {
    // The set for the appearance in force now (the shared theme's dark flag).
    PreviewTheme();
    explicit PreviewTheme(bool dark);

    bool dark = false;
    Rgba sectionFill;    // section header card fill
    Rgba sectionTitle;   // section card title
    Rgba sectionDetail;  // section card detail
    Rgba fileCardFill;   // file card while a file is loaded
    Rgba emptyCardFill;  // file card without a file
    Rgba emptyCardDash;  // its dashed border
    Rgba emptyCardTitle; // its first line
    Rgba emptyCardText;  // its other lines and the icon frame
    Rgba messageFill;    // message card, Info and Done
    Rgba warningFill;    // message card, Warning
    Rgba errorFill;      // message card, Error
    Rgba messageText;    // message card text
    Rgba infoIcon;
    Rgba doneIcon;
    Rgba warningIcon;
    Rgba errorIcon;      // the Error icon's disc
    Rgba paneBackground; // preview panes, marker halos, target of dimming and of the contrast test
    Rgba paneFrame;
    Rgba paneTitle;      // pane titles, north arrow, origin marker, lit layer's name, hints, Z scale label
    Rgba paneText;       // pane messages, legends, extents
    Rgba pointColour;    // points of layers of colour 7 or without a colour, the legend's point
    Rgba removedColour;  // dropped points
    Rgba boundaryColour; // hull and outline
    Rgba extentColour;   // the Top view's extent frame
    Rgba listDimText;    // layer list: dimmed row text and the empty-list text
    Rgba listStripe;     // layer list: even rows
    Rgba listHover;      // layer list: the highlighted row
};

} // namespace TRN
