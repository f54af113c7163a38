#pragma once
// Notes for the host's report window that are written once: recomputing the
// Terranel dialog does not repeat a note that is already there.
#include <string>

namespace TRN {

// Writes `text` to the report window (without opening it) unless it equals the
// last text written here. Main thread only.
void ReportOnce(const std::string& text);

} // namespace TRN
