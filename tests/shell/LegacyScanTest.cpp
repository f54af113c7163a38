// The legacy scan on fake installations: an Archicad folder with its Add-Ons,
// TALVERO One's own folder, the registry's Add-On Manager list, and the
// add-ons the host has loaded.
#include "core/Text.hpp"
#include "platform/ShellOpen.hpp"
#include "shell/ModuleTable.hpp"
#include "tests/shell/PaletteFixture.hpp"
#include "tests/support/LegacyFacts.hpp"

#include <gmock/gmock.h>

#include <regex>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using TestSupport::ScopedEnv;
using TestSupport::ScratchFolder;
using TestSupport::WriteAll;
namespace fs = std::filesystem;

constexpr std::uint32_t kDeveloperId = 1952998984;
constexpr std::uint32_t kTerranelLocalId = 2871370117u;
constexpr std::uint32_t kBrevaneLocalId = 3310675021u;
// The escapes are the UTF-8 bytes of the right single quotation mark. The "s" after \x99 is not a
// hex digit, so the escape ends where it should; a letter from a to f there would be swallowed by
// it.
const std::string kList = "Add-On Manager\xE2\x80\x99s list";

// The two ids back to back, eight bytes, as they would sit inside an add-on file in either byte
// order.
std::string Bytes(std::uint32_t a, std::uint32_t b, bool bigEndian)
{
    std::string out;
    for (std::uint32_t value : {a, b})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
    return out;
}

// A registry value of the file format.
std::string Value(const std::string& name, const std::string& type, const std::string& data)
{
    // The data goes in as raw JSON, so the caller passes a quoted string, a number or an array to
    // suit the type. Only the name is escaped here.
    return "{\"name\": " + Core::JsonQuote(name) + ", \"type\": \"" + type + "\", \"data\": " + data + "}";
}
std::string Text(const std::string& name, const std::string& text)
{
    return Value(name, "REG_SZ", Core::JsonQuote(text));
}
// A key: its values, then its sub-keys as "name": key pairs.
std::string Key(const std::vector<std::string>& values, const std::vector<std::string>& keys = {})
{
    std::string text = "{\"values\": [";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + values[i];
    text += "], \"keys\": {";
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += (i ? ", " : "") + keys[i];
    return text + "}}";
}
// Gives a bare "name": key pair, not a whole JSON object. It is valid only inside the second
// argument of Key(), which supplies the braces and commas.
std::string Named(const std::string& name, const std::string& key)
{
    return Core::JsonQuote(name) + ": " + key;
}

// Builds the fake installation in a scratch folder and points the scan at it through environment
// variables. A test lays out files, registry and loaded add-ons first, then calls LegacyScan(),
// then reads the tool records and the log; whatever is planted after the scan is seen only by
// LegacyRecheck().
class LegacyScanTest : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        // The tool records outlive a single test, so they are cleared here and again in
        // TearDown(); otherwise a tool found by one test could still count as found in the next.
        Updates::ResetLegacyToolsForTesting();
        fs::create_directories(AddOns());
        fs::create_directories(OwnFolder());
        // The own add-on sits outside the Add-Ons folder, so a test can tell which of the two
        // folders a find came from.
        HostSim::TheHost().addOnFile = OwnFolder() / "TALVERO-One.apx";
        WriteAll(OwnFolder() / "TALVERO-One.apx", "own");
        Platform::ClearShellOpenRequests();
    }
    void TearDown() override
    {
        Updates::ResetLegacyToolsForTesting();
        PaletteFixture::TearDown();
    }

    fs::path AddOns() const { return root_ / "Archicad 30" / "Add-Ons"; }
    fs::path OwnFolder() const { return root_ / "Own Folder"; }
    fs::path Root() const { return root_.Path(); }
    // Creates missing parent folders, so tests can name deep paths directly. The default contents
    // hold no module id, so such a file can be recognised by its name alone.
    void File(const fs::path& path, const std::string& bytes = "MZ")
    {
        fs::create_directories(path.parent_path());
        WriteAll(path, bytes);
    }
    // The registry: HKCU\Software\GRAPHISOFT\Archicad with these sub-keys.
    void Registry(const std::vector<std::string>& versionKeys)
    {
        WriteAll(
            root_ / "registry.json",
            "{\"HKEY_CURRENT_USER\": " +
                Key({}, {Named("Software",
                               Key({}, {Named("GRAPHISOFT", Key({}, {Named("Archicad", Key({}, versionKeys))}))}))}) +
                "}");
    }
    // A version key whose Add-On Manager holds these values and sub-keys.
    static std::string Version(const std::string& name, const std::vector<std::string>& values,
                               const std::vector<std::string>& keys = {})
    {
        // The version key itself gets no values; they all go one level down, into its Add-On
        // Manager key. A test that needs a version key without that sub-key has to build it with
        // Named() and Key().
        return Named(name, Key({}, {Named("Add-On Manager", Key(values, keys))}));
    }
    // The default answer stands for an add-on that is loaded but does not know the probe command.
    // The scan logs it as "loaded (-2130312813)", while an add-on that is not in this list gives
    // "not loaded (-2130312815)".
    void Loaded(std::uint32_t localId, GSErrCode answer = APIERR_MODULCMDNOTSUPPORTED)
    {
        HostSim::TheHost().loadedAddOns.push_back({{kDeveloperId, localId}, answer});
    }
    // Keeps the log's order and covers everything logged so far in the test, so after a second
    // scan or a recheck the earlier lines are still at the front.
    std::vector<std::string> LegacyLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.starts_with("Legacy"))
                lines.push_back(line);
        return lines;
    }

    // Must stay declared before exe_ and registry_: members are built in declaration order and
    // both initialisers use its path. Destruction runs in reverse, so the folder also outlives the
    // two variables.
    ScratchFolder root_;
    // Only the path matters; the fixture creates no such file. AddOns() is the "Add-Ons" folder
    // beside it, which is where the scan is expected to look.
    ScopedEnv exe_{"TALVERO_HOST_EXE", (root_ / "Archicad 30" / "Archicad.exe").string()};
    // The file exists only once a test calls Registry(). Without that call the scan reports the
    // list as "not found (0 values, 0 included files)".
    ScopedEnv registry_{"TALVERO_REGISTRY", (root_ / "registry.json").string()};
};

TEST_F(LegacyScanTest, FindsEachFormerAddOnByFileNameAndLogsTheSummaryAndTheTimeItTook)
{
    File(AddOns() / "TALVERO-Terranel.apx");
    File(AddOns() / "TALVERO-One.apx"); // the add-on's own name: neither listed nor recognised
    Loaded(kTerranelLocalId);
    Updates::LegacyScan();

    const std::vector<std::string> lines = LegacyLines();
    // One summary line, then one line for each of the three tools, found or not.
    ASSERT_EQ(lines.size(), 4u);
    // A pattern rather than a fixed text because the milliseconds differ from run to run. The dots
    // of the scratch path are escaped so that they match only dots, and regex_match makes the
    // pattern cover the whole line.
    const std::regex summary("Legacy scan \\(Windows\\): Add-Ons " +
                             std::regex_replace(AddOns().string(), std::regex("[.]"), "\\.") +
                             "; \\.apx files: TALVERO-Terranel\\.apx; " + kList +
                             " under HKCU\\\\Software\\\\GRAPHISOFT: not found \\(0 values, 0 included files\\); "
                             "took [0-9]+ ms");
    EXPECT_TRUE(std::regex_match(lines[0], summary)) << lines[0];
    EXPECT_EQ(lines[1], "Legacy TRN: found  via Add-Ons folder (file name) at " +
                            (AddOns() / "TALVERO-Terranel.apx").string() + "; Test at start: loaded (-2130312813)");
    EXPECT_EQ(lines[2], "Legacy OVT: not found; Test at start: not loaded (-2130312815)");
    EXPECT_EQ(lines[3], "Legacy BRV: not found; Test at start: not loaded (-2130312815)");

    const Updates::LegacyTool& terranel = Updates::LegacyToolAt(Updates::LegacyKind::Terranel);
    EXPECT_TRUE(terranel.found);
    EXPECT_EQ(terranel.foundVia, "Add-Ons folder (file name)");
    EXPECT_TRUE(terranel.PausesTool());
    // Modules count from 0 while the legacy kinds count from 1, so Terranel, kind 1, pauses module
    // 0. Module 1 shows that the pause does not spread to its neighbour.
    EXPECT_TRUE(Shell::ModuleAt(0).IsPausedForStandalone());
    EXPECT_FALSE(Shell::ModuleAt(1).IsPausedForStandalone());
}

TEST_F(LegacyScanTest, RecognisesFileNamesAndModuleIdsInsideFiles)
{
    struct Case {
        std::string name;
        std::string bytes;
        Updates::LegacyKind kind;
        std::string how;
    };
    // One id pair in each byte order, so the table below covers both. The first is also wrapped in
    // other bytes and starts at offset 2, which shows that the search is not tied to the file's
    // start or to 4-byte steps.
    const std::string big = Bytes(kDeveloperId, kTerranelLocalId, true);
    const std::string little = Bytes(kDeveloperId, kBrevaneLocalId, false);
    // The last column is checked for unrecognised files too, where it tells how far the check
    // went. "Unrelated.apx" holds the Terranel id yet expects None by "file name": its name does
    // not lead to a search of its contents. "dxf-import.apx" was searched, hence "add-on ID", but
    // holds no id.
    const Case cases[] = {
        {"overmont.apx", "", Updates::LegacyKind::Overmont, "file name"},
        {"TALVERO-Overmont.APX", "", Updates::LegacyKind::Overmont, "file name"},
        {"talvero-brevane.apx", "", Updates::LegacyKind::Brevane, "file name"},
        {"Mesh Tools.apx", "xx" + big + "yy", Updates::LegacyKind::Terranel, "add-on ID"},
        {"ProjectInfo Sync.apx", little, Updates::LegacyKind::Brevane, "add-on ID"},
        {"dxf-import.apx", "nothing inside", Updates::LegacyKind::None, "add-on ID"},
        {"Unrelated.apx", big, Updates::LegacyKind::None, "file name"},
        {"talvero-one.apx", "", Updates::LegacyKind::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File(Root() / "ids" / c.name, c.bytes);
        // A fresh string for each row, so a result left by the previous file can't satisfy the
        // check.
        std::string how;
        EXPECT_EQ(Updates::IdentifyLegacyFile((Root() / "ids" / c.name).string(), how), c.kind);
        EXPECT_EQ(how, c.how);
    }
}

TEST_F(LegacyScanTest, WalksThreeFolderLevelsOfAddOnsAndTheFolderBesideTheOwnFile)
{
    // The Add-Ons folder is the first level, "a" the second and "a/b" the third, so this is the
    // deepest file the walk reaches. Its name alone names no tool; the id inside identifies it.
    File(AddOns() / "a" / "b" / "mesh.apx", Bytes(kDeveloperId, kTerranelLocalId, true));
    File(AddOns() / "a" / "b" / "c" / "talvero-overmont.apx"); // a fourth level: not seen
    File(OwnFolder() / "talvero-brevane.apx");
    Updates::LegacyScan();

    EXPECT_EQ(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).foundVia, "Add-Ons folder (add-on ID)");
    EXPECT_EQ(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).foundPath,
              (AddOns() / "a" / "b" / "mesh.apx").string());
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Overmont).found);
    EXPECT_EQ(Updates::LegacyToolAt(Updates::LegacyKind::Brevane).foundVia, "TALVERO One's folder (file name)");
    EXPECT_THAT(LegacyLines().front(), HasSubstr(".apx files: "));
    EXPECT_THAT(LegacyLines().front(), ::testing::Not(HasSubstr("talvero-overmont")));
    // Nothing found is loaded here: no tool pauses for a file the host never loaded.
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).PausesTool());
    // Index 1 is the Terranel line: no registry was written, so no list entries are logged between
    // the summary and the tools.
    EXPECT_THAT(LegacyLines()[1], HasSubstr(", not loaded by Archicad: the tool stays on; Test at start: not loaded"));
    EXPECT_FALSE(Shell::ModuleAt(0).IsPausedForStandalone());
}

TEST_F(LegacyScanTest, ALargeKeywordFileIsListedButNotSearched)
{
    // The module id at its start, and one byte more than the 64 MiB searched.
    File(AddOns() / "talvero-mesh.apx", Bytes(kDeveloperId, kTerranelLocalId, false));
    // Growing the file pads it with zeros and keeps the id at the start, so a search of even the
    // first bytes would find it. The size, 67,108,865 bytes, is what keeps the file from being
    // recognised.
    fs::resize_file(AddOns() / "talvero-mesh.apx", 64 * 1024 * 1024 + 1);
    Updates::LegacyScan();
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).found);
    EXPECT_THAT(LegacyLines().front(), HasSubstr(".apx files: talvero-mesh.apx;"));
}

TEST_F(LegacyScanTest, TakesTheVersionKeyOfThisAddOnsFolderAndItsIncludedFiles)
{
    const fs::path elsewhere = Root() / "Elsewhere 1" / "TALVERO-Brevane.apx";
    File(elsewhere);
    File(AddOns() / "talvero-terranel.apx");
    const fs::path terranelCopy = Root() / "Elsewhere 1" / "talvero-terranel.apx";
    File(terranelCopy);
    // The folder as the registry may spell it, with %20 for spaces and a trailing slash. The scan
    // has to undo both before it can match the real Add-Ons folder.
    std::string actual = AddOns().string();
    actual = std::regex_replace(actual, std::regex(" "), "%20") + "/";
    auto url = [](const fs::path& path) {
        return "file:///" + std::regex_replace(path.string().substr(1), std::regex(" "), "%20");
    };
    // The first key has a list but names another folder. The second names the right folder, but
    // directly in the version key, with no Add-On Manager below it. Only the third fits, and its
    // lower-case "archicad" must not rule it out.
    Registry({
        Version("Archicad 30.0.0 INT R1", {Text("Actual Path", "/other/Add-Ons")},
                {Named("Include", Key({Text("#1", url(Root() / "Elsewhere 1" / "talvero-overmont.apx"))}))}),
        Named("Archicad 29.0.0 INT R1", Key({Text("Actual Path", actual)})),
        Version("archicad 30.1.0 INT R1", {Text("Actual Path", actual)},
                {Named("Include", Key({Text("#1", url(elsewhere)), Text("#2", url(terranelCopy)),
                                       Text("Name", url(Root() / "x.apx"))}))}),
    });
    Updates::LegacyScan();

    const std::vector<std::string> lines = LegacyLines();
    // Four values are "Actual Path" plus the three in Include; two included files are "#1" and
    // "#2". The value called "Name" holds a path as well but is not counted as an included file.
    EXPECT_THAT(lines[0], HasSubstr("; " + kList +
                                    " under HKCU\\Software\\GRAPHISOFT: Archicad\\archicad 30.1.0 INT R1\\Add-On "
                                    "Manager (4 values, 2 included files); took "));
    // The entry is logged as the registry holds it, still encoded, while foundPath below is the
    // decoded path.
    EXPECT_EQ(lines[1], "Legacy scan (Windows): Archicad\\archicad 30.1.0 INT R1\\Add-On Manager\\Include | #1 = " +
                            url(elsewhere));
    EXPECT_EQ(Updates::LegacyToolAt(Updates::LegacyKind::Brevane).foundVia, kList + " (file name)");
    EXPECT_EQ(Updates::LegacyToolAt(Updates::LegacyKind::Brevane).foundPath, Updates::FileUrlToPath(url(elsewhere)));
    // The same tool in the Add-Ons folder and in the list: the folder wins.
    EXPECT_EQ(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).foundVia, "Add-Ons folder (file name)");
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Overmont).found)
        << "the other version key's list is not read";
}

TEST_F(LegacyScanTest, WithoutAMatchingFolderTheFirstVersionKeyWithValuesIsTaken)
{
    // Neither "/x" nor "/y" is this Add-Ons folder. R1 has an Add-On Manager key but nothing in
    // it, so it is passed over and R2 wins by coming before R3.
    Registry({Version("Archicad 30.0.0 INT R1", {}), Version("Archicad 30.0.0 INT R2", {Text("Actual Path", "/x")}),
              Version("Archicad 30.0.0 INT R3", {Text("Actual Path", "/y")})});
    Updates::LegacyScan();
    EXPECT_THAT(LegacyLines()[0], HasSubstr("GRAPHISOFT: Archicad\\Archicad 30.0.0 INT R2\\Add-On Manager (1 values"));
}

TEST_F(LegacyScanTest, SwitchedOffOnlyWhenTheEntryNamesThisFileInItsFolder)
{
    const fs::path found = AddOns() / "talvero-terranel.apx";
    File(found);
    // Both tools are loaded, so the Disabled entries alone decide which of them pauses.
    Loaded(kTerranelLocalId);
    Loaded(3310675021u);
    File(AddOns() / "talvero-brevane.apx");
    const std::string key = std::regex_replace(found.string(), std::regex("/"), "\\");
    // The Add-On Manager key has no values of its own here; the ones in its Disabled sub-key are
    // enough for the version key to be taken.
    Registry({Version("Archicad 30.0.0 INT R1", {},
                      {Named("Disabled", Key({Text("#1", "FILE:///" + key.substr(1)),
                                              Text("#2", "/another/folder/talvero-brevane.apx"),
                                              Text("#3", (AddOns() / "talvero-brevane.apx.old").string())}))})});
    Updates::LegacyScan();

    EXPECT_TRUE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).disabledAtStart);
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).PausesTool());
    EXPECT_THAT(LegacyLines(), Contains(HasSubstr("Legacy TRN: found  via Add-Ons folder (file name) at " +
                                                  found.string() + ", DISABLED in the Add-On Manager; Test at start")));
    // The same file name in another folder, or a longer name, is another file.
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Brevane).disabledAtStart);
    EXPECT_TRUE(Updates::LegacyToolAt(Updates::LegacyKind::Brevane).PausesTool());
}

TEST_F(LegacyScanTest, KeepsToTheEnumerationLimitsAndSkipsWhatCantBeRead)
{
    std::vector<std::string> versions;
    // The fillers take indexes 0 to 1022 and the denied key 1023, which pushes the only usable
    // version key to 1024, just past the 1024 keys that are read.
    for (int i = 0; i < 1023; ++i)
        versions.push_back(Named("Filler " + std::to_string(i), Key({})));
    versions.push_back(Named("Archicad 30.0.0 INT denied", "{\"denied\": true}"));
    std::vector<std::string> values;
    // Not a text value, yet it is read and counted: the expected total below includes it.
    values.push_back(Value("#1", "REG_DWORD", "7"));
    // Nine bytes with a zero as the third. The log line expected below shows eight characters, so
    // the zero is dropped and does not end the text.
    values.push_back(Value("Binary", "REG_BINARY", "\"2f780061702e617078\""));
    // The strings of a multi-string value are run together with nothing between them: "/a" and
    // "b.apx" are expected as "/ab.apx".
    values.push_back(Value("Multi", "REG_MULTI_SZ", "[\"/a\", \"b.apx\"]"));
    values.push_back(Text(std::string(513, 'n'), "/too/long/name.apx"));
    values.push_back(Text("Long data", std::string(8192, 'd') + ".apx"));
    // With the five values above this makes 4105, more than the limit. The 4096 read are those
    // five and v0 to v4090; less the two that are too long, 4094 are counted.
    for (int i = 0; i < 4100; ++i)
        values.push_back(Text("v" + std::to_string(i), "x"));
    versions.push_back(Version("Archicad 30.0.0 INT R1", values)); // index 1024: beyond the limit
    Registry(versions);
    Updates::LegacyScan();
    EXPECT_THAT(LegacyLines()[0], HasSubstr("GRAPHISOFT: not found (0 values, 0 included files)"));

    // Dropping one filler moves every later key down by one. The denied key is still met first, so
    // this also shows that a key that can't be opened is skipped and does not end the search.
    versions.erase(versions.begin()); // now at index 1023, after the key that can't be opened
    Registry(versions);
    Updates::ResetLegacyToolsForTesting();
    Updates::LegacyScan();
    const std::vector<std::string> lines = LegacyLines();
    // 4096 values read; the 513-unit name and the 16,386 bytes of data were skipped.
    EXPECT_THAT(lines.back(), HasSubstr("Legacy BRV: not found"));
    // The log now holds the summaries of both scans. Searching from the end finds the second one;
    // a forward search would stop at the first scan's "not found".
    const auto summary = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
        return line.find("; took ") != std::string::npos;
    });
    ASSERT_NE(summary, lines.rend());
    EXPECT_THAT(*summary,
                HasSubstr("Archicad\\Archicad 30.0.0 INT R1\\Add-On Manager (4094 values, 0 included files)"));
    EXPECT_THAT(lines, Contains("Legacy scan (Windows): Archicad\\Archicad 30.0.0 INT R1\\Add-On Manager | Binary = "
                                "/xap.apx"));
    EXPECT_THAT(lines, Contains("Legacy scan (Windows): Archicad\\Archicad 30.0.0 INT R1\\Add-On Manager | Multi = "
                                "/ab.apx"));
}

TEST_F(LegacyScanTest, RecheckFollowsTheListButThePauseWaitsForARestart)
{
    const fs::path found = AddOns() / "talvero-terranel.apx";
    File(found);
    Loaded(kTerranelLocalId);
    const fs::path brevane = Root() / "Later" / "talvero-brevane.apx";
    File(brevane);
    Registry({Version("Archicad 30.0.0 INT R1", {Text("Actual Path", AddOns().string())})});
    Updates::LegacyScan();
    ASSERT_TRUE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).PausesTool());
    // Marks the end of the start-up scan's lines, so that the exact comparison below sees only
    // what the rechecks logged.
    const std::size_t before = LegacyLines().size();

    // Changes two things at once: Terranel, found and loaded at the start, is now switched off,
    // and Brevane, unknown to the start-up scan, is now included.
    Registry({Version("Archicad 30.0.0 INT R1", {Text("Actual Path", AddOns().string())},
                      {Named("Disabled", Key({Text("#1", found.string())})),
                       Named("Include", Key({Text("#1", brevane.string())}))})});
    Updates::LegacyRecheck();
    Updates::LegacyRecheck(); // the second sees the same: only the tests are logged again
    std::vector<std::string> lines = LegacyLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
    // Eight lines: the first recheck logs the two changes and three tests, the second only three
    // tests. Changes are reported against the previous look, so repeating the recheck does not
    // repeat them.
    EXPECT_THAT(
        lines,
        ElementsAre("Legacy BRV: added in the Add-On Manager since Archicad started (" + brevane.string() +
                        ", file name); TALVERO One leaves the tool to it after a restart",
                    "Legacy TRN: the Add-On Manager now has it switched off (at start: on); applies "
                    "after a restart",
                    "Legacy TRN: Test later: loaded (-2130312813)", "Legacy OVT: Test later: not loaded (-2130312815)",
                    "Legacy BRV: Test later: not loaded (-2130312815)", "Legacy TRN: Test later: loaded (-2130312813)",
                    "Legacy OVT: Test later: not loaded (-2130312815)",
                    "Legacy BRV: Test later: not loaded (-2130312815)"));
    EXPECT_TRUE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).disabledNow);
    EXPECT_TRUE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).PausesTool())
        << "the pause rests on the start-up scan";
    EXPECT_TRUE(Updates::LegacyToolAt(Updates::LegacyKind::Brevane).addedSinceStart);
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Brevane).PausesTool());

    // Off the list, the mark goes; back on, it is logged again.
    Registry({Version("Archicad 30.0.0 INT R1", {Text("Actual Path", AddOns().string())})});
    // Both tools return to their start-up state. Going back counts as a change too, so the
    // switch-on is logged although it matches what held at the start.
    Updates::LegacyRecheck();
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Brevane).addedSinceStart);
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).disabledNow);
    EXPECT_THAT(LegacyLines(), Contains("Legacy TRN: the Add-On Manager now has it switched on (at start: on); "
                                        "applies after a restart"));
    Registry({Version("Archicad 30.0.0 INT R1", {}, {Named("Include", Key({Text("#1", brevane.string())}))})});
    Updates::LegacyRecheck();
    const std::vector<std::string> all = LegacyLines();
    // Counts over the whole log: once from the first recheck and once from the last. The second is
    // logged only because the recheck between them cleared the mark.
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& line) { return line.find(": added in the") != std::string::npos; }),
              2);

    // Unloaded while Archicad runs: the page and Home say so, the pause stays.
    HostSim::TheHost().loadedAddOns.clear();
    Updates::LegacyRecheck();
    EXPECT_FALSE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).loadedNow);
    EXPECT_TRUE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).ChangedSinceStart());
    EXPECT_TRUE(Updates::LegacyToolAt(Updates::LegacyKind::Terranel).PausesTool());
}

TEST_F(LegacyScanTest, OnlyKindsOneToThreeHaveRecords)
{
    struct Case {
        std::int32_t kind;
        const char* shortCode;
    };
    // One value below the valid range, 0 for None, the three tools, and one value above. The kinds
    // outside 1 to 3 must neither reach a neighbouring record nor run past the table.
    for (const Case c : {Case{-1, ""}, Case{0, ""}, Case{1, "TRN"}, Case{2, "OVT"}, Case{3, "BRV"}, Case{4, ""}}) {
        SCOPED_TRACE(c.kind);
        const auto kind = static_cast<Updates::LegacyKind>(c.kind);
        // Also called for the invalid kinds, on purpose: storing facts there must have no effect,
        // so the lookup that follows still gives an empty short code, kind None and no pause.
        Updates::SetLegacyToolForTesting(kind, TestSupport::MakeLegacyFacts(true, false));
        const Updates::LegacyTool& tool = Updates::LegacyToolAt(kind);
        EXPECT_EQ(std::string(tool.shortCode), c.shortCode);
        const bool valid = c.kind >= 1 && c.kind <= 3;
        EXPECT_EQ(tool.kind, valid ? kind : Updates::LegacyKind::None);
        EXPECT_EQ(tool.PausesTool(), valid) << "a kind without a record never pauses";
    }
}

TEST_F(LegacyScanTest, RevealSelectsTheFileInExplorer)
{
    // An empty path, as for a tool that was not found, must open nothing. The exact match on one
    // request further down depends on this too.
    Updates::RevealInExplorer("");
    EXPECT_TRUE(Platform::ShellOpenRequests().empty());
    // The path has to arrive unchanged in its non-ASCII letters and in quotes, as Explorer would
    // otherwise split a path at a space or comma.
    Updates::RevealInExplorer("C:\\Add-Ons\\Größe.apx");
    EXPECT_THAT(Platform::ShellOpenRequests(), ElementsAre("explorer.exe /select,\"C:\\Add-Ons\\Größe.apx\""));
}

// Plain text functions, so no palette, folder or registry is set up.
TEST(LegacyPathsTest, KeysAndFileUrls)
{
    // The key is for comparing paths, not opening them: escapes decoded, separators turned to "/",
    // letters lowered. Spellings of the same file thus end up equal.
    EXPECT_EQ(Updates::PathKey("C:\\Program%20Files\\A%20B.APX"), "c:/program files/a b.apx");
    // An escape cut short by the end of the text stays as it is, with no read past the end.
    EXPECT_EQ(Updates::PathKey("%2"), "%2");
    // Native separators: "/" here.
    EXPECT_EQ(Updates::FileUrlToPath("file:///C:/A%20B/x%2e.apx"), "C:/A B/x..apx");
    // The slash before "home" is kept as the root, whereas the one before a drive letter, as in
    // "/C:/", is dropped.
    EXPECT_EQ(Updates::FileUrlToPath("file:///home/A%20B/x.apx"), "/home/A B/x.apx");
    // Not a URL, and "zz" is not hexadecimal, so the percent sign is kept as an ordinary character
    // while the backslashes are still converted.
    EXPECT_EQ(Updates::FileUrlToPath("C:\\a%zz\\b"), "C:/a%zz/b");
    EXPECT_EQ(Updates::FileUrlToPath("a%4"), "a%4");
    EXPECT_EQ(Updates::ProbeResultText(0), "loaded (has the probe command?)");
    EXPECT_EQ(Updates::ProbeResultText(-2130312812), "loaded (version)");
    // Any code without a wording of its own falls through to the bare number; -5 stands for these.
    EXPECT_EQ(Updates::ProbeResultText(-5), "error -5");
}

} // namespace
