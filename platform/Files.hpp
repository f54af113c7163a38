#pragma once
// File services: status (following symbolic links), a replacing rename, and the
// primitives of whole-file reading, exclusive creation and appending.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace Platform {

enum class FileKind {
    Missing,   // nothing there (or a symbolic link to nothing)
    Regular,   // a regular file
    Directory, // a directory
    Other,     // something else (device, pipe, socket); also the kind when `error` is set
};

struct FileStatus {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;      // bytes of a regular file; 0 otherwise
    std::int64_t modifiedNs = 0; // last modification, nanoseconds since 1970 (0 when missing)
    std::error_code error;       // set when the status could not be determined (not for "missing")

    bool Failed() const { return static_cast<bool>(error); }
    bool IsDirectory() const { return !Failed() && kind == FileKind::Directory; }
    bool IsRegular() const { return !Failed() && kind == FileKind::Regular; }
};

// Status of `path`, following symbolic links. A path that does not exist (or
// whose parent is not a directory) is Missing without an error; any other
// failure (a loop of links, no access, ...) sets `error`.
FileStatus GetFileStatus(const std::filesystem::path& path);

// True when something is at `path` itself (a dangling symbolic link counts).
bool EntryExists(const std::filesystem::path& path);

// Renames `from` to `to`, replacing `to` when it is a file. When the two are on
// different file systems (EXDEV) a regular file is copied next to `to` under a
// unique name, renamed over `to`, and `from` removed.
std::error_code ReplaceRename(const std::filesystem::path& from, const std::filesystem::path& to);

// Reads every byte of `path` into `out`. Any error, also one in the middle of
// reading, is a failure; `out` is changed only on success.
std::error_code ReadFileBytes(const std::filesystem::path& path, std::string& out);

// Creates `path`, which must not exist (exclusive creation), writes `data`,
// flushes it to the device and closes it. On any failure after creation the file
// is removed again. Returns std::errc::file_exists when the name is taken.
std::error_code CreateFileExclusive(const std::filesystem::path& path, std::string_view data);

// Flushes what has been written to the existing file `path` to the device (for a
// file made by a copy or by another program, before it is renamed into place).
std::error_code FlushFileToDevice(const std::filesystem::path& path);

// Makes `to`, which must not exist, hold what the regular file `from` holds,
// leaving `from` as it is: a hard link where the file system takes one, else a
// copy written beside `to` under a name of its own, flushed and renamed to `to`.
// (On Windows always the copy: a link to a loaded module could not be removed
// while the module stays loaded.)
std::error_code KeepCopyOf(const std::filesystem::path& from, const std::filesystem::path& to);

// The write test of a folder: `probe`, which must not exist, is created there for
// this process alone and removed at once; then `file`, when it exists, must be one
// this process may rename or remove (Windows: it opens with DELETE access while
// sharing everything; POSIX: the folder's write right, which the probe showed,
// decides).
bool PassesWriteTest(const std::filesystem::path& probe, const std::filesystem::path& file);

// Appends `data` to `path` (created when missing) with one open, write, close.
std::error_code AppendToFile(const std::filesystem::path& path, std::string_view data);

// Removes the file `path` (not a directory); errors ignored.
void RemoveFile(const std::filesystem::path& path);

// The current process's id.
std::uint64_t ProcessId();

// A path comes to these functions as a path, never as text: on Windows a
// narrow text becomes a path in the system's narrow code page, not as UTF-8,
// so a caller holding UTF-8 converts it itself (Core::Utf8ToPath).
template <class Text>
concept NarrowPathText = std::is_same_v<Text, std::string>;
template <NarrowPathText Text>
void GetFileStatus(const Text&, auto&&...) = delete;
template <NarrowPathText Text>
void EntryExists(const Text&, auto&&...) = delete;
template <NarrowPathText Text>
void ReadFileBytes(const Text&, auto&&...) = delete;
template <NarrowPathText Text>
void CreateFileExclusive(const Text&, auto&&...) = delete;
template <NarrowPathText Text>
void FlushFileToDevice(const Text&, auto&&...) = delete;
template <NarrowPathText Text>
void AppendToFile(const Text&, auto&&...) = delete;
template <NarrowPathText Text>
void RemoveFile(const Text&, auto&&...) = delete;

} // namespace Platform
