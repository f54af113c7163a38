#pragma once
// A hash of GS::Guid for the stand-in host's lookup tables.
#include "host/gs/Guid.hpp"

#include <cstddef>

namespace HostSim {

struct GuidHash {
    std::size_t operator()(const GS::Guid& guid) const
    {
        const auto w = guid.Words();
        return (static_cast<std::size_t>(w[0]) * 1000003u) ^ w[1] ^ (static_cast<std::size_t>(w[2]) << 7) ^ w[3];
    }
};

} // namespace HostSim
