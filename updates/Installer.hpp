#pragma once
// The installer into the other Archicad versions. Main thread only.
#include <cstdint>
#include <functional>

namespace Updates::Installer {

enum class InstallerState : std::int32_t {
    Idle = 0,
    Running = 1,
    Done = 2,
    NotNow = 3,
};

struct InstallerStatus {
    InstallerState state = InstallerState::Idle;
};

// Replaces the single change listener; an empty callable clears it.
void SetInstallerListener(std::function<void()> listener);
const InstallerStatus& GetInstallerStatus();
// Starts an install request that waited for the update check, once it has ended.
void ResumePendingInstall();

} // namespace Updates::Installer
