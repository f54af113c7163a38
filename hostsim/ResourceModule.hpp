#pragma once
// An add-on's resource module: resources addressed by type and number, read
// from resource text.
//
// Resource text, one resource per block:
//
//     # a comment line
//     STR# 32000
//         "TALVERO One"
//         "The TALVERO One tools in one palette"
//     end
//
//     MDID 32500
//         1416975950 1
//     end
//
// A block opens with the type (1 to 8 characters) and the number (-32768 to
// 32767) and closes with "end". Each line between is one row of tokens: quoted
// texts (escapes \" \\ \n \t and \uXXXX, UTF-8 otherwise) or bare words. The
// types the host knows are checked as they are read: a string list (STR#) has
// one quoted text per row; a module id (MDID) has one row of two unsigned
// 32-bit numbers. Dialogs (DIALOG) and icons (ICON) are described in
// DialogResources.hpp. Other types are kept as rows for whoever reads them.
#include "host/api/ApiTypes.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace HostSim {

struct ResourceToken {
    bool quoted = false;
    std::string text; // UTF-8
};

struct Resource {
    std::string type;
    std::int16_t id = 0;
    std::vector<std::vector<ResourceToken>> rows;
};

class ResourceModule {
public:
    // Adds the resources of `text`. On an error nothing is added and the
    // error, with `origin` and the line number, goes to `error`.
    bool AddText(std::string_view text, const std::string& origin, std::string* error);
    // Adds every *.rtxt file of `folder`, in name order.
    bool AddFolder(const std::filesystem::path& folder, std::string* error);
    void Clear();

    const Resource* Find(std::string_view type, std::int16_t id) const;
    // Item `index` (from 1) of string list `id`.
    std::optional<GS::UniString> IndString(std::int16_t id, std::int16_t index) const;
    std::optional<std::vector<std::string>> StringList(std::int16_t id) const;
    std::optional<API_ModulID> ModuleId(std::int16_t id) const;
    bool IsEmpty() const { return resources_.empty(); }

private:
    std::map<std::pair<std::string, std::int16_t>, Resource> resources_;
};

// The section of the add-on file in which its build puts the resource text.
inline constexpr std::string_view kResourceSectionName = ".rsrc";

} // namespace HostSim
