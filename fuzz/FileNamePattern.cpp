// The file-name pattern on any bytes: the first line is the pattern, the next
// lines the project, the template and field values. Checks: an expanded name is a
// usable Windows file name ending in ".docx" that sanitizing leaves as it is.
#include "brevane/FileNamePattern.hpp"

#include "FuzzSupport.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {
using FuzzSupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string pattern, project, templateName;
    std::getline(in, pattern);
    std::getline(in, project);
    std::getline(in, templateName);
    std::vector<BRV::FieldValue> fields;
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        fields.push_back({line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1)});
        names.push_back(fields.back().name);
    }
    const std::string fault = BRV::ValidateFileNamePattern(pattern, names);
    BRV::PatternValues values;
    values.project = project;
    values.templateName = templateName;
    values.date = "2026-01-02";
    values.fields = &fields;
    const std::string name = BRV::ExpandFileNamePattern(pattern, values);
    if (fault.empty()) {
        Check(BRV::HasDocxExtension(name));
        Check(name.find_first_of("<>:\"/\\|?*") == std::string::npos);
        for (char c : name)
            Check(static_cast<unsigned char>(c) >= 0x20);
        const std::string stem = BRV::StripDocxExtension(name);
        Check(BRV::SanitizeFileName(stem, "x") == stem);
    }
    (void)BRV::SanitizeFileName(pattern, "fallback");
    return 0;
}
