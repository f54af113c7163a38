#include "messages/Messages.hpp"

namespace Messages {

namespace {
std::function<void()> gListener;
std::int32_t gUnread = 0;
} // namespace

void SetMessagesListener(std::function<void()> listener)
{
    gListener = std::move(listener);
}

// Nothing is read yet.
void InitMessages() {}

// No feed is fetched yet.
void CheckMessagesDaily() {}

void RetryDailyCheck() {}

std::int32_t UnreadMessageCount()
{
    return gUnread;
}

void SetUnreadMessageCountForTesting(std::int32_t count)
{
    gUnread = count;
}

} // namespace Messages
