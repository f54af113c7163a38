#pragma once
// The updater: replaces the add-on's own file when the host quits, with Go Back
// to the copy it replaced and Don't Install for versions the user declines; the
// marker files of the staging folder. Main thread only.
#include <chrono>
#include <string>
#include <string_view>

namespace Updates {

// The record of the last at-quit swap, read at start-up.
struct LastSwap {
    bool fresh = false; // a last-swap.txt record was found at this start
    bool done = false;  // that record says the swap was made (the same as ok)
    bool ok = false;    // the kind was exactly "self" or "admin"
    std::string from;
    std::string to;
    std::string error; // the reason of a failed swap

    LastSwap() = default;
    LastSwap(bool isFresh, bool wasDone) : fresh(isFresh), done(wasDone), ok(wasDone) {}
};

// A last-swap line "kind|from|to|time[|error]"; fresh is false.
LastSwap ParseLastSwap(std::string_view line);
// The first line of a file, trailing carriage returns and blanks removed; empty
// when it can't be read.
std::string ReadFirstLine(const std::string& path);
// One line and a line feed, written whole (a crash leaves the old file or the
// new one); failures are ignored.
void WriteOneLineFile(const std::string& path, const std::string& text);

// Initialize: the updater's paths and marker files.
void InitUpdater();
// The host's Quit was seen; without it SwapAtQuitAll swaps nothing.
void NoteQuitEvent();
// FreeData: the swap at quit.
void SwapAtQuitAll();
const LastSwap& GetLastSwap();

std::string GoBack();
std::string CancelGoBack();
void SetDontInstall(const std::string& version);
std::string GoBackCandidate();
std::string StagedVersion();
std::string GoBackVersion();
std::string DontInstallVersion();

// Tests: the record GetLastSwap answers; back to load state.
void SetLastSwapForTesting(LastSwap swap);
void ResetUpdaterForTesting();
// Tests: how long the swap at quit waits for another Archicad's swap.
void SetSwapLockWaitForTesting(std::chrono::milliseconds wait);

} // namespace Updates
