#pragma once
// The maker's notification feed. Main thread only.
#include <cstdint>
#include <functional>

namespace Messages {

// Replaces the single change listener; an empty callable clears it.
void SetMessagesListener(std::function<void()> listener);
// Initialize: feed language, signature self-test, state and cached feed.
void InitMessages();
// The daily check of the feed, from the palette's refresh.
void CheckMessagesDaily();
// The palette's idle tick: a daily check put off while the worker was busy.
void RetryDailyCheck();
// Visible unread messages of the loaded feed; 0 without a feed.
std::int32_t UnreadMessageCount();
// Tests: the count UnreadMessageCount answers.
void SetUnreadMessageCountForTesting(std::int32_t count);

} // namespace Messages
