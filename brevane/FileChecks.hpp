#pragma once
// Two questions about a path before a file is opened. Paths are UTF-8.
#include <string>

namespace BRV {

// True when a file or folder is at the path; false for an empty path or when the
// file system can't tell.
bool PathExists(const std::string& path);

// True when the file's attributes can be read and mark a cloud placeholder whose
// content is not on the computer (offline, recall on open or on data access).
bool IsOnlineOnly(const std::string& path);

} // namespace BRV
