#pragma once
// The updater: replaces the add-on's own file when the host quits. Main thread only.

namespace Updates {

// The record of the last at-quit swap, read at start-up.
struct LastSwap {
    bool fresh = false; // a last-swap.txt record was found at this start
    bool done = false;  // that record says the swap was made
};

// Initialize: the updater's paths and marker files.
void InitUpdater();
// The host's Quit was seen; without it SwapAtQuitAll swaps nothing.
void NoteQuitEvent();
// FreeData: the swap at quit.
void SwapAtQuitAll();
const LastSwap& GetLastSwap();
// Tests: the record GetLastSwap answers.
void SetLastSwapForTesting(LastSwap swap);

} // namespace Updates
