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

// A "sync-project-info" step calls the add-on's own command ('TvNr' version 1)
// with a parameter block: the workbook path, the column index and the column
// title, one a line (UTF-8). "generate-documents" and "resync-documents"
// call it with a block whose first line names the batch.
inline constexpr std::int32_t kSyncServiceId = FourCharCode("TvNr");
inline constexpr std::int32_t kSyncServiceVersion = 1;

bool IsInfoVerb(std::string_view verb);
// Why the arguments are wrong; empty when they are right.
std::string CheckInfoStep(const SessionStep& step);
// Relative workbook paths are taken from `scriptFolder`.
StepOutcome RunInfoStep(const SessionStep& step, const std::filesystem::path& scriptFolder);

} // namespace HostSim
