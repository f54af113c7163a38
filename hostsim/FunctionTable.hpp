#pragma once
// The host's function table, as the host hands it to the add-on. Every entry
// records the call in TheHost().record, answers a failure that was asked for,
// and otherwise does the host's work on TheHost().
#include "host/api/HostFunctionTable.hpp"

#include <cstdint>
#include <string>

namespace HostSim {

const HostFunctionTable& FunctionTable();

// How the record writes a few kinds of argument.
std::string FourCharText(std::int32_t code); // 'TvNr'
std::string HexText(std::uint32_t value);    // 0x3F7

} // namespace HostSim
