#pragma once
// The installer into the other Archicad versions: puts the add-on of the
// current signed release into the other Archicads found on this computer,
// updates their older copies, and does Go Back in this Archicad when its
// Add-Ons folder needs an administrator. One request at a time, run as a job
// on the worker; its outcome is published here for the Home page. Main thread.
#include "updates/InstallerJob.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Updates::Installer {

enum class InstallerState : std::int32_t {
    Idle = 0,
    Running = 1,
    Done = 2,
    NotNow = 3,
};

struct InstallerStatus {
    InstallerState state = InstallerState::Idle;
    InstallKind kind = InstallKind::Install;
    std::string version;
    std::vector<int> versions; // majors the job succeeded in, in job order
    std::string message;
};

// Replaces the single change listener; an empty callable clears it.
void SetInstallerListener(std::function<void()> listener);
const InstallerStatus& GetInstallerStatus();
// Runs `kind` at once when a check runs or the update answer is fresh (600 s),
// else waits for a new check first.
void RequestInstall(InstallKind kind, const std::string& reason);
// Starts an install request that waited for the update check, once it has ended.
void ResumePendingInstall();
// Home's Install Now (update) and install in the other Archicads.
void InstallNow();
void InstallInOtherArchicads();
// The updater's Go Back when this Archicad's folder is not writable.
void StartGoBack(const std::string& version);
// The majors whose copy is older than the signed release, ascending.
std::vector<int> ArchicadsToUpdate();
// "Archicad 27", "Archicad 27 and 28", "Archicad 27, 28 and 29"; empty for none.
std::string JoinArchicadVersions(const std::vector<int>& majors);

// Tests: the status and the pending request back to load state.
void ResetInstallerForTesting();

} // namespace Updates::Installer
