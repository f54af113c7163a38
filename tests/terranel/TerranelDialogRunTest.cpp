// A dialog run that makes a mesh, from the page's Generate button: the log
// lines, the Done alert with the dialog's result text, the settings saved and
// the page showing the survey and the result.
#include "tests/terranel/TerranelPageFixture.hpp"

#include "shell/ModalScope.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TRN {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

using TerranelDialogRunTest = TerranelPageFixture;

TEST_F(TerranelDialogRunTest, AMeshMadeIsAnnouncedSavedAndShownOnThePage)
{
    const std::string survey = TALVERO_TEST_DATA + "/ezdxf_r12_survey.dxf";
    TRNPage* page = &ShowPage();

    bool dialogAccepted = false;
    RunModal(
        [&](DG::ModalDialog& dialog) {
            HostSim::TheHost().QueueAnswer("file", survey);
            EXPECT_EQ(DGHost::Click(dialog, 5), ""); // Open…
            EXPECT_EQ(DGHost::Click(dialog, 1), ""); // Generate Mesh
        },
        &dialogAccepted);
    HostSim::TheHost().QueueAnswer("alert", "OK");
    ASSERT_EQ(DGHost::Click(*page, 2), "");

    EXPECT_TRUE(dialogAccepted);
    EXPECT_THAT(TrnLog(), ElementsAre("TRN: dialog opened", "TRN: mesh made"));
    ASSERT_FALSE(DGHost::Alerts().empty());
    const DGHost::AlertRecord& done = DGHost::Alerts().back();
    EXPECT_EQ(done.kind, "information");
    EXPECT_EQ(done.largeText, "Terranel \xE2\x80\x94 Done");
    EXPECT_FALSE(done.smallText.empty());
    EXPECT_THAT(done.buttons, ElementsAre("OK"));
    EXPECT_FALSE(Shell::InModal());

    // What the dialog recorded is in the file and on the page.
    TerranelSettings saved;
    ASSERT_TRUE(ReadSettingsJson(TestSupport::ReadAll(SettingsPath()), saved));
    EXPECT_EQ(saved, Settings());
    ASSERT_EQ(saved.recent.size(), 1u);
    EXPECT_EQ(saved.recent[0].path, survey);
    EXPECT_EQ(saved.lastResult.file, "ezdxf_r12_survey.dxf");
    EXPECT_GT(saved.lastResult.made, 0);
    ASSERT_EQ(page->Rows().size(), 1u);
    EXPECT_EQ(page->Rows()[0].name, "ezdxf_r12_survey.dxf");
    EXPECT_EQ(page->Rows()[0].dateText, "today");

    TestSupport::DrawRecorder recorder;
    DGHost::DrawUserItem(*DGHost::FindItem(*page, 6), recorder);
    EXPECT_THAT(recorder.Starting("text 'today "), ElementsAre(StartsWith("text 'today ")));
}

} // namespace
} // namespace TRN
