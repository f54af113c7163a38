/*
 * Builds small Archicad folders in scratch folders, points the Program Files variables at them and
 * checks which ones the scan finds, with and without the add-on. RefreshInstallations scans and
 * logs, and the lists are read after it. The add-ons folder set for testing outlives a test, so it
 * is cleared at the end, and InitInstalledState follows each change of it.
 */
#include "updates/Installations.hpp"
#include "updates/InstalledCopies.hpp"

#include "tests/support/EventLogLines.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::ScopedEnv;
using Updates::Installer::ArchicadInstallation;

// An Archicad folder as its installer leaves it: the program and an Add-Ons folder.
fs::path MakeArchicad(const fs::path& at, bool withAddOn, bool withProgram = true, bool withAddOns = true)
{
    fs::create_directories(at);
    if (withProgram)
        std::ofstream(at / "Archicad.exe") << "exe";
    if (withAddOns)
        fs::create_directories(at / "Add-Ons");
    // This text has no version block, so the scan reports such a copy as unreadable.
    if (withAddOn)
        std::ofstream(at / "Add-Ons" / "TALVERO-One.apx") << "not a real build";
    return at;
}

TEST(ArchicadFolderName, OnlyArchicadAndTwoDigits)
{
    // Case is ignored, but one space and exactly two digits must end the name; the other forms
    // give 0, which means no Archicad folder. A leading zero is allowed, so "archicad 09" is 9.
    const std::pair<const char*, int> cases[] = {
        {"Archicad 27", 27}, {"ARCHICAD 28", 28}, {"archicad 09", 9}, {"Archicad 27 (2)", 0},
        {"Archicad27", 0},   {"Archicad 2", 0},   {"Archicad 2x", 0}, {"Archicad_28", 0},
    };
    for (const auto& [name, major] : cases)
        EXPECT_EQ(Updates::Installer::ParseArchicadFolderName(name), major) << name;
}

TEST(InstallationsScan, FindsOtherArchicadsTwoLevelsDeepAndLogsOnlyChanges)
{
    TestSupport::ScratchEventLog events;
    TestSupport::ScratchFolder pf;
    TestSupport::ScratchFolder pf64;
    ScopedEnv w6432("ProgramW6432", pf64.Path().string());
    ScopedEnv programFiles("ProgramFiles", pf.Path().string());
    const fs::path host = MakeArchicad(pf64 / "Maker" / "Archicad 30", true);
    ScopedEnv hostExe("TALVERO_HOST_EXE", (host / "Archicad.exe").string());
    Updates::SetAddOnsFolderForTesting(host / "Add-Ons");
    Updates::InitInstalledState();

    const fs::path ac27 = MakeArchicad(pf64 / "Archicad 27", false);
    const fs::path ac28 = MakeArchicad(pf64 / "Maker" / "Archicad 28", true);
    MakeArchicad(pf64 / "Maker" / "Nested" / "Archicad 29", false); // three levels down: not looked at
    MakeArchicad(pf64 / "Archicad 26", false);                      // too old
    MakeArchicad(pf64 / "Tools.APP" / "Archicad 29", false);        // inside a bundle: skipped
    MakeArchicad(pf / "Archicad 29", false, false);                 // no program
    MakeArchicad(pf / "Archicad 28", false);                        // 28 without the add-on as well
    const fs::path second28 = MakeArchicad(pf / "Other" / "Archicad 28", false);

    Updates::Installer::RefreshInstallations();
    // 28 is in both lists, since one of its folders has the add-on and two don't: a copy that has
    // it doesn't take the major off this list. 29 has no folder that counts among its three, and
    // 26 is too old.
    EXPECT_EQ(Updates::Installer::ArchicadsWithoutAddOn(), (std::vector<int>{27, 28}));
    const auto& with = Updates::Installer::InstallationsWithAddOn();
    ASSERT_EQ(with.size(), 2u);
    EXPECT_EQ(with[0].major, 30);
    EXPECT_EQ(with[0].folder, (host / "Add-Ons").string());
    EXPECT_EQ(with[1].major, 28);
    EXPECT_EQ(with[1].folder, (ac28 / "Add-Ons").string());
    EXPECT_EQ(with[1].detail, "") << "a file whose version block can't be read";
    EXPECT_EQ(Updates::Installer::InstallationsWithoutAddOn()[1].folder, (pf / "Archicad 28").string())
        << "the first folder found for a major";
    const std::vector<std::string> first = events.Texts();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], "Installer: other Archicads without TALVERO One: Archicad 27 at " + ac27.string() +
                            ", Archicad 28 at " + (pf / "Archicad 28").string());
    EXPECT_EQ(first[1], "Installer: TALVERO One on this computer: Archicad 30 (unreadable), Archicad 28 (unreadable)");

    Updates::Installer::RefreshInstallations();
    EXPECT_EQ(events.Texts().size(), 2u) << "the same rows are not logged again";

    // Both 28 folders need the add-on here. With just one filled, the other would still put 28 in
    // the list of Archicads without it.
    for (const fs::path& f : {ac27, pf / "Archicad 28", second28})
        std::ofstream(f / "Add-Ons" / "TALVERO-One.apx") << "x";
    Updates::Installer::RefreshInstallations();
    EXPECT_TRUE(Updates::Installer::ArchicadsWithoutAddOn().empty());
    EXPECT_EQ(events.Texts().at(2), "Installer: other Archicads without TALVERO One: none");
    // Without this, later tests in the same process would still be pointed at this test's host,
    // whose scratch folder is gone by then.
    Updates::SetAddOnsFolderForTesting(fs::path());
    Updates::InitInstalledState();
}

TEST(InstallationsScan, ProgramFilesNamedTwiceIsScannedOnce)
{
    // A 64-bit Windows process has the same folder in both variables; without merging them, each
    // Archicad there would be met twice.
    TestSupport::ScratchFolder pf;
    ScopedEnv w6432("ProgramW6432", pf.Path().string());
    ScopedEnv programFiles("ProgramFiles", pf.Path().string());
    EXPECT_EQ(Updates::Installer::ProgramFilesRoots(), (std::vector<fs::path>{pf.Path()}));
    // Unset and empty both count as no root. These inner settings are undone before the outer
    // ones, as destructors run in reverse order.
    ScopedEnv none("ProgramW6432", std::nullopt);
    ScopedEnv empty("ProgramFiles", "");
    EXPECT_TRUE(Updates::Installer::ProgramFilesRoots().empty());
}

} // namespace
