#include "updates/UpdateCheck.hpp"

namespace Updates::UpdateCheck {

namespace {
std::function<void()> gListener;
UpdateStatus gStatus;
bool gUpdateAvailable = false;
} // namespace

void SetUpdateCheckListener(std::function<void()> listener)
{
    gListener = std::move(listener);
}

const UpdateStatus& GetUpdateStatus()
{
    return gStatus;
}

bool IsUpdateAvailable()
{
    return gUpdateAvailable;
}

void SetUpdateAvailableForTesting(bool available)
{
    gUpdateAvailable = available;
}

// No check is made yet: the state stays "not checked".
void InitUpdateCheck() {}

} // namespace Updates::UpdateCheck
