#pragma once
// The session-script commands that act on the add-on's palette and dialogs
// as a user would: dock, resize, theme, clicks, keys, typing, snapshots and
// the expectations on items and panels.
#include "hostsim/SessionScript.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace HostSim {

extern const char* const kDialogStepsFormat;

bool IsDialogVerb(std::string_view verb);
// Why the arguments are wrong; empty when they are right.
std::string CheckDialogStep(const SessionStep& step);

struct StepOutcome {
    bool done = false;
    std::string text; // what came back, or why the step could not be done
};
// Snapshots go into `outputFolder`.
StepOutcome RunDialogStep(const SessionStep& step, const std::filesystem::path& outputFolder);

} // namespace HostSim
