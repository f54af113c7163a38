// The stand-in host's reading of an add-on's resources on any bytes: the bytes
// as the add-on file (its resource section found in the ELF section table) and
// as resource text. Checks: a section found lies within the file; text that reads
// gives resources that can be looked up, and an error adds nothing.
#include "hostsim/ElfSection.hpp"
#include "hostsim/ResourceModule.hpp"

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

void ReadText(const std::string& text)
{
    HostSim::ResourceModule module;
    std::string error;
    if (!module.AddText(text, "fuzz", &error)) {
        Check(!error.empty() && module.IsEmpty());
        return;
    }
    for (std::int16_t id : {std::int16_t{32000}, std::int16_t{32500}, std::int16_t{1}}) {
        if (const auto list = module.StringList(id)) {
            for (std::size_t i = 0; i < list->size() && i < 8; ++i)
                Check(module.IndString(id, static_cast<std::int16_t>(i + 1)).has_value());
        }
        (void)module.ModuleId(id);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_file = FuzzSupport::ScratchFolder("resource-section") / "add-on.apx";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string error;
    const auto section = HostSim::ReadElfSection(g_file, HostSim::kResourceSectionName, &error);
    if (section) {
        Check(section->size() <= size);
        ReadText(*section);
    } else {
        Check(!error.empty());
    }
    ReadText(bytes);
    return 0;
}
