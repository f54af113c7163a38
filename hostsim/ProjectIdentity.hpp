#pragma once
// The open project's autotexts in the stand-in host: entries of (label, key,
// value) by kind. Kinds 1 and 2 come from Project Info (hostsim/ProjectInfo.hpp)
// unless a test gives that kind its own entries here.
#include "host/api/ApiTypes.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace HostSim {

struct AutoText {
    std::string label;
    std::string key;
    std::string value;
};

// Autotexts a test sets in place of Project Info's; kind -> entries in order.
std::map<std::int32_t, std::vector<AutoText>>& ProjectAutoTexts();

// The host's entry (recorded as "GetAutoTexts(kind)"; it can be made to fail).
// An unknown kind answers APIERR_BADPARS.
GSErrCode GetAutoTexts(std::vector<std::vector<GS::UniString>>* out, std::int32_t kind);

} // namespace HostSim
