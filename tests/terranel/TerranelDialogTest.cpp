// The Terranel dialog in the stand-in host, driven as a user would: files
// opened through the file dialog and the Recent pop-up, layers ticked and
// unticked, filters, offsets typed with commas and minus signs, Generate and
// the mesh in the project with the last result in settings.json; the layout as
// the dialog grows; the tooltips and texts.
#include "tests/support/TestSteadyClock.hpp"
#include "tests/terranel/TerranelDialogFixture.hpp"

namespace TRN {
namespace {

using namespace DialogTests;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Run takes the path to start with and a list of steps, each handed the dialog; an empty path
// stands for a dialog without a file. CloseIt() is the last step wherever the test does not end
// with an accepted Generate, which closes the dialog itself.
TEST_F(TerranelDialogTest, WithoutAFileTheDialogSaysWhatToDoAndGenerateIsOff)
{
    Run("", {[](TerranelDialog& d) {
                 EXPECT_EQ(d.ShownMessageKind(), MessageKind::Info);
                 EXPECT_EQ(d.MessageTextUtf8(), "Open a DXF survey file to begin. Your last five files are in the "
                                                "Recent Files menu.");
                 EXPECT_FALSE(At(d, kGenerate).enabled);
                 EXPECT_FALSE(At(d, kSelectAll).enabled);
                 EXPECT_FALSE(At(d, kPickOrigin).enabled);
                 EXPECT_FALSE(At(d, kRecent).enabled);
                 // The placeholder sits at entry 0 of the menu; once a file has been opened its
                 // name is read from entry 1.
                 EXPECT_EQ(At(d, kRecent).entries.at(0).ToUtf8(), "No Recent Files");
                 EXPECT_EQ(Text(d, kOffsetX), "");
                 EXPECT_FALSE(At(d, kOffsetX).enabled);
                 EXPECT_EQ(Text(d, kPlacementHint),
                           "Moves the survey next to the origin when it is more than 100 km away.");
                 EXPECT_EQ(Text(d, kTrimEdgeValue), "\xE2\x80\x94");
                 // With no file the list still has one row, which carries a hint in the field that
                 // otherwise holds the layer name. A file that fails to open leaves no row at all.
                 EXPECT_EQ(At(d, kLayers).rows.size(), 1u);
                 EXPECT_EQ(At(d, kLayers).rows[0].texts.at(2).ToUtf8(), "Open a DXF file to list its layers here.");
                 EXPECT_EQ(At(d, kOpen).text.ToUtf8(), "Open\xE2\x80\xA6");
             },
             CloseIt()});
}

TEST_F(TerranelDialogTest, OpenLoadsTheFileListsItsLayersAndRemembersIt)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    // The chooser's answer has to be waiting before the click, because the click is what brings
    // the chooser up.
    HostSim::TheHost().QueueAnswer("file", path);
    Run("", {[&](TerranelDialog& d) { EXPECT_EQ(DGHost::Click(d, kOpen), ""); },
             [&](TerranelDialog& d) {
                 ASSERT_EQ(DGHost::FileDialogs().size(), 1u);
                 EXPECT_EQ(DGHost::FileDialogs()[0].title, "Select DXF Survey File");
                 EXPECT_EQ(DGHost::FileDialogs()[0].filters, std::vector<std::string>{"DXF Files (*.dxf) (*.dxf)"});
                 EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
                 // Seven points are five from GROUND and two from BREAK; the tests on layer ticks
                 // and on too few points rely on this split.
                 EXPECT_THAT(d.MessageTextUtf8(), StartsWith("Ready: 7 points from 2 layers. Mark break lines"));
                 EXPECT_TRUE(At(d, kGenerate).enabled);
                 EXPECT_TRUE(At(d, kPickOrigin).enabled);
                 const auto& rows = At(d, kLayers).rows;
                 ASSERT_EQ(rows.size(), 2u);
                 EXPECT_EQ(rows[0].texts.at(2).ToUtf8(), "GROUND");
                 EXPECT_EQ(rows[0].texts.at(4).ToUtf8(), "5");
                 EXPECT_EQ(rows[1].texts.at(2).ToUtf8(), "BREAK");
                 EXPECT_EQ(rows[1].texts.at(12).ToUtf8(), "Use as ridge");
                 EXPECT_EQ(At(d, kRecent).entries.at(1).ToUtf8(), "site.dxf");
                 EXPECT_TRUE(At(d, kRecent).enabled);
                 // Automatic placement near the origin uses the survey as it is.
                 EXPECT_EQ(Text(d, kOffsetX), "0");
                 EXPECT_EQ(Text(d, kPlacementHint), "The survey is within 100 km of the origin and is used as it is.");
             },
             CloseIt()});
    ASSERT_EQ(Settings().recent.size(), 1u);
    EXPECT_EQ(Settings().recent[0].path, path);
    EXPECT_EQ(Settings().recent[0].opened, kNow);
    EXPECT_THAT(TestSupport::ReadAll(SettingsPath()), HasSubstr("site.dxf"));
}

TEST_F(TerranelDialogTest, FilesThatDoNotOpenOrHoldNothingAreStatesNotErrors)
{
    const std::string missing = (surveys / "gone.dxf").string();
    // A well-formed DXF whose ENTITIES section holds nothing: it can be read but yields no points,
    // which is a Warning where the missing file is an Error.
    const std::string empty = Survey("empty.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    Run(missing, {[&](TerranelDialog& d) {
                      EXPECT_EQ(d.ShownMessageKind(), MessageKind::Error);
                      EXPECT_EQ(d.MessageTextUtf8(), "Couldn\xE2\x80\x99t open \xE2\x80\x9Cgone.dxf\xE2\x80\x9D. Check "
                                                     "that the file still exists and that you can read it.");
                      EXPECT_FALSE(At(d, kGenerate).enabled);
                      EXPECT_TRUE(At(d, kLayers).rows.empty());
                      // The card opens the chooser again.
                      HostSim::TheHost().QueueAnswer("file", empty);
                      EXPECT_EQ(DGHost::MouseDown(d, kFileCard, {10, 10}), "");
                  },
                  [&](TerranelDialog& d) {
                      EXPECT_EQ(d.ShownMessageKind(), MessageKind::Warning);
                      EXPECT_THAT(d.MessageTextUtf8(), StartsWith("\xE2\x80\x9C"
                                                                  "empty.dxf\xE2\x80\x9D has no points"));
                  },
                  CloseIt()});
    // Neither file is remembered: one could not be opened and the other gave no points.
    EXPECT_TRUE(Settings().recent.empty());
}

TEST_F(TerranelDialogTest, LayerTicksAndShowTogglesChangeWhatIsSelected)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    Run(path, {[](TerranelDialog& d) {
                   // The BREAK layer's Lines cell (tab field 7) unticked.
                   EXPECT_EQ(DGHost::ClickRowField(d, kLayers, 2, 7), "");
                   EXPECT_THAT(d.MessageTextUtf8(), StartsWith("Ready: 5 points from 1 layer."));
                   // Ridge on for BREAK: its lines come back as a ridge line.
                   EXPECT_EQ(DGHost::ClickRowField(d, kLayers, 2, 7), "");
                   // ClickRowField counts rows and fields from 1, the stored rows and texts from
                   // 0: row 2 is rows[1] and field 13 is texts.at(12), read on the next line. The
                   // Lines cell was ticked again first, so that BREAK has lines to use as a ridge.
                   EXPECT_EQ(DGHost::ClickRowField(d, kLayers, 2, 13), "");
                   EXPECT_EQ(At(d, kLayers).rows[1].texts.at(12).ToUtf8(), "Ridge lines");
                   // A ridge line keeps its two points in the count, so the total is back at 7 and
                   // the ridge is told in addition.
                   EXPECT_THAT(d.MessageTextUtf8(), StartsWith("Ready: 7 points from 2 layers, with 1 ridge line."));
               },
               [](TerranelDialog& d) {
                   EXPECT_EQ(DGHost::Click(d, kDeselectAll), "");
                   EXPECT_EQ(d.ShownMessageKind(), MessageKind::Warning);
                   EXPECT_EQ(d.MessageTextUtf8(), "No points are selected. Turn on at least one layer, or Points, "
                                                  "Lines, Polylines or Symbols under Show.");
                   EXPECT_FALSE(At(d, kGenerate).enabled);
                   EXPECT_EQ(DGHost::Click(d, kSelectAll), "");
                   // Show Lines off leaves the five points.
                   EXPECT_EQ(DGHost::Click(d, kShowLines), "");
                   EXPECT_THAT(d.MessageTextUtf8(), StartsWith("Ready: 5 points from 1 layer."));
               },
               [](TerranelDialog& d) {
                   // The row tick of GROUND off: two points of BREAK are not enough.
                   EXPECT_EQ(DGHost::Click(d, kShowLines), "");
                   // Field 1 is the tick for the whole layer. The click before it turned Show
                   // Lines on again; with GROUND's five points gone, 7 - 5 = 2 remain, one short
                   // of a triangle.
                   EXPECT_EQ(DGHost::ClickRowField(d, kLayers, 1, 1), "");
                   EXPECT_EQ(d.MessageTextUtf8(), "Only 2 points are left after the filters; a mesh needs at least 3.");
               },
               CloseIt()});
    EXPECT_TRUE(Settings().options.showLines);
}

TEST_F(TerranelDialogTest, OffsetsAreReadAsTypedWithCommasAndMinusSigns)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    Run(path, {[](TerranelDialog& d) {
                   EXPECT_EQ(DGHost::Click(d, kOffset), "");
                   EXPECT_TRUE(At(d, kOffsetX).enabled);
                   Type(d, kOffsetX, "1,5");
                   Type(d, kOffsetY, std::string(kMinus) + "2");
                   // An emptied field is not a mistake: the message stays Done and Generate stays
                   // on.
                   Type(d, kOffsetZ, "");
                   EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
                   EXPECT_FALSE(At(d, kFieldError).visible);
                   EXPECT_TRUE(At(d, kGenerate).enabled);
                   EXPECT_EQ(Text(d, kPlacementHint), "Meters, whatever the working unit. Enter the real-world "
                                                      "reference point with a minus sign.");
               },
               [](TerranelDialog& d) {
                   // The unit after the digit makes the text unreadable as a number. The message
                   // names the field and quotes what was typed, and Generate goes off.
                   Type(d, kOffsetY, "2 m");
                   EXPECT_EQ(d.ShownMessageKind(), MessageKind::Error);
                   EXPECT_EQ(d.MessageTextUtf8(), "Offset Y \xE2\x80\x9C"
                                                  "2 m\xE2\x80\x9D isn\xE2\x80\x99t a number. "
                                                  "Use digits with one decimal point or comma, for example "
                                                  "\xE2\x88\x92"
                                                  "556610.2.");
                   EXPECT_FALSE(At(d, kGenerate).enabled);
                   EXPECT_TRUE(At(d, kFieldError).visible);
                   EXPECT_EQ(At(d, kFieldError).rect.left, At(d, kOffsetY).rect.left + 162);
                   // Automatic shows its own values and keeps the typed ones.
                   EXPECT_EQ(DGHost::Click(d, kAutomatic), "");
                   // 0 is the automatic value for a survey within 100 km of the origin. The bad
                   // text is not in use now, so its error mark goes away.
                   EXPECT_EQ(Text(d, kOffsetY), "0");
                   EXPECT_FALSE(At(d, kFieldError).visible);
                   EXPECT_EQ(DGHost::Click(d, kOffset), "");
                   // The typed text comes back exactly, mistake included, so a look at Automatic
                   // loses nothing.
                   EXPECT_EQ(Text(d, kOffsetY), "2 m");
               },
               CloseIt()});
    EXPECT_EQ(Settings().options.placement, PlacementMode::Offset);
    // Offsets are saved as the typed strings, not as numbers: the comma stays a comma, and even
    // the unreadable "2 m" is kept.
    EXPECT_EQ(Settings().options.offsetX, "1,5");
    EXPECT_EQ(Settings().options.offsetY, "2 m");
}

// The Layers bar's counts are grouped by threes, as every count the dialog shows.
TEST_F(TerranelDialogTest, TheLayersBarGroupsItsCounts)
{
    // Each of the 1,200 points gets a layer name of its own, which takes the layer count past a
    // thousand. The points lie on a grid 40 wide: i = 1199 gives x 39, y 29 and a height of 12.99.
    DxfText dxf;
    for (int i = 0; i < 1200; ++i)
        dxf.Point("L" + std::to_string(i), i % 40, i / 40, 1 + 0.01 * i);
    Run(Survey("many.dxf", dxf.Text()), {[](TerranelDialog& d) {
                                             TestSupport::DrawRecorder recorder;
                                             // The Layers bar is item 7 and paints its text, so it
                                             // is drawn into a recorder and the text is looked for
                                             // among the recorded calls.
                                             DGHost::DrawUserItem(At(d, 7), recorder);
                                             EXPECT_EQ(recorder.Starting("text '1,200 of 1,200 layers").size(), 1u)
                                                 << ::testing::PrintToString(recorder.calls);
                                         },
                                         CloseIt()});
}

// A survey of 300 points and one POINT at x = 1e13 m: the stray point is left
// out and said so, the rest is meshed; with only far points the far-away text
// shows, not the rule for too few points.
TEST_F(TerranelDialogTest, AStrayFarPointIsLeftOutAndTheRestMeshed)
{
    // The good points fill 20 columns and 15 rows two metres apart, x 500 to 538 and y 800 to 828,
    // with heights from 20.0 to 20.6. The stray's y of 810 lies inside the grid; its x is what
    // puts it out of reach.
    DxfText stray;
    for (int i = 0; i < 300; ++i)
        stray.Point("GROUND", 500 + 2 * (i % 20), 800 + 2 * (i / 20), 20 + 0.1 * (i % 7));
    stray.Point("GROUND", 1e13, 810, 21);
    const std::string text = "1 point lies too far from the origin to be used and is left out: it is at "
                             "X 10000000000000.000, Y 810.000, Z 21.000 in the file.";
    std::string result;
    EXPECT_TRUE(Run(Survey("stray.dxf", stray.Text()), {[&](TerranelDialog& d) {
                        ExpectMessage(d, MessageKind::Warning, text + " The rest of the survey is meshed.");
                        EXPECT_TRUE(At(d, kGenerate).enabled);
                        EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                    }},
                    &result));
    EXPECT_THAT(result, HasSubstr("300 survey points"));
    EXPECT_THAT(result, HasSubstr("\n" + text));
    EXPECT_EQ(HostSim::TheHost().project.meshes.size(), 1u);

    DxfText far;
    // 1e13 m divided by 1,000 is the 10000000000 km of the message. By number the three points
    // would do for a mesh, so it is the distance alone that turns Generate off.
    far.Point("GROUND", 1e13, 0, 1).Point("GROUND", 1e13, 10, 1).Point("GROUND", 1e13 + 10, 0, 1);
    Run(Survey("far.dxf", far.Text()), {[](TerranelDialog& d) {
                                            ExpectMessage(d, MessageKind::Error,
                                                          "The survey lies about 10000000000 km from the origin, too "
                                                          "far to be moved next to it. Check the coordinates in the "
                                                          "file.");
                                            EXPECT_FALSE(At(d, kGenerate).enabled);
                                        },
                                        CloseIt()});
}

TEST_F(TerranelDialogTest, GenerateMakesTheMeshRecordsTheResultAndCloses)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    std::string result;
    const bool accepted = Run(path, {[this](TerranelDialog& d) {
                                  EXPECT_EQ(DGHost::Click(d, kOffset), "");
                                  Type(d, kOffsetX, std::string(kMinus) + "1000");
                                  // Written with a plain hyphen, where Offset X above is built
                                  // from kMinus; both have to parse or Generate would be off.
                                  Type(d, kOffsetY, "-2000");
                                  clock.Set(kNow + 90); // made a minute and a half after the file was read
                                  EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                              }},
                              &result);
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(result.empty());
    EXPECT_TRUE(DGHost::Alerts().empty()); // north up, Survey Point at zero: nothing to warn of
    EXPECT_EQ(HostSim::TheHost().project.meshes.size(), 1u);
    EXPECT_THAT(HostSim::TheHost().ReportText(), HasSubstr("Terranel: " + result));
    const LastResult& last = Settings().lastResult;
    EXPECT_GT(last.made, 0);
    // The clock was moved on by 90 seconds before Generate, so the time of the mesh differs from
    // the time of opening below; mixing them up would fail one of the two checks.
    EXPECT_EQ(last.made, kNow + 90);
    ASSERT_EQ(Settings().recent.size(), 1u);
    EXPECT_EQ(Settings().recent[0].opened, kNow);
    // The last result keeps the bare file name, whereas the recent list holds the full path.
    EXPECT_EQ(last.file, "site.dxf");
    EXPECT_EQ(last.placement, PlacementMode::Offset);
    const std::string json = TestSupport::ReadAll(SettingsPath());
    EXPECT_THAT(json, HasSubstr("\"file\": \"site.dxf\""));
}

TEST_F(TerranelDialogTest, ATurnedProjectNorthWarnsAndCancelBuildsNothing)
{
    // 80 degrees in radians, about 1.396. The test before this one leaves the north untouched and
    // gets no alert; this value is ten degrees off the 90 that automatic placement assumes.
    HostSim::TheHost().project.geolocation.projectNorth = 80.0 * std::numbers::pi / 180.0;
    const std::string path = Survey("site.dxf", SmallSurvey());
    // The answer is the button's number: 2 is Cancel, the second of the buttons checked below. One
    // answer is enough because the second click must not bring up an alert.
    HostSim::TheHost().QueueAnswer("alert", "2");
    Run(path, {[](TerranelDialog& d) {
                   EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                   // Again at once: the alert does not come back within half a second.
                   EXPECT_EQ(DGHost::Click(d, kGenerate), "");
               },
               CloseIt()});
    ASSERT_EQ(DGHost::Alerts().size(), 1u);
    EXPECT_EQ(DGHost::Alerts()[0].largeText, "This project\xE2\x80\x99s Project North is 80\xC2\xB0.");
    EXPECT_THAT(DGHost::Alerts()[0].smallText, StartsWith("Automatic placement assumes 90\xC2\xB0 (north up)."));
    EXPECT_EQ(DGHost::Alerts()[0].buttons, (std::vector<std::string>{"Continue", "Cancel"}));
    EXPECT_TRUE(HostSim::TheHost().project.meshes.empty());
    // 0 is the stamp while no result has been recorded; cancelling the warning leaves it so.
    EXPECT_EQ(Settings().lastResult.made, 0);
}

// The warning keeps half a second's distance from the one the user just
// closed (a second click that was meant for it), counted on the steady clock.
TEST_F(TerranelDialogTest, TheWarningComesBackOnlyHalfASecondAfterItClosed)
{
    // Set up before Run and alive until after it, so that the closing of the alert and the later
    // clicks are measured on the same controlled time.
    TestSupport::TestSteadyClock steady;
    HostSim::TheHost().project.geolocation.projectNorth = 80.0 * std::numbers::pi / 180.0;
    const std::string path = Survey("site.dxf", SmallSurvey());
    HostSim::TheHost().QueueAnswer("alert", "2");
    HostSim::TheHost().QueueAnswer("alert", "2");
    Run(path, {[&steady](TerranelDialog& d) {
                   EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                   ASSERT_EQ(DGHost::Alerts().size(), 1u);
                   // One millisecond short of the limit. This refused click must not start the
                   // wait afresh, or the click at 500 ms would be refused too.
                   steady.AdvanceMs(499);
                   EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                   EXPECT_EQ(DGHost::Alerts().size(), 1u) << "499 ms after the first closed";
                   // 499 + 1 = 500: the limit itself already lets the warning through.
                   steady.AdvanceMs(1);
                   EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                   EXPECT_EQ(DGHost::Alerts().size(), 2u) << "500 ms after the first closed";
               },
               CloseIt()});
    EXPECT_TRUE(HostSim::TheHost().project.meshes.empty());
}

TEST_F(TerranelDialogTest, EscStopsPickingFirstAndEnterGenerates)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    std::string result;
    EXPECT_TRUE(Run(path,
                    {[](TerranelDialog& d) {
                         EXPECT_EQ(DGHost::Click(d, kPickOrigin), "");
                         EXPECT_TRUE(At(d, kPickOrigin).checked);
                         // This Esc is spent on leaving the picking mode; the next step checks
                         // that the dialog is still running and was not closed by it.
                         DGHost::PressKey(d, DG::Key::Esc);
                         EXPECT_FALSE(At(d, kPickOrigin).checked);
                     },
                     [](TerranelDialog& d) {
                         EXPECT_TRUE(d.IsRunning());
                         DGHost::PressKey(d, DG::Key::Enter);
                     }},
                    &result));
    EXPECT_FALSE(result.empty());
}

TEST_F(TerranelDialogTest, TheMaxEdgeIsKeptForItsFileAndStartsAtAutoForAnother)
{
    const std::string site = TALVERO_TEST_DATA + "/dialog_site.dxf";
    const std::string other = Survey("site.dxf", SmallSurvey());
    Run(site, {[](TerranelDialog& d) {
                   // Item 56 is the max edge slider and 54 the switch that enables it, so the tick
                   // has to come before the drag.
                   EXPECT_FALSE(At(d, 56).enabled);
                   EXPECT_EQ(DGHost::Click(d, 54), "");
                   EXPECT_TRUE(At(d, 56).enabled);
                   // Slider position 200 reads as 20.0 m. The settings below hold the length,
                   // 20.0, while the reopened dialog is back at position 200.
                   EXPECT_EQ(DGHost::DragSlider(d, 56, 200), "");
                   EXPECT_EQ(Text(d, kTrimEdgeValue), "20.0 m");
                   EXPECT_EQ(DGHost::DragSlider(d, 59, 12), "");
                   EXPECT_EQ(Text(d, 60), "12\xC2\xB0");
               },
               CloseIt()});
    EXPECT_EQ(Settings().options.trimMaxEdge, 20.0);
    EXPECT_EQ(Settings().options.trimEdgeFile, site);
    EXPECT_EQ(Settings().options.trimMinAngle, 12);
    // This run must come before the one with the other file, which overwrites the kept edge and
    // its path.
    Run(site, {[](TerranelDialog& d) { EXPECT_EQ(At(d, 56).value, 200.0); }, CloseIt()});
    Run(other, {CloseIt()});
    // 0.0 is the saved form of Auto. Just opening another file, with no step but closing, resets
    // the edge and takes over the new path.
    EXPECT_EQ(Settings().options.trimMaxEdge, 0.0);
    EXPECT_EQ(Settings().options.trimEdgeFile, other);
}

TEST_F(TerranelDialogTest, TheLayoutFollowsTheClientSize)
{
    Run("", {[](TerranelDialog& d) {
                 EXPECT_EQ(d.GetMinClientWidth(), 1080);
                 EXPECT_EQ(d.GetMinClientHeight(), 680);
                 EXPECT_TRUE(DGHost::ResizeByUser(d, 1081, 681));
                 // The right edge keeps 12 from the client's: 1081 - 12 = 1069, and 1080 - 12 =
                 // 1068 after the resize that is held at the minimum.
                 EXPECT_EQ(At(d, kPreviewTop).rect, DG::Rect(628, 44, 1069, 312));
                 // The odd pixel of height goes to the lower view: the top one is 312 - 44 = 268
                 // high and this one 613 - 344 = 269.
                 EXPECT_EQ(At(d, kPreview3D).rect, DG::Rect(628, 344, 1069, 613));
                 EXPECT_EQ(At(d, kGenerate).rect, DG::Rect(921, 638, 1069, 666));
                 EXPECT_EQ(At(d, kLayers).rect, DG::Rect(12, 184, 612, 379));
                 // Not below the minimum.
                 EXPECT_TRUE(DGHost::ResizeByUser(d, 900, 500));
                 EXPECT_EQ(d.GetClientWidth(), 1080);
                 EXPECT_EQ(At(d, kPreviewTop).rect, DG::Rect(628, 44, 1068, 312));
                 EXPECT_TRUE(DGHost::ResizeByUser(d, 1280, 880));
                 EXPECT_EQ(At(d, kMessage).rect, DG::Rect(12, 834, 1014, 868));
                 // The 200 added to the minimum height are shared equally by the two views: 268 +
                 // 100 = 368 each.
                 EXPECT_EQ(At(d, kPreviewTop).rect.GetHeight(), 368);
                 EXPECT_EQ(At(d, kPreview3D).rect.GetHeight(), 368);
                 EXPECT_EQ(At(d, kOffsetX).rect.GetWidth(), 140); // the left column keeps its width
                 // A drag told only when it ends lays the dialog out as well.
                 EXPECT_TRUE(DGHost::ResizeByUser(d, 1081, 681, false));
                 // Same rectangle as after the first resize to this size, so the sizes in between
                 // leave no trace in the layout.
                 EXPECT_EQ(At(d, kGenerate).rect, DG::Rect(921, 638, 1069, 666));
             },
             CloseIt()});
}

TEST_F(TerranelDialogTest, ZoomButtonsDoubleAndHalveWithinTheirLimits)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    Run(path, {[](TerranelDialog& d) {
                   EXPECT_FALSE(At(d, kTopZoomOut).enabled);
                   // The zoom starts at 1, its lower limit, and doubles with each click: 2, 4, 8,
                   // 16, 32. At 32 the button goes off, and five halvings lead back to 1.
                   for (int i = 0; i < 5; ++i)
                       EXPECT_EQ(DGHost::Click(d, kTopZoomIn), "");
                   EXPECT_FALSE(At(d, kTopZoomIn).enabled); // 32
                   EXPECT_TRUE(At(d, kTopZoomOut).enabled);
                   for (int i = 0; i < 5; ++i)
                       EXPECT_EQ(DGHost::Click(d, kTopZoomOut), "");
                   EXPECT_FALSE(At(d, kTopZoomOut).enabled);
               },
               CloseIt()});
}

TEST_F(TerranelDialogTest, ControlsExplainThemselves)
{
    Run("", {[](TerranelDialog& d) {
                 std::string tip;
                 EXPECT_EQ(DGHost::ToolTip(d, kRecent, tip), "");
                 EXPECT_EQ(tip, "The last five DXF files you opened here.");
                 EXPECT_EQ(DGHost::ToolTip(d, 56, tip), "");
                 EXPECT_EQ(tip, "The longest outline edge to keep.");
                 EXPECT_EQ(DGHost::ToolTip(d, kTopZoomIn, tip), "");
                 EXPECT_EQ(tip, "Zoom in. Click empty space in the zoomed view to centre it there.");
                 EXPECT_EQ(DGHost::ToolTip(d, kGenerate, tip), "");
                 // Generate has no tooltip. tip still held the zoom text from the call before, so
                 // an empty string shows that it was written anew.
                 EXPECT_EQ(tip, "");
             },
             CloseIt()});
}

} // namespace
} // namespace TRN
