#pragma once
// The update check: the add-on's one answer to whether a newer release is
// offered. Main thread only.
#include <cstdint>
#include <functional>

namespace Updates::UpdateCheck {

enum class UpdateCheckState : std::int32_t {
    NotChecked = 0,
    Checking = 1,
    Checked = 2,
    Failed = 3,
};

struct UpdateStatus {
    UpdateCheckState state = UpdateCheckState::NotChecked;
};

// Replaces the single change listener; an empty callable clears it.
void SetUpdateCheckListener(std::function<void()> listener);
const UpdateStatus& GetUpdateStatus();
// True when the check has an answer and it offers a newer version.
bool IsUpdateAvailable();
// Initialize: the cached answer, and a check when it is a day old or missing.
void InitUpdateCheck();

// Tests: the answer IsUpdateAvailable gives.
void SetUpdateAvailableForTesting(bool available);

} // namespace Updates::UpdateCheck
