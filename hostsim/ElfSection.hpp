#pragma once
// Reads one named section out of a 64-bit little-endian ELF file, the form of
// the add-on library here. The host finds an add-on's resources this way.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace HostSim {

// The bytes of section `name`; nullopt with a reason in `error` when the file
// can't be read, is no such ELF file, or has no such section.
std::optional<std::string> ReadElfSection(const std::filesystem::path& file, std::string_view name, std::string* error);

} // namespace HostSim
