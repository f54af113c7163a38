#pragma once
// A file's attribute bits in the Windows numbering (0x1000 offline, 0x40000
// recall on open, 0x400000 recall on data access, ...).
#include <cstdint>
#include <filesystem>
#include <optional>

namespace Platform {

// The attribute bits of `path`; nothing when they can't be read. On POSIX an
// existing file gives 0x80 (normal) or 0x10 (directory), and bits of its
// stand-in marker: a file named "<path>:attributes" beside it whose text is
// the bits to add, in hex ("0x401000" for an online-only cloud placeholder).
std::optional<std::uint32_t> FileAttributes(const std::filesystem::path& path);

// Writes the stand-in marker of `path` with `bits`; 0 removes it. False when it
// can't be written.
bool SetStandInFileAttributes(const std::filesystem::path& path, std::uint32_t bits);

// True when `unixMode`, a Unix file mode (as zip archives record it in the
// upper half of an entry's external attributes), is a symbolic link's.
bool IsLinkMode(std::uint32_t unixMode);

} // namespace Platform
