/*
 * Connects the tool to the host: Start subscribes two handlers to the hub, and Stop removes them
 * again. The handlers keep the shared ToolState in step with the open project and pass changes on
 * to the current page, which they fetch anew for each event because there may be none. While the
 * standalone add-on is active, Start subscribes nothing, so neither handler is called on this
 * module's behalf.
 */
#include "brevane/BrevaneModule.hpp"

#include "brevane/BrevanePage.hpp"
#include "brevane/KeptWorkbook.hpp"
#include "brevane/ToolState.hpp"
#include "core/Hub.hpp"
#include "core/ToolTable.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/api/ApiTypes.hpp"
#include "host/api/ProjectInfoApi.hpp"
#include "resources/ResourceIds.hpp"

#include <new>
#include <vector>

namespace BRV {

namespace {

// New, NewAndReset, Open, Close, Quit and ReceiveChanges.
constexpr std::uint32_t kProjectEvents = 0x10067;

bool pausedForStandalone = false;
// The ids that Core::Subscribe gave out; Stop needs them to unsubscribe.
std::vector<std::uint32_t> subscriptionIds;

void OnProjectEvent(const Core::HubEvent& event)
{
    BRVToolState& state = ToolState();
    BRVPage* page = CurrentPage();
    switch (static_cast<std::uint32_t>(event.projectEvent)) {
    case APINotify_New:
    case APINotify_NewAndReset:
    case APINotify_Open:
        state.projectOpen = true;
        // The column choice and the last document run belong to the project before, so they are
        // dropped. Received changes enter below this point and keep both, since the project stays
        // the same.
        state.manualColumn = -1;
        state.lastDocuments = DocumentRun{};
        [[fallthrough]];
    case APINotify_ReceiveChanges:
        if (page != nullptr && page->IsActive()) {
            page->Reload();
        }
        break;
    case APINotify_Close:
    case APINotify_Quit:
        state.projectOpen = false;
        // Clearing also reaches a page that isn't active, unlike the reload above, so it doesn't
        // go on showing a closed project.
        if (page != nullptr) {
            page->ClearProjectOnPage();
        }
        break;
    default: break;
    }
}

void OnProjectInfoLockChanged(const Core::HubEvent& event)
{
    BRVPage* page = CurrentPage();
    if (!ToolState().projectOpen || page == nullptr || !page->IsActive()) {
        return;
    }
    GS::Guid lockable;
    // The event tells of a lock change by guid only, so the guid of the project info set is looked
    // up to compare. A failed lookup gives the null guid.
    if (ACAPI_Teamwork_FindLockableObjectSet(GS::UniString::FromUtf8("ProjectInfo"), &lockable) != NoError) {
        lockable = GS::Guid();
    }
    // The test against the null guid keeps a failed lookup from matching an event whose own guid
    // is null.
    if (lockable != GS::Guid() && event.guid == lockable) {
        page->OnReservationChanged();
    }
}

class ModuleImpl final : public UiKit::Module {
public:
    std::int16_t Id() const override { return Core::Brevane; }
    std::int16_t IconId() const override { return Resources::kBrevaneIcon; }
    bool StandaloneIndex(UiKit::LegacyKind& kind) const override
    {
        kind = UiKit::LegacyKind::Brevane;
        return true;
    }
    void Start() override
    {
        // The base's verdict is the legacy scan's: the former standalone
        // add-on found and not switched off at start-up. The palette asks the
        // base again on its re-checks, as for the other tools.
        if (IsPausedForStandalone()) {
            pausedForStandalone = true;
            LogBRV("paused, the standalone Brevane is active");
            return;
        }
        pausedForStandalone = false;
        subscriptionIds.push_back(Core::Subscribe(Core::HubEventKind::Project, kProjectEvents, "BRV", &OnProjectEvent));
        subscriptionIds.push_back(Core::Subscribe(Core::HubEventKind::LockChange, 0, "BRV", &OnProjectInfoLockChanged));
    }
    void Stop() override
    {
        for (const std::uint32_t id : subscriptionIds) {
            Core::Unsubscribe(id);
        }
        // Emptied so that a second Stop doesn't unsubscribe the same ids again and a later Start
        // begins with a fresh list.
        subscriptionIds.clear();
        DropKeptBook();
    }
    UiKit::Page* CreatePage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem) override
    {
        // Gives null instead of throwing when there is no memory for the page, so the caller has
        // to test the result.
        return new (std::nothrow) BRVPage(host, tabControl, tabItem);
    }
};

} // namespace

UiKit::Module& BrevaneModuleInstance()
{
    // Built on the first call and kept until the program ends; callers get a reference and must
    // not delete it.
    static ModuleImpl instance;
    return instance;
}

} // namespace BRV
