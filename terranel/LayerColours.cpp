/*
 * Turns DXF colour indices into colours that stand out from the pane, and dims them while another
 * layer is lit. Building a LayerColours resolves the indices of the whole model once:
 * ContrastingColour starts from the plain index colour and blends it step by step. LayerColourFor
 * then just looks up the result and dims it if needed. The theme is copied in, so a changed theme
 * or model needs a new object.
 */
#include "terranel/LayerColours.hpp"

#include "terranel/PreviewModel.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace TRN {

namespace {

std::uint8_t ChannelOf(double unit)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

std::uint8_t RoundChannel(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

double LinearChannel(std::uint8_t channel)
{
    const double c = channel / 255.0;
    // Undoes the sRGB transfer curve, which is a straight line near black and a power curve above
    // it.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double ContrastRatio(const Rgba& a, const Rgba& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Taking the larger over the smaller makes the argument order irrelevant. The 0.05 keeps the
    // divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The hue-value rule of the indices 10 to 249.
Rgba HueValueColour(std::int32_t index)
{
    static constexpr double kValues[] = {1.0, 0.8, 0.6, 0.5, 0.3};
    // The tens give the hue in steps of 15 degrees, the last digit picks the value in pairs, and
    // an odd digit halves the chroma. Index 33 has hue 30, value 0.8 and chroma 0.4, which ends as
    // 204, 153, 102.
    const double hue = static_cast<double>((index / 10 - 1) * 15);
    const double value = kValues[(index % 10) / 2];
    const double chroma = index % 2 == 0 ? value : value * 0.5;
    const double h = hue / 60.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    // Lifts all three channels equally, so that the largest one equals the value.
    const double m = value - chroma;
    return {ChannelOf(r + m), ChannelOf(g + m), ChannelOf(b + m), 255};
}

} // namespace

Rgba AciToRgb(std::int32_t index)
{
    static constexpr std::array<Rgba, 9> kNamed = {{{255, 0, 0},
                                                    {255, 255, 0},
                                                    {0, 255, 0},
                                                    {0, 255, 255},
                                                    {0, 0, 255},
                                                    {255, 0, 255},
                                                    {255, 255, 255},
                                                    {128, 128, 128},
                                                    {192, 192, 192}}};
    static constexpr std::array<std::uint8_t, 6> kGreys = {51, 80, 105, 130, 190, 255};
    if (index >= 1 && index <= 9)
        return kNamed[static_cast<std::size_t>(index - 1)];
    if (index >= 250 && index <= 255) {
        const std::uint8_t grey = kGreys[static_cast<std::size_t>(index - 250)];
        return {grey, grey, grey, 255};
    }
    // The hue rule must not see other indices: 0 would give a hue of -15 degrees.
    if (index < 10 || index > 249)
        return {255, 255, 255, 255};
    return HueValueColour(index);
}

double RelativeLuminance(const Rgba& colour)
{
    return 0.2126 * LinearChannel(colour.red) + 0.7152 * LinearChannel(colour.green) +
           0.0722 * LinearChannel(colour.blue);
}

Rgba ContrastingColour(std::int32_t index, const PreviewTheme& theme)
{
    if (index == 7)
        return theme.pointColour;
    Rgba colour = AciToRgb(index);
    const Rgba target = theme.dark ? Rgba{255, 255, 255} : Rgba{0, 0, 0};
    // The step limit can end the loop before the contrast reaches 3; after 8 steps about 20 % of
    // the original distance to the target is left (0.82 to the 8th power).
    for (int step = 0; step < 8 && ContrastRatio(colour, theme.paneBackground) < 3.0; ++step)
        colour = BlendColour(colour, target, 0.18);
    return colour;
}

Rgba BlendColour(const Rgba& a, const Rgba& b, double f)
{
    const auto mix = [f](std::uint8_t from, std::uint8_t to) {
        return RoundChannel(from + (static_cast<double>(to) - from) * f);
    };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), 255};
}

LayerColours::LayerColours(const PreviewModel& m, const PreviewTheme& t, std::int32_t lit) : theme(t), litLayer(lit)
{
    colours.reserve(m.layerColourIndex.size());
    for (const std::int32_t index : m.layerColourIndex)
        colours.push_back(ContrastingColour(index, t));
}

Rgba LayerColourFor(const LayerColours& layerColours, std::int32_t layer)
{
    const bool known = layer >= 0 && static_cast<std::size_t>(layer) < layerColours.colours.size();
    const Rgba colour = known ? layerColours.colours[static_cast<std::size_t>(layer)] : layerColours.theme.pointColour;
    if (layerColours.litLayer < 0 || layer == layerColours.litLayer)
        return colour;
    // Keeps 22 % of the difference from the background: a channel of 255 over 0 becomes 56.
    return BlendColour(colour, layerColours.theme.paneBackground, 0.78);
}

} // namespace TRN
