#pragma once
// The event hub: owns the add-on's five host notification handlers, turns each
// notification into one HubEvent and forwards it to the subscribers of its kind,
// then to the one observer (the palette). Logs what arrived and who received it;
// runs of selection and new-element events become one summary line (timed on
// the steady clock of platform/).
// Main thread only; no locks.
#include "host/gs/Guid.hpp"

#include <cstdint>
#include <functional>

namespace Core {

// Event kinds, one for each host handler, in the order they are installed.
enum class HubEventKind : std::int32_t {
    Project = 0,
    Selection = 1,
    NewElement = 2,
    ViewOpened = 3,
    LockChange = 4, // a Teamwork reservation change
};

// The project events the hub asks the host for (the union of the named codes).
constexpr std::uint32_t kHubProjectEventMask = 0x190067;

struct HubEvent {
    HubEventKind kind = HubEventKind::Project;
    std::int32_t projectEvent = 0; // the host's project-event code for Project; 1 for every other kind
    std::int32_t param = 0;        // the project event's parameter (Project)
    GS::Guid guid;                 // the element, view item or reserved object; null for Project
    std::int16_t owner = 0;        // the owner value of a reservation change (LockChange)
    std::int32_t elementEvent = 0; // the host's element notification code (NewElement)
    std::int32_t elementType = 0;  // the new element's type (NewElement)
};

using HubCallback = std::function<void(const HubEvent&)>;

// Appends a subscription and returns its id (1, 2, ...; never reused). For
// Project the callback gets the project events with a bit in projectMask; the
// mask is ignored for other kinds. A null name is kept as "?".
std::uint32_t Subscribe(HubEventKind kind, std::uint32_t projectMask, const char* name, HubCallback callback);
// Removes the subscription with that id; an unknown id changes nothing.
void Unsubscribe(std::uint32_t id);

// Registers the five host handlers and logs "Hub installed: ..." with their results.
void InstallHub();
// Flushes the burst summaries, removes the five handlers, clears the
// subscriptions and the observer.
void UninstallHub();

// Replaces the observer, which sees every event after the subscribers.
void SetHubObserver(HubCallback observer);

// The name of a project-event code ("Quit", ...); "other" for codes not asked for.
const char* ProjectEventName(std::uint32_t code);
// The log name of an event kind ("project", ...); "?" for other values.
const char* HubKindName(HubEventKind kind);

// Forwards one event to the matching subscribers and the observer, and logs it.
void DispatchHubEvent(const HubEvent& event);

// Tests: forgets subscriptions, observer and burst records (the id counter keeps
// counting, as ids are never reused).
void ResetHubForTesting();

} // namespace Core
