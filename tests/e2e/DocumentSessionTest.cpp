// End to end: talvero-host loads the real TALVERO-One.apx and a session runs
// Generate Documents for three projects of a workbook through the add-on's own
// command, then Re-sync Documents of that folder against the changed
// workbook. The documents, the report files and the report window's lines are
// left in the session's output folder; the stand-in PowerShell does the zip
// work from the build's system folder.
#include "platform/FileAttributes.hpp"
#include "tests/documents/Packages.hpp"
#include "tests/support/ExternalTools.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// A value as the filled document's run holds it.
std::string TextRun(const std::string& value)
{
    return "<w:t xml:space=\"preserve\">" + value + "</w:t>";
}

std::vector<std::string> ReportsIn(const fs::path& folder)
{
    std::vector<std::string> reports;
    for (const std::string& name : DocTest::FilesUnder(folder))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".txt")
            reports.push_back(name);
    return reports;
}

TEST(DocumentSessionTest, GenerateThenResyncAfterAWorkbookChangeLeaveDocumentsAndReports)
{
    TestSupport::ScratchFolder scratch;
    const fs::path out = scratch.Path() / "out";
    const fs::path documents = out / "documents";
    const fs::path temp = scratch.Path() / "temp";
    fs::create_directories(temp);
    fs::create_directories(documents);
    ASSERT_TRUE(DocTest::WriteZip(scratch.Path() / "Letter.dotx",
                                  DocTest::TemplateEntries({"Dear {{Client}},", "Project {{Project Number}}."},
                                                           "Head {{Client}}", "Foot {{Project Number}}")));
    ASSERT_TRUE(
        DocTest::WriteWorkbook(scratch.Path() / "Projects.xlsx", {{"Field Name", "North", "South", "East"},
                                                                  {"Project Number", "N-1", "S-2", "E-3"},
                                                                  {"Client", "Nord AG", "Süd GmbH", "Ost KG"}}));
    // The same workbook after the South client changed its name.
    ASSERT_TRUE(DocTest::WriteWorkbook(scratch.Path() / "Projects-changed.xlsx",
                                       {{"Field Name", "North", "South", "East"},
                                        {"Project Number", "N-1", "S-2", "E-3"},
                                        {"Client", "Nord AG", "Süd & Co", "Ost KG"}}));
    // A document of the folder that is only in the cloud: listed, never read
    // or written.
    ASSERT_TRUE(DocTest::WriteZip(documents / "West - Letter.docx",
                                  DocTest::TemplateEntries({"Dear {{Client}},"}, "Head", "Foot", false)));
    ASSERT_TRUE(Platform::SetStandInFileAttributes(documents / "West - Letter.docx", 0x401000));
    const std::string west = TestSupport::ReadAll(documents / "West - Letter.docx");
    TestSupport::WriteAll(scratch.Path() / "documents.session",
                          "start\n"
                          "generate-documents Projects.xlsx " +
                              documents.string() +
                              " Letter.dotx skip 0:North,1:South,2:East {project} - {template}\n"
                              "resync-documents Projects-changed.xlsx " +
                              documents.string() +
                              "\n"
                              "stop\n");
    const TestSupport::CommandResult run = TestSupport::RunCommand(
        "TMPDIR=" + Quoted(temp.string()) + " " + Quoted(TALVERO_HOST) + " --out " + Quoted(out.string()) + " " +
        Quoted(TALVERO_APX) + " " + Quoted((scratch.Path() / "documents.session").string()) + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output << TestSupport::ReadAll(out / "transcript.txt");
    const std::string transcript = TestSupport::ReadAll(out / "transcript.txt");
    EXPECT_THAT(transcript, HasSubstr("{project} - {template} -> 0\n"));
    EXPECT_THAT(transcript, HasSubstr("resync-documents Projects-changed.xlsx " + documents.string() + " -> 0\n"));

    // Each project's document holds its values in the body, header and footer;
    // the changed one was refreshed in place, its old bytes in the dated backup.
    const struct {
        const char* file;
        const char* client;
        const char* number;
    } expected[] = {{"North - Letter.docx", "Nord AG", "N-1"},
                    {"South - Letter.docx", "Süd &amp; Co", "S-2"},
                    {"East - Letter.docx", "Ost KG", "E-3"}};
    for (const auto& e : expected) {
        const auto parts = DocTest::ReadZip(documents / e.file);
        ASSERT_EQ(parts.count("word/document.xml"), 1u) << e.file;
        EXPECT_THAT(parts.at("word/document.xml"), HasSubstr(TextRun(e.client)));
        EXPECT_THAT(parts.at("word/document.xml"), HasSubstr(TextRun(e.number)));
        EXPECT_THAT(parts.at("word/header1.xml"), HasSubstr(TextRun(e.client)));
        EXPECT_THAT(parts.at("word/footer1.xml"), HasSubstr(TextRun(e.number)));
        EXPECT_THAT(parts.at("word/document.xml"), Not(HasSubstr("{{")));
    }
    std::vector<std::string> backups;
    for (const std::string& name : DocTest::FilesUnder(documents / "BRV Backups"))
        if (name.find(".docx") != std::string::npos)
            backups.push_back(name);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_THAT(backups[0], HasSubstr("/South - Letter.docx"));
    EXPECT_THAT(DocTest::ReadZip(documents / "BRV Backups" / backups[0]).at("word/document.xml"),
                HasSubstr(TextRun("Süd GmbH")));

    // One report file a batch (CRLF lines), and the same lines in the report
    // window.
    std::string generateReport;
    std::string resyncReport;
    for (const std::string& name : ReportsIn(documents)) {
        if (name.rfind("BRV Generate Report ", 0) == 0)
            generateReport = name;
        else if (name.rfind("BRV Re-sync Report ", 0) == 0)
            resyncReport = name;
    }
    ASSERT_FALSE(generateReport.empty());
    ASSERT_FALSE(resyncReport.empty());
    const std::string generated = TestSupport::ReadAll(documents / generateReport);
    EXPECT_THAT(generated, HasSubstr("Created      North - Letter.docx · 2 fields\r\n"));
    EXPECT_THAT(generated, HasSubstr("3 created."));
    const std::string resynced = TestSupport::ReadAll(documents / resyncReport);
    EXPECT_THAT(resynced, HasSubstr("Up to date   North - Letter.docx · no value changed, not written\r\n"));
    EXPECT_THAT(resynced, HasSubstr("Updated      South - Letter.docx · 1 updated, 1 unchanged"));
    EXPECT_THAT(resynced, HasSubstr("Skipped      West - Letter.docx · online only: download it first\r\n"));
    EXPECT_THAT(resynced, HasSubstr("1 updated, 2 up to date, 1 skipped."));
    EXPECT_EQ(TestSupport::ReadAll(documents / "West - Letter.docx"), west);
    const std::string window = TestSupport::ReadAll(out / "report.txt");
    EXPECT_THAT(window, HasSubstr("Created      East - Letter.docx · 2 fields\n"));
    EXPECT_THAT(window, HasSubstr("Updated      South - Letter.docx · 1 updated, 1 unchanged"));
    EXPECT_THAT(window, HasSubstr("Report: " + (documents / generateReport).string() + "\n"));
    EXPECT_THAT(window, HasSubstr("Report: " + (documents / resyncReport).string() + "\n"));
    EXPECT_THAT(window, Not(HasSubstr("couldn't")));
    // Nothing is left in the temporary folder.
    EXPECT_TRUE(DocTest::FilesUnder(temp).empty());
}

} // namespace
