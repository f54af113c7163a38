#pragma once
// The one place that knows every component: it hands the shell the tool
// modules and connects the palette and the module base to the legacy scan,
// the update road and the message feed, which the shell does not include.

namespace Src {

// Main thread; before anything asks the shell for a module or builds the
// palette. Calling it again changes nothing.
void WireComponents();

} // namespace Src
