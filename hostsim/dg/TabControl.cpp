/*
 * Manages the tabs of a tab control and the pages that sit on them. The tab list lives in the
 * control's ItemState, where positions count from 1, and inserting or deleting a tab adjusts the
 * selection with it. A TabPage is a Panel that enters itself into one tab on construction and
 * points back to the control. Neither side owns the other, so each destructor clears the pointers
 * that lead to it.
 */
#include "host/dg/TabControl.hpp"

#include "hostsim/dg/Registry.hpp"

namespace DG {

namespace {} // namespace

// Several objects can be bound to one item, so only pages made through this very object are
// changed. They stay on their tabs, and GetTabItem still finds them.
TabControl::~TabControl()
{
    // Pages still on this control lose it.
    if (DGHost::ItemState* s = State())
        for (DGHost::TabEntry& tab : s->tabs)
            if (tab.page != nullptr && tab.page->State().tabControlObject == this)
                tab.page->State().tabControlObject = nullptr;
}

std::int16_t TabControl::GetItemCount() const
{
    return State() == nullptr ? std::int16_t{0} : static_cast<std::int16_t>(State()->tabs.size());
}

bool TabControl::AppendItem()
{
    return InsertItem(static_cast<std::int16_t>(GetItemCount() + 1));
}

// Accepts 1 to count + 1; the new tab has no text and no page.
bool TabControl::InsertItem(std::int16_t position)
{
    DGHost::ItemState* s = State();
    // Inserting behind the last tab counts as appending, also when InsertItem is called directly,
    // and so takes the failure set for "AppendItem".
    const bool append = s != nullptr && position == static_cast<std::int16_t>(s->tabs.size() + 1);
    if (s == nullptr || !DGHost::InRange(position, s->tabs.size(), true) ||
        DGHost::TakeFailure(append ? "AppendItem" : "InsertItem"))
        return false;
    s->tabs.insert(s->tabs.begin() + (position - 1), DGHost::TabEntry{});
    // Keeps the same tab selected: with tab 2 selected, inserting at 2 moves the selection to 3.
    // The first tab of an empty control becomes selected below.
    if (s->selectedTab >= position)
        ++s->selectedTab;
    if (s->selectedTab == 0)
        s->selectedTab = 1;
    return true;
}

// The page on the tab isn't destroyed; its GetTabItem returns 0 from then on.
bool TabControl::DeleteItem(std::int16_t position)
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(position, s->tabs.size()) || DGHost::TakeFailure("DeleteItem"))
        return false;
    s->tabs.erase(s->tabs.begin() + (position - 1));
    // A selection behind the deleted tab moves along with its tab. If the selected tab itself
    // goes, its successor takes over, or the new last one: deleting 3 of 3 selects 2, and deleting
    // the only tab gives 0.
    if (s->selectedTab > position || s->selectedTab > static_cast<std::int16_t>(s->tabs.size()))
        --s->selectedTab;
    return true;
}

void TabControl::SetItemText(std::int16_t position, const GS::UniString& text)
{
    DGHost::ItemState* s = State();
    if (s != nullptr && DGHost::InRange(position, s->tabs.size()))
        s->tabs[static_cast<std::size_t>(position) - 1].text = text;
}

GS::UniString TabControl::GetItemText(std::int16_t position) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(position, s->tabs.size())
               ? s->tabs[static_cast<std::size_t>(position) - 1].text
               : GS::UniString();
}

// Positions out of range are ignored, so 0 can't clear the selection. No observer is told from
// here.
void TabControl::SelectItem(std::int16_t position)
{
    DGHost::ItemState* s = State();
    if (s != nullptr && DGHost::InRange(position, s->tabs.size()))
        s->selectedTab = position;
}

std::int16_t TabControl::GetSelectedItem() const
{
    return State() == nullptr ? std::int16_t{0} : State()->selectedTab;
}

TabPage* TabControl::GetTabPage(std::int16_t position) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(position, s->tabs.size())
               ? s->tabs[static_cast<std::size_t>(position) - 1].page
               : nullptr;
}

SimpleTab::SimpleTab(Panel& panel, const Rect& rect, std::int16_t) : TabControl(panel, rect)
{
    // Makes TabPage::GetRect leave out the header height.
    State()->simpleTab = true;
}

TabPage::TabPage(TabControl& tabControl, std::int16_t tabItem, GSResModule resModule, std::int16_t resId,
                 GSResModule iconModule)
    : Panel(resModule, resId, iconModule)
{
    DGHost::PanelState& s = State();
    // Set whatever kind the resource names. Panel's constructor may have taken the resource size
    // as the minimum, so that is reset to let the page shrink.
    s.kind = DGHost::PanelKind::TabPage;
    s.originalWidth = s.width;
    s.originalHeight = s.height;
    s.minWidth = 0;
    s.minHeight = 0;
    DGHost::ItemState* control = tabControl.State();
    // Without a matching tab the page remains a panel of its own: GetTabControl returns null and
    // GetTabItem 0.
    if (control == nullptr || !DGHost::InRange(tabItem, control->tabs.size())) {
        DGHost::Note(DGHost::Describe(s) + ": the tab control has no tab item " + std::to_string(tabItem));
        return;
    }
    s.tabControl = control;
    s.tabControlObject = &tabControl;
    DGHost::TabEntry& tab = control->tabs[static_cast<std::size_t>(tabItem) - 1];
    if (tab.page != nullptr)
        DGHost::Note(DGHost::Describe(s) + " replaces " + DGHost::Describe(tab.page->State()) + " on tab item " +
                     std::to_string(tabItem));
    // A replaced page lives on, but its destructor no longer finds itself in the list and so
    // leaves this entry alone.
    tab.page = this;
}

TabPage::~TabPage()
{
    if (DGHost::ItemState* control = State().tabControl)
        for (DGHost::TabEntry& tab : control->tabs)
            if (tab.page == this)
                tab.page = nullptr;
}

TabControl* TabPage::GetTabControl() const
{
    return State().tabControlObject;
}

// Searched anew each time, because inserting and deleting tabs shifts the positions.
std::int16_t TabPage::GetTabItem() const
{
    const DGHost::ItemState* control = State().tabControl;
    if (control == nullptr)
        return 0;
    for (std::size_t i = 0; i < control->tabs.size(); ++i)
        if (control->tabs[i].page == this)
            return static_cast<std::int16_t>(i + 1);
    return 0;
}

std::int16_t TabPage::GetOriginalWidth() const
{
    return State().originalWidth;
}

std::int16_t TabPage::GetOriginalHeight() const
{
    return State().originalHeight;
}

// The page starts at the control's top left corner, below the tab headers if there are any, and
// has its own size. A 200 x 100 page on a control at left 10, top 20 gets 10, 44, 210, 144; on a
// simple tab its top is 20.
Rect TabPage::GetRect() const
{
    const DGHost::PanelState& s = State();
    const Rect control = s.tabControl == nullptr ? Rect() : s.tabControl->rect;
    const auto top = static_cast<std::int16_t>(
        control.top + (s.tabControl == nullptr || s.tabControl->simpleTab ? 0 : DGHost::kTabHeaderHeight));
    return Rect(control.left, top, static_cast<std::int16_t>(control.left + s.width),
                static_cast<std::int16_t>(top + s.height));
}

FixPoint TabPage::GetFixPoint() const
{
    return State().fixPoint;
}

void TabPage::SetFixPoint(FixPoint fix)
{
    State().fixPoint = fix;
}

} // namespace DG
