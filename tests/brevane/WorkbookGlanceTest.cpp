// The workbook glance and the project list: recognising the open project by its
// number or name, the warnings, the failures, and every column's fields.
#include "brevane/WorkbookGlance.hpp"
#include "brevane/FileChecks.hpp"
#include "host/api/AddOnApi.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace BRV {
namespace {

// Runs the workbook glance and the project list over fixture workbooks and checks what each one
// reports. Glance cases build their ProjectIdentity by hand through Identity, while the tests that
// need host data install a HostFunctionTable whose GetAutoTexts answers from gAutoTexts. The host
// table and LC_ALL belong to the whole process, so the fixture resets both after each test.
// gAutoTexts is not reset, so a test has to fill it before the call that reads it.
const std::string kXlsx = std::string(TALVERO_TEST_DATA) + "/xlsx/";

// Only number and name vary between cases. The two labels are fixed because they come back in the
// results: a match reports one as matchLabel, and a missing row is named by it in the warning.
ProjectIdentity Identity(const std::string& number, const std::string& name)
{
    ProjectIdentity identity;
    identity.ok = true;
    identity.number = number;
    identity.name = name;
    identity.numberLabel = "Project Number";
    identity.nameLabel = "Project Name";
    return identity;
}

class WorkbookGlanceTest : public ::testing::Test {
protected:
    // The last argument 1 overwrites a value already in the environment, so the developer's own
    // locale cannot change how cells are turned into text.
    void SetUp() override { setenv("LC_ALL", "en_US.UTF-8", 1); }
    void TearDown() override
    {
        unsetenv("LC_ALL");
        // Clears the table installed by a test, so the next test starts without a host and does
        // not see an earlier test's autotexts.
        HostApi::SetHostTable(nullptr);
    }
};

TEST_F(WorkbookGlanceTest, RecognisesTheProjectByNumberThenName)
{
    struct Case {
        const char* file;
        const char* number;
        const char* name;
        // Zero-based positions in glance.columns. More than one column may match: {0, 2} stands
        // for columns A and C.
        std::vector<std::int32_t> matches;
        const char* matchLabel;
        const char* warning;
    };
    // The number is tried first and the name only when the number finds no column. For P-999 with
    // HARBOUR HALL the number row exists but holds no such value, so the match comes from the name
    // row, ignoring case: column C is written "harbour hall". When neither matches, the label
    // stays empty and there is no warning, since a warning is for a row that is absent.
    const Case cases[] = {
        {"glance.xlsx", "P-100", "whatever", {0, 2}, "Project Number", ""},
        {"glance.xlsx", "P-999", "HARBOUR HALL", {0, 2}, "Project Name", ""}, // number row found, no column: name
        {"glance.xlsx", "", "North Wing", {1}, "Project Name", ""},
        {"glance.xlsx", "P-999", "Nowhere", {}, "", ""},
        {"no-number-row.xlsx",
         "P-100",
         "Hall",
         {},
         "",
         "the Excel has no \"Project Number\" row to recognise this project by"},
        {"no-number-row.xlsx",
         "",
         "Hall",
         {},
         "",
         "the Excel has no \"Project Name\" row to recognise this project by"},
    };
    for (const auto& c : cases) {
        const WorkbookGlance glance = GlanceWorkbook(kXlsx + c.file, Identity(c.number, c.name));
        EXPECT_EQ(glance.status, GlanceStatus::Read) << c.file;
        EXPECT_EQ(glance.matches, c.matches) << c.file << " " << c.number << " " << c.name;
        EXPECT_EQ(glance.matchLabel, c.matchLabel) << c.number << " " << c.name;
        EXPECT_EQ(glance.warning, c.warning) << c.number << " " << c.name;
    }
    const WorkbookGlance glance = GlanceWorkbook(kXlsx + "glance.xlsx", Identity("P-100", ""));
    EXPECT_EQ(glance.columns, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(glance.fieldCount, 3); // no empty names, no repeated ones
    EXPECT_EQ(glance.matchValue, "P-100");
    // An identity that was never filled in gets its own warning, distinct from the one for a
    // workbook that lacks the row.
    EXPECT_EQ(GlanceWorkbook(kXlsx + "glance.xlsx", ProjectIdentity{}).warning,
              "Archicad's Project Number and Project Name could not be read");
}

TEST_F(WorkbookGlanceTest, StatusesOfUnusableWorkbooks)
{
    const ProjectIdentity identity = Identity("P-100", "Hall");
    EXPECT_EQ(GlanceWorkbook("", identity).status, GlanceStatus::NoPath);
    const WorkbookGlance missing = GlanceWorkbook(kXlsx + "missing.xlsx", identity);
    EXPECT_EQ(missing.status, GlanceStatus::Missing);
    EXPECT_EQ(missing.path, kXlsx + "missing.xlsx");
    const WorkbookGlance notXlsx = GlanceWorkbook(kXlsx + "make_oracle.py", identity);
    EXPECT_EQ(notXlsx.status, GlanceStatus::Unusable);
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // message and leaves the rest of it open.
    EXPECT_EQ(notXlsx.message.rfind("Could not open the Excel file.", 0), 0u);
    const WorkbookGlance noColumns = GlanceWorkbook(kXlsx + "no-columns.xlsx", identity);
    EXPECT_EQ(noColumns.status, GlanceStatus::Unusable);
    EXPECT_EQ(noColumns.message, "The workbook has no project columns to the right of the \"Field Name\" column.");
    EXPECT_FALSE(IsOnlineOnly(kXlsx + "glance.xlsx"));
    EXPECT_FALSE(PathExists(""));
}

// The host's autotexts for LoadWorkbookProjects.
std::vector<std::vector<GS::UniString>> gAutoTexts;
// Takes the place of the host call. It fills the list for kind 1 only and returns an error for
// other kinds without touching out, so a caller asking for the wrong kind fails the test.
GSErrCode TestAutoTexts(std::vector<std::vector<GS::UniString>>* out, std::int32_t kind)
{
    if (kind != 1) {
        return APIERR_BADPARS;
    }
    *out = gAutoTexts;
    return NoError;
}

// A refresh reads the workbook again only when its path, size or modification
// time (or the project looked for) changed: bytes replaced under the same size
// and time are not read, a new time is.
TEST_F(WorkbookGlanceTest, ReadsTheWorkbookAgainOnlyWhenTheFileChanged)
{
    namespace fs = std::filesystem;
    TestSupport::ScratchFolder folder;
    const fs::path file = folder.Path() / "book.xlsx";
    fs::copy_file(kXlsx + "glance.xlsx", file);
    const ProjectIdentity identity = Identity("P-100", "");
    const WorkbookGlance first = GlanceWorkbook(file.string(), identity);
    ASSERT_EQ(first.status, GlanceStatus::Read);
    ASSERT_FALSE(first.columns.empty());

    const auto time = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    {
        // The inner scope closes the stream before the old time is put back. A flush on a later
        // close would stamp the file anew and spoil the case.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << std::string(size, 'x');
    }
    fs::last_write_time(file, time);
    const WorkbookGlance same = GlanceWorkbook(file.string(), identity);
    EXPECT_EQ(same.status, GlanceStatus::Read);
    EXPECT_EQ(same.columns, first.columns);
    EXPECT_EQ(same.matches, first.matches);

    // Path, size and time are still those of the first read, so only the other number can cause
    // this one. It meets the x bytes and fails, which also shows that the result before it came
    // from what was kept.
    EXPECT_EQ(GlanceWorkbook(file.string(), Identity("P-200", "")).status, GlanceStatus::Unusable)
        << "another project: read again";

    // The time is moved by a whole second explicitly, so the change shows even on a file system
    // with coarse time stamps.
    fs::last_write_time(file, time + std::chrono::seconds(1));
    EXPECT_EQ(GlanceWorkbook(file.string(), identity).status, GlanceStatus::Unusable);
    // The size is the same in every state of this file, so here too only the modification time
    // tells that the contents are new.
    fs::copy_file(kXlsx + "glance.xlsx", file, fs::copy_options::overwrite_existing);
    EXPECT_EQ(GlanceWorkbook(file.string(), identity).columns, first.columns);
}

TEST_F(WorkbookGlanceTest, LoadWorkbookProjectsReadsEveryColumn)
{
    // Static storage keeps the table alive after the test body returns, until TearDown takes it
    // away from the host.
    static HostFunctionTable table;
    table.GetAutoTexts = &TestAutoTexts;
    HostApi::SetHostTable(&table);
    // The autotext's label picks the row to read. With the label "Site" each project's number
    // comes from the Site row, hence "Pier" for A and an empty string for B, whose cell there has
    // no text.
    gAutoTexts = {{u"Site", u"PROJECTNUMBER", u" x "}, {u"Project Name", u"PROJECTNAME", u"Hall"}};
    const WorkbookProjects projects = LoadWorkbookProjects(kXlsx + "glance.xlsx");
    ASSERT_TRUE(projects.ok);
    EXPECT_EQ(projects.numberLabel, "Site");
    ASSERT_EQ(projects.projects.size(), 3u);
    EXPECT_EQ(projects.projects[0].title, "A");
    EXPECT_EQ(projects.projects[0].number, "Pier");
    EXPECT_EQ(projects.projects[1].number, "");
    EXPECT_EQ(projects.fieldNames, (std::vector<std::string>{"Project Number", "Project Name", "Site"}));
    EXPECT_EQ(projects.projects[2].fields[1], (std::pair<std::string, std::string>{"Project Name", "harbour hall"}));

    gAutoTexts = {{u"", u"PROJECTNUMBER", u"P-1"}}; // an empty label: "Project Number"
    const WorkbookProjects fallback = LoadWorkbookProjects(kXlsx + "glance.xlsx");
    EXPECT_EQ(fallback.numberLabel, "Project Number");
    EXPECT_EQ(fallback.projects[2].number, "P-100");

    const WorkbookProjects none = LoadWorkbookProjects(kXlsx + "no-columns.xlsx");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "The workbook has no project columns to the right of the \"Field Name\" column.");
    const WorkbookProjects missing = LoadWorkbookProjects(kXlsx + "missing.xlsx");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message.rfind("Could not open the Excel file.", 0), 0u);
}

TEST_F(WorkbookGlanceTest, ProjectIdentityFromAutoTexts)
{
    static HostFunctionTable table;
    table.GetAutoTexts = &TestAutoTexts;
    HostApi::SetHostTable(&table);
    // Each entry is label, key, value. The value is trimmed but the label is not: "  P-100  "
    // becomes "P-100" while "Number " keeps its space. An entry with a label alone must not be
    // read past its end, and of two PROJECTNAME entries the later one wins.
    gAutoTexts = {{u"Number ", u"PROJECTNUMBER", u"  P-100  "},
                  {u"Name", u"projectname", u"ignored"},
                  {u"Short"},
                  {u"Name", u"PROJECTNAME", u" Hall "},
                  {u"Name again", u"PROJECTNAME", u"Later"}};
    const ProjectIdentity identity = ReadProjectIdentity();
    EXPECT_TRUE(identity.ok);
    EXPECT_EQ(identity.number, "P-100");
    EXPECT_EQ(identity.numberLabel, "Number ");
    EXPECT_EQ(identity.name, "Later");
    EXPECT_EQ(identity.nameLabel, "Name again");
    HostApi::SetHostTable(nullptr);
    EXPECT_FALSE(ReadProjectIdentity().ok);
}

} // namespace
} // namespace BRV
