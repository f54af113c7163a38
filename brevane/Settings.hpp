#pragma once
// Brevane's settings: the remembered workbooks, templates and folders, the page's
// sections, the Generate and Re-sync choices, and per project (by identity key)
// the chosen column and the last sync and documents run. One record per add-on,
// stored as settings.json in Brevane's data folder; a save merges the projects
// other processes wrote meanwhile. Main thread only. Text is UTF-8.
#include <rapidjson/document.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace BRV {

struct BRVProjectEntry {
    std::string column;
    bool hasSync = false;
    std::int64_t syncTime = 0;
    std::string syncColumn;
    std::int32_t updated = 0;
    std::int32_t unchanged = -1;
    std::int32_t toCheck = 0;
    std::int32_t errors = 0;
    bool hasDocument = false;
    std::int64_t documentTime = 0;
    std::string documentPath;
    bool resynced = false;
    std::int32_t made = 0;
    std::int32_t upToDate = 0;
    std::int32_t skipped = 0;
    std::int32_t failed = 0;
    std::int32_t attention = 0;
    std::string report;

    bool operator==(const BRVProjectEntry&) const = default;
};

class BRVSettings {
public:
    std::vector<std::string> workbooks; // most recent first
    std::vector<std::string> templates;
    std::vector<std::string> folders;
    bool projectInfoOpen = true;
    bool documentationOpen = true;
    std::vector<std::string> generateTemplates;
    std::string pattern;
    bool generateSubfolders = false;
    std::int32_t existing = 0;
    bool resyncSubfolders = true;
    bool resyncCopies = false;
    std::string copiesFolder;
    std::map<std::string, BRVProjectEntry> projects;
    std::set<std::string> changedKeys; // not stored

    // The one record, loaded from the file on the first call.
    static BRVSettings& Instance();
    // Fills `target` from settings.json; true when the file was read and parsed
    // into an object.
    static bool Load(BRVSettings& target);
    // Writes the record, merged with the projects the file holds now.
    void Save();

    const BRVProjectEntry* FindProject(const std::string& key) const;
    // The entry for `key` (inserted when missing), remembered as changed.
    BRVProjectEntry& ProjectForUpdate(const std::string& key);
};

void PushRecent(std::vector<std::string>& list, const std::string& value, std::size_t max);
void AddRecentAfterFirst(std::vector<std::string>& list, const std::string& value);

// Reading helpers over a JSON object of standard JSON: a member is found by
// its exact name, the first when the name occurs twice; an integer is a number
// written without fraction or exponent.
bool GetBoolMember(const rapidjson::Value& object, const char* name, bool fallback);
std::int32_t GetIntMember(const rapidjson::Value& object, const char* name, std::int32_t fallback);
std::string GetStringMember(const rapidjson::Value& object, const char* name);
std::int64_t GetTimeMember(const rapidjson::Value& object, const char* name);
void ReadStringArrayMember(const rapidjson::Value& object, const char* name, std::vector<std::string>& list,
                           std::size_t max);

// Parses standard JSON only (no byte-order mark, nothing after the root);
// false, with `document` unusable, otherwise.
bool ParseSettingsText(const std::string& text, rapidjson::Document& document);
// Fills `target` from the text of a settings file; false, with nothing taken,
// when the text is not standard JSON holding an object.
bool ReadSettingsText(const std::string& text, BRVSettings& target);

// The text of settings.json for a record.
std::string RenderSettings(const BRVSettings& settings);

// Brevane's data folder; nothing when there is none.
std::optional<std::filesystem::path> BrevaneToolFolder();
std::optional<std::filesystem::path> SettingsFilePath(const std::string& fileName);

} // namespace BRV
