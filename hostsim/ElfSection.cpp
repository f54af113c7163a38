/*
 * Finds one section of an ELF file by name and returns its bytes. ReadElfSection reads the file
 * header, then the section that holds the names, and walks the section table until a name matches.
 * ElfFile does the reading and knows the file's size, and Fail turns a refusal into a message and
 * an empty result.
 */
#include "hostsim/ElfSection.hpp"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>

namespace HostSim {

namespace {

// The file, read piece by piece at the offsets its tables give; every read is
// checked against the file's size first, so a table pointing past the end is
// refused rather than followed.
class ElfFile {
public:
    explicit ElfFile(const std::filesystem::path& file) : in_(file, std::ios::binary)
    {
        if (!in_)
            return;
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        if (end < 0)
            return;
        size_ = static_cast<std::uint64_t>(end);
        open_ = true;
    }

    bool IsOpen() const { return open_; }
    // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that
    // could overflow. With a size of 100, offset 90 and length 20, only 10 bytes are left and the
    // answer is no.
    bool Holds(std::uint64_t offset, std::uint64_t length) const { return offset <= size_ && size_ - offset >= length; }

    bool ReadBytes(std::uint64_t offset, std::uint64_t length, char* out)
    {
        if (!Holds(offset, length))
            return false;
        // A failed read leaves error flags on the stream, and seekg would then do nothing, so they
        // are cleared first.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(out, static_cast<std::streamsize>(length));
        return in_.good() || (in_.eof() && static_cast<std::uint64_t>(in_.gcount()) == length);
    }

    template <typename T>
    bool Read(std::uint64_t offset, T& out)
    {
        return ReadBytes(offset, sizeof(T), reinterpret_cast<char*>(&out));
    }

    std::optional<std::string> ReadString(std::uint64_t offset, std::uint64_t length)
    {
        if (!Holds(offset, length))
            return std::nullopt;
        std::string bytes(static_cast<std::size_t>(length), '\0');
        if (length > 0 && !ReadBytes(offset, length, bytes.data()))
            return std::nullopt;
        return bytes;
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
    bool open_ = false;
};

std::optional<std::string> Fail(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadElfSection(const std::filesystem::path& file, std::string_view name, std::string* error)
{
    ElfFile elf(file);
    if (!elf.IsOpen())
        return Fail(error, file.string() + ": can't be opened");

    Elf64_Ehdr header;
    if (!elf.Read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return Fail(error, file.string() + ": not a 64-bit little-endian ELF file");
    // The table is stepped through in units of Elf64_Shdr, so any other entry size is refused. A
    // table with no entries fails here too, since no index is below 0.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return Fail(error, file.string() + ": no usable section table");
    if (!elf.Holds(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)))
        return Fail(error, file.string() + ": the section table is cut off");

    auto sectionAt = [&](std::uint64_t index, Elf64_Shdr& out) {
        return elf.Read(header.e_shoff + index * sizeof(Elf64_Shdr), out);
    };
    Elf64_Shdr namesHeader;
    std::optional<std::string> names;
    if (sectionAt(header.e_shstrndx, namesHeader))
        names = elf.ReadString(namesHeader.sh_offset, namesHeader.sh_size);
    if (!names)
        return Fail(error, file.string() + ": the section names are cut off");

    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!sectionAt(i, section))
            return Fail(error, file.string() + ": the section table is cut off");
        if (section.sh_name >= names->size())
            continue;
        const char* start = names->data() + section.sh_name;
        // Limits the search for the closing zero byte to what is left of the names, so a name
        // without one can't run past the buffer.
        const std::size_t room = names->size() - static_cast<std::size_t>(section.sh_name);
        const std::string_view sectionName(start, strnlen(start, room));
        if (sectionName != name)
            continue;
        std::optional<std::string> bytes;
        // A SHT_NOBITS section takes no space in the file, so nothing is read and it ends in the
        // error below. An empty section of another type gives an empty string, which counts as
        // found.
        if (section.sh_type != SHT_NOBITS)
            bytes = elf.ReadString(section.sh_offset, section.sh_size);
        if (!bytes)
            return Fail(error, file.string() + ": section " + std::string(name) + " is cut off");
        return bytes;
    }
    return Fail(error, file.string() + ": has no section " + std::string(name));
}

} // namespace HostSim
