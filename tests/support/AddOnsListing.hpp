#pragma once
// An Add-Ons folder in short, for the swap tests: "apx 1.2.0.0 | new 1.3.0.0 |
// record install | retired 1.1.0.0", the entries sorted. A record that is not
// the add-on's own (the administrator step's holds only the retired name) is
// "record"; the folder's lock is left out. Header-only.
#include "core/DataFolders.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/VersionBlock.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

inline std::string AddOnsListing(const std::filesystem::path& folder)
{
    std::vector<std::string> items;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = Core::WideToUtf8(entry.path().filename());
        std::string version;
        if (name == "TALVERO-One.apx")
            items.push_back("apx " + Updates::AddOnFileVersion(entry.path()));
        else if (name == "TALVERO-One.new")
            items.push_back("new " + Updates::AddOnFileVersion(entry.path()));
        else if (Updates::ParseRetiredFileName(name, &version))
            items.push_back("retired " + version);
        else if (name == "TALVERO-One.lock")
            continue;
        else if (name == "TALVERO-One.swap")
            items.push_back(Updates::ReadSwapRecord(folder) ? "record " + Updates::ReadSwapRecord(folder)->kind
                                                            : "record");
        else
            items.push_back(name);
    }
    std::sort(items.begin(), items.end());
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " | ") + item;
    return text;
}

} // namespace TestSupport
