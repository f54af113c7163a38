/*
 * Keeps one handler for each target address and calls the handlers in the order their targets
 * first subscribed. Dark mode is read from the host at each question and not stored here, so both
 * ways of asking give the same answer.
 */
#include "host/dg/Appearance.hpp"

#include "hostsim/dg/Registry.hpp"

#include <algorithm>

namespace DG {

EventNotifier AppearanceManager::onAppearanceChanged;

void EventNotifier::Subscribe(const void* target, std::function<void()> handler)
{
    // A target that subscribes again keeps its place in the order and only its handler changes, so
    // one notification doesn't call it twice.
    for (Entry& entry : handlers_)
        if (entry.target == target) {
            entry.handler = std::move(handler);
            return;
        }
    handlers_.push_back(Entry{target, std::move(handler)});
}

void EventNotifier::Unsubscribe(const void* target)
{
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                   [target](const Entry& entry) { return entry.target == target; }),
                    handlers_.end());
}

bool EventNotifier::IsSubscribed(const void* target) const
{
    return std::any_of(handlers_.begin(), handlers_.end(),
                       [target](const Entry& entry) { return entry.target == target; });
}

void EventNotifier::Notify() const
{
    // A copy: a handler may unsubscribe while it runs; one that was
    // unsubscribed meanwhile is not called.
    const std::vector<Entry> entries = handlers_;
    for (const Entry& entry : entries)
        if (IsSubscribed(entry.target) && entry.handler)
            entry.handler();
}

bool AppearanceManager::IsDarkMode()
{
    return DGHost::DarkMode();
}

bool IsDarkMode()
{
    return DGHost::DarkMode();
}

} // namespace DG
