#pragma once
// The updater: replaces the add-on's own file when the host quits. Main thread only.

namespace Core {

// Initialize: the updater's paths and marker files.
void InitUpdater();
// The host's Quit was seen; without it SwapAtQuitAll swaps nothing.
void NoteQuitEvent();
// FreeData: the swap at quit.
void SwapAtQuitAll();

} // namespace Core
