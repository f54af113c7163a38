// Brevane's settings.json on any bytes, read from the tool's data folder as the
// add-on reads it. Checks: a record read from the file is written and read back
// as the same record, and its text is stable from then on.
#include "brevane/Settings.hpp"

#include "FuzzSupport.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using FuzzSupport::Check;

std::filesystem::path g_file;

void Write(const std::string& bytes)
{
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const auto appData = FuzzSupport::ScratchFolder("brevane-settings");
    setenv("APPDATA", appData.c_str(), 1);
    const auto path = BRV::SettingsFilePath("settings.json");
    Check(path.has_value());
    g_file = *path;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Write(std::string(reinterpret_cast<const char*>(data), size));
    BRV::BRVSettings first;
    if (!BRV::BRVSettings::Load(first))
        return 0;
    Check(first.existing == BRV::ExistingFilePolicy::Skip || first.existing == BRV::ExistingFilePolicy::Replace ||
          first.existing == BRV::ExistingFilePolicy::AddNumber);
    Check(first.workbooks.size() <= 6 && first.templates.size() <= 20 && first.folders.size() <= 6);
    const std::string text = BRV::RenderSettings(first);
    Write(text);
    BRV::BRVSettings second;
    Check(BRV::BRVSettings::Load(second));
    Check(second.projects == first.projects);
    Check(second.workbooks == first.workbooks && second.templates == first.templates &&
          second.folders == first.folders && second.pattern == first.pattern);
    Check(BRV::RenderSettings(second) == text);
    return 0;
}
