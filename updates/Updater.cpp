#include "updates/Updater.hpp"

#include "core/EventLog.hpp"

namespace Updates {

namespace {
bool gQuitSeen = false;
LastSwap gLastSwap;
} // namespace

void InitUpdater() {}

void NoteQuitEvent()
{
    gQuitSeen = true;
}

const LastSwap& GetLastSwap()
{
    return gLastSwap;
}

void SetLastSwapForTesting(LastSwap swap)
{
    gLastSwap = swap;
}

// Nothing is staged yet, so a seen Quit has nothing to swap either.
void SwapAtQuitAll()
{
    if (!gQuitSeen)
        Core::LogEvent("Updater: FreeData without a Quit event: nothing swapped");
}

} // namespace Updates
