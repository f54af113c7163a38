// Paths held as UTF-8 text that reach the file system on Windows, where a
// narrow std::filesystem::path is read in the system's narrow code page: a
// former tool's add-on file in folders named beyond ASCII is read as it is
// in a folder of ASCII names.
#ifdef _WIN32
#include "updates/LegacyScan.hpp"

#include "core/DataFolders.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that carries Terranel's module id (the developer id the add-on reads
// from its own module, none in this program, and Terranel's local id).
std::string TerranelIdBytes()
{
    std::string out = "header";
    for (const std::uint32_t value : {0u, 2871370117u})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(value >> (24 - 8 * i)));
    return out + "trailer";
}

TEST(WindowsUtf8Paths, AFormerToolsFileIsIdentifiedInFoldersOfAnyName)
{
    const TestSupport::ScratchFolder dir;
    for (const char* folderName : {"Add-Ons", "J\u00fcrgen", "\u65e5\u672c \u00d8st"}) {
        SCOPED_TRACE(folderName);
        const fs::path folder = dir / Core::Utf8ToPath(folderName);
        fs::create_directories(folder);
        TestSupport::WriteAll(folder / "old-mesh-tool.apx", TerranelIdBytes());
        std::string how;
        EXPECT_EQ(Updates::IdentifyLegacyFile(Core::WideToUtf8(folder / "old-mesh-tool.apx"), how),
                  Updates::LegacyKind::Terranel);
        EXPECT_EQ(how, "add-on ID");
    }
}

} // namespace
#endif
