/*
 * Turns the settings record into JSON text and back, and keeps settings.json in step with it.
 * Reading goes from LoadFrom to ReadSettingsText, whose member helpers put a fallback in place of
 * a missing or mistyped value, so one bad member doesn't cost the rest of the file. Writing goes
 * from Save through RenderSettings and PrettyWriter to WriteFileAtomic. Callers take the record
 * from Instance, change a project through ProjectForUpdate and then call Save. A member name must
 * be spelled alike in ReadSettingsText and RenderSettings, or its value is lost at the next load.
 */
#include "brevane/Settings.hpp"

#include "brevane/ToolState.hpp"
#include "core/DataFolders.hpp"
#include "core/FileIO.hpp"
#include "core/SettingsFile.hpp"
#include "core/Text.hpp"
#include "core/ToolTable.hpp"
#include "core/WholeJson.hpp"
#include "platform/FileLock.hpp"
#include "platform/Files.hpp"

#include <limits>

namespace BRV {
namespace {

// The largest settings file read (Core::ReadSettingsFile).
constexpr std::uint64_t kMaxFileBytes = 4194303;
// Times count seconds since 1970; one second more, 7258118400, is refused by GetTimeMember and
// read as 0.
constexpr std::int64_t kLastTime = 7258118399; // 2199-12-31 23:59:59 UTC
constexpr const char* kFileName = "settings.json";

const rapidjson::Value* Member(const rapidjson::Value& object, const char* name)
{
    // FindMember may only be called on an object; rapidjson asserts on other types. The pointer
    // returned leads into the document and is good only while that document lives unchanged.
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A member of another type counts as missing: "sections": [] is read like a file without sections.
const rapidjson::Value* ObjectMember(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* v = Member(object, name);
    return v != nullptr && v->IsObject() ? v : nullptr;
}

// An integer written as one (no fraction, no exponent) within [low, high].
bool IntegerMember(const rapidjson::Value& object, const char* name, std::int64_t low, std::int64_t high,
                   std::int64_t& out)
{
    const rapidjson::Value* v = Member(object, name);
    // IsInt64 is false for 5.0 and 5e0, which rapidjson holds as doubles, and for numbers beyond
    // the signed 64-bit range. On refusal `out` keeps its old value, so callers test the result
    // first.
    if (v == nullptr || !v->IsInt64() || v->GetInt64() < low || v->GetInt64() > high) {
        return false;
    }
    out = v->GetInt64();
    return true;
}

// JSON text with an indent of four blanks per level, one member or element per
// line, empty containers as {} and []; strings with the short escapes \b \f \n
// \r \t and \u00XX for the other control bytes.
class PrettyWriter {
public:
    // Calls must be balanced, and inside an object each value follows its Key. StartObject,
    // Key("a"), Int(1), EndObject gives { on the first line, "a": 1 after four blanks on the
    // second, and } on the third.
    void StartObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void StartArray() { Open('['); }
    void EndArray() { Close(']'); }
    void Key(const std::string& name)
    {
        Prefix();
        out_ += Core::JsonQuote(name, Core::JsonControlEscapes::AllShortForms);
        out_ += ": ";
        afterKey_ = true;
    }
    void String(const std::string& text)
    {
        Prefix();
        out_ += Core::JsonQuote(text, Core::JsonControlEscapes::AllShortForms);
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
        // The value stays on the line of its key. Key has already written the comma and indent and
        // marked the container as filled, so nothing is added here.
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        // The root value has no container around it and starts the text without a line break.
        if (items_.empty()) {
            return;
        }
        // The comma is written before an item, not after one, so none is left in front of the
        // closing bracket. At depth 2 the item is indented by 8 blanks.
        out_ += items_.back() ? ",\n" : "\n";
        items_.back() = true;
        out_.append(4 * items_.size(), ' ');
    }
    void Open(char bracket)
    {
        // Must come before the push: the comma and indent belong to the surrounding container, not
        // to the one being opened.
        Prefix();
        out_.push_back(bracket);
        items_.push_back(false);
    }
    void Close(char bracket)
    {
        // The flag is read before the pop and the indent counted after it, which lines the bracket
        // up with the line that opened the container. Without items both brackets stay together.
        const bool any = items_.back();
        items_.pop_back();
        if (any) {
            out_ += "\n";
            out_.append(4 * items_.size(), ' ');
        }
        out_.push_back(bracket);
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

// The state decides what Save does: Missing writes the record as it is, Loaded merges first,
// Unusable sets the old file aside, and Unreadable gives up the save.
enum class FileState {
    Missing,
    Loaded,
    Unusable,   // read whole, and not a settings document
    Unreadable, // there, but its bytes could not be had (held open elsewhere, a read error)
};

// Reads `path` into `target`.
FileState LoadFrom(const std::filesystem::path& path, BRVSettings& target)
{
    std::string text;
    const Core::SettingsFileRead read = Core::ReadSettingsFile(path, kMaxFileBytes, text);
    if (read == Core::SettingsFileRead::Missing) {
        return FileState::Missing;
    }
    if (read == Core::SettingsFileRead::Unreadable) {
        return FileState::Unreadable;
    }
    // Any other outcome of the read counts as Unusable too. ReadSettingsText refuses before it
    // assigns anything, so `target` is unchanged unless the state is Loaded.
    if (read != Core::SettingsFileRead::Read || !ReadSettingsText(text, target)) {
        return FileState::Unusable;
    }
    return FileState::Loaded;
}

// Moves an unreadable settings file out of the way under a free name, so that a
// save never overwrites what another version or process may still need.
void KeepAside(const std::filesystem::path& path)
{
    // The names tried are .unreadable, then .unreadable-2 and so on to .unreadable-999. A name in
    // use is passed over, so a file kept earlier stays.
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

// Only JSON true and false count; 1 or "true" gives the fallback.
bool GetBoolMember(const rapidjson::Value& object, const char* name, bool fallback)
{
    const rapidjson::Value* v = Member(object, name);
    return v != nullptr && v->IsBool() ? v->GetBool() : fallback;
}

// The range is checked before the cast, so 3000000000 gives the fallback rather than a wrapped
// number.
std::int32_t GetIntMember(const rapidjson::Value& object, const char* name, std::int32_t fallback)
{
    std::int64_t value = 0;
    return IntegerMember(object, name, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max(), value)
               ? static_cast<std::int32_t>(value)
               : fallback;
}

std::string GetStringMember(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* v = Member(object, name);
    // Built with the stored length, because a JSON string may hold a zero byte, at which a plain C
    // string would end. Missing and empty strings can't be told apart by the result.
    return v != nullptr && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

// 0 means no usable time: it stands for a missing member, a fraction, zero, a negative number and
// one past kLastTime.
std::int64_t GetTimeMember(const rapidjson::Value& object, const char* name)
{
    std::int64_t time = 0;
    return IntegerMember(object, name, 1, kLastTime, time) ? time : 0;
}

void ReadStringArrayMember(const rapidjson::Value& object, const char* name, std::vector<std::string>& list,
                           std::size_t max)
{
    // Cleared before the lookup, so a missing or mistyped member leaves an empty list and not the
    // old one.
    list.clear();
    const rapidjson::Value* v = Member(object, name);
    if (v == nullptr || !v->IsArray()) {
        return;
    }
    for (const auto& item : v->GetArray()) {
        // Counts the strings taken, not the elements seen: with max 2, [1, "a", "b", "c"] gives
        // "a" and "b".
        if (list.size() >= max) {
            break;
        }
        if (item.IsString()) {
            list.emplace_back(item.GetString(), item.GetStringLength());
        }
    }
}

bool ParseSettingsText(const std::string& text, rapidjson::Document& document)
{
    // The reader would skip a byte-order mark; standard JSON text has none.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        return false;
    }
    return Core::ParseWholeJson(text, document);
}

bool ReadSettingsText(const std::string& text, BRVSettings& target)
{
    rapidjson::Document root;
    if (!ParseSettingsText(text, root) || !root.IsObject()) {
        return false;
    }
    // These three lists are replaced even when the file lacks them, while a missing section below
    // leaves the target's values as they were. The limits match neither order nor content; the
    // first entries are kept.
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
        const std::int32_t existing = GetIntMember(*generate, "existing", 0);
        // The range test keeps a number such as 3 from being cast to a policy; it becomes Skip.
        target.existing =
            existing >= 0 && existing <= 2 ? static_cast<ExistingFilePolicy>(existing) : ExistingFilePolicy::Skip;
    }
    if (const auto* resync = ObjectMember(root, "resync")) {
        target.resyncSubfolders = GetBoolMember(*resync, "subfolders", true);
        target.resyncCopies = GetBoolMember(*resync, "copies", false);
        target.copiesFolder = GetStringMember(*resync, "copiesFolder");
    }
    if (const auto* projects = ObjectMember(root, "projects")) {
        // Entries are added to those `target` already has. One whose value isn't an object is
        // dropped alone, and the others are still read.
        for (auto member = projects->MemberBegin(); member != projects->MemberEnd(); ++member) {
            const std::string name(member->name.GetString(), member->name.GetStringLength());
            const rapidjson::Value& value = member->value;
            if (!value.IsObject()) {
                continue;
            }
            BRVProjectEntry entry;
            entry.column = GetStringMember(value, "column");
            if (const auto* sync = ObjectMember(value, "sync")) {
                entry.sync.present = true;
                entry.sync.time = GetTimeMember(*sync, "time");
                entry.sync.column = GetStringMember(*sync, "column");
                entry.sync.counts.updated = GetIntMember(*sync, "updated", 0);
                // The fallback is -1 here, so that a file without this count can be told from one
                // that recorded 0.
                entry.sync.counts.unchanged = GetIntMember(*sync, "unchanged", -1);
                entry.sync.counts.toCheck = GetIntMember(*sync, "toCheck", 0);
                entry.sync.counts.errors = GetIntMember(*sync, "errors", 0);
            }
            const auto* document = ObjectMember(value, "document");
            // A document object counts as a run only if it has "made", whatever the type of that
            // member; RenderSettings writes it for each run.
            if (document != nullptr && Member(*document, "made") != nullptr) {
                entry.document.present = true;
                entry.document.time = GetTimeMember(*document, "time");
                entry.document.path = GetStringMember(*document, "path");
                entry.document.resynced = GetBoolMember(*document, "resynced", false);
                entry.document.counts.made = GetIntMember(*document, "made", 0);
                entry.document.counts.upToDate = GetIntMember(*document, "upToDate", 0);
                entry.document.counts.skipped = GetIntMember(*document, "skipped", 0);
                entry.document.counts.failed = GetIntMember(*document, "failed", 0);
                entry.document.counts.attention = GetIntMember(*document, "attention", 0);
                entry.document.report = GetStringMember(*document, "report");
            }
            // The key ends at the first zero byte: "ab\0cd" is stored under "ab". Without one,
            // find gives npos and substr keeps the whole name. If two names give the same key, the
            // later entry replaces the earlier.
            const std::string key = name.substr(0, name.find('\0'));
            target.projects[key] = entry;
        }
    }
    return true;
}

std::optional<std::filesystem::path> BrevaneToolFolder()
{
    const std::string folder = Core::ToolFolder(Core::Brevane);
    if (folder.empty()) {
        return std::nullopt;
    }
    return Core::Utf8ToPath(folder);
}

// The missing folder is passed on as an empty optional, which Load reports as false and Save
// answers by writing nothing.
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
    // The static is initialised once, on the first call. The result of Load is not needed: if it
    // fails, the record simply keeps its defaults.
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
    // The lock is a file of its own because settings.json itself may be renamed by KeepAside while
    // the lock is held.
    lockPath += ".lock";
    const Platform::FileLock lock(lockPath);
    BRVSettings onDisk;
    const FileState state = LoadFrom(*path, onDisk);
    if (state == FileState::Loaded) {
        // The file's entries win except for keys changed in this process. If the file holds A and
        // B and only B was changed here, A comes from the file and B from memory. The keys stay in
        // changedKeys, so later saves put these entries first again.
        for (const auto& key : changedKeys) {
            const auto own = projects.find(key);
            onDisk.projects[key] = own != projects.end() ? own->second : BRVProjectEntry{};
        }
        // Replaces the whole map, so pointers and references from FindProject and ProjectForUpdate
        // are invalid after a save. Only projects are merged; the lists and choices on disk give
        // way to this record's.
        projects = std::move(onDisk.projects);
    } else if (state == FileState::Unusable) {
        KeepAside(*path);
    } else if (state == FileState::Unreadable) {
        // Perhaps held open for a moment: it may hold other projects' entries,
        // so it is neither replaced nor set aside.
        LogBRV("settings not saved: " + Core::WideToUtf8(*path) + " could not be read");
        return;
    }
    // Still under the lock, which is held to the end of the function; otherwise another process
    // could save between the read and this write and lose its entries.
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
    // Without this mark Save would take the file's entry and drop the caller's edits. Nothing is
    // written until Save is called.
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
    w.Int(static_cast<std::int32_t>(s.existing));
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
        // Left out when empty, since GetStringMember reads a missing member as an empty string
        // anyway. Likewise a missing sync or document object is read back as not present.
        if (!e.column.empty()) {
            w.Key("column");
            w.String(e.column);
        }
        if (e.sync.present) {
            w.Key("sync");
            w.StartObject();
            w.Key("time");
            w.Int(e.sync.time);
            w.Key("column");
            w.String(e.sync.column);
            w.Key("updated");
            w.Int(e.sync.counts.updated);
            w.Key("unchanged");
            w.Int(e.sync.counts.unchanged);
            w.Key("toCheck");
            w.Int(e.sync.counts.toCheck);
            w.Key("errors");
            w.Int(e.sync.counts.errors);
            w.EndObject();
        }
        if (e.document.present) {
            w.Key("document");
            w.StartObject();
            w.Key("time");
            w.Int(e.document.time);
            w.Key("path");
            w.String(e.document.path);
            w.Key("resynced");
            w.Bool(e.document.resynced);
            w.Key("made");
            w.Int(e.document.counts.made);
            w.Key("upToDate");
            w.Int(e.document.counts.upToDate);
            w.Key("skipped");
            w.Int(e.document.counts.skipped);
            w.Key("failed");
            w.Int(e.document.counts.failed);
            w.Key("attention");
            w.Int(e.document.counts.attention);
            w.Key("report");
            w.String(e.document.report);
            w.EndObject();
        }
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
    return w.Text();
}

// Moves a known value to the front instead of listing it twice: C pushed onto A, B, C gives C, A,
// B. With max 3, pushing D onto A, B, C drops C. `value` must not refer to an element of `list`,
// because erase and insert move the elements.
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

// Remembers a value without taking the first place from the current one: D added to A, B, C gives
// A, D, B, C. A value already listed keeps its position, and an empty list takes it as its first.
// Beyond six entries the last are dropped.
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
