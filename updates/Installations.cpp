/*
 * Sorts the Archicad installations under the program files folders into two lists, those lacking
 * the add-on file and those holding it. RefreshInstallations drives the work: it puts the running
 * host's own Add-Ons folder first in the second list, then has ScanForArchicads search each root
 * into two local lists, which replace gWithout and gWith at the end. The getters only read those
 * two, so they give nothing until the first refresh. The host's row comes from the installed state
 * in InstalledCopies.cpp, which has to be initialised before a refresh.
 */
#include "updates/Installations.hpp"

#include "core/BuildFacts.hpp"
#include "core/EventLog.hpp"
#include "core/Text.hpp"
#include "host/gs/UniString.hpp"
#include "platform/Environment.hpp"
#include "platform/HostProcess.hpp"
#include "updates/InstalledCopies.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

namespace Updates::Installer {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHostFileNameUnits = 4096;
constexpr std::size_t kVariableUnits = 1024;

// Each list holds a major at most once, but one major can be in both when two folders of it differ
// in having the add-on.
std::vector<ArchicadInstallation> gWithout;
std::vector<ArchicadInstallation> gWith;

bool HasMajor(const std::vector<ArchicadInstallation>& list, int major)
{
    return std::any_of(list.begin(), list.end(), [major](const ArchicadInstallation& r) { return r.major == major; });
}

bool Exists(const fs::path& path)
{
    // The error_code overload makes a path that can't be queried count as absent instead of
    // throwing out of the scan.
    std::error_code ec;
    return fs::exists(path, ec);
}

bool IsFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string Join(const std::vector<ArchicadInstallation>& rows, bool withAddOn)
{
    if (rows.empty())
        return "none";
    std::string text;
    for (const ArchicadInstallation& r : rows) {
        if (!text.empty())
            text += ", ";
        text += "Archicad " + std::to_string(r.major);
        text += withAddOn ? " " + (r.detail.empty() ? std::string("(unreadable)") : r.detail) : " at " + r.folder;
    }
    return text;
}

} // namespace

int ParseArchicadFolderName(std::string_view name)
{
    // "archicad " is 9 characters, so with two digits the name is exactly 11 long; "Archicad 28
    // Beta" or "Archicad 9" gives 0.
    if (name.size() != 11 || Core::AsciiLower(std::string(name.substr(0, 9))) != "archicad ")
        return 0;
    const auto d1 = static_cast<unsigned char>(name[9]);
    const auto d2 = static_cast<unsigned char>(name[10]);
    if (!std::isdigit(d1) || !std::isdigit(d2))
        return 0;
    // For "Archicad 28" this is 10 * 2 + 8 = 28.
    return 10 * (d1 - '0') + (d2 - '0');
}

std::string HostFolder()
{
    const std::u16string exe = Platform::HostExecutableFileName(kHostFileNameUnits);
    // A name that fills the whole capacity may be cut off, and its parent folder could then be
    // wrong, so it counts as unknown.
    if (exe.empty() || exe.size() >= kHostFileNameUnits)
        return {};
    return Core::WideToUtf8(Core::Utf8ToPath(GS::UniString(exe).ToUtf8()).parent_path());
}

std::vector<fs::path> ProgramFilesRoots()
{
    std::vector<fs::path> roots;
    for (const char* name : {"ProgramW6432", "ProgramFiles"}) {
        const std::optional<std::string> value = Platform::GetEnv(name);
        if (!value || value->empty() || GS::UniString::FromUtf8(*value).Units().size() >= kVariableUnits)
            continue;
        fs::path root = Core::Utf8ToPath(*value);
        // In a 64-bit process both variables normally name the same folder, which would otherwise
        // be scanned twice.
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(std::move(root));
    }
    return roots;
}

void ScanForArchicads(const fs::path& folder, int depth, const std::string& hostFolder,
                      std::vector<ArchicadInstallation>& without, std::vector<ArchicadInstallation>& with)
{
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    const int hostMajor = static_cast<int>(Core::HostMajorVersion());
    // An error ends the walk of this folder only; a sub-folder's walk has its own error code, so
    // the caller goes on with its next entry.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path entry = it->path();
        if (!IsFolder(entry))
            continue;
        const std::string name = Core::WideToUtf8(entry.filename());
        const std::string lower = Core::AsciiLower(name);
        if (lower.size() >= 5 && lower.ends_with(".app"))
            continue;
        const int major = ParseArchicadFolderName(name);
        // Only folders without an Archicad name are searched further. With depth 1,
        // root/Vendor/Archicad 28 is found, while a folder one level deeper is not.
        if (major == 0) {
            if (depth > 0)
                ScanForArchicads(entry, depth - 1, hostFolder, without, with);
            continue;
        }
        // The host's major is left out wherever it lies, since RefreshInstallations has already
        // listed the host's own folder.
        if (major < 27 || major > 30 || major == hostMajor ||
            Core::AsciiLower(Core::WideToUtf8(entry)) == Core::AsciiLower(hostFolder))
            continue;
        // Both the Add-Ons folder and the program file must be there, so a folder left behind by
        // an uninstall is not listed.
        const fs::path addOns = entry / "Add-Ons";
        if (!IsFolder(addOns) || !Exists(entry / "Archicad.exe"))
            continue;
        if (!Exists(addOns / "TALVERO-One.apx")) {
            // The first folder found for a major wins, so the order of the roots decides between
            // two.
            if (!HasMajor(without, major))
                without.push_back({major, Core::WideToUtf8(entry), Core::WideToUtf8(addOns)});
        } else if (!HasMajor(with, major)) {
            with.push_back({major, Core::WideToUtf8(addOns), InstalledCopyInfo(addOns).version});
        }
    }
}

void RefreshInstallations()
{
    std::vector<ArchicadInstallation> without;
    std::vector<ArchicadInstallation> with;
    if (const std::string own = OwnAddOnsFolder(); !own.empty())
        with.push_back({static_cast<int>(Core::HostMajorVersion()), own, InstalledVersion()});
    const std::string host = HostFolder();
    for (const fs::path& root : ProgramFilesRoots())
        ScanForArchicads(root, 1, host, without, with);
    // Only this list is sorted, which ArchicadsWithoutAddOn relies on; the other keeps the host
    // first.
    std::stable_sort(without.begin(), without.end(),
                     [](const ArchicadInstallation& a, const ArchicadInstallation& b) { return a.major < b.major; });

    // The sizes are compared first because std::equal reads one old row for every new one and
    // would run past a shorter old list.
    const bool withoutChanged =
        without.size() != gWithout.size() ||
        !std::equal(without.begin(), without.end(), gWithout.begin(),
                    [](const auto& a, const auto& b) { return a.major == b.major && a.folder == b.folder; });
    const bool withChanged = with.size() != gWith.size() ||
                             !std::equal(with.begin(), with.end(), gWith.begin(), [](const auto& a, const auto& b) {
                                 return a.major == b.major && a.detail == b.detail;
                             });
    gWithout = std::move(without);
    gWith = std::move(with);
    if (withoutChanged)
        Core::LogEvent("Installer: other Archicads without TALVERO One: " + Join(gWithout, false));
    // An emptied second list is not logged, while an emptied first list is logged as "none".
    if (withChanged && !gWith.empty())
        Core::LogEvent("Installer: TALVERO One on this computer: " + Join(gWith, true));
}

std::vector<int> ArchicadsWithoutAddOn()
{
    std::vector<int> majors;
    for (const ArchicadInstallation& r : gWithout)
        majors.push_back(r.major);
    return majors;
}

const std::vector<ArchicadInstallation>& InstallationsWithoutAddOn()
{
    return gWithout;
}

const std::vector<ArchicadInstallation>& InstallationsWithAddOn()
{
    return gWith;
}

} // namespace Updates::Installer
