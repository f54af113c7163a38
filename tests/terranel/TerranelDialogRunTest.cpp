// A dialog run that makes a mesh, from the page's Generate button: the log
// lines, the Done alert with the dialog's result text, the settings saved and
// the page showing the survey and the result.
#include "tests/terranel/TerranelPageFixture.hpp"

#include "shell/kit/ModalScope.hpp"
#include "tests/support/FixedWallClock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TRN {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr std::time_t kNow = 1751635500; // Fri 4 Jul 2025 15:25 in Berlin

class TerranelDialogRunTest : public TerranelPageFixture {
protected:
    TestSupport::ScopedEnv zone{"TZ", "Europe/Berlin"};
    TestSupport::FixedWallClock clock{kNow};
};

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
    EXPECT_FALSE(UiKit::InModal());

    // What the dialog recorded is in the file and on the page.
    TerranelSettings saved;
    ASSERT_TRUE(ReadSettingsJson(TestSupport::ReadAll(SettingsPath()), saved));
    EXPECT_EQ(saved, Settings());
    ASSERT_EQ(saved.recent.size(), 1u);
    EXPECT_EQ(saved.recent[0].path, survey);
    EXPECT_EQ(saved.lastResult.file, "ezdxf_r12_survey.dxf");
    EXPECT_GT(saved.lastResult.made, 0);
    EXPECT_EQ(saved.lastResult.made, kNow);
    EXPECT_EQ(saved.recent[0].opened, kNow);
    ASSERT_EQ(page->Rows().size(), 1u);
    EXPECT_EQ(page->Rows()[0].name, "ezdxf_r12_survey.dxf");
    EXPECT_EQ(page->Rows()[0].dateText, "today");

    // The texts of the Last Result header that start with `start`.
    const auto header = [&](const std::string& start) {
        TestSupport::DrawRecorder recorder;
        DGHost::DrawUserItem(*DGHost::FindItem(*page, 6), recorder);
        return recorder.Starting("text '" + start);
    };
    EXPECT_THAT(header("today "), ElementsAre(StartsWith("text 'today 15:25'")));

    // The next morning the page tells the same moments from the new day.
    clock.Set(kNow + 18 * 3600);
    page->Refresh();
    EXPECT_EQ(page->Rows()[0].dateText, "yesterday");
    EXPECT_THAT(header("yesterday "), ElementsAre(StartsWith("text 'yesterday 15:25'")));
}

} // namespace
} // namespace TRN
