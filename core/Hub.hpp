#pragma once
// The event hub: owns the add-on's five host notification handlers, turns each
// notification into one HubEvent and forwards it to the subscribers of its kind,
// then to the one observer (the palette). Logs what arrived and who received it;
// runs of selection and new-element events become one summary line.
// Main thread only; no locks.
#include "host/gs/Guid.hpp"

#include <cstdint>
#include <functional>

namespace Core {

// Event kinds.
constexpr std::int32_t kHubProject = 0;
constexpr std::int32_t kHubSelection = 1;
constexpr std::int32_t kHubNewElement = 2;
constexpr std::int32_t kHubViewOpened = 3;
constexpr std::int32_t kHubLockChange = 4;

// The project events the hub asks the host for (the union of the named codes).
constexpr std::uint32_t kHubProjectEventMask = 0x190067;

struct HubEvent {
    std::int32_t kind = 0;
    std::int32_t projectEvent = 0; // the host's project-event code for kind 0; 1 for every other kind
    std::int32_t param = 0;        // the project event's parameter (kind 0)
    GS::Guid guid;                 // the element, view item or reserved object; null for kind 0
    std::int16_t owner = 0;        // the owner value of a reservation change (kind 4)
    std::int32_t elementEvent = 0; // the host's element notification code (kind 2)
    std::int32_t elementType = 0;  // the new element's type (kind 2)
};

using HubCallback = std::function<void(const HubEvent&)>;

// Appends a subscription and returns its id (1, 2, ...; never reused). For kind 0
// the callback gets the project events with a bit in projectMask; the mask is
// ignored for other kinds. A null name is kept as "?".
std::uint32_t Subscribe(std::int32_t kind, std::uint32_t projectMask, const char* name, HubCallback callback);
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
const char* HubKindName(std::int32_t kind);

// Forwards one event to the matching subscribers and the observer, and logs it.
void DispatchHubEvent(const HubEvent& event);

// Tests: the monotonic clock (nanoseconds) the burst summaries read; an empty
// function restores the steady clock.
void SetHubClockForTesting(std::function<std::int64_t()> nowNs);
// Tests: forgets subscriptions, observer and burst records (the id counter keeps
// counting, as ids are never reused).
void ResetHubForTesting();

} // namespace Core
