/*
 * Holds the one settings record in gSettings and moves it between memory and settings.json.
 * Settings fills it on first use through LoadFromFile and ReadSettingsJson, and then hands out a
 * reference that callers edit in place. Those edits reach the disk when SaveSettings turns the
 * whole record into text with WriteSettingsJson. Reading is lenient: the record starts from its
 * defaults, and a value that is absent, of the wrong kind or out of range leaves its default
 * standing. The reader and the writer share key names, limits and kFormat, so a change to one
 * usually needs the same change in the other.
 */
#include "terranel/TerranelSettings.hpp"

#include "core/DataFolders.hpp"
#include "core/EventLog.hpp"
#include "core/FileIO.hpp"
#include "core/Json.hpp"
#include "core/SettingsFile.hpp"
#include "core/ToolTable.hpp"

#include <algorithm>
#include <cmath>

namespace TRN {
namespace {

// Written as "format" and compared exactly on reading. Changing this text makes existing settings
// files load as defaults.
constexpr const char* kFormat = "TALVERO One Terranel settings";
// The largest settings file read (Core::ReadSettingsFile).
constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;
// Metres. Reader and writer both cap trimMaxEdge here.
constexpr double kMaxTrimEdge = 1000000.0;
constexpr std::int64_t kTimeLimit = 10000000000000; // 1e13, exclusive

TerranelSettings gSettings;
bool gLoaded = false;

using Core::JsonKind;
using Core::JsonValue;

// A placement is stored as its number, 0 to 2.
void ReadPlacement(const JsonValue& object, PlacementMode& field)
{
    // Goes through an integer because the member reader works on numbers. The field's present
    // value is the starting value, so a missing or out-of-range code changes nothing.
    auto code = static_cast<std::int32_t>(field);
    Core::ReadIntegerMember(object, "placement", 0, 2, code);
    field = static_cast<PlacementMode>(code);
}

// Seconds since 1970: an integral number from 0 up to (not including) 1e13.
std::int64_t TimeOrZero(const JsonValue& object, const char* key)
{
    std::int64_t seconds = 0;
    // The range includes both ends, hence the - 1 that makes kTimeLimit itself fail and give 0.
    Core::ReadIntegerMember(object, key, 0, kTimeLimit - 1, seconds);
    return seconds;
}

void ReadOptions(const JsonValue& object, TerranelOptions& o)
{
    Core::ReadBoolMember(object, "showPoints", o.showPoints);
    Core::ReadBoolMember(object, "showLines", o.showLines);
    Core::ReadBoolMember(object, "showPolylines", o.showPolylines);
    Core::ReadBoolMember(object, "showSymbols", o.showSymbols);
    Core::ReadBoolMember(object, "swapXY", o.swapXY);
    Core::ReadBoolMember(object, "ignoreZeroZ", o.ignoreZeroZ);
    Core::ReadBoolMember(object, "ignoreFarZ", o.ignoreFarZ);
    ReadPlacement(object, o.placement);
    Core::ReadStringMember(object, "offsetX", o.offsetX);
    Core::ReadStringMember(object, "offsetY", o.offsetY);
    Core::ReadStringMember(object, "offsetZ", o.offsetZ);
    Core::ReadIntegerMember(object, "sort", 0, 5, o.sort);
    Core::ReadBoolMember(object, "sortReversed", o.sortReversed);
    // File order has no reversed form, so "sort": 0 with "sortReversed": true loads as not
    // reversed. This has to follow both reads.
    if (o.sort == 0)
        o.sortReversed = false;
    Core::ReadBoolMember(object, "trimBays", o.trimBays);
    const JsonValue* edge = Core::FindMember(object, "trimMaxEdge", JsonKind::Number);
    // A negative length is ignored and the default stays, while one that is too large is capped:
    // 2000000 becomes 1000000.
    if (edge != nullptr && edge->number >= 0.0) {
        const double metres = std::min(edge->number, kMaxTrimEdge);
        // Rounded to the millimetre, matching the 3 that Number passes on writing: 12.34567
        // becomes 12.346. A length such as 0.0004 becomes 0, which means automatic.
        o.trimMaxEdge = std::round(metres * 1000.0) / 1000.0;
    }
    Core::ReadIntegerMember(object, "trimMinAngle", 0, 30, o.trimMinAngle);
    Core::ReadStringMember(object, "trimEdgeFile", o.trimEdgeFile);
}

// Keeps the file's order, which is newest first. When a path occurs twice, the earlier entry wins,
// and entries without a path are dropped.
void ReadRecent(const JsonValue& array, std::vector<RecentFile>& recent)
{
    for (const JsonValue& element : array.items) {
        // Counts accepted entries, so skipped ones don't use up a place: five good paths are still
        // found behind an empty one.
        if (recent.size() >= kMaxRecentFiles)
            break;
        RecentFile entry;
        Core::ReadStringMember(element, "path", entry.path); // a non-object has no members
        entry.opened = TimeOrZero(element, "opened");
        const bool known =
            std::any_of(recent.begin(), recent.end(), [&](const RecentFile& r) { return r.path == entry.path; });
        if (!entry.path.empty() && !known)
            recent.push_back(std::move(entry));
    }
}

void ReadLastResult(const JsonValue& object, LastResult& r)
{
    r.made = TimeOrZero(object, "made");
    Core::ReadStringMember(object, "file", r.file);
    Core::ReadStringMember(object, "layer", r.layer);
    // The upper bound stays below the largest std::int32_t, 2147483647.
    Core::ReadIntegerMember(object, "points", 0, 2000000000, r.points);
    ReadPlacement(object, r.placement);
    Core::ReadBoolMember(object, "surveyPointSet", r.surveyPointSet);
    // The file name decides whether there is a result at all. Without one, the other values just
    // read are discarded too, so no half-filled result remains.
    if (r.file.empty())
        r = LastResult{};
}

// One member line: indent, key, value and the separator that follows.
void Member(std::string& out, int indent, const char* key, const std::string& value, bool comma)
{
    out.append(static_cast<std::size_t>(indent), ' ');
    out += Core::JsonQuote(key);
    out += ": ";
    out += value;
    // JSON allows no comma after an object's last member, so the caller passes false there.
    out += comma ? ",\n" : "\n";
}

std::string Bool(bool b)
{
    return b ? "true" : "false";
}

// Whole numbers pass through here as doubles too. That is exact up to 2^53, far above the 1e13
// limit on times that are read.
std::string Number(double x)
{
    return Core::JsonNumber(x, 3);
}

void LoadFromFile()
{
    const std::string path = SettingsPath();
    if (path.empty())
        return;
    std::string text;
    const Core::SettingsFileRead read = Core::ReadSettingsFile(Core::Utf8ToPath(path), kMaxFileBytes, text);
    // Returns without a log line, since having no file yet is the normal state before the first
    // save. gSettings keeps its defaults.
    if (read == Core::SettingsFileRead::Missing || read == Core::SettingsFileRead::Unreadable)
        return;
    // The size is tested first, so ReadSettingsJson never runs on text from a file over the limit.
    // When it runs and fails, it has already put the defaults back.
    if (read == Core::SettingsFileRead::TooLarge || !ReadSettingsJson(text, gSettings))
        Core::LogEvent("TRN: settings.json is not readable; Terranel starts from its defaults");
}

} // namespace

TerranelSettings& Settings()
{
    if (!gLoaded) {
        gLoaded = true; // set first: a failed load is not tried again
        LoadFromFile();
    }
    return gSettings;
}

void SaveSettings()
{
    const std::string path = SettingsPath();
    if (path.empty()) {
        Core::LogEvent("TRN: couldn't write settings.json");
        return;
    }
    // Calling Settings here loads the file if nothing has done so yet. A save before first use
    // therefore writes back the stored values rather than plain defaults.
    if (!Core::WriteFileAtomic(path, WriteSettingsJson(Settings())))
        Core::LogEvent("TRN: couldn't write settings.json (" + path + ")");
}

std::string SettingsPath()
{
    const std::string folder = Core::ToolFolder(Core::Terranel);
    // Without this test an empty folder would give "/settings.json", a path at the root of the
    // disk.
    if (folder.empty())
        return {};
    return folder + "/settings.json";
}

bool ReadSettingsJson(const std::string& text, TerranelSettings& settings)
{
    // Reset before anything can fail, so the false returns below leave exactly the defaults and
    // nothing of the caller's old record.
    settings = TerranelSettings{};
    JsonValue root;
    if (!Core::ParseJson(text, root) || root.kind != JsonKind::Object)
        return false;
    const JsonValue* format = Core::FindMember(root, "format", JsonKind::String);
    if (format == nullptr || format->text != kFormat)
        return false;
    // The three sections are independent. One that is missing or of another kind is passed over:
    // "lastResult": null is not an object, so the empty result stays.
    if (const JsonValue* options = Core::FindMember(root, "options", JsonKind::Object))
        ReadOptions(*options, settings.options);
    if (const JsonValue* recent = Core::FindMember(root, "recent", JsonKind::Array))
        ReadRecent(*recent, settings.recent);
    if (const JsonValue* last = Core::FindMember(root, "lastResult", JsonKind::Object))
        ReadLastResult(*last, settings.lastResult);
    return true;
}

std::string WriteSettingsJson(const TerranelSettings& settings)
{
    const TerranelOptions& o = settings.options;
    std::string out = "{\n";
    // Member takes its value as finished JSON text, so strings must be quoted by the caller.
    Member(out, 2, "format", Core::JsonQuote(kFormat), true);
    Member(out, 2, "version", "1", true);
    out += "  \"options\": {\n";
    Member(out, 4, "showPoints", Bool(o.showPoints), true);
    Member(out, 4, "showLines", Bool(o.showLines), true);
    Member(out, 4, "showPolylines", Bool(o.showPolylines), true);
    Member(out, 4, "showSymbols", Bool(o.showSymbols), true);
    Member(out, 4, "swapXY", Bool(o.swapXY), true);
    Member(out, 4, "ignoreZeroZ", Bool(o.ignoreZeroZ), true);
    Member(out, 4, "ignoreFarZ", Bool(o.ignoreFarZ), true);
    Member(out, 4, "placement", Number(static_cast<std::int32_t>(o.placement)), true);
    Member(out, 4, "offsetX", Core::JsonQuote(o.offsetX), true);
    Member(out, 4, "offsetY", Core::JsonQuote(o.offsetY), true);
    Member(out, 4, "offsetZ", Core::JsonQuote(o.offsetZ), true);
    Member(out, 4, "sort", Number(o.sort), true);
    Member(out, 4, "sortReversed", Bool(o.sortReversed), true);
    Member(out, 4, "trimBays", Bool(o.trimBays), true);
    Member(out, 4, "trimMaxEdge", Number(std::clamp(o.trimMaxEdge, 0.0, kMaxTrimEdge)), true);
    // Clamped because the reader rejects an angle outside 0 to 30 instead of limiting it: 45 is
    // stored as 30, where a stored 45 would come back as the default 0.
    Member(out, 4, "trimMinAngle", Number(std::clamp(o.trimMinAngle, 0, 30)), true);
    Member(out, 4, "trimEdgeFile", Core::JsonQuote(o.trimEdgeFile), false);
    out += "  },\n";

    out += "  \"recent\": [";
    const std::size_t count = std::min(settings.recent.size(), kMaxRecentFiles);
    for (std::size_t i = 0; i < count; ++i) {
        const RecentFile& r = settings.recent[i];
        // The separator goes before the entry, so none is left after the last one. With no entries
        // the text closes at once as "recent": [].
        out += i == 0 ? "\n" : ",\n";
        out += "    { \"path\": " + Core::JsonQuote(r.path) + ", \"opened\": " + Number(static_cast<double>(r.opened)) +
               " }";
    }
    out += count == 0 ? "],\n" : "\n  ],\n";

    const LastResult& r = settings.lastResult;
    // Needs both a time and a file name. A result lacking either is stored as null and reads back
    // as the empty result.
    if (r.made > 0 && !r.file.empty()) {
        out += "  \"lastResult\": {\n";
        Member(out, 4, "made", Number(static_cast<double>(r.made)), true);
        Member(out, 4, "file", Core::JsonQuote(r.file), true);
        Member(out, 4, "layer", Core::JsonQuote(r.layer), true);
        Member(out, 4, "points", Number(r.points), true);
        Member(out, 4, "placement", Number(static_cast<std::int32_t>(r.placement)), true);
        Member(out, 4, "surveyPointSet", Bool(r.surveyPointSet), false);
        out += "  }\n";
    } else {
        out += "  \"lastResult\": null\n";
    }
    out += "}\n";
    return out;
}

void AddRecentFile(TerranelSettings& settings, const std::string& path, std::int64_t opened)
{
    if (path.empty())
        return;
    // Removing the old entry first is what moves a known path to the front instead of listing it
    // twice. With A, B, C, D, E stored, adding C gives C, A, B, D, E, and adding F gives F, A, B,
    // C, D.
    RemoveRecentFile(settings, path);
    std::vector<RecentFile> recent;
    recent.reserve(std::min(settings.recent.size() + 1, kMaxRecentFiles));
    recent.push_back(RecentFile{path, opened});
    for (RecentFile& r : settings.recent) {
        if (recent.size() == kMaxRecentFiles)
            break;
        recent.push_back(std::move(r));
    }
    settings.recent = std::move(recent);
}

void RemoveRecentFile(TerranelSettings& settings, const std::string& path)
{
    // Paths are compared character by character, so two spellings of one file that differ in case
    // count as different entries.
    std::erase_if(settings.recent, [&](const RecentFile& r) { return r.path == path; });
}

void ResetSettingsForTesting()
{
    // Both resets are needed: LoadFromFile returns early when there is no file, and the old values
    // would then survive the next load.
    gSettings = TerranelSettings{};
    gLoaded = false;
}

} // namespace TRN
