/*
 * Checks how Platform reads environment variables and derives the standard folders from them.
 * ScopedEnv objects set or unset variables for one block, and the folder functions are called
 * while those objects live. The expected results differ by platform for the system and temporary
 * folders, so those checks are split by _WIN32.
 */
#include "platform/Environment.hpp"
#include "platform/KnownFolders.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace {

using TestSupport::ScopedEnv;

// GetEnv has to keep three states apart: a value, an empty value and no variable. The non-ASCII
// path shows that the text comes back as UTF-8 on either platform.
TEST(Environment, ReadsUtf8AndTellsUnsetFromEmpty)
{
    {
        ScopedEnv var("TALVERO_TEST_VAR", "C:\\Users\\Jürgen Ørsted\\日本");
        EXPECT_EQ(Platform::GetEnv("TALVERO_TEST_VAR"), "C:\\Users\\Jürgen Ørsted\\日本");
    }
    {
        ScopedEnv var("TALVERO_TEST_VAR", "");
        EXPECT_EQ(Platform::GetEnv("TALVERO_TEST_VAR"), "");
    }
    ScopedEnv var("TALVERO_TEST_VAR", std::nullopt);
    EXPECT_EQ(Platform::GetEnv("TALVERO_TEST_VAR"), std::nullopt);
}

TEST(KnownFolders, FollowTheirVariables)
{
    {
        ScopedEnv appData("APPDATA", "/home/jürgen/AppData/Roaming");
        ScopedEnv root("SystemRoot", "/opt/win");
        // Both variables are set to different folders to show that ProgramW6432 wins; the next
        // block unsets it and expects ProgramFiles to be used.
        ScopedEnv w6432("ProgramW6432", "/opt/pf64");
        ScopedEnv pf("ProgramFiles", "/opt/pf");
#ifdef _WIN32
        ScopedEnv tmp("TMP", "/var/tmp/x"); // the variables GetTempPathW reads
#else
        ScopedEnv tmp("TMPDIR", "/var/tmp/x");
#endif
        EXPECT_EQ(Platform::AppDataFolder(), std::filesystem::path(u8"/home/jürgen/AppData/Roaming"));
#ifdef _WIN32
        // Not the variable: the user sets that, and the administrator step
        // starts the system folder's cmd.exe.
        ASSERT_TRUE(Platform::SystemFolder());
        EXPECT_TRUE(std::filesystem::exists(*Platform::SystemFolder() / "cmd.exe")) << *Platform::SystemFolder();
#else
        EXPECT_EQ(Platform::SystemFolder(), std::filesystem::path("/opt/win/System32"));
#endif
        EXPECT_EQ(Platform::ProgramFilesFolder(), std::filesystem::path("/opt/pf64"));
        EXPECT_EQ(Platform::TempFolder(), std::filesystem::path("/var/tmp/x"));
    }
    {
        ScopedEnv w6432("ProgramW6432", std::nullopt);
        ScopedEnv pf("ProgramFiles", "/opt/pf");
        EXPECT_EQ(Platform::ProgramFilesFolder(), std::filesystem::path("/opt/pf"));
    }
    // Unset and empty are alike: Windows has no empty variables.
    for (const std::optional<std::string>& absent : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv appData("APPDATA", absent);
        ScopedEnv root("SystemRoot", absent);
        ScopedEnv w6432("ProgramW6432", absent);
        ScopedEnv pf("ProgramFiles", absent);
        // All three names are cleared because the platforms read different ones, and GetTempPathW
        // goes on to TEMP when TMP is missing. One left set would hide the fallback.
        ScopedEnv tmpdir("TMPDIR", absent);
        ScopedEnv tmp("TMP", absent);
        ScopedEnv temp("TEMP", absent);
        EXPECT_EQ(Platform::AppDataFolder(), std::nullopt);
#ifdef _WIN32
        EXPECT_TRUE(Platform::SystemFolder());
#else
        EXPECT_EQ(Platform::SystemFolder(), std::nullopt);
#endif
        EXPECT_EQ(Platform::ProgramFilesFolder(), std::nullopt);
#ifdef _WIN32
        // Then the system's own choice.
        EXPECT_TRUE(Platform::TempFolder().is_absolute()) << Platform::TempFolder();
#else
        EXPECT_EQ(Platform::TempFolder(), std::filesystem::path("/tmp"));
#endif
    }
}

} // namespace
