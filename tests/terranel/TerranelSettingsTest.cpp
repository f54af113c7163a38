// Terranel's settings file: its exact text, the reading rules for each value,
// the recent list's order and limit, and files that can't be read or written.
#include "terranel/TerranelSettings.hpp"

#include "core/DataFolders.hpp"

#include "tests/support/EventLogLines.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace TRN {
namespace {

using TestSupport::ReadAll;
using TestSupport::WriteAll;

// The reader compares the value exactly: other capitals, a trailing space or a number in its place
// makes it refuse the whole text, as the refusal test below shows.
const std::string kFormatLine = R"("format": "TALVERO One Terranel settings")";

std::string GoldenText(const char* name)
{
    return ReadAll(std::filesystem::path(TALVERO_TEST_DATA) / name);
}

// The strings hold what a writer has to escape or pass through: backslashes, quotes, a tab and
// UTF-8 bytes. The numbers already lie within the limits and need no rounding, so a write and a
// read must give back an equal object.
TerranelSettings Sample()
{
    TerranelSettings s;
    TerranelOptions& o = s.options;
    o.showPoints = false;
    o.showSymbols = true;
    o.swapXY = true;
    o.ignoreZeroZ = false;
    o.ignoreFarZ = true;
    o.placement = PlacementMode::SurveyPoint;
    // Offsets are text, not numbers, so the decimal comma in "3,25" has to survive the round trip
    // unchanged.
    o.offsetX = "-12.5";
    o.offsetY = "3,25";
    o.sort = 3;
    o.sortReversed = true;
    o.trimBays = true;
    o.trimMaxEdge = 12.5;
    o.trimMinAngle = 20;
    o.trimEdgeFile = "C:\\Surveys\\Site \"A\".dxf";
    // The second path is split after \xBC because a hex escape takes in every hex digit that
    // follows, and the "d" of "d.dxf" is one.
    s.recent = {{"C:\\Surveys\\Site \"A\".dxf", 1767225600},
                {"/home/m\xC3\xA4/Hang\tS\xC3\xBC"
                 "d.dxf",
                 0}};
    s.lastResult = {1767229200, "Site \"A\".dxf", "Terrain", 12345, PlacementMode::SurveyPoint, true};
    return s;
}

// The text of a file that holds only `members` besides the format.
std::string FileWith(const std::string& members)
{
    // The comma is added only when members follow, because JSON allows none before the closing
    // brace. FileWith("") is an object with the format alone.
    return "{" + kFormatLine + (members.empty() ? "" : ", " + members) + "}";
}

// Returns whatever ReadSettingsJson left in the object, even when it refused the text, so a caller
// can check the contents after a refusal as well. Pass false for expectOk when the refusal is the
// expected outcome.
TerranelSettings Read(const std::string& text, bool expectOk = true)
{
    TerranelSettings s = Sample(); // whatever was there before must go
    EXPECT_EQ(ReadSettingsJson(text, s), expectOk) << text;
    return s;
}

TEST(TerranelSettingsFile, WritesTheFixedLayoutAndReadsItBack)
{
    const std::string golden = GoldenText("settings-sample.json");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(WriteSettingsJson(Sample()), golden);
    EXPECT_EQ(Read(golden), Sample());

    // Read starts from Sample(), so getting plain defaults back here shows that the reader
    // replaces old values instead of merging into them.
    const std::string defaults = GoldenText("settings-defaults.json");
    EXPECT_EQ(WriteSettingsJson(TerranelSettings{}), defaults);
    EXPECT_EQ(Read(defaults), TerranelSettings{});
}

// The writer forces numbers into range, 0 to 1000000 for the edge and 0 to 30 for the angle. The
// reader is stricter: it clamps only an edge that is too large and answers a negative edge or an
// angle of 31 with the default.
TEST(TerranelSettingsFile, WritesOutOfRangeValuesClampedAndAHalfResultAsNull)
{
    TerranelSettings s;
    s.options.trimMaxEdge = 2.5e6;
    s.options.trimMinAngle = 45;
    s.lastResult = {0, "Site.dxf", "Terrain", 3, PlacementMode::Automatic, false}; // made 0 with a file
    std::string text = WriteSettingsJson(s);
    // The searched texts include line breaks and indentation, so they also fix the layout: four
    // spaces inside "options", two at the top level, and "lastResult" as the final member before
    // the closing brace and a newline.
    EXPECT_NE(text.find("\n    \"trimMaxEdge\": 1000000,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    \"trimMinAngle\": 30,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  \"lastResult\": null\n}\n"), std::string::npos) << text;

    s.options.trimMaxEdge = -4;
    s.options.trimMinAngle = -1;
    text = WriteSettingsJson(s);
    EXPECT_NE(text.find("\n    \"trimMaxEdge\": 0,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    \"trimMinAngle\": 0,\n"), std::string::npos) << text;

    // Only the first five recent entries are written, whatever the list holds.
    for (int i = 0; i < 7; ++i)
        s.recent.push_back({"/s/" + std::to_string(i) + ".dxf", i});
    // The list holds entries 0 to 6, so /s/4.dxf is the fifth and the last one written.
    text = WriteSettingsJson(s);
    EXPECT_NE(text.find("/s/4.dxf"), std::string::npos);
    EXPECT_EQ(text.find("/s/5.dxf"), std::string::npos);
}

TEST(TerranelSettingsFile, RefusesTextThatIsNotOurObjectAndLeavesExactlyTheDefaults)
{
    // Swapped axes are switched on in this text and in the cases with a wrong or missing format,
    // so options applied before the format check would show up as a difference from the defaults.
    const std::string good = FileWith(R"("options": {"swapXY": true})");
    const char* cases[] = {
        "",
        "not json",
        "[1, 2]",
        "\"TALVERO One Terranel settings\"",
        R"({"options": {"swapXY": true}})",
        R"({"format": "TALVERO One Terranel Settings", "options": {"swapXY": true}})",
        R"({"format": 1, "options": {"swapXY": true}})",
        R"({"format": "TALVERO One Terranel settings ", "options": {"swapXY": true}})",
    };
    for (const char* text : cases)
        EXPECT_EQ(Read(text, false), TerranelSettings{}) << text;
    EXPECT_EQ(Read("\xEF\xBB\xBF" + good, false), TerranelSettings{}) << "byte-order mark";
    // Only the final brace is missing. The options before it are complete, yet nothing of them may
    // be kept.
    EXPECT_EQ(Read(good.substr(0, good.size() - 1), false), TerranelSettings{}) << "cut short";

    // "version" is never looked at, and unknown keys do no harm.
    for (const char* extra : {R"("version": 7)", R"("version": "x")", R"("other": [1, {"a": null}])"}) {
        // The extra key stands before "options", so the reader has to get past it, nested values
        // included, to reach the options.
        TerranelSettings s = Read(FileWith(std::string(extra) + R"(, "options": {"swapXY": true})"));
        EXPECT_TRUE(s.options.swapXY) << extra;
    }
}

struct OptionCase {
    const char* members; // inside "options"
    // Turns default options into the expected ones. An empty body means that the values in
    // `members` are ignored and the defaults stay.
    std::function<void(TerranelOptions&)> expect;
};

// Each row is wrapped into a full file and the whole settings object is compared, so a row also
// fails if it disturbs an option it doesn't name.
TEST(TerranelSettingsFile, ReadsEachOptionByItsRulesAndKeepsTheDefaultOfABadValue)
{
    // Switches take only true or false, and placement only the whole numbers 0 to 2. A sort
    // outside 1 to 5 also discards sortReversed, whichever key comes first. The edge is rounded to
    // three decimals, so 1.23449 gives 1.234 and 0.0625 gives 0.063, and 2500000 is cut to
    // 1000000. The angle must be a whole number, so 12.5 is ignored. Offsets must be strings: the
    // number 5 is ignored, but an empty string is accepted.
    const OptionCase cases[] = {
        {R"("showPoints": false, "showSymbols": true, "ignoreZeroZ": false)",
         [](TerranelOptions& o) { o.showPoints = false, o.showSymbols = true, o.ignoreZeroZ = false; }},
        {R"("showPoints": 0, "showLines": "false", "swapXY": 1, "trimBays": null)", [](TerranelOptions&) {}},
        {R"("placement": 2)", [](TerranelOptions& o) { o.placement = PlacementMode::SurveyPoint; }},
        {R"("placement": 3)", [](TerranelOptions&) {}},
        {R"("placement": 1.5)", [](TerranelOptions&) {}},
        {R"("placement": "1")", [](TerranelOptions&) {}},
        {R"("placement": -1)", [](TerranelOptions&) {}},
        {R"("sort": 5, "sortReversed": true)", [](TerranelOptions& o) { o.sort = 5, o.sortReversed = true; }},
        {R"("sort": 6, "sortReversed": true)", [](TerranelOptions&) {}},
        {R"("sort": 0, "sortReversed": true)", [](TerranelOptions&) {}},
        {R"("sortReversed": true, "sort": 2)", [](TerranelOptions& o) { o.sort = 2, o.sortReversed = true; }},
        {R"("trimMaxEdge": 40)", [](TerranelOptions& o) { o.trimMaxEdge = 40; }},
        {R"("trimMaxEdge": -1)", [](TerranelOptions&) {}},
        {R"("trimMaxEdge": "12")", [](TerranelOptions&) {}},
        {R"("trimMaxEdge": 2500000)", [](TerranelOptions& o) { o.trimMaxEdge = 1000000; }},
        {R"("trimMaxEdge": 1.23449)", [](TerranelOptions& o) { o.trimMaxEdge = 1.234; }},
        {R"("trimMaxEdge": 0.0625)", [](TerranelOptions& o) { o.trimMaxEdge = 0.063; }},
        {R"("trimMaxEdge": 0.0004)", [](TerranelOptions&) {}},
        {R"("trimMinAngle": 30)", [](TerranelOptions& o) { o.trimMinAngle = 30; }},
        {R"("trimMinAngle": 31)", [](TerranelOptions&) {}},
        {R"("trimMinAngle": 12.5)", [](TerranelOptions&) {}},
        {R"("offsetX": 5, "offsetY": "-2.5", "offsetZ": "")",
         [](TerranelOptions& o) { o.offsetY = "-2.5", o.offsetZ = ""; }},
        {R"("trimEdgeFile": "/s/\u00e4.dxf")", [](TerranelOptions& o) { o.trimEdgeFile = "/s/\xC3\xA4.dxf"; }},
    };
    for (const OptionCase& c : cases) {
        TerranelSettings expected;
        c.expect(expected.options);
        EXPECT_EQ(Read(FileWith(std::string(R"("options": {)") + c.members + "}")), expected) << c.members;
    }
    // "options" of another kind is passed over.
    EXPECT_EQ(Read(FileWith(R"("options": [{"swapXY": true}])")), TerranelSettings{});
}

TEST(TerranelSettingsFile, ReadsTheFirstFiveUsableRecentEntriesInFileOrder)
{
    // Entries that aren't objects or have no non-empty text path are skipped and don't count
    // towards the five. The second /a.dxf is dropped, so the first one keeps its 100. A bad time
    // doesn't cost the entry its place, it only becomes 0: that happens to -5, 1.5 and 1e13, while
    // 9999999999999, one less than 1e13, is kept. /f.dxf and /g.dxf come too late.
    const TerranelSettings s = Read(FileWith(R"("recent": [
        {"path": "/a.dxf", "opened": 100},
        "/string.dxf", 7, null, [],
        {"path": "", "opened": 1},
        {"opened": 2},
        {"path": 5},
        {"path": "/a.dxf", "opened": 200},
        {"path": "/b.dxf", "opened": -5},
        {"path": "/c.dxf", "opened": 1.5},
        {"path": "/d.dxf", "opened": 1e13},
        {"path": "/e.dxf", "opened": 9999999999999},
        {"path": "/f.dxf", "opened": 6},
        {"path": "/g.dxf", "opened": 7}])"));
    const std::vector<RecentFile> expected = {
        {"/a.dxf", 100}, {"/b.dxf", 0}, {"/c.dxf", 0}, {"/d.dxf", 0}, {"/e.dxf", 9999999999999}};
    EXPECT_EQ(s.recent, expected);
    // A single object in place of the array is not taken as a list of one.
    EXPECT_TRUE(Read(FileWith(R"("recent": {"path": "/a.dxf"})")).recent.empty());
}

TEST(TerranelSettingsFile, ReadsTheLastResultAndDropsOneWithoutAFile)
{
    // 2000000000 is the largest point count accepted; the next case goes one above it and gets 0.
    TerranelSettings s = Read(FileWith(R"("lastResult": {"made": 1767229200, "file": "Hang.dxf",
        "layer": "Terrain", "points": 2000000000, "placement": 1, "surveyPointSet": true})"));
    EXPECT_EQ(s.lastResult, (LastResult{1767229200, "Hang.dxf", "Terrain", 2000000000, PlacementMode::Offset, true}));

    // Each bad member falls back on its own, and the file name alone keeps the result alive. The
    // writer differs here: it turns a result whose made is 0 into null.
    s = Read(FileWith(R"("lastResult": {"made": -1, "file": "Hang.dxf", "layer": 3,
        "points": 2000000001, "placement": 3, "surveyPointSet": 1})"));
    EXPECT_EQ(s.lastResult, (LastResult{0, "Hang.dxf", "", 0, PlacementMode::Automatic, false}))
        << "a made of 0 with a file stays";

    // Without a file name the other members are dropped too, although each of them is valid.
    s = Read(FileWith(R"("lastResult": {"made": 1767229200, "file": "", "layer": "Terrain", "points": 4})"));
    EXPECT_EQ(s.lastResult, LastResult{});
    EXPECT_EQ(Read(FileWith(R"("lastResult": null)")).lastResult, LastResult{});
}

TEST(TerranelSettingsRecent, AddsAtTheFrontMovesAKnownPathAndKeepsFive)
{
    TerranelSettings s;
    for (int i = 1; i <= 5; ++i)
        AddRecentFile(s, "/" + std::to_string(i) + ".dxf", i);
    // Captures the settings by reference, so each call shows the list as it is at that moment.
    auto paths = [&] {
        std::string all;
        for (const RecentFile& r : s.recent)
            all += r.path + "@" + std::to_string(r.opened) + " ";
        return all;
    };
    EXPECT_EQ(paths(), "/5.dxf@5 /4.dxf@4 /3.dxf@3 /2.dxf@2 /1.dxf@1 ");
    // A known path is moved, not added again: the list stays at five, the entry takes the new time
    // and the others keep their order.
    AddRecentFile(s, "/3.dxf", 30);
    EXPECT_EQ(paths(), "/3.dxf@30 /5.dxf@5 /4.dxf@4 /2.dxf@2 /1.dxf@1 ");
    // The sixth path pushes out the last entry, /1.dxf. Order follows the calls and not the times,
    // so /6.dxf with 6 stands before /3.dxf with 30.
    AddRecentFile(s, "/6.dxf", 6);
    EXPECT_EQ(paths(), "/6.dxf@6 /3.dxf@30 /5.dxf@5 /4.dxf@4 /2.dxf@2 ");
    // An empty path changes nothing, not even the order.
    AddRecentFile(s, "", 7);
    EXPECT_EQ(paths(), "/6.dxf@6 /3.dxf@30 /5.dxf@5 /4.dxf@4 /2.dxf@2 ");

    RemoveRecentFile(s, "/5.DXF");
    EXPECT_EQ(s.recent.size(), 5u) << "paths compare byte for byte";
    s.recent.push_back({"/5.dxf", 50}); // a duplicate made by hand goes too
    // The list has six entries at this point, two of them /5.dxf; both go and four remain.
    RemoveRecentFile(s, "/5.dxf");
    EXPECT_EQ(paths(), "/6.dxf@6 /3.dxf@30 /4.dxf@4 /2.dxf@2 ");
}

// Settings() and SaveSettings() on a scratch APPDATA.
class TerranelSettingsStore : public ::testing::Test {
protected:
    TestSupport::ScratchEventLog log;
    // The event log's folder and Terranel's share a parent, which is two steps up from the log
    // file.
    std::filesystem::path Folder() const { return log.File().parent_path().parent_path() / "Terranel"; }
    std::filesystem::path File() const { return Folder() / "settings.json"; }
    std::vector<std::string> TrnLines() const
    {
        std::vector<std::string> lines;
        // rfind with position 0 can match only at the very start, so a line that has the prefix
        // further in is not counted.
        for (const std::string& line : log.Texts())
            if (line.rfind("TRN: ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // Settings() keeps what it has loaded, so without a reset a test would see the settings of the
    // one before. The scratch log is a member and therefore exists during both resets.
    void SetUp() override { ResetSettingsForTesting(); }
    void TearDown() override { ResetSettingsForTesting(); }
};

TEST_F(TerranelSettingsStore, NoFileGivesTheDefaultsSilentlyAndTheFirstSaveWritesIt)
{
    EXPECT_EQ(Settings(), TerranelSettings{});
    EXPECT_EQ(SettingsPath(), Core::WideToUtf8(File()));
    // Neither asking for the settings nor asking for the path may create the file.
    EXPECT_FALSE(std::filesystem::exists(File()));
    Settings().options.swapXY = true;
    SaveSettings();
    EXPECT_TRUE(TrnLines().empty());
    // Drops the copy in memory, so the next Settings() has to find the change in the file.
    ResetSettingsForTesting();
    EXPECT_TRUE(Settings().options.swapXY);
}

TEST_F(TerranelSettingsStore, AnUnreadableFileLogsOnceKeepsTheDefaultsAndStaysUntilTheNextSave)
{
    const std::string good = FileWith(R"("options": {"swapXY": true})");
    // The damaged text lacks both closing braces. The oversized one is still valid JSON, since
    // only spaces follow the object, so its size alone is what gets it refused.
    const std::pair<const char*, std::string> cases[] = {
        {"damaged", good.substr(0, good.size() - 2)},
        {"byte-order mark", "\xEF\xBB\xBF" + good},
        {"oversized", good + std::string(1024 * 1024, ' ')},
    };
    for (const auto& [name, text] : cases) {
        std::filesystem::create_directories(Folder());
        WriteAll(File(), text);
        ResetSettingsForTesting();
        // The log carries on through the three cases, so each one is measured against the count
        // just before its load.
        const std::size_t before = TrnLines().size();
        EXPECT_EQ(Settings(), TerranelSettings{}) << name;
        // The second call must use the defaults already held; another read would log a second line
        // and break the count below.
        Settings();
        const std::vector<std::string> lines = TrnLines();
        ASSERT_EQ(lines.size(), before + 1) << name;
        EXPECT_EQ(lines.back(), "TRN: settings.json is not readable; Terranel starts from its defaults");
        // Loading leaves the unreadable file as it is, so its contents are lost only when
        // something saves.
        EXPECT_EQ(ReadAll(File()), text) << name;
        SaveSettings();
        EXPECT_EQ(ReadAll(File()), GoldenText("settings-defaults.json")) << name;
    }
}

TEST_F(TerranelSettingsStore, AFailedWriteKeepsTheOldFileAndLogsThePath)
{
    std::filesystem::create_directories(Folder());
    const std::string old = FileWith(R"("options": {"sort": 1})");
    WriteAll(File(), old);
    EXPECT_EQ(Settings().options.sort, 1);
    // This path alone is longer than the 2048 allowed below, so the settings text can't be written
    // in full. The file was loaded one line earlier, so `old` is what must survive.
    Settings().recent.push_back({std::string(4096, 'x'), 1});
    // The child may write small files (the log line) but not the settings text.
    const int result = TestSupport::RunWithFileSizeLimit(2048, [] {
        SaveSettings();
        return 0;
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadAll(File()), old);
    // No partial or temporary file may stay behind in the folder.
    EXPECT_EQ(TestSupport::EntryNames(Folder()), std::set<std::string>{"settings.json"});
    ASSERT_FALSE(TrnLines().empty());
    EXPECT_EQ(TrnLines().back(), "TRN: couldn't write settings.json (" + Core::WideToUtf8(File()) + ")");
}

TEST_F(TerranelSettingsStore, WithoutADataFolderNothingIsReadAndEverySaveLogs)
{
    // A file where Terranel's folder should be: the event log still works.
    std::filesystem::create_directories(Folder().parent_path());
    // The text would be valid settings with a sort of 1, so the defaults below show that it wasn't
    // read from here.
    WriteAll(Folder(), FileWith(R"("options": {"sort": 1})"));
    EXPECT_EQ(SettingsPath(), "");
    EXPECT_EQ(Settings(), TerranelSettings{});
    SaveSettings();
    // Exactly one line: loading is silent, and the one save logs without a path in brackets
    // because there is none to name.
    EXPECT_EQ(TrnLines(), std::vector<std::string>{"TRN: couldn't write settings.json"});
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder()));
}

} // namespace
} // namespace TRN
