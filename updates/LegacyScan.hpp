#pragma once
// The tools' former standalone add-ons: found at start-up, one row per tool.
// Main thread only.
#include <cstdint>

namespace Updates {

struct LegacyTool {
    bool found = false;           // the former add-on's file was found at start-up
    bool disabledAtStart = false; // it was switched off in the Add-On Manager at start-up
};

// Initialize: finds the former standalone add-ons and fills the table.
void LegacyScan();
// Re-reads which former add-ons are loaded now; the start-up facts above stay.
// The palette calls it once while it is built.
void LegacyRecheck();
// The row of legacy index `index` (0 to 3); other indexes give row 0.
const LegacyTool& LegacyToolAt(std::int32_t index);

// Tests: sets row `index` (0 to 3) as if the scan had found it so.
void SetLegacyToolForTesting(std::int32_t index, LegacyTool row);

} // namespace Updates
