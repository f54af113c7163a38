/*
 * Looks for the older separate add-ons that this one replaces and keeps, for each, whether it was
 * found, switched off or loaded. A scan at start walks the add-on folders, then reads the Add-On
 * Manager's list from the registry, and asks Archicad which of them answer. A later recheck reads
 * the list and asks again, but leaves the facts from the start as they were, so that the two can
 * be compared. Everything lives in one global state without a lock, and the table in it is built
 * on first use.
 */
#include "updates/LegacyScan.hpp"

#include "core/BuildFacts.hpp"
#include "core/EventLog.hpp"
#include "core/Text.hpp"
#include "host/api/AddOnApi.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/HostProcess.hpp"
#include "platform/Registry.hpp"
#include "platform/ShellProgram.hpp"

#include <array>
#include <filesystem>
#include <system_error>

namespace Updates {

namespace {

namespace fs = std::filesystem;
namespace Reg = Platform::Registry;

constexpr std::int16_t kOwnModuleIdResource = 32500;
constexpr std::int32_t kProbeCommand = 0x54764F6E; // 'TvOn'
constexpr std::size_t kHostFileNameUnits = 4096;
constexpr std::uint32_t kMaxSubKeys = 1024;
constexpr std::uint32_t kMaxValues = 4096;
constexpr std::size_t kMaxNameUnits = 512;
constexpr std::size_t kMaxDataBytes = 16384;
constexpr std::uint64_t kMaxSearchedFile = 64ull * 1024 * 1024;
// Counts the root as the first level: files in the root, in its subfolders and in their subfolders
// are seen, deeper ones are not.
constexpr int kFolderLevels = 3;

const char* const kOwnFileName = "talvero-one.apx";
const char* const kAddOnManagersList = "Add-On Manager\xE2\x80\x99s list";

struct KnownName {
    const char* name;
    LegacyKind kind;
};
constexpr KnownName kLegacyFileNames[] = {
    {"talvero-terranel.apx", LegacyKind::Terranel},
    {"talvero-overmont.apx", LegacyKind::Overmont},
    {"overmont.apx", LegacyKind::Overmont},
    {"talvero-brevane.apx", LegacyKind::Brevane},
};
// These only choose which files are worth opening. A match doesn't identify an add-on; that takes
// its ID inside the file.
const char* const kLegacyKeywords[] = {"talvero", "dxf", "mesh", "overmont", "projectinfo", "project info"};

struct AddOnManagerValue {
    std::string keyPath;
    std::string valueName;
    std::string text;
};

struct ScanState {
    std::array<LegacyTool, 3> tools{};
    // The values of one Archicad's tree only, replaced as a whole at each reading of the list.
    std::vector<AddOnManagerValue> values;
    std::string selectedKey;
    std::uint32_t developerId = 0; // of TALVERO One's own module id, read at each scan and recheck
    bool built = false;
};

ScanState gState;
const LegacyTool kNoTool{};

LegacyTool Tool(LegacyKind kind, const char* displayName, const char* shortCode, const char* identifier,
                std::uint32_t localId)
{
    LegacyTool tool;
    tool.kind = kind;
    tool.displayName = displayName;
    tool.shortCode = shortCode;
    tool.identifier = identifier;
    tool.localId = localId;
    return tool;
}

// Runs once per state, so later calls don't wipe what a scan has found. A tool's place must be the
// value of its kind less one, because the lookup computes the place that way and checks nothing.
void BuildTable()
{
    if (gState.built)
        return;
    gState.built = true;
    gState.tools[0] = Tool(LegacyKind::Terranel, "Terranel", "TRN", "com.talvero.Terranel", 2871370117u);
    gState.tools[1] = Tool(LegacyKind::Overmont, "Overmont", "OVT", "com.graphisoft.overmont", 1652430866u);
    gState.tools[2] = Tool(LegacyKind::Brevane, "Brevane", "BRV", "com.talvero.TALVEROBrevane", 3310675021u);
}

// The table's place of a valid kind.
std::size_t Row(LegacyKind kind)
{
    return static_cast<std::size_t>(kind) - 1;
}

// The kind must have passed the validity test: the value for none would wrap round to a huge
// index. The reference leads into the global state, so writing through it changes the tool itself.
LegacyTool& Record(LegacyKind kind)
{
    BuildTable();
    return gState.tools[Row(kind)];
}

bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool ValidKind(LegacyKind kind)
{
    return kind == LegacyKind::Terranel || kind == LegacyKind::Overmont || kind == LegacyKind::Brevane;
}

std::string Utf8(const std::u16string& units)
{
    return GS::UniString(units).ToUtf8();
}

std::u16string Utf16(std::string_view text)
{
    return GS::UniString::FromUtf8(text).Units();
}

void ReadDeveloperId()
{
    API_ModulID own;
    // Becomes 0 when the resource can't be read; identifying a file then tries the reading again.
    gState.developerId =
        RSGetModuleId(&own, kOwnModuleIdResource, ACAPI_GetOwnResModule()) == NoError ? own.developerID : 0;
}

std::string AddOnsFolder()
{
    const std::u16string exe = Platform::HostExecutableFileName(kHostFileNameUnits);
    // A name that fills the whole limit may have been cut, and the parent of a cut path could be
    // another folder, so it counts as unknown.
    if (exe.empty() || exe.size() >= kHostFileNameUnits)
        return {};
    return Core::WideToUtf8(Core::Utf8ToPath(Utf8(exe)).parent_path() / "Add-Ons");
}

std::string OwnAddOnFolder()
{
    const std::string own = Core::OwnAddOnFile();
    if (own.empty())
        return {};
    return Core::WideToUtf8(Core::Utf8ToPath(own).parent_path());
}

std::string FileNameOf(const std::string& path)
{
    return Core::WideToUtf8(Core::Utf8ToPath(path).filename());
}

// Tells a renamed add-on by searching its bytes for the developer ID followed directly by the
// tool's local ID. The table and the developer ID must be ready beforehand, as they are when the
// call comes through the identification by name.
LegacyKind FindAddOnIdInFile(const std::string& path)
{
    const Platform::FileStatus status = Platform::GetFileStatus(Core::Utf8ToPath(path));
    // The size is looked at before the reading, because the whole file is taken into memory.
    if (!status.IsRegular() || status.size > kMaxSearchedFile)
        return LegacyKind::None;
    std::string bytes;
    if (Platform::ReadFileBytes(Core::Utf8ToPath(path), bytes))
        return LegacyKind::None;
    const std::uint32_t developer = gState.developerId;
    for (const LegacyTool& tool : gState.tools) {
        // Both byte orders are tried, as the pair may be stored either way. An ID of 0x01020304
        // gives the bytes 04 03 02 01 in the first pattern and 01 02 03 04 in the second.
        std::string little(8, '\0');
        std::string big(8, '\0');
        for (int i = 0; i < 4; ++i) {
            little[static_cast<std::size_t>(i)] = static_cast<char>(developer >> (8 * i));
            little[static_cast<std::size_t>(4 + i)] = static_cast<char>(tool.localId >> (8 * i));
            big[static_cast<std::size_t>(i)] = static_cast<char>(developer >> (24 - 8 * i));
            big[static_cast<std::size_t>(4 + i)] = static_cast<char>(tool.localId >> (24 - 8 * i));
        }
        // Searched by string length and not as C text, so zero bytes inside an ID don't cut the
        // pattern short. The first tool of the table that matches is the answer.
        if (bytes.find(little) != std::string::npos || bytes.find(big) != std::string::npos)
            return tool.kind;
    }
    return LegacyKind::None;
}

void RecordLegacyFile(const std::string& path, const char* where, std::vector<std::string>& names)
{
    const std::string name = FileNameOf(path);
    if (Core::AsciiLower(name) == kOwnFileName)
        return;
    // Added before the file is identified, so the log also names add-ons that are none of the
    // known tools. A file met both in a folder and in the list appears twice.
    names.push_back(name);
    std::string how = "file name";
    const LegacyKind kind = IdentifyLegacyFile(path, how);
    if (!ValidKind(kind))
        return;
    LegacyTool& tool = Record(kind);
    // The first place a tool is found in stays. The order of the scans thus ranks the places: the
    // Add-Ons folder, then this add-on's own folder, then the Add-On Manager's list.
    if (tool.found)
        return;
    tool.found = true;
    tool.foundPath = path;
    tool.foundVia = std::string(where) + " (" + how + ")";
}

void ScanAddOnFolder(const std::string& folder, const char* where, std::vector<std::string>& names)
{
    if (folder.empty())
        return;
    std::error_code ec;
    const fs::path root = Core::Utf8ToPath(folder);
    const fs::file_status link = fs::symlink_status(root, ec);
    // A root that is itself a link is not walked, nor is a missing folder or a plain file.
    if (ec || fs::is_symlink(link) || !fs::is_directory(link))
        return;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
        const fs::directory_entry& entry = *walk;
        // Kept apart from the walk's own error: an entry whose kind can't be read must not end the
        // loop, which stops as soon as the other error is set.
        std::error_code kindError;
        if (entry.is_symlink(kindError)) {
            walk.disable_recursion_pending();
            continue;
        }
        if (entry.is_regular_file(kindError)) {
            if (Core::AsciiLower(Core::WideToUtf8(entry.path().extension())) == ".apx")
                RecordLegacyFile(Core::WideToUtf8(entry.path()), where, names);
            continue;
        }
        // Entries directly in the root have depth 0, so a folder at depth 2 gives 3 and is not
        // entered, while its neighbours are still visited.
        if (walk.depth() + 1 >= kFolderLevels)
            walk.disable_recursion_pending();
    }
}

// The text of a value as the list keeps it: string types as text, binary
// bytes as characters, other types empty; no NUL characters.
std::string ValueText(Reg::ValueType type, const std::vector<std::uint8_t>& data)
{
    std::string text;
    if (type == Reg::ValueType::String || type == Reg::ValueType::ExpandString || type == Reg::ValueType::MultiString) {
        std::u16string units;
        // Registry text is UTF-16 with the low byte first, so 41 00 42 00 00 00 gives "AB". An odd
        // last byte is dropped. The parts of a multi-string run together, since the NULs between
        // them go too.
        for (std::size_t i = 0; i + 1 < data.size(); i += 2)
            units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        std::u16string kept;
        for (char16_t unit : units)
            if (unit != 0)
                kept.push_back(unit);
        return Utf8(kept);
    }
    if (type == Reg::ValueType::Binary)
        for (std::uint8_t byte : data)
            if (byte != 0)
                text.push_back(static_cast<char>(byte));
    return text;
}

// Collects the values of the key and of its subkeys down to the given number of levels, each with
// a readable path. A key that can't be opened adds nothing, and the values gathered so far stay.
void ReadRegistryTree(const std::u16string& key, const std::string& keyPath, int levels,
                      std::vector<AddOnManagerValue>& out)
{
    Reg::KeyHandle handle = 0;
    if (Reg::OpenCurrentUserKey(key, handle) != Reg::kSuccess)
        return;
    // The upper limit ends the loop even if the registry never reports the end. A value that can't
    // be read is skipped and doesn't cost the ones after it.
    for (std::uint32_t index = 0; index < kMaxValues; ++index) {
        std::u16string name;
        Reg::ValueType type = Reg::ValueType::None;
        std::vector<std::uint8_t> data;
        const Reg::Status status = Reg::EnumValue(handle, index, name, kMaxNameUnits, type, data, kMaxDataBytes);
        if (status == Reg::kNoMoreItems)
            break;
        if (status != Reg::kSuccess)
            continue;
        out.push_back({keyPath, Utf8(name), ValueText(type, data)});
    }
    if (levels > 0) {
        for (std::uint32_t index = 0; index < kMaxSubKeys; ++index) {
            std::u16string name;
            const Reg::Status status = Reg::EnumKey(handle, index, name, kMaxNameUnits);
            if (status == Reg::kNoMoreItems)
                break;
            if (status != Reg::kSuccess)
                continue;
            // The parent's handle stays open during the descent, so at most one handle per level
            // is held at a time.
            ReadRegistryTree(key + u"\\" + name, keyPath + "\\" + Utf8(name), levels - 1, out);
        }
    }
    Reg::CloseKey(handle);
}

std::string TrimTrailingSlashes(std::string text)
{
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

void ReadAddOnManagerList()
{
    // Cleared before anything can fail, so an early return leaves an empty list and not the one
    // from an earlier reading.
    gState.values.clear();
    gState.selectedKey.clear();
    const std::u16string root = u"Software\\GRAPHISOFT\\Archicad";
    Reg::KeyHandle handle = 0;
    if (Reg::OpenCurrentUserKey(root, handle) != Reg::kSuccess)
        return;
    // The closing dot belongs to the match: "archicad 27." takes every 27 release but wouldn't
    // take a key beginning "Archicad 270".
    const std::string prefix = "archicad " + std::to_string(Core::HostMajorVersion()) + ".";
    std::vector<std::u16string> kept;
    for (std::uint32_t index = 0; index < kMaxSubKeys; ++index) {
        std::u16string name;
        const Reg::Status status = Reg::EnumKey(handle, index, name, kMaxNameUnits);
        if (status == Reg::kNoMoreItems)
            break;
        if (status == Reg::kSuccess && Core::AsciiLower(Utf8(name)).starts_with(prefix))
            kept.push_back(name);
    }
    Reg::CloseKey(handle);

    // Several installations of the same major can each have a tree. The one whose "Actual Path" is
    // this Archicad's Add-Ons folder is wanted, compared as keys so that case, slash direction and
    // "%20" don't matter.
    const std::string addOnsKey = PathKey(AddOnsFolder());
    struct Tree {
        std::string displayPath;
        std::vector<AddOnManagerValue> values;
    };
    std::vector<Tree> trees;
    for (const std::u16string& name : kept) {
        Tree tree;
        tree.displayPath = "Archicad\\" + Utf8(name) + "\\Add-On Manager";
        ReadRegistryTree(root + u"\\" + name + u"\\Add-On Manager", tree.displayPath, 2, tree.values);
        trees.push_back(std::move(tree));
    }
    // Points into the vector of trees, which no longer grows from here on; the values are copied
    // out before that vector goes.
    const Tree* selected = nullptr;
    for (const Tree& tree : trees) {
        for (const AddOnManagerValue& value : tree.values)
            if (value.valueName == "Actual Path" && TrimTrailingSlashes(PathKey(value.text)) == addOnsKey) {
                selected = &tree;
                break;
            }
        if (selected != nullptr)
            break;
    }
    // When no tree names this folder, the first one with any values stands in, in the order the
    // registry lists them.
    if (selected == nullptr)
        for (const Tree& tree : trees)
            if (!tree.values.empty()) {
                selected = &tree;
                break;
            }
    if (selected == nullptr)
        return;
    gState.selectedKey = selected->displayPath;
    gState.values = selected->values;
}

std::vector<std::string> IncludedAddOnFiles()
{
    std::vector<std::string> files;
    for (const AddOnManagerValue& value : gState.values) {
        // The included files are the values whose names begin with "#" in a key called Include.
        // Their texts may be file URLs, so they are turned into paths before the extension is
        // tested.
        if (!Core::AsciiLower(value.keyPath).ends_with("\\include") || !value.valueName.starts_with("#"))
            continue;
        const std::string path = FileUrlToPath(value.text);
        if (Core::AsciiLower(path).ends_with(".apx"))
            files.push_back(path);
    }
    return files;
}

// Tells whether a path found inside a longer text really ends there. After ".../overmont.apx" the
// end of the text, a quote or a semicolon will do, but the dot of ".../overmont.apx.bak" won't.
// Bytes from 0x80 up belong to a non-ASCII letter in UTF-8 and so continue the name.
bool IsPathBoundary(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return true;
    const char c = text[at];
    return !(IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-' || c == ' ' || static_cast<unsigned char>(c) >= 0x80);
}

// The list's switch-off values name the found file by its full path (as a
// path or a file URL): the same file name in another folder is another file.
bool IsDisabledInAddOnManager(const LegacyTool& tool)
{
    if (!tool.found)
        return false;
    const std::string pathKey = PathKey(tool.foundPath);
    // An empty key would be found at the start of every text and make the tool look switched off.
    if (pathKey.empty())
        return false;
    for (const AddOnManagerValue& value : gState.values) {
        // The word may stand in the key's path or in the value's name; one of the two is enough.
        if (Core::AsciiLower(value.keyPath).find("disable") == std::string::npos &&
            Core::AsciiLower(value.valueName).find("disable") == std::string::npos)
            continue;
        const std::string textKey = PathKey(value.text);
        // The search goes on after a match that fails at its end, because the same text may name
        // the file properly further along.
        for (std::size_t at = textKey.find(pathKey); at != std::string::npos; at = textKey.find(pathKey, at + 1))
            if (IsPathBoundary(textKey, at + pathKey.size()))
                return true;
    }
    return false;
}

std::int32_t LoadTest(const LegacyTool& tool)
{
    const API_ModulID id{gState.developerId, tool.localId};
    return ACAPI_AddOnAddOnCommunication_Test(&id, kProbeCommand, 1);
}

bool IsLoaded(std::int32_t result)
{
    // Only this one code means not loaded. An add-on that rejects the command or its version has
    // answered and is therefore running.
    return result != APIERR_MODULNOTINSTALLED;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    if (names.empty())
        return "none";
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

bool IsRegularFile(const std::string& path)
{
    return Platform::GetFileStatus(Core::Utf8ToPath(path)).IsRegular();
}

} // namespace

// Makes a form for comparing paths, not for opening files: slashes forward, ASCII letters lowered,
// "%20" as a space. "C:\Add%20Ons" and "c:/add ons" give the same key. Other percent codes and
// non-ASCII letters stay as they are.
std::string PathKey(std::string_view path)
{
    std::string key;
    for (char c : path)
        key.push_back(c == '\\' ? '/' : Core::AsciiLower(c));
    if (key.size() <= 2)
        return key;
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key.compare(i, 3, "%20") == 0) {
            out.push_back(' ');
            // The loop's own step takes the third character of "%20".
            i += 2;
        } else {
            out.push_back(key[i]);
        }
    }
    return out;
}

std::string FileUrlToPath(std::string_view text)
{
    const std::size_t marker = text.size() >= 4 ? text.find(":///") : std::string_view::npos;
    std::string out;
    if (marker != std::string_view::npos) {
        text.remove_prefix(marker + 4);
        // Without a drive letter the URL names a path from the root.
        const bool drive = text.size() >= 2 && IsAsciiAlnum(text[0]) && text[1] == ':';
        if (!drive && fs::path::preferred_separator == '/')
            out.push_back('/');
    }
    const char separator = static_cast<char>(fs::path::preferred_separator);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both characters after the sign must exist and be hex digits; otherwise the sign is kept
        // as part of the name, so "50%.apx" comes through unchanged.
        if (c == '%' && i + 2 < text.size() && Core::HexDigitValue(text[i + 1]) >= 0 &&
            Core::HexDigitValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(Core::HexDigitValue(text[i + 1]) * 16 + Core::HexDigitValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c == '/' || c == '\\' ? separator : c);
        }
    }
    return out;
}

// Exact file names decide without opening the file. Only a name that merely contains a keyword has
// its bytes searched, and the second argument tells which way was taken, even when that search
// finds nothing.
LegacyKind IdentifyLegacyFile(const std::string& path, std::string& how)
{
    BuildTable();
    if (gState.developerId == 0)
        ReadDeveloperId();
    const std::string name = Core::AsciiLower(FileNameOf(path));
    // Tested before the keywords, since this add-on's own name contains one of them and would have
    // its file searched.
    if (name == kOwnFileName)
        return LegacyKind::None;
    how = "file name";
    for (const KnownName& known : kLegacyFileNames)
        if (name == known.name)
            return known.kind;
    for (const char* keyword : kLegacyKeywords)
        if (name.find(keyword) != std::string::npos) {
            how = "add-on ID";
            return FindAddOnIdInFile(path);
        }
    return LegacyKind::None;
}

std::string ProbeResultText(std::int32_t result)
{
    if (result == 0)
        return "loaded (has the probe command?)";
    if (result == APIERR_MODULNOTINSTALLED)
        return "not loaded";
    if (result == APIERR_MODULCMDNOTSUPPORTED)
        return "loaded";
    if (result == APIERR_MODULCMDVERSNOTSUPPORTED)
        return "loaded (version)";
    return "error " + std::to_string(result);
}

// The order matters: the files are recorded before the switched-off test, which needs their full
// paths, and the list is read before both its included files and that test. Whether a tool is
// loaded comes last, as the log line for it uses all the rest.
void LegacyScan()
{
    BuildTable();
    const std::int64_t started = Platform::SteadyNanoseconds();
    ReadDeveloperId();
    std::vector<std::string> names;
    const std::string addOns = AddOnsFolder();
    ScanAddOnFolder(addOns, "Add-Ons folder", names);
    const std::string own = OwnAddOnFolder();
    // An own folder whose key begins with that of the Add-Ons folder is not walked a second time.
    if (!own.empty() && !PathKey(own).starts_with(PathKey(addOns)))
        ScanAddOnFolder(own, "TALVERO One's folder", names);
    ReadAddOnManagerList();
    const std::vector<std::string> included = IncludedAddOnFiles();
    // The list can still name files that have since been deleted or moved; those are not recorded.
    for (const std::string& path : included)
        if (IsRegularFile(path))
            RecordLegacyFile(path, kAddOnManagersList, names);
    for (LegacyTool& tool : gState.tools)
        tool.disabledAtStart = tool.disabledNow = IsDisabledInAddOnManager(tool);
    const std::int64_t ms = (Platform::SteadyNanoseconds() - started) / 1'000'000;

    Core::LogEvent(
        "Legacy scan (Windows): Add-Ons " + addOns + "; .apx files: " + JoinNames(names) + "; " + kAddOnManagersList +
        " under HKCU\\Software\\GRAPHISOFT: " + (gState.selectedKey.empty() ? "not found" : gState.selectedKey) + " (" +
        std::to_string(gState.values.size()) + " values, " + std::to_string(included.size()) +
        " included files); took " + std::to_string(ms) + " ms");
    int shown = 0;
    // Only values that mention an .apx file are logged, at most 30 of them and 200 bytes of each,
    // so a long list can't flood the log.
    for (const AddOnManagerValue& value : gState.values) {
        if (shown >= 30)
            break;
        if (Core::AsciiLower(value.text).find(".apx") == std::string::npos)
            continue;
        ++shown;
        Core::LogEvent("Legacy scan (Windows): " + value.keyPath + " | " + value.valueName + " = " +
                       value.text.substr(0, 200));
    }
    for (LegacyTool& tool : gState.tools) {
        const std::int32_t result = LoadTest(tool);
        // An answer counts only for a tool whose file was found. The log line below still shows
        // the raw result, so an add-on that answers without a known file can be seen there.
        tool.loadedAtStart = tool.loadedNow = tool.found && IsLoaded(result);
        const std::string foundPart =
            tool.found ? "found  via " + tool.foundVia + " at " + tool.foundPath : std::string("not found");
        Core::LogEvent(std::string("Legacy ") + tool.shortCode + ": " + foundPart +
                       (tool.disabledAtStart ? ", DISABLED in the Add-On Manager" : "") +
                       (tool.found && !tool.disabledAtStart && !tool.loadedAtStart
                            ? ", not loaded by Archicad: the tool stays on"
                            : "") +
                       "; Test at start: " + ProbeResultText(result) + " (" + std::to_string(result) + ")");
    }
}

// Compares the present list with the facts from the start. The found marks, the paths and the
// states at start are left alone; only the present states and the added mark change.
void LegacyRecheck()
{
    BuildTable();
    ReadDeveloperId();
    ReadAddOnManagerList();
    std::array<bool, 3> added{};
    for (const std::string& path : IncludedAddOnFiles()) {
        if (!IsRegularFile(path))
            continue;
        std::string how;
        const LegacyKind kind = IdentifyLegacyFile(path, how);
        // A tool already found at start can't be newly added, even when the list now names another
        // file for it.
        if (!ValidKind(kind) || Record(kind).found)
            continue;
        added[Row(kind)] = true;
        const LegacyTool& tool = Record(kind);
        // Still holds the answer of the last recheck, because the marks are stored only after this
        // loop. That way an addition is logged when it first appears and not at each recheck.
        if (!tool.addedSinceStart)
            Core::LogEvent(std::string("Legacy ") + tool.shortCode +
                           ": added in the Add-On Manager since Archicad started (" + path + ", " + how +
                           "); TALVERO One leaves the tool to it after a restart");
    }
    // Written for every tool, so the mark also goes away again when the user takes the add-on out
    // of the list.
    for (std::size_t i = 0; i < gState.tools.size(); ++i)
        gState.tools[i].addedSinceStart = added[i];
    for (LegacyTool& tool : gState.tools) {
        if (!tool.found)
            continue;
        const bool disabled = IsDisabledInAddOnManager(tool);
        // Compared with the last known state and not with the one at start, so each change is
        // logged once, including a change back.
        if (disabled != tool.disabledNow)
            Core::LogEvent(std::string("Legacy ") + tool.shortCode + ": the Add-On Manager now has it " +
                           (disabled ? "switched off" : "switched on") +
                           " (at start: " + (tool.disabledAtStart ? "off" : "on") + "); applies after a restart");
        tool.disabledNow = disabled;
    }
    for (LegacyTool& tool : gState.tools) {
        const std::int32_t result = LoadTest(tool);
        tool.loadedNow = tool.found && IsLoaded(result);
        Core::LogEvent(std::string("Legacy ") + tool.shortCode + ": Test later: " + ProbeResultText(result) + " (" +
                       std::to_string(result) + ")");
    }
}

// An invalid kind gets a shared blank tool, so callers need no null test. Otherwise the reference
// shows the live record, which a later recheck changes in place.
const LegacyTool& LegacyToolAt(LegacyKind kind)
{
    if (!ValidKind(kind))
        return kNoTool;
    return Record(kind);
}

void RevealInExplorer(const std::string& path)
{
    if (path.empty())
        return;
    // The path is quoted because it may hold spaces or commas, and Explorer parts its arguments at
    // commas.
    Platform::ShellOpenProgram(u"explorer.exe", u"/select,\"" + Utf16(path) + u"\"");
}

void SetLegacyToolForTesting(LegacyKind kind, const LegacyFacts& facts)
{
    if (!ValidKind(kind))
        return;
    LegacyTool& tool = Record(kind);
    tool.found = facts.found;
    tool.disabledAtStart = facts.disabledAtStart;
    // States that are not given follow from the start: switched off now as then, and loaded now as
    // the line below works it out, which is false for a tool not found.
    tool.disabledNow = facts.disabledNow.value_or(facts.disabledAtStart);
    tool.loadedAtStart = facts.found && facts.loadedAtStart;
    tool.loadedNow = facts.loadedNow.value_or(tool.loadedAtStart);
    tool.foundPath = facts.foundPath;
    tool.foundVia = facts.found ? "Add-Ons folder (file name)" : "";
    tool.addedSinceStart = facts.addedSinceStart;
}

void ResetLegacyToolsForTesting()
{
    // Also clears the built mark, so the next access fills the table again.
    gState = ScanState{};
}

} // namespace Updates
