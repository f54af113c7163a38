#include "brevane/Settings.hpp"

#include "core/DataFolders.hpp"
#include "core/FileIO.hpp"
#include "core/ToolTable.hpp"
#include "platform/FileLock.hpp"
#include "platform/Files.hpp"

#include <cmath>
#include <limits>

namespace BRV {
namespace {

constexpr std::uint64_t kMaxFileBytes = 4194303;
constexpr std::int64_t kLastTime = 7258118399; // 2199-12-31 23:59:59 UTC
constexpr const char* kFileName = "settings.json";

bool IsInteger(const Core::JsonValue* v, double low, double high)
{
    return v != nullptr && v->kind == Core::JsonKind::Number && std::floor(v->number) == v->number &&
           v->number >= low && v->number <= high;
}

const Core::JsonValue* ObjectMember(const Core::JsonValue& object, const char* name)
{
    const Core::JsonValue* v = Core::FindMember(object, name);
    return v != nullptr && v->kind == Core::JsonKind::Object ? v : nullptr;
}

// JSON text with an indent of four blanks per level, one member or element per
// line, empty containers as {} and [].
class PrettyWriter {
public:
    void StartObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void StartArray() { Open('['); }
    void EndArray() { Close(']'); }
    void Key(const std::string& name)
    {
        Prefix();
        Quote(name);
        out_ += ": ";
        afterKey_ = true;
    }
    void String(const std::string& text)
    {
        Prefix();
        Quote(text);
    }
    void Bool(bool value)
    {
        Prefix();
        out_ += value ? "true" : "false";
    }
    void Int(std::int64_t value)
    {
        Prefix();
        out_ += std::to_string(value);
    }
    const std::string& Text() const { return out_; }

private:
    void Prefix()
    {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (items_.empty()) {
            return;
        }
        out_ += items_.back() ? ",\n" : "\n";
        items_.back() = true;
        out_.append(4 * items_.size(), ' ');
    }
    void Open(char bracket)
    {
        Prefix();
        out_.push_back(bracket);
        items_.push_back(false);
    }
    void Close(char bracket)
    {
        const bool any = items_.back();
        items_.pop_back();
        if (any) {
            out_ += "\n";
            out_.append(4 * items_.size(), ' ');
        }
        out_.push_back(bracket);
    }
    void Quote(const std::string& text)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out_.push_back('"');
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (c < 0x20) {
                    out_ += "\\u00";
                    out_.push_back(kHex[c >> 4]);
                    out_.push_back(kHex[c & 0xF]);
                } else {
                    out_.push_back(ch);
                }
            }
        }
        out_.push_back('"');
    }

    std::string out_;
    std::vector<bool> items_; // per open container: something was written
    bool afterKey_ = false;
};

void WriteStringArrayMember(PrettyWriter& writer, const char* name, const std::vector<std::string>& list)
{
    writer.Key(name);
    writer.StartArray();
    for (const auto& item : list) {
        writer.String(item);
    }
    writer.EndArray();
}

enum class FileState { Missing, Loaded, Unusable };

// Reads `path` into `target`.
FileState LoadFrom(const std::filesystem::path& path, BRVSettings& target)
{
    const Platform::FileStatus status = Platform::GetFileStatus(path);
    if (!status.Failed() && status.kind == Platform::FileKind::Missing) {
        return FileState::Missing;
    }
    std::string text;
    if (!status.IsRegular() || status.size == 0 || status.size > kMaxFileBytes ||
        Platform::ReadFileBytes(path, text)) {
        return FileState::Unusable;
    }
    Core::JsonValue root;
    if (!Core::ParseJson(text, root) || root.kind != Core::JsonKind::Object) {
        return FileState::Unusable;
    }
    ReadStringArrayMember(root, "workbooks", target.workbooks, 6);
    ReadStringArrayMember(root, "templates", target.templates, 20);
    ReadStringArrayMember(root, "folders", target.folders, 6);
    if (const auto* sections = ObjectMember(root, "sections")) {
        target.projectInfoOpen = GetBoolMember(*sections, "projectInfo", true);
        target.documentationOpen = GetBoolMember(*sections, "documentation", true);
    }
    if (const auto* generate = ObjectMember(root, "generate")) {
        ReadStringArrayMember(*generate, "templates", target.generateTemplates, 20);
        target.pattern = GetStringMember(*generate, "pattern");
        target.generateSubfolders = GetBoolMember(*generate, "subfolders", false);
        target.existing = GetIntMember(*generate, "existing", 0);
        if (target.existing < 0 || target.existing > 2) {
            target.existing = 0;
        }
    }
    if (const auto* resync = ObjectMember(root, "resync")) {
        target.resyncSubfolders = GetBoolMember(*resync, "subfolders", true);
        target.resyncCopies = GetBoolMember(*resync, "copies", false);
        target.copiesFolder = GetStringMember(*resync, "copiesFolder");
    }
    if (const auto* projects = ObjectMember(root, "projects")) {
        constexpr double kLow = std::numeric_limits<std::int32_t>::min();
        constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
        for (const auto& [name, value] : projects->members) {
            if (value.kind != Core::JsonKind::Object) {
                continue;
            }
            BRVProjectEntry entry;
            entry.column = GetStringMember(value, "column");
            if (const auto* sync = ObjectMember(value, "sync")) {
                entry.hasSync = true;
                entry.syncTime = GetTimeMember(*sync, "time");
                entry.syncColumn = GetStringMember(*sync, "column");
                entry.updated = GetIntMember(*sync, "updated", 0);
                const auto* unchanged = Core::FindMember(*sync, "unchanged");
                entry.unchanged = IsInteger(unchanged, kLow, kHigh) ? static_cast<std::int32_t>(unchanged->number) : -1;
                entry.toCheck = GetIntMember(*sync, "toCheck", 0);
                entry.errors = GetIntMember(*sync, "errors", 0);
            }
            const auto* document = ObjectMember(value, "document");
            if (document != nullptr && Core::FindMember(*document, "made") != nullptr) {
                entry.hasDocument = true;
                entry.documentTime = GetTimeMember(*document, "time");
                entry.documentPath = GetStringMember(*document, "path");
                entry.resynced = GetBoolMember(*document, "resynced", false);
                entry.made = GetIntMember(*document, "made", 0);
                entry.upToDate = GetIntMember(*document, "upToDate", 0);
                entry.skipped = GetIntMember(*document, "skipped", 0);
                entry.failed = GetIntMember(*document, "failed", 0);
                entry.attention = GetIntMember(*document, "attention", 0);
                entry.report = GetStringMember(*document, "report");
            }
            const std::string key = name.substr(0, name.find('\0'));
            target.projects[key] = entry;
        }
    }
    return FileState::Loaded;
}

// Moves an unreadable settings file out of the way under a free name, so that a
// save never overwrites what another version or process may still need.
void KeepAside(const std::filesystem::path& path)
{
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = path;
        aside += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
        if (!Platform::EntryExists(aside)) {
            Platform::ReplaceRename(path, aside);
            return;
        }
    }
}

} // namespace

bool GetBoolMember(const Core::JsonValue& object, const char* name, bool fallback)
{
    const auto* v = Core::FindMember(object, name);
    return v != nullptr && v->kind == Core::JsonKind::Bool ? v->boolean : fallback;
}

std::int32_t GetIntMember(const Core::JsonValue& object, const char* name, std::int32_t fallback)
{
    const auto* v = Core::FindMember(object, name);
    return IsInteger(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())
               ? static_cast<std::int32_t>(v->number)
               : fallback;
}

std::string GetStringMember(const Core::JsonValue& object, const char* name)
{
    const auto* v = Core::FindMember(object, name);
    return v != nullptr && v->kind == Core::JsonKind::String ? v->text : std::string();
}

std::int64_t GetTimeMember(const Core::JsonValue& object, const char* name)
{
    const auto* v = Core::FindMember(object, name);
    return IsInteger(v, 1, static_cast<double>(kLastTime)) ? static_cast<std::int64_t>(v->number) : 0;
}

void ReadStringArrayMember(const Core::JsonValue& object, const char* name, std::vector<std::string>& list,
                           std::size_t max)
{
    list.clear();
    const auto* v = Core::FindMember(object, name);
    if (v == nullptr || v->kind != Core::JsonKind::Array) {
        return;
    }
    for (const auto& item : v->items) {
        if (list.size() >= max) {
            break;
        }
        if (item.kind == Core::JsonKind::String) {
            list.push_back(item.text);
        }
    }
}

std::optional<std::filesystem::path> BrevaneToolFolder()
{
    const std::string folder = Core::ToolFolder(Core::Brevane);
    if (folder.empty()) {
        return std::nullopt;
    }
    return Core::Utf8ToPath(folder);
}

std::optional<std::filesystem::path> SettingsFilePath(const std::string& fileName)
{
    auto folder = BrevaneToolFolder();
    if (!folder) {
        return std::nullopt;
    }
    return *folder / Core::Utf8ToPath(fileName);
}

BRVSettings& BRVSettings::Instance()
{
    static BRVSettings settings = [] {
        BRVSettings loaded;
        Load(loaded);
        return loaded;
    }();
    return settings;
}

bool BRVSettings::Load(BRVSettings& target)
{
    const auto path = SettingsFilePath(kFileName);
    return path && LoadFrom(*path, target) == FileState::Loaded;
}

void BRVSettings::Save()
{
    const auto path = SettingsFilePath(kFileName);
    if (!path) {
        return;
    }
    // Other processes save the same file: the read, merge and write are one step.
    std::filesystem::path lockPath = *path;
    lockPath += ".lock";
    const Platform::FileLock lock(lockPath);
    BRVSettings onDisk;
    const FileState state = LoadFrom(*path, onDisk);
    if (state == FileState::Loaded) {
        for (const auto& key : changedKeys) {
            const auto own = projects.find(key);
            onDisk.projects[key] = own != projects.end() ? own->second : BRVProjectEntry{};
        }
        projects = std::move(onDisk.projects);
    } else if (state == FileState::Unusable) {
        KeepAside(*path);
    }
    Core::WriteFileAtomic(Core::WideToUtf8(*path), RenderSettings(*this));
}

const BRVProjectEntry* BRVSettings::FindProject(const std::string& key) const
{
    if (key.empty()) {
        return nullptr;
    }
    const auto it = projects.find(key);
    return it == projects.end() ? nullptr : &it->second;
}

BRVProjectEntry& BRVSettings::ProjectForUpdate(const std::string& key)
{
    changedKeys.insert(key);
    return projects[key];
}

std::string RenderSettings(const BRVSettings& s)
{
    PrettyWriter w;
    w.StartObject();
    w.Key("version");
    w.Int(1);
    WriteStringArrayMember(w, "workbooks", s.workbooks);
    WriteStringArrayMember(w, "templates", s.templates);
    WriteStringArrayMember(w, "folders", s.folders);
    w.Key("sections");
    w.StartObject();
    w.Key("projectInfo");
    w.Bool(s.projectInfoOpen);
    w.Key("documentation");
    w.Bool(s.documentationOpen);
    w.EndObject();
    w.Key("generate");
    w.StartObject();
    WriteStringArrayMember(w, "templates", s.generateTemplates);
    w.Key("pattern");
    w.String(s.pattern);
    w.Key("subfolders");
    w.Bool(s.generateSubfolders);
    w.Key("existing");
    w.Int(s.existing);
    w.EndObject();
    w.Key("resync");
    w.StartObject();
    w.Key("subfolders");
    w.Bool(s.resyncSubfolders);
    w.Key("copies");
    w.Bool(s.resyncCopies);
    w.Key("copiesFolder");
    w.String(s.copiesFolder);
    w.EndObject();
    w.Key("projects");
    w.StartObject();
    for (const auto& [key, e] : s.projects) {
        w.Key(key);
        w.StartObject();
        if (!e.column.empty()) {
            w.Key("column");
            w.String(e.column);
        }
        if (e.hasSync) {
            w.Key("sync");
            w.StartObject();
            w.Key("time");
            w.Int(e.syncTime);
            w.Key("column");
            w.String(e.syncColumn);
            w.Key("updated");
            w.Int(e.updated);
            w.Key("unchanged");
            w.Int(e.unchanged);
            w.Key("toCheck");
            w.Int(e.toCheck);
            w.Key("errors");
            w.Int(e.errors);
            w.EndObject();
        }
        if (e.hasDocument) {
            w.Key("document");
            w.StartObject();
            w.Key("time");
            w.Int(e.documentTime);
            w.Key("path");
            w.String(e.documentPath);
            w.Key("resynced");
            w.Bool(e.resynced);
            w.Key("made");
            w.Int(e.made);
            w.Key("upToDate");
            w.Int(e.upToDate);
            w.Key("skipped");
            w.Int(e.skipped);
            w.Key("failed");
            w.Int(e.failed);
            w.Key("attention");
            w.Int(e.attention);
            w.Key("report");
            w.String(e.report);
            w.EndObject();
        }
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
    return w.Text();
}

void PushRecent(std::vector<std::string>& list, const std::string& value, std::size_t max)
{
    if (value.empty()) {
        return;
    }
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == value) {
            list.erase(it);
            break;
        }
    }
    list.insert(list.begin(), value);
    while (list.size() > max) {
        list.pop_back();
    }
}

void AddRecentAfterFirst(std::vector<std::string>& list, const std::string& value)
{
    if (value.empty()) {
        return;
    }
    for (const auto& item : list) {
        if (item == value) {
            return;
        }
    }
    list.insert(list.empty() ? list.begin() : list.begin() + 1, value);
    while (list.size() > 6) {
        list.pop_back();
    }
}

} // namespace BRV
