/*
 * Passes host notifications to subscribers and an observer on one path: each host handler fills a
 * HubEvent and calls DispatchHubEvent, which runs the matching subscriptions in the order they
 * were made, logs the outcome and then calls the observer. Project, view and lock events get a log
 * line at once; selections and new elements are counted in a burst per kind and logged later as
 * one line. All of it works on the single HubState behind State(). Subscriptions don't depend on
 * InstallHub, but UninstallHub drops them, so they must be made again after it.
 */
#include "core/Hub.hpp"

#include "core/EventLog.hpp"
#include "host/api/AddOnApi.hpp"
#include "platform/Clock.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Core {
namespace {

struct HubSubscription {
    std::uint32_t id = 0;
    HubEventKind kind = HubEventKind::Project;
    std::uint32_t projectMask = 0;
    std::string name;
    HubCallback callback;
};

// A run of selection or new-element events, summarised in one line.
struct HubBurst {
    // 0 means no run is open; the times and names then mean nothing.
    std::uint32_t count = 0;
    std::int64_t firstAt = 0;
    std::int64_t lastAt = 0;
    std::string names; // the receivers text of the run's latest event
};

// Must match the number of HubEventKind values, which run from 0 without gaps: it sizes the arrays
// that IndexOf looks into.
constexpr std::int32_t kKindCount = 5;
// A run ends when the next event of its kind comes 2.001 seconds or more after the last one.
constexpr std::int64_t kBurstGapNs = 2'001'000'000;

// The per-kind arrays below hold the kinds in their order: the kind at an
// index, and the index of a kind.
HubEventKind KindAt(std::int32_t index)
{
    return static_cast<HubEventKind>(index);
}

std::size_t IndexOf(HubEventKind kind)
{
    return static_cast<std::size_t>(kind);
}

struct HubState {
    std::vector<HubSubscription> subscriptions;
    // The last id given out. Clearing the subscriptions leaves it alone, so an id kept from before
    // can't remove a newer subscription.
    std::uint32_t lastId = 0;
    HubCallback observer;
    std::array<HubBurst, kKindCount> bursts;
    std::array<GSErrCode, kKindCount> installResults{};
};

HubState& State()
{
    static HubState state;
    return state;
}

void FlushHubBurst(HubEventKind kind)
{
    HubBurst& burst = State().bursts[IndexOf(kind)];
    if (burst.count == 0)
        return;
    // Measured from first to last event, not to the time of logging: three selections at 0, 400
    // and 900 ms give "3 selection events in 900 ms", and a single event gives 0 ms.
    const std::int64_t ms = (burst.lastAt - burst.firstAt) / 1'000'000;
    LogEvent("Hub: " + std::to_string(burst.count) + " " + HubKindName(kind) +
             (burst.count == 1 ? " event" : " events") + " in " + std::to_string(ms) + " ms" + burst.names);
    burst = HubBurst{};
}

void FlushAllBursts()
{
    for (std::int32_t index = 0; index < kKindCount; ++index)
        FlushHubBurst(KindAt(index));
}

// Adds an event to the run of its kind. No timer closes a run: its line waits for a later event of
// the kind after the gap, for an event of a kind that isn't bundled, or for UninstallHub.
void NoteHubBurst(HubEventKind kind, const std::string& receivers)
{
    const std::int64_t now = Platform::SteadyNanoseconds();
    HubBurst& burst = State().bursts[IndexOf(kind)];
    // The old run must be written before the new event is counted, or the pause would fall inside
    // its duration.
    if (burst.count > 0 && now - burst.lastAt >= kBurstGapNs)
        FlushHubBurst(kind);
    if (burst.count == 0)
        burst.firstAt = now;
    ++burst.count;
    burst.lastAt = now;
    burst.names = receivers;
}

HubEvent EventOfKind(HubEventKind kind)
{
    HubEvent event;
    event.kind = kind;
    event.projectEvent = 1;
    return event;
}

// The five host handlers.

GSErrCode OnProjectEvent(API_NotifyEventID notifID, std::int32_t param)
{
    HubEvent event;
    event.kind = HubEventKind::Project;
    event.projectEvent = static_cast<std::int32_t>(notifID);
    event.param = param;
    DispatchHubEvent(event);
    return NoError;
}

// A selection or view event: the GUID of the host's record, when it passed one.
GSErrCode DispatchWithGuid(HubEventKind kind, const GS::Guid* guid)
{
    HubEvent event = EventOfKind(kind);
    if (guid != nullptr)
        event.guid = *guid;
    DispatchHubEvent(event);
    return NoError;
}

GSErrCode OnSelectionChange(const API_Neig* selElemNeig)
{
    return DispatchWithGuid(HubEventKind::Selection, selElemNeig != nullptr ? &selElemNeig->guid : nullptr);
}

GSErrCode OnNewElement(const API_NotifyElementType* elemType)
{
    HubEvent event = EventOfKind(HubEventKind::NewElement);
    if (elemType != nullptr) {
        event.guid = elemType->elemHead.guid;
        event.elementEvent = elemType->notifID;
        event.elementType = elemType->elemHead.type;
    }
    DispatchHubEvent(event);
    return NoError;
}

GSErrCode OnViewEvent(const API_NotifyViewEventType* viewEvent)
{
    return DispatchWithGuid(HubEventKind::ViewOpened, viewEvent != nullptr ? &viewEvent->itemGuid : nullptr);
}

GSErrCode OnLockChange(const GS::Guid& objectId, std::int16_t ownerId)
{
    HubEvent event = EventOfKind(HubEventKind::LockChange);
    event.guid = objectId;
    event.owner = ownerId;
    DispatchHubEvent(event);
    return NoError;
}

constexpr std::int32_t kViewEventFlags = 8;
constexpr std::int32_t kViewEventMap = 2;

// Registers the five handlers, or with `install` false removes them; the results
// in the order of the kinds.
std::array<GSErrCode, kKindCount> RegisterHandlers(bool install)
{
    // The initialisers of a braced list run from left to right, so the handlers are registered in
    // the order of the kinds and InstallHub can pair each result with KindAt(index).
    return {
        ACAPI_ProjectOperation_CatchProjectEvent(kHubProjectEventMask, install ? OnProjectEvent : nullptr),
        ACAPI_Notification_CatchSelectionChange(install ? OnSelectionChange : nullptr),
        ACAPI_Element_CatchNewElement(nullptr, install ? OnNewElement : nullptr),
        ACAPI_Notification_CatchViewEvent(kViewEventFlags, kViewEventMap, install ? OnViewEvent : nullptr),
        ACAPI_Notification_CatchLockableReservationChange(install ? OnLockChange : nullptr, nullptr),
    };
}

} // namespace

const char* HubKindName(HubEventKind kind)
{
    switch (kind) {
    case HubEventKind::Project: return "project";
    case HubEventKind::Selection: return "selection";
    case HubEventKind::NewElement: return "new element";
    case HubEventKind::ViewOpened: return "view opened";
    case HubEventKind::LockChange: return "lock change";
    }
    return "?";
}

const char* ProjectEventName(std::uint32_t code)
{
    // Compares the whole code, not single bits: 0x4 is "Open", but 0x5 is "other".
    switch (code) {
    case 0x1: return "New";
    case 0x2: return "NewAndReset";
    case 0x4: return "Open";
    case 0x20: return "Close";
    case 0x40: return "Quit";
    case 0x10000: return "ReceiveChanges";
    case 0x80000: return "ChangeWindow";
    case 0x100000: return "ChangeFloor";
    default: return "other";
    }
}

std::uint32_t Subscribe(HubEventKind kind, std::uint32_t projectMask, const char* name, HubCallback callback)
{
    HubState& state = State();
    HubSubscription subscription;
    subscription.id = ++state.lastId;
    subscription.kind = kind;
    subscription.projectMask = projectMask;
    subscription.name = name != nullptr ? name : "?";
    subscription.callback = std::move(callback);
    state.subscriptions.push_back(std::move(subscription));
    return state.lastId;
}

void Unsubscribe(std::uint32_t id)
{
    std::vector<HubSubscription>& list = State().subscriptions;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
            list.erase(it);
            return;
        }
    }
}

// An observer set by a subscriber's callback already sees the event in progress, since dispatch
// copies the observer after the subscribers have run; one set by the observer itself starts with
// the next event.
void SetHubObserver(HubCallback observer)
{
    State().observer = std::move(observer);
}

void InstallHub()
{
    HubState& state = State();
    state.installResults = RegisterHandlers(true);
    std::string line = "Hub installed:";
    for (std::int32_t index = 0; index < kKindCount; ++index) {
        line += " ";
        line += HubKindName(KindAt(index));
        line += "=";
        line += std::to_string(state.installResults[static_cast<std::size_t>(index)]);
    }
    LogEvent(line);
}

void UninstallHub()
{
    FlushAllBursts();
    (void)RegisterHandlers(false);
    HubState& state = State();
    state.subscriptions.clear();
    state.observer = nullptr;
}

void DispatchHubEvent(const HubEvent& event)
{
    HubState& state = State();
    std::string header = std::string("Hub: ") + HubKindName(event.kind);
    if (event.kind == HubEventKind::Project)
        header += std::string(" ") + ProjectEventName(static_cast<std::uint32_t>(event.projectEvent));

    // Subscriptions made or removed by a callback take effect from the next event.
    const std::vector<HubSubscription> subscriptions = state.subscriptions;
    std::string receivers;
    for (const HubSubscription& subscription : subscriptions) {
        if (subscription.kind != event.kind)
            continue;
        // A mask of 0x24 lets Open (0x4) and Close (0x20) through but not Quit (0x40); a mask of 0
        // lets nothing through.
        if (event.kind == HubEventKind::Project &&
            (subscription.projectMask & static_cast<std::uint32_t>(event.projectEvent)) == 0)
            continue;
        if (!subscription.callback)
            continue;
        // An exception must not leave through the host's handler or keep the event from the later
        // subscribers; the one that threw is missing from the receivers.
        try {
            subscription.callback(event);
        } catch (...) {
            LogEvent("Hub: subscriber " + subscription.name + " threw; skipped");
            continue;
        }
        receivers += receivers.empty() ? " -> " : ", ";
        receivers += subscription.name;
    }

    if (event.kind == HubEventKind::Selection || event.kind == HubEventKind::NewElement) {
        NoteHubBurst(event.kind, receivers);
    } else {
        // Open runs go to the log before this line, so that the log keeps the order of the events.
        FlushAllBursts();
        LogEvent(header + receivers);
    }

    // A copy: the observer may replace itself.
    const HubCallback observer = state.observer;
    if (observer) {
        try {
            observer(event);
        } catch (...) {
            // The observer's failures are its own.
        }
    }
}

void ResetHubForTesting()
{
    HubState& state = State();
    state.subscriptions.clear();
    state.observer = nullptr;
    // Open runs are dropped without a log line, unlike in UninstallHub.
    state.bursts = {};
    state.installResults = {};
}

} // namespace Core
