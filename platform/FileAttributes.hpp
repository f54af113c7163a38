#pragma once
// A file's attribute bits in the Windows numbering (0x1000 offline, 0x40000
// recall on open, 0x400000 recall on data access, ...).
#include <cstdint>
#include <filesystem>
#include <optional>

namespace Platform {

// The attribute bits of `path`; nothing when they can't be read. On POSIX a file
// is never a cloud placeholder: an existing file gives 0x80 (normal) or 0x10
// (directory).
std::optional<std::uint32_t> FileAttributes(const std::filesystem::path& path);

} // namespace Platform
