#pragma once
// The project open in the host, as far as the add-on can see and change it.
// Grows with what the tools read and write; every change goes through the host
// calls, so that notifications fire as they do in the host.
#include "hostsim/ProjectGeolocation.hpp"

#include <string>

namespace HostSim {

struct ProjectModel {
    std::string name = "Untitled";
    bool open = true;
    ProjectGeolocation geolocation; // Project North and the Survey Point

    // The model as a JSON document (an object), ending in a line feed.
    std::string ToJson() const;
};

// `text` as a JSON string literal, quotes included.
std::string JsonQuote(const std::string& text);

} // namespace HostSim
