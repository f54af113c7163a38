#include "messages/Messages.hpp"

namespace Core::Messages {

namespace {
std::function<void()> gListener;
}

void SetMessagesListener(std::function<void()> listener)
{
    gListener = std::move(listener);
}

// Nothing is read yet.
void InitMessages() {}

} // namespace Core::Messages
