#pragma once
// The host's light and dark appearance, and the notifier that tells
// subscribers when it changes.
#include <cstddef>
#include <functional>
#include <vector>

namespace DG {

// Handlers by target; a target subscribes once (a second Subscribe replaces
// its handler). Main thread only.
class EventNotifier {
public:
    void Subscribe(const void* target, std::function<void()> handler);
    void Unsubscribe(const void* target);
    bool IsSubscribed(const void* target) const;
    std::size_t SubscriberCount() const { return handlers_.size(); }
    // Calls every handler, in subscription order.
    void Notify() const;

private:
    struct Entry {
        const void* target;
        std::function<void()> handler;
    };
    std::vector<Entry> handlers_;
};

class AppearanceManager {
public:
    // Notified after the host switched between light and dark.
    static EventNotifier onAppearanceChanged;
    static bool IsDarkMode();
};

bool IsDarkMode();

} // namespace DG
