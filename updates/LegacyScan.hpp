#pragma once
// The tools' former standalone add-ons. Each of Terranel, Overmont and
// Brevane once shipped as an add-on of its own; while that add-on is installed,
// switched on and loaded, the tool steps aside (its module pauses and its tab
// shows the Legacy page). The scan looks in this Archicad's Add-Ons folder, in
// TALVERO One's own folder and in the host's Add-On Manager list in the
// registry, and asks the host whether each former add-on is loaded. Main
// thread only; every line goes to the event log.
#include "shell/kit/LegacyKind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Updates {

using UiKit::LegacyKind;

// One former add-on. Its kind is what a tool module's StandaloneIndex gives;
// the table has Terranel, Overmont and Brevane.
struct LegacyTool {
    LegacyKind kind = LegacyKind::None;
    const char* displayName = "";
    const char* shortCode = "";
    const char* identifier = "";
    std::uint32_t localId = 0;    // of the former add-on's module id
    bool found = false;           // a file of it was found at start-up; never cleared
    bool disabledAtStart = false; // the Add-On Manager list had that file switched off at start-up
    bool disabledNow = false;     // the same, as of the last recheck
    std::string foundPath;
    std::string foundVia;         // the source and the recognition: "Add-Ons folder (file name)"
    bool addedSinceStart = false; // the Add-On Manager list now names a file of it, though none was found at start-up
    bool loadedAtStart = false;   // the host's communication test found it loaded at start-up
    bool loadedNow = false;       // the same, as of the last recheck

    // The tool is left to this add-on: found, switched on and loaded at
    // start-up. It holds until Archicad quits.
    bool PausesTool() const { return found && !disabledAtStart && loadedAtStart; }
    // Since start-up the add-on was switched off, switched on, added to the
    // list or unloaded: what the pages say changes, the pause waits for a restart.
    bool ChangedSinceStart() const
    {
        return addedSinceStart || (found && (disabledNow != disabledAtStart || loadedNow != loadedAtStart));
    }
};

// Initialize, first of all: finds the former add-ons and logs what it saw.
void LegacyScan();
// When the palette is built and on Home's Refresh: the Add-On Manager list and
// the communication test again; the start-up facts stay.
void LegacyRecheck();
// The record of legacy kind `kind`. Any other kind gives a record of kind None
// that is never found, so nothing pauses on it.
const LegacyTool& LegacyToolAt(LegacyKind kind);
// Explorer with the file selected; an empty path does nothing.
void RevealInExplorer(const std::string& path);

// The kind the file at `path` belongs to, or None; `how` becomes "file name"
// or "add-on ID".
LegacyKind IdentifyLegacyFile(const std::string& path, std::string& how);
// What the log shows of a communication test's result.
std::string ProbeResultText(std::int32_t result);
// Paths compared as keys: ASCII lower case, "/" for "\", and (in a text
// longer than two bytes) a blank for each "%20".
std::string PathKey(std::string_view path);
// A file URL ("file:///C:/A%20B/x.apx") as a path with the native separators
// ("C:\A B\x.apx"; "file:///home/x.apx" gives "/home/x.apx" where "/" is the
// separator). A text without ":///" is taken as a path.
std::string FileUrlToPath(std::string_view text);

// Tests: the facts of record `kind`, as if the scan had found them;
// the "now" facts follow the start-up ones unless given.
struct LegacyFacts {
    bool found = false;
    bool disabledAtStart = false;
    bool loadedAtStart = true;
    std::string foundPath;
    std::optional<bool> disabledNow;
    std::optional<bool> loadedNow;
    bool addedSinceStart = false;
};
void SetLegacyToolForTesting(LegacyKind kind, const LegacyFacts& facts);
// Tests: every record back to its state before the first scan.
void ResetLegacyToolsForTesting();

} // namespace Updates
