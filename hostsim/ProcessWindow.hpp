#pragma once
// The host's process window: opened with a title and a number of phases,
// moved on phase by phase with a text, closed; the scripted user can press its
// Cancel when it reaches a given phase. Main thread only.
#include "host/api/ApiTypes.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

struct ProcessWindowState {
    bool open = false;
    std::string title;
    std::int32_t phases = 0;
    std::vector<std::string> shown; // the texts of the phases shown, in order, since it opened
    std::int32_t opened = 0;        // how many times it was opened
    bool cancelled = false;
    // The user presses Cancel once the window has shown this many phases
    // (0: as soon as it opens); -1: never.
    std::int32_t cancelAtPhase = -1;
    // Every window's lines, "title: n of m: text", for the session's outputs.
    std::vector<std::string> log;
};

ProcessWindowState& TheProcessWindow();

// The host's entry (recorded as "ProcessWindow(code)"; it can be made to fail).
GSErrCode ProcessWindowCall(std::int32_t code, const GS::UniString* text, const std::int32_t* count);

} // namespace HostSim
