// End to end: talvero-host loads the real TALVERO-One.apx and plays
// sessions/dialogs.session from a copy of sessions/: the Generate Documents
// dialog opened from a session command, two templates and three projects
// chosen, the documents made; the Re-sync Documents dialog on the output
// folder, the documents refreshed in place. The documents, their backups,
// the report files and the report window's lines are in the outputs.
#include "tests/documents/Packages.hpp"
#include "tests/support/ExternalTools.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

TEST(DialogSessionTest, GenerateThenResyncThroughTheDialogs)
{
    TestSupport::ScratchFolder scratch;
    const fs::path sessions = scratch.Path() / "sessions";
    const fs::path out = scratch.Path() / "out";
    const fs::path temp = scratch.Path() / "temp";
    const fs::path documents = sessions / "dialogs" / "Documents";
    fs::create_directories(documents);
    fs::create_directories(temp);
    fs::copy_file(TALVERO_SOURCE_DIR + "/sessions/dialogs.session", sessions / "dialogs.session");
    fs::copy(TALVERO_SOURCE_DIR + "/sessions/dialogs", sessions / "dialogs", fs::copy_options::recursive);
    const TestSupport::CommandResult run = TestSupport::RunCommand(
        "TMPDIR=" + Quoted(temp.string()) + " " + Quoted(TALVERO_HOST) + " --out " + Quoted(out.string()) + " " +
        Quoted(TALVERO_APX) + " " + Quoted((sessions / "dialogs.session").string()) + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output << TestSupport::ReadAll(out / "transcript.txt");
    const std::string transcript = TestSupport::ReadAll(out / "transcript.txt");
    EXPECT_THAT(transcript, HasSubstr("generate-dialog dialogs/Projects.xlsx -> 0\n"));
    EXPECT_THAT(transcript, HasSubstr("resync-dialog dialogs/Projects-changed.xlsx -> 0\n"));

    // Six documents; South Hall's two refreshed with the new client, their old
    // bytes in the day's backup folder.
    for (const char* project : {"North Campus", "South Hall", "East Yard"})
        for (const char* kind : {"Letter", "Offer"}) {
            const fs::path file = documents / (std::string(project) + " - " + kind + ".docx");
            ASSERT_TRUE(fs::exists(file)) << file;
            const std::string body = DocTest::ReadZip(file).at("word/document.xml");
            EXPECT_THAT(body, testing::Not(HasSubstr("{{"))) << file;
            if (std::string(project) == "South Hall") {
                EXPECT_THAT(body, HasSubstr("Sud &amp; Co")) << file;
            }
        }
    std::vector<std::string> backups;
    for (const std::string& name : DocTest::FilesUnder(documents / "BRV Backups"))
        if (name.find("South Hall - ") != std::string::npos && name.find(".docx") != std::string::npos)
            backups.push_back(name);
    EXPECT_EQ(backups.size(), 2u);

    std::string generated;
    std::string resynced;
    for (const std::string& name : DocTest::FilesUnder(documents)) {
        if (name.rfind("BRV Generate Report ", 0) == 0)
            generated = TestSupport::ReadAll(documents / name);
        else if (name.rfind("BRV Re-sync Report ", 0) == 0)
            resynced = TestSupport::ReadAll(documents / name);
    }
    EXPECT_THAT(generated, HasSubstr("Templates:      Letter.dotx, Offer.dotx\r\n"));
    EXPECT_THAT(generated, HasSubstr("6 created."));
    EXPECT_THAT(resynced, HasSubstr("Updated      South Hall - Offer.docx · 1 updated"));
    EXPECT_THAT(resynced, HasSubstr("2 updated, 4 up to date."));
    const std::string window = TestSupport::ReadAll(out / "report.txt");
    EXPECT_THAT(window, HasSubstr("Created      East Yard - Offer.docx"));
    EXPECT_THAT(window, HasSubstr("Updated      South Hall - Letter.docx"));
    EXPECT_THAT(window, HasSubstr("Report: " + documents.string()));

    // The choices the dialogs saved.
    const std::string settings = TestSupport::ReadAll(out / "AppData" / "TALVERO" / "Brevane" / "settings.json");
    EXPECT_THAT(settings, HasSubstr("Offer.dotx"));
    EXPECT_THAT(settings, HasSubstr(documents.string()));
}

} // namespace
