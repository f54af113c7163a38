/*
 * Fills the whole colour set from one dark flag, choosing between two fixed values per field. The
 * default constructor reads the flag from the shared palette and delegates to the other, which can
 * also be called directly for either appearance. An object is a snapshot: a later change of
 * appearance does not alter it.
 */
#include "terranel/PreviewTheme.hpp"

#include "shell/kit/ThemeColors.hpp"

namespace TRN {

PreviewTheme::PreviewTheme() : PreviewTheme(UiKit::ThemePalette().isDark) {}

PreviewTheme::PreviewTheme(bool isDark) : dark(isDark)
{
    // The dark value comes first and the light one second; both have the same type, so the
    // compiler would not notice an exchange.
    const auto pick = [isDark](Rgba darkColour, Rgba lightColour) { return isDark ? darkColour : lightColour; };
    sectionFill = pick({58, 58, 58}, {222, 222, 222});
    sectionTitle = pick({237, 237, 237}, {38, 38, 38});
    sectionDetail = pick({160, 160, 160}, {110, 110, 110});
    // This grey is the same in both appearances, as is paneText below.
    fileCardFill = pick({118, 118, 118}, {118, 118, 118});
    emptyCardFill = pick({53, 53, 53}, {245, 245, 245});
    emptyCardDash = pick({92, 92, 92}, {189, 189, 189});
    emptyCardTitle = pick({230, 230, 230}, {38, 38, 38});
    emptyCardText = pick({160, 160, 160}, {110, 110, 110});
    messageFill = pick({56, 56, 56}, {226, 226, 226});
    warningFill = pick({74, 52, 32}, {252, 235, 215});
    errorFill = pick({77, 37, 35}, {251, 225, 222});
    messageText = pick({230, 230, 230}, {38, 38, 38});
    infoIcon = pick({160, 160, 160}, {110, 110, 110});
    doneIcon = pick({76, 195, 138}, {46, 139, 79});
    warningIcon = pick({240, 144, 79}, {210, 105, 30});
    errorIcon = pick({255, 107, 87}, {214, 58, 39});
    paneBackground = pick({30, 30, 30}, {250, 250, 250});
    paneFrame = pick({68, 68, 68}, {205, 205, 205});
    paneTitle = pick({180, 180, 180}, {90, 90, 90});
    paneText = pick({138, 138, 138}, {138, 138, 138});
    pointColour = pick({230, 230, 230}, {38, 38, 38});
    removedColour = pick({110, 110, 110}, {168, 168, 168});
    boundaryColour = pick({76, 195, 138}, {47, 143, 85});
    extentColour = pick({91, 127, 184}, {122, 156, 207});
    listDimText = pick({110, 110, 110}, {163, 163, 163});
    listStripe = pick({42, 42, 42}, {244, 245, 246});
    listHover = pick({52, 64, 79}, {221, 232, 246});
}

} // namespace TRN
