#pragma once
// What a panel shows badly in its texts, measured on the texts as its
// snapshot draws them (HostSim::DrawnTexts): a text shortened with "…" by the
// page or by the host, a text whose letters reach outside the part of its
// item that shows (cut by the item's edge, the tab page or the panel), two
// texts drawn over each other, and a text in too little contrast on what
// lies under it. The rows of a list may show in part at its foot. Texts of disabled items are not held to the contrast.
// Header-only.
#include "hostsim/Renderer.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "shell/kit/TextFit.hpp"
#include "tests/support/Contrast.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

// The contrast a text needs: large text (18 points, or 14 points bold) 3:1,
// other text 4.5:1.
inline double NeededContrast(const HostSim::DrawnText& t)
{
    return t.size >= 18.0 || (t.bold && t.size >= 14.0) ? 3.0 : kBodyTextContrast;
}

// One line per fault, naming the item and the text; empty when all is well.
inline std::vector<std::string> TextFaults(const DG::Panel& panel)
{
    std::vector<std::string> shortened;
    UiKit::WatchShortenedTexts([&shortened](const std::string& text) { shortened.push_back(text); });
    const std::vector<HostSim::DrawnText> texts = HostSim::DrawnTexts(panel);
    UiKit::WatchShortenedTexts({});

    std::vector<std::string> faults;
    const auto fault = [&faults](const HostSim::DrawnText& t, const std::string& what) {
        faults.push_back(t.item + " '" + t.text + "': " + what);
    };
    constexpr double kSlack = 0.5;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const HostSim::DrawnText& t = texts[i];
        if (t.text.find_first_not_of(' ') == std::string::npos)
            continue;
        if (t.shortenedByHost || std::find(shortened.begin(), shortened.end(), t.text) != shortened.end())
            fault(t, "shortened");
        // A list scrolls: its last row may show in part (ItemsOutOfSight
        // tells a list that runs out of the palette).
        const bool scrolls = t.item.find("(list box)") != std::string::npos;
        if (t.left < t.clipLeft - kSlack || t.right > t.clipRight + kSlack ||
            (!scrolls && (t.capTop < t.clipTop - kSlack || t.baseline > t.clipBottom + kSlack))) {
            char where[160];
            std::snprintf(where, sizeof where, "drawn at %.1f,%.1f–%.1f,%.1f, outside %.1f,%.1f–%.1f,%.1f", t.left,
                          t.capTop, t.right, t.baseline, t.clipLeft, t.clipTop, t.clipRight, t.clipBottom);
            fault(t, where);
        }
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const HostSim::DrawnText& u = texts[j];
            if (u.text.find_first_not_of(' ') == std::string::npos)
                continue;
            const double across = std::min(t.right, u.right) - std::max(t.left, u.left);
            const double down = std::min(t.baseline, u.baseline) - std::max(t.capTop, u.capTop);
            if (across > 1.0 && down > 1.0)
                fault(t, "drawn over '" + u.text + "' of " + u.item);
        }
        const double ratio = ContrastRatioOf(t.color, t.background);
        if (t.enabled && ratio < NeededContrast(t)) {
            char what[120];
            std::snprintf(what, sizeof what, "contrast %.2f:1 (%s on %s), needs %.1f:1", ratio,
                          ColourHex(t.color).c_str(), ColourHex(t.background).c_str(), NeededContrast(t));
            fault(t, what);
        }
    }
    return faults;
}

} // namespace TestSupport

namespace TestSupport {

// The visible items of the palette's current page that reach below the
// palette's client area, one line each: what the user can't see or reach.
inline std::vector<std::string> ItemsOutOfSight(const DG::Panel& palette)
{
    std::vector<std::string> out;
    const DG::TabPage* page = DGHost::CurrentTabPage(palette);
    if (page == nullptr)
        return out;
    const DGHost::PanelState& p = page->State();
    const int room = palette.State().height;
    for (const auto& item : p.items)
        if (item->visible && !item->removed && item->rect.bottom > room)
            out.push_back(DGHost::Describe(p) + " item " + std::to_string(item->index) + " (" +
                          DGHost::KindName(item->kind) + ") ends at " + std::to_string(item->rect.bottom) + ", below " +
                          std::to_string(room));
    return out;
}

} // namespace TestSupport
