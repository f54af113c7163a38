/*
 * Supplies fonts and icons and paints icons for user items. An icon gets its light and dark images
 * from the host's services when it is made and picks one at each drawing, so it follows a change
 * of appearance without being loaded again. Update events are turned into drawing contexts that
 * always have a target.
 */
#include "host/dg/Drawing.hpp"

#include "host/dg/UserItem.hpp"
#include "hostsim/dg/Registry.hpp"

#include <algorithm>

namespace DG {

namespace {

// Points per size code, 0 (large) to 4 (small).
constexpr double kFontSizes[] = {12.0, 11.5, 11.0, 10.5, 10.0};

// Where an update event without a target draws: nowhere.
class NoTarget : public NewDisplay::DrawTarget {
public:
    void SetForeColor(const Gfx::Color&) override {}
    void SetLineWidth(double) override {}
    void SetLineDash(const std::vector<double>&) override {}
    void MoveTo(double, double) override {}
    void LineTo(double, double) override {}
    void FrameRect(double, double, double, double) override {}
    void FillRect(double, double, double, double) override {}
    void BeginPolygon(const NewDisplay::LinearGradientFillEffect&) override {}
    void EndPolygon() override {}
    void DrawPlainText(const GS::UniString&, const TE::Font&, double, double) override {}
    void DrawImage(const NewDisplay::VectorImage&, double, double, double, double, double) override {}
};

} // namespace

TE::Font GetFont(std::int32_t size, std::int32_t style)
{
    // Codes outside the table go to its nearest end: 7 becomes 4 and gives 10 points.
    const std::size_t code = static_cast<std::size_t>(std::clamp(size, 0, 4));
    return TE::Font(kFontSizes[code], (style & Font::Bold) != 0 ? TE::kBold : TE::kPlain);
}

Icon::Icon(GSResModule resModule, std::int16_t id) : id_(id)
{
    const auto& find = DGHost::Reg().services.findIcon;
    if (find) {
        light_ = find(resModule, id, false);
        dark_ = find(resModule, id, true);
    }
    // Only a missing light image is noted, since it is also the fallback for the dark one.
    if (!light_)
        DGHost::Note("icon " + std::to_string(id) + " of module " + std::to_string(resModule) + " not found");
}

const NewDisplay::VectorImage* Icon::Image() const
{
    return Image(IsDarkMode());
}

const NewDisplay::VectorImage* Icon::Image(bool dark) const
{
    // Without a dark image the light one is used. The result is null when that is missing too.
    if (dark && dark_)
        return dark_.get();
    return light_.get();
}

void DrawIcon(NewDisplay::NativeContext& context, const Icon& icon, double left, double top, double right,
              double bottom, bool grayed, std::int32_t opacity, std::int32_t maxSize)
{
    const NewDisplay::VectorImage* image = icon.Image();
    if (image == nullptr || right <= left || bottom <= top)
        return;
    // An area larger than the limit shrinks around its centre: 0 to 40 with a limit of 16 loses 12
    // on each side and becomes 12 to 28.
    const double limit = std::max(1, maxSize);
    if (right - left > limit) {
        const double cut = (right - left - limit) / 2.0;
        left += cut;
        right -= cut;
    }
    if (bottom - top > limit) {
        const double cut = (bottom - top - limit) / 2.0;
        top += cut;
        bottom -= cut;
    }
    // Opacity 256 is full. 128 gives 0.5, or 0.225 when grayed.
    const double alpha = std::clamp(opacity, 0, 256) / 256.0 * (grayed ? 0.45 : 1.0);
    context.DrawImage(*image, left, top, right, bottom, alpha);
}

} // namespace DG

namespace NewDisplay {

UserItemUpdateNativeContext::UserItemUpdateNativeContext(const DG::UserItemUpdateEvent& ev)
{
    // Static, so the reference passed on stays valid after the constructor returns.
    static DG::NoTarget nowhere;
    SetTarget(ev.GetDrawTarget() != nullptr ? *ev.GetDrawTarget() : static_cast<DrawTarget&>(nowhere));
}

} // namespace NewDisplay
