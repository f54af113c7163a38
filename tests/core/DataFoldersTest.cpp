/*
 * Checks where the data folders lie under APPDATA, when they are created and what happens if
 * something else is in their place. The fixture points APPDATA at a scratch folder, which keeps
 * the tests away from the real profile. MakerFolder merely names a path, while ProductFolder and
 * ToolFolder also create their folder and return its path as text, or an empty text when no folder
 * can be had.
 */
#include "core/DataFolders.hpp"

#include "core/ToolTable.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::ScopedEnv;
using TestSupport::ScratchFolder;
using TestSupport::WriteAll;

class DataFoldersTest : public ::testing::Test {
protected:
    ScratchFolder appData;
    // Members are initialised in the order of their declaration: appData must come first, because
    // this line and maker both read its path.
    ScopedEnv appDataVar{"APPDATA", appData.Path().string()};
    fs::path maker = appData / "TALVERO";
};

TEST_F(DataFoldersTest, CreatesFoldersOnDemand)
{
    EXPECT_EQ(Core::MakerFolder(), maker);
    EXPECT_FALSE(fs::exists(maker));

    struct Row {
        std::string folder;
        fs::path expected;
    };
    // Filling the array already calls the functions, so the folders exist before the loop looks
    // for them. The number 9 ends in the same folder as Terranel.
    const Row rows[] = {
        {Core::ProductFolder(), maker / "TALVERO One"},
        {Core::ToolFolder(Core::Terranel), maker / "Terranel"},
        {Core::ToolFolder(Core::Overmont), maker / "Overmont"},
        {Core::ToolFolder(Core::Brevane), maker / "Brevane"},
        {Core::ToolFolder(Core::Korvane), maker / "Korvane"},
        {Core::ToolFolder(9), maker / "Terranel"},
        {Core::DataFolder("Größe/日本"), maker / u8"Größe" / u8"日本"},
    };
    for (const Row& row : rows) {
        // As paths: Windows takes "/" and "\\" alike.
        EXPECT_EQ(fs::path(std::u8string(row.folder.begin(), row.folder.end())), row.expected) << row.folder;
        EXPECT_TRUE(fs::is_directory(row.expected)) << row.expected;
    }
    // Asking again finds the folder that is there.
    EXPECT_EQ(Core::ProductFolder(), (maker / "TALVERO One").string());
}

TEST_F(DataFoldersTest, AcceptsALinkToAFolderAndRefusesAFile)
{
    TALVERO_REQUIRE_SYMBOLIC_LINKS();
    fs::create_directories(maker);
    fs::create_directory(appData / "elsewhere");
    fs::create_directory_symlink(appData / "elsewhere", maker / "Brevane");
    EXPECT_EQ(Core::ToolFolder(Core::Brevane), (maker / "Brevane").string());

    WriteAll(maker / "Overmont", "not a folder");
    EXPECT_EQ(Core::ToolFolder(Core::Overmont), "");

    // A link to nothing is refused like a file: the name is taken, yet there is no folder behind
    // it.
    fs::create_symlink(appData / "nothing", maker / "Korvane");
    EXPECT_EQ(Core::ToolFolder(Core::Korvane), "");
}

TEST_F(DataFoldersTest, MakerFolderThatIsAFileGivesNoFolders)
{
    WriteAll(maker, "file");
    EXPECT_EQ(Core::ProductFolder(), "");
    EXPECT_EQ(Core::ToolFolder(Core::Terranel), "");
}

TEST(DataFolders, WithoutAppDataThereIsNoPlace)
{
    ScratchFolder cwd;
    // With a fresh current folder, a relative path used in place of the missing APPDATA would
    // leave an entry that the last check finds.
    TestSupport::ScopedCurrentFolder inside(cwd.Path());
    ScopedEnv appData("APPDATA", std::nullopt);
    EXPECT_TRUE(Core::MakerFolder().empty());
    EXPECT_EQ(Core::ProductFolder(), "");
    EXPECT_EQ(Core::ToolFolder(Core::Brevane), "");
    EXPECT_TRUE(TestSupport::EntryNames(cwd.Path()).empty()); // nothing created in the current folder
}

TEST(DataFolders, PathsAndUtf8)
{
    EXPECT_EQ(Core::WideToUtf8(fs::path(u8"/a/Größe/日本")), "/a/Größe/日本");
    EXPECT_EQ(Core::Utf8ToPath("/a/Größe/日本"), fs::path(u8"/a/Größe/日本"));
    EXPECT_EQ(Core::WideToUtf8(Core::Utf8ToPath("x/ÿ")), "x/ÿ");
}

} // namespace
