#pragma once
// Dialog resources as the dialog library reads them: the panel's kind, size,
// title and grow type, and its items by index.
#include "host/dg/Types.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace DGHost {

enum class PanelKind { Palette, Modal, TabPage };

struct ItemResource {
    std::int16_t index = 0;
    DG::ItemKind kind = DG::ItemKind::StaticText;
    DG::Rect rect;
    // UTF-8. The item's text first; pop-ups: their entries; tab controls: the
    // tab texts; list boxes: the header texts.
    std::vector<std::string> texts;
    std::int32_t fontSize = DG::Font::Large;
    std::int32_t fontStyle = DG::Font::Plain;
    DG::Justification justification = DG::Justification::Left;
    bool enabled = true;
    bool visible = true;
    bool header = false;        // list boxes
    std::int16_t group = 0;     // radio items
    std::int16_t iconId = 0;    // icons, icon buttons, push-checks
    std::int32_t maxLength = 0; // text edits: the length limit ("maxlength=255")
    double min = 0.0;           // number edits and sliders
    double max = 100.0;
    double value = 0.0;
};

struct DialogResource {
    PanelKind kind = PanelKind::Modal;
    std::int16_t id = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::string title; // UTF-8
    DG::GrowType grow = DG::NoGrow;
    std::vector<ItemResource> items; // item i + 1 at i
};

} // namespace DGHost
