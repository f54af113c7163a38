#pragma once
// The add-on's event log: events.log (and one older generation, events.old.log)
// in the product's data folder. Main thread only; one open-append-close per line.
#include <string>

namespace Core {

// Appends "<local time> [AC30] <text>\n". Never reports a failure.
void LogEvent(const std::string& text);

// The folder of events.log, as UTF-8 text.
std::string EventLogFolder();

} // namespace Core
