#pragma once
// The add-on's event log: events.log (and one older generation, events.old.log)
// in the product's data folder. Main thread only; one open-append-close per line.
#include <cstdint>
#include <ctime>
#include <string>

namespace Core {

// Appends "<local time> [AC30] <text>\n", the control characters of `text`
// written out (EscapeControlCharacters of Text.hpp). Never reports a failure.
void LogEvent(const std::string& text);

// The folder of events.log, as UTF-8 text.
std::string EventLogFolder();

// events.log is rotated to events.old.log before a line when it is larger than this.
constexpr std::uint64_t kEventLogRotationBytes = 0x200000;

// The line LogEvent writes for `text` at `when` (local time).
std::string FormatEventLine(std::time_t when, const std::string& text);

} // namespace Core
