#pragma once
// Whole-file reading and writing. Paths are UTF-8 text.
#include <string>

namespace Core {

// Every byte of the file into `out`, true. False when the file can't be opened
// or a read fails part-way; `out` is then unchanged.
bool ReadWholeFile(const std::string& path, std::string& out);

// Replaces the file at `path` with `text` through a temporary file in the same
// folder, unique to this writer, created exclusively, flushed to the device and
// renamed over `path`. True when the file now holds exactly `text`; on failure
// the old file is whole and no temporary file is left behind.
bool WriteFileAtomic(const std::string& path, const std::string& text);

} // namespace Core
