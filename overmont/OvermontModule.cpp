/*
 * Connects the Overmont page to the host's events. Start subscribes four handlers with the hub,
 * and Stop removes them by the ids kept in the module. The handlers hold no page of their own:
 * each asks for the current one when an event arrives and copes with there being none. Selection,
 * element, window, floor and view events matter only to an active page, while a project change
 * reaches an inactive one too.
 */
#include "overmont/OvermontModule.hpp"

#include "core/EventLog.hpp"
#include "core/Hub.hpp"
#include "core/ToolTable.hpp"
#include "host/api/ApiTypes.hpp"
#include "overmont/OvermontPage.hpp"
#include "resources/ResourceIds.hpp"

#include <vector>

namespace OVT {

namespace {

// These are the same six events that OnProjectEvent handles; a new one has to be added both here
// and in its switch.
constexpr std::uint32_t kProjectMask = APINotify_New | APINotify_NewAndReset | APINotify_Open | APINotify_Close |
                                       APINotify_ChangeWindow | APINotify_ChangeFloor;

void OnSelectionEvent(const Core::HubEvent& /*event*/)
{
    OVTPage* page = CurrentOvtPage();
    if (page == nullptr || !page->IsActive())
        return;
    page->RereadStackIfChanged();
    page->UpdateSelectionCard();
}

void OnNewElementEvent(const Core::HubEvent& event)
{
    OVTPage* page = CurrentOvtPage();
    if (page == nullptr || !page->IsActive())
        return;
    // Event -2 has its own reread, 1 and 2 request the ordinary one, and other values are ignored.
    if (event.elementEvent == -2)
        page->RereadAfterDrawing();
    else if (event.elementEvent == 1 || event.elementEvent == 2)
        page->RequestReread(1);
}

void OnProjectEvent(const Core::HubEvent& event)
{
    OVTPage* page = CurrentOvtPage();
    switch (static_cast<std::uint32_t>(event.projectEvent)) {
    case APINotify_New:
    case APINotify_NewAndReset:
    case APINotify_Open:
    case APINotify_Close:
        // Cleared even when no page exists, because this state lives outside the page and would
        // otherwise carry over into the next project.
        UiState().inspecting = false;
        if (page != nullptr)
            page->OnProjectChanged();
        break;
    case APINotify_ChangeWindow:
    case APINotify_ChangeFloor:
        // Unlike a project change, a change of window or floor is dropped when the page is not
        // active.
        if (page != nullptr && page->IsActive())
            page->RequestReread(1);
        break;
    default: break;
    }
}

void OnViewOpenedEvent(const Core::HubEvent& /*event*/)
{
    OVTPage* page = CurrentOvtPage();
    if (page != nullptr && page->IsActive())
        page->RequestReread(1);
}

class ModuleImpl final : public UiKit::Module {
public:
    std::int16_t Id() const override { return Core::Overmont; }
    std::int16_t IconId() const override { return Resources::kOvermontIcon; }
    bool StandaloneIndex(UiKit::LegacyKind& kind) const override
    {
        kind = UiKit::LegacyKind::Overmont;
        return true;
    }
    void Start() override
    {
        // The legacy scan has run: the base's verdict is that of its record,
        // found and switched on at start-up.
        if (IsPausedForStandalone()) {
            Core::LogEvent("OVT: paused, the standalone Overmont is active");
            return;
        }
        subscriptions_.push_back(Core::Subscribe(Core::HubEventKind::Selection, 0, "OVT", &OnSelectionEvent));
        subscriptions_.push_back(Core::Subscribe(Core::HubEventKind::NewElement, 0, "OVT", &OnNewElementEvent));
        subscriptions_.push_back(Core::Subscribe(Core::HubEventKind::Project, kProjectMask, "OVT", &OnProjectEvent));
        subscriptions_.push_back(Core::Subscribe(Core::HubEventKind::ViewOpened, 0, "OVT", &OnViewOpenedEvent));
    }
    void Stop() override
    {
        for (const std::uint32_t id : subscriptions_)
            Core::Unsubscribe(id);
        // Forgetting the ids makes a second Stop harmless and lets a later Start begin with an
        // empty list.
        subscriptions_.clear();
    }
    UiKit::Page* CreatePage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem) override
    {
        return new OVTPage(host, tabControl, tabItem);
    }

private:
    std::vector<std::uint32_t> subscriptions_;
};

} // namespace

UiKit::Module& OvermontModuleInstance()
{
    // Built on the first call and shared by all later ones, so Start and Stop work on the same
    // list of subscriptions.
    static ModuleImpl instance;
    return instance;
}

} // namespace OVT
