#pragma once
#include "core/Text.hpp"
// Small texts and checks about the DXF files Terranel lists: a path's file
// name, whether a path names a regular file, and a date told relative to
// today. UTF-8.
#include <cstdint>
#include <string>

namespace TRN {

using Core::FileNameOfPath;

// True when `path` names an existing regular file, following symbolic links.
// False for a folder, a missing path, a path that is not valid UTF-8 and any
// error.
bool IsRegularFile(const std::string& path);

// "today", "yesterday", "3 Mar" or "28 Dec 2024" (the year only when it is not
// the current one) for `time` in seconds since 1970 UTC, in local time; with
// `withClock` followed by " hh:mm". Empty for a time below 1 or one that has
// no local time.
std::string FormatRelativeDate(std::int64_t time, bool withClock);

} // namespace TRN
