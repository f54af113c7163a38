#pragma once
// The batch scan: the Brevane properties and bookmarks of many Word documents
// read with one PowerShell run, which takes two parts out of every package.
#include "brevane/WordPackage.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BRV {

// The script PowerShell runs for the scan (ASCII).
const std::string& DocumentScanScript();

// One Glance per path, in order. False with `message` when PowerShell didn't
// run (the glances then hold what it extracted before, if anything). A path
// holding a line break is not listed (its line stays empty, so the lines
// after it keep their numbers) and its glance stays unreadable.
bool ScanDocuments(const std::vector<std::string>& paths, const std::string& fieldName, std::vector<Glance>& glances,
                   std::string& message, const std::function<void(std::uint64_t, std::uint64_t)>& progress = {},
                   const ChildLimits& limits = ChildLimits());

// The custom properties and the Project Number bookmark's text into `glance`.
void ReadCustomProperties(const std::string& customXml, const std::string& documentXml, const std::string& fieldName,
                          Glance& glance);

} // namespace BRV
