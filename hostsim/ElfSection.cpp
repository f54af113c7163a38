#include "hostsim/ElfSection.hpp"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <sstream>

namespace HostSim {

namespace {

template <typename T>
bool ReadAt(const std::string& bytes, std::uint64_t offset, T& out)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

std::optional<std::string> Fail(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadElfSection(const std::filesystem::path& file, std::string_view name, std::string* error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Fail(error, file.string() + ": can't be opened");
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();

    Elf64_Ehdr header;
    if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return Fail(error, file.string() + ": not a 64-bit little-endian ELF file");
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return Fail(error, file.string() + ": no usable section table");

    auto sectionAt = [&](std::uint64_t index, Elf64_Shdr& out) {
        return ReadAt(bytes, header.e_shoff + index * sizeof(Elf64_Shdr), out);
    };
    Elf64_Shdr names;
    if (!sectionAt(header.e_shstrndx, names) || names.sh_offset > bytes.size() ||
        bytes.size() - names.sh_offset < names.sh_size)
        return Fail(error, file.string() + ": the section names are cut off");

    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!sectionAt(i, section))
            return Fail(error, file.string() + ": the section table is cut off");
        if (section.sh_name >= names.sh_size)
            continue;
        const char* start = bytes.data() + names.sh_offset + section.sh_name;
        const std::size_t room = static_cast<std::size_t>(names.sh_size - section.sh_name);
        const std::string_view sectionName(start, strnlen(start, room));
        if (sectionName != name)
            continue;
        if (section.sh_type == SHT_NOBITS || section.sh_offset > bytes.size() ||
            bytes.size() - section.sh_offset < section.sh_size)
            return Fail(error, file.string() + ": section " + std::string(name) + " is cut off");
        return bytes.substr(static_cast<std::size_t>(section.sh_offset), static_cast<std::size_t>(section.sh_size));
    }
    return Fail(error, file.string() + ": has no section " + std::string(name));
}

} // namespace HostSim
