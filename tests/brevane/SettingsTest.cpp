// Brevane's settings file: its exact text, reading back, the reading rules for
// damaged members, the merge of projects across processes, and files that
// can't be read.
#include "brevane/Settings.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace BRV {
namespace {

using TestSupport::ScopedEnv;
using TestSupport::ScratchFolder;

// A file that can't be opened yields an empty string, so a comparison fails instead of throwing.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The folder has to be made first, since a new scratch folder is empty. The unnamed stream closes
// at the end of its statement, so the text is on disk before a Load follows.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Points APPDATA at a scratch folder for the length of each test, so the user's own settings are
// never touched. `appData` must stay declared before `appDataVar`, whose initializer reads its
// path.
class SettingsTest : public ::testing::Test {
protected:
    ScratchFolder appData;
    ScopedEnv appDataVar{"APPDATA", appData.Path().string()};
    // Has to name the same place that Save and Load derive from APPDATA. The folders need not
    // exist yet.
    std::filesystem::path File() const { return appData / "TALVERO" / "Brevane" / "settings.json"; }

    // Returns the record even when Load fails, so a test can check that the defaults are still
    // there; `ok` carries the result for those that ask.
    static BRVSettings Loaded(bool* ok = nullptr)
    {
        BRVSettings s;
        const bool result = BRVSettings::Load(s);
        if (ok != nullptr) {
            *ok = result;
        }
        return s;
    }
};

// Sets many members away from their defaults and includes quotes, a backslash, a tab and a control
// character, which JSON must escape. The golden file holds the text of exactly this record, so a
// change here needs the same change there.
BRVSettings Sample()
{
    BRVSettings s;
    s.workbooks = {"/data/Projects.xlsx", "/old/\"quoted\" \\ name.xlsx"};
    s.folders = {"/out"};
    s.documentationOpen = false;
    s.generateTemplates = {"/t/Letter.dotx"};
    s.pattern = "{Project Number} - {Template}";
    s.generateSubfolders = true;
    s.existing = ExistingFilePolicy::AddNumber;
    s.resyncCopies = true;
    // A hex escape runs on as long as hex digits follow; the `m` ends this one after 01.
    s.copiesFolder = "/copies\tand\x01more";
    auto& a = s.ProjectForUpdate("number:P-100");
    a.column = "P-100";
    a.sync.present = true;
    a.sync.time = 1700000000;
    a.sync.column = "P-100";
    a.sync.counts.updated = 3;
    a.sync.counts.toCheck = 1;
    auto& b = s.ProjectForUpdate("file:/p/Hall.pln");
    b.document.present = true;
    b.document.time = 1700000100;
    b.document.path = "/out";
    b.document.resynced = true;
    b.document.counts.made = 4;
    b.document.counts.attention = 1;
    b.document.report = "/out/report.txt";
    // An entry with nothing set must survive the round trip too, which the comparison of
    // `projects` covers.
    s.ProjectForUpdate("number:Empty");
    return s;
}

TEST_F(SettingsTest, SavedTextMatchesTheGoldenFileAndReadsBack)
{
    BRVSettings s = Sample();
    s.Save();
    EXPECT_EQ(ReadText(File()), ReadText(std::string(TALVERO_TEST_DATA) + "/settings/golden.json"));
    bool ok = false;
    BRVSettings back = Loaded(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.workbooks, s.workbooks);
    EXPECT_EQ(back.folders, s.folders);
    EXPECT_EQ(back.documentationOpen, false);
    EXPECT_EQ(back.generateTemplates, s.generateTemplates);
    EXPECT_EQ(back.pattern, s.pattern);
    EXPECT_EQ(back.existing, ExistingFilePolicy::AddNumber);
    EXPECT_EQ(back.copiesFolder, s.copiesFolder);
    EXPECT_EQ(back.projects, s.projects);
    // Loading is not a change: only keys this record altered itself may win over the file in a
    // later merge.
    EXPECT_TRUE(back.changedKeys.empty());
    // No temporary file may be left beside the settings after a save.
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp"));

    const BRVSettings empty;
    // Shows the defaults: both sections open, Re-sync with subfolders, everything else off, empty
    // or 0. The text ends without a line break.
    EXPECT_EQ(RenderSettings(empty),
              "{\n    \"version\": 1,\n    \"workbooks\": [],\n    \"templates\": [],\n    \"folders\": [],\n"
              "    \"sections\": {\n        \"projectInfo\": true,\n        \"documentation\": true\n    },\n"
              "    \"generate\": {\n        \"templates\": [],\n        \"pattern\": \"\",\n"
              "        \"subfolders\": false,\n        \"existing\": 0\n    },\n"
              "    \"resync\": {\n        \"subfolders\": true,\n        \"copies\": false,\n"
              "        \"copiesFolder\": \"\"\n    },\n    \"projects\": {}\n}");
}

TEST_F(SettingsTest, ReadingRules)
{
    // Each damaged member is judged alone: a wrong type costs that member its value, while the
    // file as a whole still loads.
    WriteText(File(), R"({"workbooks": ["a", 1, "b", null, "c", "d", "e", "f", "g", "h"],
        "folders": [1, "x", null, "y"],
        "sections": {"projectInfo": false, "documentation": "no"},
        "generate": {"existing": 7, "pattern": 5, "subfolders": true},
        "resync": {"subfolders": false, "copies": 1},
        "projects": {
            "number:A": {"column": "C", "sync": {"time": 0, "updated": 2.5, "toCheck": 4}},
            "number:B": {"sync": {"time": 7258118400, "unchanged": 3}, "document": {"time": 1.5, "path": "p"}},
            "number:C": {"document": {"made": "x", "time": "100", "upToDate": 2}},
            "number:D": 5,
            "number:E": {"sync": {"time": 1700000000}},
            "number:E": {"column": "later"}
        }})");
    bool ok = false;
    const BRVSettings s = Loaded(&ok);
    ASSERT_TRUE(ok);
    // The number and the null are dropped before the limit of six applies. Of the eight strings
    // left, "a" to "f" stay and "g" and "h" go.
    EXPECT_EQ(s.workbooks, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(s.folders, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(s.projectInfoOpen);
    // "no" is a string, not a boolean, so the default of true stays; in the same way `copies`
    // given as 1 doesn't turn it on.
    EXPECT_TRUE(s.documentationOpen);
    EXPECT_EQ(s.existing, ExistingFilePolicy::Skip);
    EXPECT_EQ(s.pattern, "");
    EXPECT_TRUE(s.generateSubfolders);
    EXPECT_FALSE(s.resyncSubfolders);
    EXPECT_FALSE(s.resyncCopies);
    // "number:D" is no object and is left out, and the two "number:E" members make one entry.
    ASSERT_EQ(s.projects.size(), 4u);
    const auto& a = s.projects.at("number:A");
    EXPECT_EQ(a.column, "C");
    EXPECT_TRUE(a.sync.present);
    EXPECT_EQ(a.sync.time, 0);
    // A count that is there but no integer reads as 0, while one that is absent reads as -1, so
    // the two can be told apart.
    EXPECT_EQ(a.sync.counts.updated, 0);
    EXPECT_EQ(a.sync.counts.unchanged, -1);
    EXPECT_EQ(a.sync.counts.toCheck, 4);
    const auto& b = s.projects.at("number:B");
    // This time is a whole number but outside the accepted range, and becomes 0.
    EXPECT_EQ(b.sync.time, 0);
    EXPECT_EQ(b.sync.counts.unchanged, 3);
    EXPECT_FALSE(b.document.present); // a document object without "made"
    const auto& c = s.projects.at("number:C");
    // Presence hangs on the member "made" being there, whatever its type: "x" gives a present
    // record with a count of 0.
    EXPECT_TRUE(c.document.present);
    EXPECT_EQ(c.document.counts.made, 0);
    EXPECT_EQ(c.document.time, 0);
    EXPECT_EQ(c.document.counts.upToDate, 2);
    // For a repeated project key the later object replaces the earlier one whole, so the sync of
    // the first is gone. Repeated members inside an object go the other way and keep the first.
    EXPECT_EQ(s.projects.at("number:E").column, "later");
    EXPECT_FALSE(s.projects.at("number:E").sync.present);

    for (int existing : {-1, 1, 2, 3}) {
        WriteText(File(), R"({"generate": {"existing": )" + std::to_string(existing) + "}}");
        EXPECT_EQ(static_cast<int>(Loaded().existing), existing == 1 || existing == 2 ? existing : 0) << existing;
    }
}

TEST_F(SettingsTest, FilesThatAreNotSettingsKeepTheDefaults)
{
    // Roots that aren't objects, a byte order mark, an object cut short and text after the object
    // all make Load return false.
    const std::string cases[] = {"[]", "5", "\"text\"", "\xEF\xBB\xBF{}", "", "{\"workbooks\": [\"a\"]", "{} x"};
    for (const auto& text : cases) {
        WriteText(File(), text);
        bool ok = true;
        const BRVSettings s = Loaded(&ok);
        EXPECT_FALSE(ok) << text;
        EXPECT_TRUE(s.workbooks.empty() && s.projectInfoOpen && s.existing == ExistingFilePolicy::Skip) << text;
    }
    // The text is well formed; its size alone makes Load refuse it.
    WriteText(File(), "{\"workbooks\": [\"" + std::string(4194304, 'a') + "\"]}");
    EXPECT_FALSE(BRVSettings::Load(*std::make_unique<BRVSettings>()));
    // A missing file gives the same result as a damaged one.
    std::filesystem::remove(File());
    EXPECT_FALSE(BRVSettings::Load(*std::make_unique<BRVSettings>()));
}

// A settings file that exists but can't be parsed is set aside, not
// overwritten: the projects it holds stay on disk.
TEST_F(SettingsTest, UnreadableFileIsKeptAsideBeforeASave)
{
    const std::string damaged = R"({"projects": {"number:Other": {"column": "X"}}, )";
    WriteText(File(), damaged);
    BRVSettings s;
    s.ProjectForUpdate("number:Mine").column = "Y";
    s.Save();
    EXPECT_EQ(ReadText(File().string() + ".unreadable"), damaged);
    const BRVSettings back = Loaded();
    // Nothing is salvaged from the damaged text: the new file holds just this record's own entry.
    EXPECT_EQ(back.projects.size(), 1u);
    EXPECT_EQ(back.projects.at("number:Mine").column, "Y");
    WriteText(File(), "not json");
    s.Save();
    EXPECT_EQ(ReadText(File().string() + ".unreadable"), damaged);
    // The first name is taken, so the second copy gets a number and the earlier one stays as it
    // was.
    EXPECT_EQ(ReadText(File().string() + ".unreadable-2"), "not json");
}

// Standard JSON only: numbers as JSON writes them, integers without a
// fraction, and of a repeated member name the first one.
TEST_F(SettingsTest, OnlyStandardJsonIsRead)
{
    // A leading plus, a missing digit on either side of the point and leading zeros are forms that
    // looser number parsers accept. One of them anywhere makes the whole file unreadable.
    for (const char* text : {R"({"generate": {"existing": +1}})", R"({"generate": {"existing": .5}})",
                             R"({"generate": {"existing": 007}})", R"({"generate": {"existing": 1.}})"}) {
        WriteText(File(), text);
        bool ok = true;
        Loaded(&ok);
        EXPECT_FALSE(ok) << text;
    }
    WriteText(File(), R"({"generate": {"existing": 2.0}, "workbooks": ["first"], "workbooks": ["second"],
        "sync": 1, "projects": {"number:A": {"sync": {"updated": 3, "updated": 4, "errors": 1e0}}}})");
    bool ok = false;
    const BRVSettings s = Loaded(&ok);
    ASSERT_TRUE(ok);
    // 2.0 equals a valid choice but is written with a fraction, so it counts as no integer and
    // falls back to Skip; 1e0 likewise gives 0 errors.
    EXPECT_EQ(s.existing, ExistingFilePolicy::Skip);
    EXPECT_EQ(s.workbooks, (std::vector<std::string>{"first"}));
    EXPECT_EQ(s.projects.at("number:A").sync.counts.updated, 3);
    EXPECT_EQ(s.projects.at("number:A").sync.counts.errors, 0);
}

// A settings file that is there but can't be read is neither set aside nor
// replaced: the save is refused and logged, and every entry in it survives.
TEST_F(SettingsTest, AFileThatCannotBeReadIsLeftInPlace)
{
    // A folder in the file's place makes reading fail for every user, where permission bits would
    // not stop root. The child inside keeps it from being replaced by a plain rename or remove.
    std::filesystem::create_directories(File() / "held");
    BRVSettings s;
    s.ProjectForUpdate("number:Mine").column = "Y";
    s.Save();
    EXPECT_TRUE(std::filesystem::is_directory(File() / "held"));
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".unreadable"));
    EXPECT_NE(ReadText(appData / "TALVERO" / "TALVERO One" / "events.log")
                  .find("BRV: settings not saved: " + File().string() + " could not be read"),
              std::string::npos);
}

TEST_F(SettingsTest, SaveMergesProjectsOfOtherProcesses)
{
    // Two records that never loaded stand in for two processes, each unaware of the other's entry.
    BRVSettings first;
    BRVSettings second;
    first.workbooks = {"first.xlsx"};
    second.workbooks = {"second.xlsx"};
    first.ProjectForUpdate("number:X").column = "X1";
    first.Save();
    second.ProjectForUpdate("number:Y").column = "Y2";
    second.Save();
    const BRVSettings back = Loaded();
    EXPECT_EQ(back.projects.at("number:X").column, "X1");
    EXPECT_EQ(back.projects.at("number:Y").column, "Y2");
    // Only projects are merged; a list such as `workbooks` is taken from whoever saves last.
    EXPECT_EQ(back.workbooks, (std::vector<std::string>{"second.xlsx"}));
    // The second record now holds X too, and its own changes keep winning.
    EXPECT_EQ(second.projects.count("number:X"), 1u);
    // Y2 is on disk by now, but `first` changed this key itself, so its value wins.
    first.ProjectForUpdate("number:Y").column = "Y1";
    first.Save();
    EXPECT_EQ(Loaded().projects.at("number:Y").column, "Y1");
}

// Four processes save 25 times each under keys of their own, so 100 entries must remain. A save
// that wrote over another's between its read and its write would lower the count.
TEST_F(SettingsTest, TwoProcessesSavingAtOnceKeepBothEntries)
{
    constexpr int kProcesses = 4;
    constexpr int kRounds = 25;
    int start[2];
    // The pipe is a starting gate: children block in read until the parent sends one byte for
    // each, so that their saves overlap.
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            char go = 0;
            // With its own write end closed, a child sees end of file if the parent goes away,
            // instead of waiting forever.
            close(start[1]);
            if (read(start[0], &go, 1) != 1) {
                _exit(2);
            }
            BRVSettings s;
            for (int round = 0; round < kRounds; ++round) {
                s.ProjectForUpdate("number:P" + std::to_string(p) + "-" + std::to_string(round)).column = "c";
                s.Save();
            }
            // _exit skips destructors and gtest's own shutdown; a normal exit path could remove
            // the scratch folder the other processes still use.
            _exit(0);
        }
        children.push_back(pid);
    }
    close(start[0]);
    const std::string go(kProcesses, 'g');
    ASSERT_EQ(write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    close(start[1]);
    // All children must be done before the entries are counted. Their exit status is the one sign
    // of failure that reaches the parent.
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Loaded().projects.size(), static_cast<std::size_t>(kProcesses * kRounds));
}

TEST_F(SettingsTest, NoDataFolderWritesNothing)
{
    // Unsets the variable on top of the fixture's value. Save then returns without an error and
    // Load reports false.
    ScopedEnv noAppData("APPDATA", std::nullopt);
    EXPECT_FALSE(BrevaneToolFolder().has_value());
    BRVSettings s;
    s.ProjectForUpdate("number:X");
    s.Save();
    EXPECT_FALSE(BRVSettings::Load(s));
}

TEST(SettingsLists, PushRecentAndAddRecentAfterFirst)
{
    std::vector<std::string> list = {"a", "b", "c"};
    // An entry already in the list moves to the front instead of appearing twice. Blank entries
    // are ignored, and "B" and "b" count as different.
    PushRecent(list, "b", 6);
    EXPECT_EQ(list, (std::vector<std::string>{"b", "a", "c"}));
    PushRecent(list, "", 6);
    EXPECT_EQ(list.size(), 3u);
    PushRecent(list, "B", 6);
    EXPECT_EQ(list, (std::vector<std::string>{"B", "b", "a", "c"}));
    for (const char* more : {"d", "e", "f"}) {
        PushRecent(list, more, 6);
    }
    // With six places, adding "f" pushes out "c", the oldest.
    EXPECT_EQ(list, (std::vector<std::string>{"f", "e", "d", "B", "b", "a"}));

    std::vector<std::string> folders;
    AddRecentAfterFirst(folders, "A");
    EXPECT_EQ(folders, (std::vector<std::string>{"A"}));
    folders = {"A", "B"};
    AddRecentAfterFirst(folders, "C");
    EXPECT_EQ(folders, (std::vector<std::string>{"A", "C", "B"}));
    // The first entry keeps its place and a new one goes in second. One already in the list isn't
    // moved, so "B" stays third.
    AddRecentAfterFirst(folders, "B");
    EXPECT_EQ(folders, (std::vector<std::string>{"A", "C", "B"}));
    folders = {"1", "2", "3", "4", "5", "6"};
    AddRecentAfterFirst(folders, "7");
    EXPECT_EQ(folders, (std::vector<std::string>{"1", "7", "2", "3", "4", "5"}));
}

} // namespace
} // namespace BRV
