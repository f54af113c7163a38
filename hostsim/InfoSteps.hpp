#pragma once
// The session-script commands that set up the open project's file, Project
// Info and Teamwork reservation, check a field, and call the add-on's Project
// Info sync service.
#include "hostsim/DialogSteps.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace HostSim {

extern const char* const kInfoStepsFormat;

// The add-on service a "sync-project-info" step calls: 'BvSy' version 1, its
// parameter block the workbook path, the column index and the column title,
// one a line (UTF-8).
inline constexpr std::int32_t kSyncServiceId = FourCharCode("BvSy");
inline constexpr std::int32_t kSyncServiceVersion = 1;

bool IsInfoVerb(std::string_view verb);
// Why the arguments are wrong; empty when they are right.
std::string CheckInfoStep(const SessionStep& step);
// Relative workbook paths are taken from `scriptFolder`.
StepOutcome RunInfoStep(const SessionStep& step, const std::filesystem::path& scriptFolder);

} // namespace HostSim
