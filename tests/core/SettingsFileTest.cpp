// What a settings file reader reads at all: regular files up to the cap, and
// nothing from what is missing, too large or no regular file.
#include "core/SettingsFile.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <set>

#include <filesystem>
#include <string>

namespace {

using Core::SettingsFileRead;

TEST(ReadSettingsFile, ReadsRegularFilesUpToTheCapAndNothingElse)
{
    TestSupport::ScratchFolder dir;
    constexpr std::uint64_t kCap = 16;
    TestSupport::WriteAll(dir / "at-cap.json", std::string(kCap, 'a'));
    TestSupport::WriteAll(dir / "over-cap.json", std::string(kCap + 1, 'b'));
    TestSupport::WriteAll(dir / "empty.json", "");
    std::filesystem::create_directory(dir / "folder.json");
#ifdef _WIN32
    // Windows has no named pipes in folders, and links need a privilege.
    const std::set<std::string> absent = {"link.json", "dangling.json", "loop.json", "fifo.json"};
#else
    const std::set<std::string> absent;
    std::filesystem::create_symlink("at-cap.json", dir / "link.json");
    std::filesystem::create_symlink("nowhere.json", dir / "dangling.json");
    std::filesystem::create_symlink("loop.json", dir / "loop.json");
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0); // would block a reader without a writer
#endif

    const struct {
        const char* name;
        SettingsFileRead read;
        std::string text; // after the call; "kept" when untouched
    } cases[] = {
        {"at-cap.json", SettingsFileRead::Read, std::string(kCap, 'a')},
        {"link.json", SettingsFileRead::Read, std::string(kCap, 'a')},
        {"empty.json", SettingsFileRead::Read, ""},
        {"over-cap.json", SettingsFileRead::TooLarge, "kept"},
        {"missing.json", SettingsFileRead::Missing, "kept"},
        {"dangling.json", SettingsFileRead::Missing, "kept"},
        {"missing-folder/settings.json", SettingsFileRead::Missing, "kept"},
        {"folder.json", SettingsFileRead::Unreadable, "kept"},
        {"loop.json", SettingsFileRead::Unreadable, "kept"},
        {"fifo.json", SettingsFileRead::Unreadable, "kept"},
    };
    for (const auto& c : cases) {
        if (absent.count(c.name) != 0)
            continue;
        std::string text = "kept";
        EXPECT_EQ(Core::ReadSettingsFile(dir / c.name, kCap, text), c.read) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

} // namespace
