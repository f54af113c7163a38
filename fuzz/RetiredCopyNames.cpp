// The names of retired copies in an Add-Ons folder, one name a line, and the
// version lists made of them.
// Checks: a name is read only when it is the very name the add-on gives its
// version, and every version text gives a name that reads back as itself; the
// list of versions comes out newest first without a text twice; of the pruned
// copies none is the one kept, and the copies that stay are at most two beside
// it, the installed version not among them, none older than one pruned.
#include "fuzz/FuzzSupport.hpp"
#include "updates/InstalledCopies.hpp"

#include "core/Version.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using FuzzSupport::Check;

void CheckName(std::string_view name)
{
    std::string version;
    const bool parsed = Updates::ParseRetiredFileName(name, &version);
    Check(parsed == Updates::ParseRetiredFileName(name));
    if (parsed) {
        Check(Updates::IsVersionText(version));
        Check(Updates::RetiredFileName(version) == name);
    }
    // Any line taken as a version text.
    const std::string asName = Updates::RetiredFileName(name);
    Check(asName.empty() != Updates::IsVersionText(name));
    if (!asName.empty()) {
        std::string back;
        Check(Updates::ParseRetiredFileName(asName, &back) && back == name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> versions;
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        const std::string_view name = input.substr(at, end - at);
        CheckName(name);
        std::string version;
        if (Updates::ParseRetiredFileName(name, &version))
            versions.push_back(version);
        at = end + 1;
    }

    std::vector<std::string> sorted = versions;
    Updates::SortVersionsNewestFirst(sorted);
    Check(std::set<std::string>(sorted.begin(), sorted.end()).size() == sorted.size());
    Check(std::set<std::string>(sorted.begin(), sorted.end()) ==
          std::set<std::string>(versions.begin(), versions.end()));
    for (std::size_t i = 1; i < sorted.size(); ++i)
        Check(Core::CompareVersions(sorted[i - 1], sorted[i]) >= 0);

    // The first version is the one to keep, the second the installed one.
    const std::string keep = versions.empty() ? std::string() : versions[0];
    const std::string installed = versions.size() < 2 ? std::string() : versions[1];
    const std::vector<std::string> pruned = Updates::RetiredCopiesToRemove(versions, keep, installed);
    std::set<std::string> staying(versions.begin(), versions.end());
    for (const std::string& v : pruned) {
        Check(v != keep);
        Check(std::find(versions.begin(), versions.end(), v) != versions.end());
        staying.erase(v);
    }
    staying.erase(keep);
    Check(staying.size() <= 2);
    if (installed != keep)
        Check(installed.empty() || staying.count(installed) == 0);
    for (const std::string& s : staying) {
        for (const std::string& v : pruned) {
            if (v != installed)
                Check(Core::CompareVersions(s, v) >= 0);
        }
    }
    return 0;
}
