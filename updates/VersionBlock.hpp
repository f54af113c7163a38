#pragma once
// What an add-on file on disk is, without loading it: its SHA-256 and the facts
// of its Windows version resource, read straight from the bytes of the PE file.
// Nothing here runs code of the file, throws or logs; any thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Updates::UpdateCheck {

struct FileVersionInfo {
    std::string version;          // the fixed file info's file version "a.b.c.d"
    std::string internalName;     // the string "InternalName"
    std::string builtForArchicad; // the string "BuiltForArchicad"
    bool is64Bit = false;         // the COFF Machine is AMD64
};

// Files outside these sizes are not read.
constexpr std::uint64_t kMinPeFileBytes = 256;
constexpr std::uint64_t kMaxPeFileBytes = 268435456;

// True once the fixed file info was read from the bytes of a PE file (the strings
// may still be empty). `info` is reset first.
bool ReadVersionBlock(std::string_view bytes, FileVersionInfo& info);

// ReadVersionBlock over the whole file; false when it can't be read or its size
// lies outside the bounds above.
bool ReadFileVersion(const std::filesystem::path& path, FileVersionInfo& info);

// 64 lower-case hexadecimal digits of the file's SHA-256, read in 64 KiB blocks;
// empty when the file can't be opened or read, or when `cancel` (looked at
// before each block) turns true.
std::string FileSha256Hex(const std::filesystem::path& path, const std::atomic<bool>* cancel = nullptr);

// Empty when the file is exactly the release's build of the add-on for that
// Archicad major; else the first difference, in words. A `cancel` that turns
// true ends the hash early (the file then does not match).
std::string CheckStagedBuild(const std::filesystem::path& path, std::string_view releaseVersion,
                             std::string_view expectedSha256, std::int32_t archicadMajor,
                             const std::atomic<bool>* cancel = nullptr);

} // namespace Updates::UpdateCheck
