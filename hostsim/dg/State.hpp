#pragma once
// What the host keeps of each panel and item; the DG objects the add-on holds
// point at these.
#include "host/dg/DG.hpp"
#include "hostsim/dg/DialogResource.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace DGHost {

struct PanelState;

// The height of the tab headers of a tab control that shows them; its pages
// begin below.
inline constexpr std::int16_t kTabHeaderHeight = 24;

struct TabEntry {
    GS::UniString text;
    DG::TabPage* page = nullptr;
};

// A tab field of a list box, or an item of its header.
struct ListField {
    std::int16_t begin = 0;
    std::int16_t end = 0;
    DG::Justification justification = DG::Justification::Left;
    DG::Truncation truncation = DG::Truncation::End;
    bool separator = false;
    GS::UniString header;
    DG::Icon headerIcon;
    DG::SortArrow arrow = DG::SortArrow::None;
};

struct ListRow {
    std::vector<GS::UniString> texts; // by field, from field 1 at 0
    std::vector<DG::Icon> icons;
    std::vector<std::optional<Gfx::Color>> fieldColors; // by field; empty until one is set
    std::optional<Gfx::Color> background;
    std::optional<Gfx::Color> textColor;
};

struct ItemState {
    PanelState* panel = nullptr;
    std::int16_t index = 0;
    DG::ItemKind kind = DG::ItemKind::StaticText;
    DG::Rect rect;
    DG::Rect builtRect; // the rectangle it was made with (from the resource, or by the code)
    GS::UniString text;
    bool visible = true;
    bool enabled = true;
    bool removed = false; // an item made by the code whose object is gone
    std::int32_t fontSize = DG::Font::Large;
    std::int32_t fontStyle = DG::Font::Plain;
    DG::Justification justification = DG::Justification::Left;
    int redraws = 0;
    bool mouseMoves = false;        // user items: mouse-move events are on
    std::vector<DG::Item*> objects; // the add-on's objects bound to this item

    bool checked = false;               // check boxes, push-checks
    std::int16_t group = 0;             // radio items
    bool selected = false;              // radio items
    DG::Icon icon;                      // icons, icon buttons, buttons, push-checks, push radios
    std::int16_t alignment = 0;         // buttons and push-checks: how icon and text sit
    std::vector<GS::UniString> entries; // pop-ups
    std::vector<DG::Icon> entryIcons;   // pop-ups: by entry, as long as entries
    std::vector<bool> entrySeparators;  // pop-ups: by entry, as long as entries
    std::int16_t selectedEntry = 0;
    std::int32_t maxLength = 0; // text edits: at most this many UTF-16 units, 0 no limit
    double value = 0.0;         // number edits, sliders
    double min = 0.0;
    double max = 100.0;

    bool header = false; // list boxes
    std::vector<ListField> fields;
    bool headerSynchron = true;         // the header's items are the tab fields
    std::vector<ListField> headerItems; // the header's own items otherwise
    bool headerPushable = false;
    std::int16_t itemHeight = 18;
    int drawLocks = 0; // DisableDraw calls not yet ended
    std::vector<ListRow> rows;
    std::int16_t selectedRow = 0;
    std::int16_t scrollRow = 1; // the first row shown

    std::vector<TabEntry> tabs; // tab controls
    std::int16_t selectedTab = 0;
    bool simpleTab = false;
};

// The items of a list box's header: its tab fields or its own.
inline std::vector<ListField>& HeaderItems(ItemState& item)
{
    return item.headerSynchron ? item.fields : item.headerItems;
}
inline const std::vector<ListField>& HeaderItems(const ItemState& item)
{
    return item.headerSynchron ? item.fields : item.headerItems;
}

// `text` cut to a text edit's length limit, never inside a surrogate pair.
inline GS::UniString CutToLength(const GS::UniString& text, std::int32_t maxLength)
{
    if (maxLength <= 0 || text.GetLength() <= static_cast<std::size_t>(maxLength))
        return text;
    std::size_t keep = static_cast<std::size_t>(maxLength);
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
        --keep;
    return GS::UniString(text.Units().substr(0, keep));
}

struct HotKey {
    std::int32_t key = 0;
    std::int32_t modifiers = 0;
};

struct PanelState {
    DG::Panel* self = nullptr;
    PanelKind kind = PanelKind::Modal;
    std::int16_t resId = 0;
    GSResModule resModule = 0;
    GSResModule iconModule = 0;
    bool valid = false;
    GS::UniString title;
    std::int16_t width = 0; // client size
    std::int16_t height = 0;
    std::int16_t minWidth = 0;
    std::int16_t minHeight = 0;
    DG::GrowType grow = DG::NoGrow;
    bool visible = false;
    bool docked = false;
    bool processing = false; // palettes: between Begin- and EndEventProcessing
    bool idleEnabled = false;
    int redraws = 0;
    int broughtToFront = 0;
    int moveBatchDepth = 0;                        // inside Begin- and EndMoveResizeItems
    int moveBatches = 0;                           // batches ended so far
    int itemMoves = 0;                             // items moved or grown so far
    std::vector<std::unique_ptr<ItemState>> items; // item i + 1 at i
    std::vector<DG::PanelObserver*> observers;
    std::map<std::int32_t, HotKey> hotKeys;
    std::int32_t nextHotKey = 1;

    // Modal dialogs.
    bool running = false;
    bool closeRequested = false;
    DG::ModalResponse result = DG::ModalResponse::Cancel;

    // Tab pages.
    ItemState* tabControl = nullptr;
    DG::TabControl* tabControlObject = nullptr;
    std::int16_t originalWidth = 0;
    std::int16_t originalHeight = 0;
    DG::FixPoint fixPoint = DG::CenterLeft;

    ItemState* Item(std::int16_t index) const
    {
        if (index < 1 || static_cast<std::size_t>(index) > items.size())
            return nullptr;
        ItemState* item = items[static_cast<std::size_t>(index) - 1].get();
        return item->removed ? nullptr : item;
    }
};

} // namespace DGHost
