#include "updates/Updater.hpp"

#include "core/EventLog.hpp"

namespace Core {

namespace {
bool gQuitSeen = false;
}

void InitUpdater() {}

void NoteQuitEvent()
{
    gQuitSeen = true;
}

// Nothing is staged yet, so a seen Quit has nothing to swap either.
void SwapAtQuitAll()
{
    if (!gQuitSeen)
        LogEvent("Updater: FreeData without a Quit event: nothing swapped");
}

} // namespace Core
