// Resource text: the add-on's own resources, and the errors a malformed text gives.
#include "hostsim/ResourceModule.hpp"
#include "hostsim/ElfSection.hpp"

#include "../support/ScratchFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <fstream>
#include <functional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Reads the real resource files, so a text added, removed or reordered there has to be changed
// here as well.
TEST(ResourceModuleTest, ReadsTheAddOnsResourceFolder)
{
    HostSim::ResourceModule module;
    std::string error;
    ASSERT_TRUE(module.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
    // Texts are numbered from 1. This list has two, so both 3 and 0 give no text instead of a
    // neighbouring one.
    EXPECT_EQ(module.IndString(32000, 1)->ToUtf8(), "TALVERO One");
    EXPECT_EQ(module.IndString(32000, 2)->ToUtf8(), "The TALVERO One tools in one palette");
    EXPECT_FALSE(module.IndString(32000, 3));
    EXPECT_FALSE(module.IndString(32000, 0));
    EXPECT_THAT(*module.StringList(32500),
                ElementsAre("TALVERO", "TALVERO One", "Show TALVERO One", "About TALVERO One...", "-",
                            "Generate Mesh from DXF...", "Overmont", "Brevane"));
    EXPECT_THAT(*module.StringList(32501), ElementsAre("TALVERO One"));
    // A resource is found by type and number together: 32501 exists as a string list but has no
    // module id.
    ASSERT_TRUE(module.ModuleId(32500));
    EXPECT_NE(module.ModuleId(32500)->developerID, 0u);
    EXPECT_FALSE(module.ModuleId(32501));
}

TEST(ResourceModuleTest, DecodesEscapesAndKeepsUnknownTypesAsRows)
{
    HostSim::ResourceModule module;
    std::string error;
    ASSERT_TRUE(module.AddText("STR# 1\n  \"a \\\"b\\\" \\\\ \\u00B7 \\u20AC \xC3\xA9\"\nend\n"
                               "DLG# -7\n  Button 1 \"OK\"\n\n  # a comment inside\nend\n",
                               "t", &error))
        << error;
    EXPECT_EQ(module.IndString(1, 1)->ToUtf8(), "a \"b\" \\ \xC2\xB7 \xE2\x82\xAC \xC3\xA9");
    // A type the module has no rules for is kept as plain rows, and its number may be negative.
    // The blank line and the comment inside it make no row, which leaves the one row of three
    // cells.
    const HostSim::Resource* dialog = module.Find("DLG#", -7);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->rows.size(), 1u);
    ASSERT_EQ(dialog->rows[0].size(), 3u);
    // The flag keeps the word Button apart from the quoted "OK", a difference the text of a cell
    // no longer shows once the quotes are gone.
    EXPECT_FALSE(dialog->rows[0][0].quoted);
    EXPECT_EQ(dialog->rows[0][2].text, "OK");
    EXPECT_TRUE(dialog->rows[0][2].quoted);
}

// The error is matched as a part of the message, so a case may leave out the file name and line
// where they are not its point.
struct BadText {
    const char* text;
    const char* error;
};

class ResourceModuleErrorTest : public ::testing::TestWithParam<BadText> {};

TEST_P(ResourceModuleErrorTest, NamesTheLineAndAddsNothing)
{
    HostSim::ResourceModule module;
    std::string error;
    // A good text goes in first, to show that a failed one leaves earlier resources alone. Its
    // number, 5, also serves the case that defines STR# 5 again from another text.
    ASSERT_TRUE(module.AddText("STR# 5\n\"kept\"\nend\n", "first", &error));
    EXPECT_FALSE(module.AddText(GetParam().text, "bad.rtxt", &error));
    EXPECT_THAT(error, HasSubstr(GetParam().error));
    // Several cases have a complete STR# 1 before the fault. It must be absent all the same: a
    // text is added whole or not at all.
    EXPECT_FALSE(module.Find("STR#", 1));
    EXPECT_TRUE(module.IndString(5, 1));
}

// The line named depends on the error. An unclosed quote or a bad escape gives the line of the
// row; a missing end or a wrongly shaped row gives the line of the resource's heading; a duplicate
// gives the second heading. 4294967296 is 2^32, one more than 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Texts, ResourceModuleErrorTest,
    ::testing::Values(BadText{"STR# 1\n\"ok\"\nend\nSTR# 2\n\"open\n", "bad.rtxt:5: a quoted text is not closed"},
                      BadText{"STR# 1\n\"ok\"\n", "bad.rtxt:1: resource STR# 1 has no \"end\""},
                      BadText{"STR# 1\nend\nSTR# 1\nend\n", "bad.rtxt:3: resource STR# 1 is defined twice"},
                      BadText{"STR# 1\nend\nSTR# 5\nend\n", "bad.rtxt:3: resource STR# 5 is defined twice"},
                      BadText{"STR# 1\nword\nend\n", "bad.rtxt:1: a string list row must be one quoted text"},
                      BadText{"STR# 1\n\"a\" \"b\"\nend\n", "a string list row must be one quoted text"},
                      BadText{"MDID 1\n1\nend\n", "a module id is one row of two unsigned 32-bit numbers"},
                      BadText{"MDID 1\n1 4294967296\nend\n", "two unsigned 32-bit numbers"},
                      BadText{"STR# 40000\nend\n", "bad.rtxt:1: expected a resource type and number"},
                      BadText{"TOOLONGTYPE 1\nend\n", "expected a resource type and number"},
                      BadText{"\"loose text\"\n", "bad.rtxt:1: expected a resource type and number"},
                      BadText{"STR# 1\n\"\\q\"\nend\n", "bad.rtxt:2: unknown escape \\q"},
                      BadText{"STR# 1\n\"\\u12\"\nend\n", "\\u needs four hexadecimal digits"},
                      BadText{"STR# 1\n\"\\uD800\"\nend\n", "\\u names a surrogate"}));

TEST(ElfSectionTest, ReadsASectionOfThisProgramAndRefusesWhatIsNot)
{
    std::string error;
    // On Linux this path is the running test program itself, which has code in .text but no .rsrc,
    // so one file serves both the found and the missing section.
    const auto self = HostSim::ReadElfSection("/proc/self/exe", ".text", &error);
    ASSERT_TRUE(self) << error;
    EXPECT_FALSE(self->empty());
    EXPECT_FALSE(HostSim::ReadElfSection("/proc/self/exe", ".rsrc", &error));
    EXPECT_THAT(error, HasSubstr("has no section .rsrc"));
    EXPECT_FALSE(HostSim::ReadElfSection(TALVERO_SOURCE_DIR + "/resources/StringLists.rtxt", ".rsrc", &error));
    EXPECT_THAT(error, HasSubstr("not a 64-bit little-endian ELF file"));
    EXPECT_FALSE(HostSim::ReadElfSection("/nonexistent/file", ".rsrc", &error));
    EXPECT_THAT(error, HasSubstr("can't be opened"));
}

// A small ELF file: its header, the bytes of .rsrc, the section names, and a
// table of three sections (none, .rsrc, .shstrtab).
struct SmallElf {
    static constexpr char kData[] = "STR# 1\n\"hi\"\nend\n";
    // Section names are given as offsets into this string: 0 is the empty name, .rsrc starts at 1
    // and .shstrtab at 7. The last \0 is written out because sizeof minus 1 drops the one the
    // compiler adds.
    static constexpr char kNames[] = "\0.rsrc\0.shstrtab\0";
    Elf64_Ehdr header{};
    Elf64_Shdr sections[3]{};
    std::size_t cut = 0; // bytes dropped from the end

    SmallElf()
    {
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_shentsize = sizeof(Elf64_Shdr);
        header.e_shnum = 3;
        header.e_shstrndx = 2;
        // The parts follow one another without gaps: header 0 to 63, 16 bytes of data from 64, 17
        // bytes of names from 80, and the table of three 64-byte entries from 97 to the end at
        // 289. Bytes() must append them in this same order.
        const std::uint64_t data = sizeof(Elf64_Ehdr);
        const std::uint64_t names = data + sizeof(kData) - 1;
        header.e_shoff = names + sizeof(kNames) - 1;
        sections[1] = Elf64_Shdr{1, SHT_PROGBITS, 0, 0, data, sizeof(kData) - 1, 0, 0, 1, 0};
        sections[2] = Elf64_Shdr{7, SHT_STRTAB, 0, 0, names, sizeof(kNames) - 1, 0, 0, 1, 0};
    }

    std::string Bytes() const
    {
        std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
        bytes.append(kData, sizeof(kData) - 1);
        bytes.append(kNames, sizeof(kNames) - 1);
        bytes.append(reinterpret_cast<const char*>(sections), sizeof(sections));
        // The cut is limited to the size, since a larger one would wrap the unsigned subtraction
        // to a huge length.
        bytes.resize(bytes.size() - std::min(cut, bytes.size()));
        return bytes;
    }
};

struct BrokenElf {
    const char* what;
    std::function<void(SmallElf&)> breakIt;
    const char* error; // empty: the section reads whole
};

TEST(ElfSectionTest, ReadsOnlyWhatLiesWithinTheFile)
{
    // The cases follow the reader from the table to the names to the section. Two aim at sums that
    // overflow: the offset 2^64 - 9 plus the 192 bytes of the table wraps to 183, and 64 plus the
    // size 2^64 - 1 wraps to 63. Both lie inside the 289 bytes, so adding first and comparing
    // afterwards would accept them.
    const BrokenElf cases[] = {
        {"intact", [](SmallElf&) {}, ""},
        {"an empty section", [](SmallElf& e) { e.sections[1].sh_size = 0; }, ""},
        {"file cut in the section table", [](SmallElf& e) { e.cut = 8; }, "the section table is cut off"},
        {"file of its header alone", [](SmallElf& e) { e.cut = 100000; }, "not a 64-bit little-endian ELF file"},
        {"table past the end", [](SmallElf& e) { e.header.e_shoff = 1u << 20; }, "the section table is cut off"},
        {"table offset wrapping", [](SmallElf& e) { e.header.e_shoff = ~std::uint64_t{0} - 8; },
         "the section table is cut off"},
        {"names index out of the table", [](SmallElf& e) { e.header.e_shstrndx = 3; }, "no usable section table"},
        {"odd table entry size", [](SmallElf& e) { e.header.e_shentsize = 32; }, "no usable section table"},
        {"names past the end", [](SmallElf& e) { e.sections[2].sh_size = 1u << 20; }, "the section names are cut off"},
        {"section past the end", [](SmallElf& e) { e.sections[1].sh_offset = 1u << 20; }, "section .rsrc is cut off"},
        {"section longer than the file", [](SmallElf& e) { e.sections[1].sh_size = ~std::uint64_t{0}; },
         "section .rsrc is cut off"},
        {"section of no bytes in the file", [](SmallElf& e) { e.sections[1].sh_type = SHT_NOBITS; },
         "section .rsrc is cut off"},
        {"section name past the names", [](SmallElf& e) { e.sections[1].sh_name = 500; }, "has no section .rsrc"},
        {"big-endian", [](SmallElf& e) { e.header.e_ident[EI_DATA] = ELFDATA2MSB; },
         "not a 64-bit little-endian ELF file"},
    };
    TestSupport::ScratchFolder folder;
    for (const BrokenElf& c : cases) {
        SCOPED_TRACE(c.what);
        // A new file for each case, so that one case's damage does not carry into the next.
        SmallElf elf;
        c.breakIt(elf);
        const std::string bytes = elf.Bytes();
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the section is read.
        std::ofstream(folder / "add-on.apx", std::ios::binary | std::ios::trunc) << bytes;
        std::string error;
        const auto section = HostSim::ReadElfSection(folder / "add-on.apx", ".rsrc", &error);
        if (*c.error == '\0') {
            ASSERT_TRUE(section) << error;
            // The length comes from the section header, so the empty section must read as an empty
            // string, which is a success and not the same as no section.
            EXPECT_EQ(*section, std::string(SmallElf::kData, elf.sections[1].sh_size));
        } else {
            EXPECT_FALSE(section);
            EXPECT_THAT(error, HasSubstr(c.error));
        }
    }
}

} // namespace
