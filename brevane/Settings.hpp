#pragma once
// Brevane's settings: the remembered workbooks, templates and folders, the page's
// sections, the Generate and Re-sync choices, and per project (by identity key)
// the chosen column and the last sync and documents run. One record per add-on,
// stored as settings.json in Brevane's data folder; a save merges the projects
// other processes wrote meanwhile. Main thread only. Text is UTF-8.
#include "brevane/DocumentRun.hpp"
#include "brevane/ExistingFilePolicy.hpp"
#include "brevane/SyncResult.hpp"

#include <rapidjson/document.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace BRV {

// The last done sync of a project, as its settings entry keeps it.
struct ProjectSync {
    bool present = false;
    std::int64_t time = 0;
    std::string column; // the column's title
    SyncCounts counts;

    bool operator==(const ProjectSync&) const = default;
};

struct BRVProjectEntry {
    std::string column;
    ProjectSync sync;
    DocumentRun document; // present: the project has a documents run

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
    ExistingFilePolicy existing = ExistingFilePolicy::Skip;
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
