#pragma once
// The maker's notification feed. Main thread only.
#include <functional>

namespace Core::Messages {

// Replaces the single change listener; an empty callable clears it.
void SetMessagesListener(std::function<void()> listener);
// Initialize: feed language, signature self-test, state and cached feed.
void InitMessages();

} // namespace Core::Messages
