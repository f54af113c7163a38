#pragma once
// The add-on's files in an Add-Ons folder: the installed copy, a new copy on its
// way in, and the retired copies it replaced; the helpers that read, test, swap
// and prune them in any folder (they keep no state; any thread), and this
// Archicad's installed state (main thread only).
#include "platform/LockFile.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Updates {

struct InstalledCopy {
    bool found = false;               // "TALVERO-One.apx" is a regular file there (not a link)
    std::string version;              // its version; empty when not found or not readable
    bool newCopyPresent = false;      // "TALVERO-One.new" is there (as anything)
    std::vector<std::string> retired; // versions of the retired copies, newest first
};

std::filesystem::path InstalledCopyPath(const std::filesystem::path& folder);
std::filesystem::path NewCopyPath(const std::filesystem::path& folder);
// "TALVERO-One <version>.retired"; empty when the version is not a version text.
std::string RetiredFileName(std::string_view version);
std::filesystem::path RetiredCopyPath(const std::filesystem::path& folder, std::string_view version);
bool ParseRetiredFileName(std::string_view name, std::string* version = nullptr);
// Four groups of one to four decimal digits.
bool IsVersionText(std::string_view text);

InstalledCopy InstalledCopyInfo(const std::filesystem::path& folder);
// The file's version when its version block reads and names this add-on; else empty.
std::string AddOnFileVersion(const std::filesystem::path& file);
bool InstalledCopyMatches(const std::filesystem::path& folder, std::string_view sha256);
// The write test: the folder takes a new file, and its installed copy may be
// renamed or removed by this process.
bool IsFolderWritable(const std::filesystem::path& folder);
// The folder takes a new file but its installed copy may not be renamed or
// removed: another program holds it open without sharing deletion.
bool IsInstalledCopyHeld(const std::filesystem::path& folder);
// Renames, replacing an existing target in one step (never removing it first);
// on failure false and the system's message.
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// One swap at a time in an Add-Ons folder, among all processes: the lock file
// "TALVERO-One.lock" there, held for the scope. Waits up to `wait` for another
// holder; Held() is false when it did not get it (or the folder takes no file).
class AddOnsFolderLock {
public:
    AddOnsFolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    bool Held() const { return lock_.Held(); }

private:
    Platform::LockFile lock_;
};

// What a swap under way has written down before its first change to the
// folder ("TALVERO-One.swap": kind|from|to|sha256): "install" (the new copy
// TALVERO-One.new, of that SHA-256, in place of `from`) or "goback" (the
// retired copy of `to` in place of `from`). Removed when the swap has ended.
// ReplaceInstalledCopy's record holds only the retired name the installed
// copy took, between its two renames.
struct SwapRecord {
    std::string kind;
    std::string from;
    std::string to;
    std::string sha256; // "install" only
};
std::filesystem::path SwapRecordPath(const std::filesystem::path& folder);
std::optional<SwapRecord> ReadSwapRecord(const std::filesystem::path& folder);

// The two swaps. Each keeps the installed copy under its retired name (a link
// or a copy) and then renames the other copy over it, so the folder holds an
// installed copy throughout; where the system refuses to replace the installed
// copy, it is renamed away first and put back when the other can't follow.
// The caller holds the folder's AddOnsFolderLock.
//
// The Go Back swap: the retired copy of `goBack` in place of the installed
// `installed`, which is retired. Empty on success, else the reason.
std::string SwapAtQuit(const std::filesystem::path& folder, std::string_view installed, std::string_view goBack);
// The staged file in place of the installed `installed` (retired), checked
// against `expectedSha256` on its way. Empty on success, else the reason. The
// folder ends with exactly the old or exactly the new installed copy; when
// even putting the old copy back fails, both files stay (the old one retired,
// the new one as TALVERO-One.new) with the swap record, for FinishInterruptedSwap.
std::string InstallStagedCopy(const std::filesystem::path& folder, const std::filesystem::path& stagedPath,
                              std::string_view expectedSha256, std::string_view installed);

// What FinishInterruptedSwap did (`done`) and what it could not (`problem`);
// both empty when the folder held no interrupted swap.
struct SwapRepair {
    std::string done;
    std::string problem;
    std::string LogText() const;
};
// A swap stopped halfway (a killed process, or every rename refused), told by
// the swap record and the files it left: an install whose checked new copy is
// there is finished, else undone; a Go Back whose retired copy is there is
// finished, else undone. Without a record, a folder without its installed copy
// gets the new copy (or else the newest retired copy) in its place. The caller
// holds the folder's AddOnsFolderLock.
SwapRepair FinishInterruptedSwap(const std::filesystem::path& folder);

// `incoming` (a file in the folder) in place of the installed copy of version
// `installed`, which is kept as its retired copy: copied to the retired name,
// then replaced by `incoming` in one rename, so the folder always has its
// installed copy. Where that rename is refused (a file in use), the two renames
// of a swap, with the swap's record beside them. Empty on success, else why.
std::string ReplaceInstalledCopy(const std::filesystem::path& folder, const std::filesystem::path& incoming,
                                 std::string_view installed);

// What a swap stopped halfway (the process ended) left in a folder, and how the
// next run settles it.
struct SwapLeftover {
    std::string putBack;       // the file to take the missing installed copy's place
                               // ("TALVERO-One.new" or a retired name); empty: none
    std::string version;       // the installed copy's version once settled
    bool removeNew = false;    // a "TALVERO-One.new" beside the installed copy
    bool removeRecord = false; // the swap's record
    bool finishes = false;     // putBack finishes the swap (else it undoes it)
    bool Any() const { return !putBack.empty() || removeNew || removeRecord; }
};
// A missing installed copy is finished from a readable new copy when the
// swap's record (or a retired copy) shows that the installed copy was renamed
// away, else undone from the retired copy the record names; a new copy beside
// an installed one is the rest of a swap that never began.
SwapLeftover FindSwapLeftover(const std::filesystem::path& folder);
// Settles it (in a folder this process may change). Empty on success, else
// why; `done` tells what was done.
std::string SettleSwapLeftover(const std::filesystem::path& folder, const SwapLeftover& leftover, std::string& done);

std::vector<std::string> RetiredCopiesToRemove(const std::vector<std::string>& retired, std::string_view keep,
                                               std::string_view installed);
void DeleteRetiredCopies(const std::filesystem::path& folder, const std::vector<std::string>& versions);
void SortVersionsNewestFirst(std::vector<std::string>& list);
// Joined with ", "; "none" when empty.
std::string JoinVersions(const std::vector<std::string>& list);

// This Archicad's installed state (main thread).
void InitInstalledState();
void RefreshInstalledState();
std::string RunningVersion();
std::string InstalledVersion();
std::string OwnAddOnsFolder(); // UTF-8
const std::vector<std::string>& RetiredVersions();
bool HasRetiredCopy(std::string_view version);
bool UpdatesBySelfFlag();
std::filesystem::path OwnAddOnsFolderPath();

// Tests: the rename every helper uses (an empty function restores the system's),
// so that a refused rename can be played; and the Add-Ons folder of the state.
using RenameFunction = std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)>;
void SetRenameForTesting(RenameFunction rename);
// Tests: called after each file-changing step of ReplaceInstalledCopy and of
// SettleSwapLeftover, with the step's name (a test may end the process there).
void SetSwapStepForTesting(std::function<void(std::string_view)> step);
// A file-changing step of a swap done elsewhere, for that hook.
void NoteSwapStep(std::string_view step);
void SetAddOnsFolderForTesting(std::filesystem::path folder);
// Tests: called with the step's name before every change a swap or its repair
// makes to a folder (an empty function: none).
void SetSwapStepHookForTesting(std::function<void(std::string_view step)> hook);

} // namespace Updates
