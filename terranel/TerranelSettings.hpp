#pragma once
// Terranel's settings: the dialog's options, the recently opened DXF files and
// the last mesh made. One record while the add-on is loaded, read from
// settings.json in Terranel's data folder on first use and written back whole
// after every change. Main thread only. Text is UTF-8.
#include "terranel/PreparedSurvey.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace TRN {

// The dialog's choices. The member names are the keys under "options".
struct TerranelOptions {
    bool showPoints = true;
    bool showLines = true;
    bool showPolylines = true;
    bool showSymbols = false;
    bool swapXY = false;
    bool ignoreZeroZ = true;
    bool ignoreFarZ = false;
    PlacementMode placement = PlacementMode::Automatic; // stored as its number
    std::string offsetX = "0";                          // as the user typed them
    std::string offsetY = "0";
    std::string offsetZ = "0";
    std::int32_t sort = 0; // the layer list's sort: 0 file order, 1 name, 2-5 a count
    bool sortReversed = false;
    bool trimBays = false;
    double trimMaxEdge = 0.0;      // metres; 0 means automatic
    std::int32_t trimMinAngle = 0; // degrees; 0 switches the angle rule off
    std::string trimEdgeFile;      // the DXF file trimMaxEdge was chosen for

    bool operator==(const TerranelOptions&) const = default;
};

struct RecentFile {
    std::string path;        // full path of the DXF file
    std::int64_t opened = 0; // seconds since 1970 UTC of its last load; 0 when unknown

    bool operator==(const RecentFile&) const = default;
};

// The last mesh Generate made. An empty file means no result.
struct LastResult {
    std::int64_t made = 0; // seconds since 1970 UTC; 0: no mesh made yet
    std::string file;      // the DXF file's name without its folder
    std::string layer;     // the layer the Mesh went on
    std::int32_t points = 0;
    PlacementMode placement = PlacementMode::Automatic; // the one used
    bool surveyPointSet = false;

    bool operator==(const LastResult&) const = default;
};

constexpr std::size_t kMaxRecentFiles = 5;

struct TerranelSettings {
    TerranelOptions options;
    std::vector<RecentFile> recent; // newest first, at most kMaxRecentFiles, no two with one path
    LastResult lastResult;

    bool operator==(const TerranelSettings&) const = default;
};

// The one record. The first call reads settings.json; a file that can't be
// parsed leaves the defaults and logs one line. Later calls never read again.
TerranelSettings& Settings();

// Writes the record to settings.json; a failure is logged and leaves the old file.
void SaveSettings();

// The UTF-8 path of settings.json, or "" when Terranel has no data folder.
std::string SettingsPath();

// Fills `settings` from a file's text: the defaults first, then every value that
// qualifies. False, with exactly the defaults, when the text is not a JSON
// object carrying the right "format".
bool ReadSettingsJson(const std::string& text, TerranelSettings& settings);

// The text of settings.json for `settings`, in its fixed layout.
std::string WriteSettingsJson(const TerranelSettings& settings);

// Puts `path` at the front with `opened`, removing any older entry of it and
// keeping at most kMaxRecentFiles. An empty path does nothing.
void AddRecentFile(TerranelSettings& settings, const std::string& path, std::int64_t opened);

// Removes every entry of exactly `path`; the others keep their order.
void RemoveRecentFile(TerranelSettings& settings, const std::string& path);

// Tests: the record back to its defaults, to be read from the file again on the
// next Settings call.
void ResetSettingsForTesting();

} // namespace TRN
