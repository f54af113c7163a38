#pragma once
// The installer into the other Archicad versions. Main thread only.
#include <cstdint>
#include <functional>

namespace Updates::Installer {

struct InstallerStatus {
    std::int32_t state = 0; // 0 idle, 1 running, 2 done, 3 not now
};

// Replaces the single change listener; an empty callable clears it.
void SetInstallerListener(std::function<void()> listener);
const InstallerStatus& GetInstallerStatus();
// Starts an install request that waited for the update check, once it has ended.
void ResumePendingInstall();

} // namespace Updates::Installer
