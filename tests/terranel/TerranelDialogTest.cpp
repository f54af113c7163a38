// The Terranel dialog in the stand-in host, driven as a user would: files
// opened through the file dialog and the Recent pop-up, layers ticked and
// unticked, filters, offsets typed with commas and minus signs, placement,
// the warnings before Generate, the mesh in the project and the last result
// in settings.json; the layout as the dialog grows; the tooltips and texts.
#include "terranel/TerranelDialog.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/api/Preferences.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "terranel/CoordinateText.hpp"
#include "terranel/DialogCards.hpp"
#include "terranel/TerranelSettings.hpp"
#include "terranel/ViewTransform.hpp"
#include "tests/shell/DrawRecorder.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/ModalSteps.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>

namespace TRN {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kMinus = "\xE2\x88\x92";
constexpr std::time_t kNow = 1751635500; // the fixed clock of every run

// A DXF file of points, lines and polylines, written as a surveyor's program
// would: ENTITIES only, one layer per group of entities.
class DxfText {
public:
    DxfText() { body_.precision(12); }
    DxfText& Point(const std::string& layer, double x, double y, double z)
    {
        body_ << "0\nPOINT\n8\n" << layer << "\n10\n" << x << "\n20\n" << y << "\n30\n" << z << "\n";
        return *this;
    }
    DxfText& Line(const std::string& layer, double x0, double y0, double z0, double x1, double y1, double z1)
    {
        body_ << "0\nLINE\n8\n"
              << layer << "\n10\n"
              << x0 << "\n20\n"
              << y0 << "\n30\n"
              << z0 << "\n11\n"
              << x1 << "\n21\n"
              << y1 << "\n31\n"
              << z1 << "\n";
        return *this;
    }
    std::string Text() const { return "0\nSECTION\n2\nENTITIES\n" + body_.str() + "0\nENDSEC\n0\nEOF\n"; }

private:
    std::ostringstream body_;
};

// Five points on layer GROUND in a 10 m square from (x0, y0) and a line on
// BREAK across it; the seven points' mean is (x0 + 5, y0 + 5, 82 / 7).
std::string SurveyAt(double x0, double y0)
{
    DxfText dxf;
    dxf.Point("GROUND", x0, y0, 10).Point("GROUND", x0 + 10, y0, 11).Point("GROUND", x0 + 10, y0 + 10, 12);
    dxf.Point("GROUND", x0, y0 + 10, 11.5).Point("GROUND", x0 + 5, y0 + 5, 13);
    dxf.Line("BREAK", x0 + 2, y0 + 2, 12, x0 + 8, y0 + 8, 12.5);
    return dxf.Text();
}

// Five points on layer GROUND round (1000, 2000) and a ridge line on BREAK.
std::string SmallSurvey()
{
    return SurveyAt(1000, 2000);
}

// Five points of GROUND, all at height z.
std::string FlatSurvey(double z)
{
    DxfText dxf;
    dxf.Point("GROUND", 0, 0, z).Point("GROUND", 10, 0, z).Point("GROUND", 10, 10, z);
    dxf.Point("GROUND", 0, 10, z).Point("GROUND", 5, 5, z);
    return dxf.Text();
}

double Degrees(double d)
{
    return d * std::numbers::pi / 180.0;
}

void PlaceSurveyPoint(double northDegrees, double easting, double northing, double elevation)
{
    HostSim::ProjectGeolocation& geo = HostSim::TheHost().project.geolocation;
    geo.projectNorth = Degrees(northDegrees);
    geo.surveyPoint.eastings = easting;
    geo.surveyPoint.northings = northing;
    geo.surveyPoint.elevation = elevation;
}

enum Item : std::int16_t {
    kGenerate = 1,
    kClose = 2,
    kFileCard = 4,
    kOpen = 5,
    kRecent = 6,
    kShowPoints = 9,
    kShowLines = 10,
    kSelectAll = 12,
    kDeselectAll = 13,
    kLayers = 14,
    kSwapXY = 16,
    kIgnoreZeroZ = 17,
    kAutomatic = 20,
    kOffset = 21,
    kSurveyPoint = 22,
    kOffsetX = 24,
    kOffsetY = 27,
    kOffsetZ = 30,
    kFieldError = 32,
    kPlacementHint = 33,
    kPreviewTop = 37,
    kPreview3D = 38,
    kMessage = 40,
    kTopZoomOut = 44,
    kTopZoomIn = 45,
    kTrimEdgeValue = 57,
    kPickOrigin = 61,
};

class TerranelDialogTest : public ::testing::Test {
protected:
    TestSupport::ScratchEventLog log;
    TestSupport::ScratchFolder surveys;
    TestSupport::FixedWallClock clock{kNow};

    void SetUp() override
    {
        HostSim::ResetHost();
        std::string error;
        ASSERT_TRUE(HostSim::TheHost().resources.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
        HostApi::SetHostTable(&HostSim::FunctionTable());
        ResetSettingsForTesting();
    }
    void TearDown() override
    {
        HostSim::TheHost().modalUser = {};
        HostApi::SetHostTable(nullptr);
        ResetSettingsForTesting();
    }

    // A fresh host and no settings file, for each case of a table.
    void StartAfresh()
    {
        std::filesystem::remove(SettingsPath());
        SetUp();
    }

    std::string Survey(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = surveys / name;
        TestSupport::WriteAll(path, text);
        return path.string();
    }

    using Step = std::function<void(TerranelDialog&)>;
    // Opens the dialog on `path` and lets `steps` act on it one after the
    // other; a dialog still open after the last is cancelled. True when it
    // closed with Accept.
    static bool Run(const std::string& path, std::vector<Step> steps, std::string* resultText = nullptr)
    {
        TerranelDialog dialog(Settings(), path);
        const bool accepted = TestSupport::PlayModalSteps(dialog, steps);
        if (resultText != nullptr)
            *resultText = dialog.ResultText();
        return accepted;
    }
    // Ends a run without a failure for an open dialog.
    static Step CloseIt()
    {
        return [](TerranelDialog& d) { EXPECT_EQ(DGHost::Click(d, kClose), ""); };
    }

    static DGHost::ItemState& At(TerranelDialog& d, std::int16_t item) { return *DGHost::FindItem(d, item); }
    static std::string Text(TerranelDialog& d, std::int16_t item) { return At(d, item).text.ToUtf8(); }
    // The message card's kind and text; a Done text is compared by its start,
    // the part before the advice.
    static void ExpectMessage(TerranelDialog& d, MessageKind kind, const std::string& text)
    {
        EXPECT_EQ(d.ShownMessageKind(), kind);
        if (kind == MessageKind::Done) {
            EXPECT_THAT(d.MessageTextUtf8(), StartsWith(text));
        } else {
            EXPECT_EQ(d.MessageTextUtf8(), text);
        }
    }
    static void Type(TerranelDialog& d, std::int16_t item, const std::string& text)
    {
        EXPECT_EQ(DGHost::TypeText(d, item, text), "");
    }
};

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
                 EXPECT_EQ(At(d, kRecent).entries.at(0).ToUtf8(), "No Recent Files");
                 EXPECT_EQ(Text(d, kOffsetX), "");
                 EXPECT_FALSE(At(d, kOffsetX).enabled);
                 EXPECT_EQ(Text(d, kPlacementHint),
                           "Moves the survey next to the origin when it is more than 100 km away.");
                 EXPECT_EQ(Text(d, kTrimEdgeValue), "\xE2\x80\x94");
                 EXPECT_EQ(At(d, kLayers).rows.size(), 1u);
                 EXPECT_EQ(At(d, kLayers).rows[0].texts.at(2).ToUtf8(), "Open a DXF file to list its layers here.");
                 EXPECT_EQ(At(d, kOpen).text.ToUtf8(), "Open\xE2\x80\xA6");
             },
             CloseIt()});
}

TEST_F(TerranelDialogTest, OpenLoadsTheFileListsItsLayersAndRemembersIt)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    HostSim::TheHost().QueueAnswer("file", path);
    Run("", {[&](TerranelDialog& d) { EXPECT_EQ(DGHost::Click(d, kOpen), ""); },
             [&](TerranelDialog& d) {
                 ASSERT_EQ(DGHost::FileDialogs().size(), 1u);
                 EXPECT_EQ(DGHost::FileDialogs()[0].title, "Select DXF Survey File");
                 EXPECT_EQ(DGHost::FileDialogs()[0].filters, std::vector<std::string>{"DXF Files (*.dxf) (*.dxf)"});
                 EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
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
                   EXPECT_EQ(DGHost::ClickRowField(d, kLayers, 2, 13), "");
                   EXPECT_EQ(At(d, kLayers).rows[1].texts.at(12).ToUtf8(), "Ridge lines");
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
                   Type(d, kOffsetZ, "");
                   EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
                   EXPECT_FALSE(At(d, kFieldError).visible);
                   EXPECT_TRUE(At(d, kGenerate).enabled);
                   EXPECT_EQ(Text(d, kPlacementHint), "Meters, whatever the working unit. Enter the real-world "
                                                      "reference point with a minus sign.");
               },
               [](TerranelDialog& d) {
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
                   EXPECT_EQ(Text(d, kOffsetY), "0");
                   EXPECT_FALSE(At(d, kFieldError).visible);
                   EXPECT_EQ(DGHost::Click(d, kOffset), "");
                   EXPECT_EQ(Text(d, kOffsetY), "2 m");
               },
               CloseIt()});
    EXPECT_EQ(Settings().options.placement, PlacementMode::Offset);
    EXPECT_EQ(Settings().options.offsetX, "1,5");
    EXPECT_EQ(Settings().options.offsetY, "2 m");
}

// The Layers bar's counts are grouped by threes, as every count the dialog shows.
TEST_F(TerranelDialogTest, TheLayersBarGroupsItsCounts)
{
    DxfText dxf;
    for (int i = 0; i < 1200; ++i)
        dxf.Point("L" + std::to_string(i), i % 40, i / 40, 1 + 0.01 * i);
    Run(Survey("many.dxf", dxf.Text()), {[](TerranelDialog& d) {
                                             TestSupport::DrawRecorder recorder;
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
    EXPECT_EQ(last.made, kNow + 90);
    ASSERT_EQ(Settings().recent.size(), 1u);
    EXPECT_EQ(Settings().recent[0].opened, kNow);
    EXPECT_EQ(last.file, "site.dxf");
    EXPECT_EQ(last.placement, PlacementMode::Offset);
    const std::string json = TestSupport::ReadAll(SettingsPath());
    EXPECT_THAT(json, HasSubstr("\"file\": \"site.dxf\""));
}

TEST_F(TerranelDialogTest, ATurnedProjectNorthWarnsAndCancelBuildsNothing)
{
    HostSim::TheHost().project.geolocation.projectNorth = 80.0 * std::numbers::pi / 180.0;
    const std::string path = Survey("site.dxf", SmallSurvey());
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
    EXPECT_EQ(Settings().lastResult.made, 0);
}

TEST_F(TerranelDialogTest, EscStopsPickingFirstAndEnterGenerates)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    std::string result;
    EXPECT_TRUE(Run(path,
                    {[](TerranelDialog& d) {
                         EXPECT_EQ(DGHost::Click(d, kPickOrigin), "");
                         EXPECT_TRUE(At(d, kPickOrigin).checked);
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

TEST_F(TerranelDialogTest, PickOriginMakesAPointTheOriginThroughOffsetPlacement)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    // The Top view fits the survey's box (1000..1010, 2000..2010) into its pane.
    const ViewTransform fit = FitTransform(1000, 1010, 2000, 2010, 16, 30, 440 - 16, 268 - 28);
    const PanePoint corner = ToPane(fit, 1010, 2000);
    const DG::Point at{static_cast<std::int16_t>(std::lround(corner.x)),
                       static_cast<std::int16_t>(std::lround(corner.y))};
    Run(path, {[&](TerranelDialog& d) {
                   // A click on empty space with no layer selected and zoom 1 does nothing.
                   bool processed = true;
                   EXPECT_EQ(DGHost::MouseDown(d, kPreviewTop, {2, 2}, &processed), "");
                   EXPECT_FALSE(processed);
                   EXPECT_EQ(DGHost::Click(d, kPickOrigin), "");
                   EXPECT_EQ(DGHost::MouseDown(d, kPreviewTop, at, &processed), "");
                   EXPECT_TRUE(processed);
                   EXPECT_FALSE(At(d, kPickOrigin).checked);
                   EXPECT_TRUE(At(d, kOffset).selected);
                   EXPECT_EQ(Text(d, kOffsetX), "-1010.000");
                   EXPECT_EQ(Text(d, kOffsetY), "-2000.000");
                   EXPECT_EQ(Text(d, kOffsetZ), "-11.000");
                   EXPECT_EQ(Text(d, kPlacementHint),
                             "Origin at a point of \xE2\x80\x9CGROUND\xE2\x80\x9D (X 1010.000, "
                             "Y 2000.000, Z 11.000).");
                   // Typing in a field brings back the ordinary hint.
                   Type(d, kOffsetZ, "0");
                   EXPECT_THAT(Text(d, kPlacementHint), StartsWith("Meters, whatever the working unit."));
               },
               CloseIt()});
}

TEST_F(TerranelDialogTest, TheWorkingUnitHintNamesAUnitOtherThanMetresWithThreeDecimals)
{
    struct UnitCase {
        std::int32_t unit;
        std::int16_t decimals;
        const char* hint; // empty: no hint shown
    };
    const UnitCase cases[] = {
        {API_Millimeter, 0, "Working unit: millimeter. Meter with 3 decimals is recommended for survey data."},
        {API_Meter, 1, "Working unit: meter with 1 decimal. Meter with 3 decimals is recommended for survey data."},
        {API_Meter, 3, ""},
        {42, 3, "Working unit: unit. Meter with 3 decimals is recommended for survey data."},
    };
    for (const UnitCase& c : cases) {
        HostSim::TheHost().project.workingUnits.lengthUnit = c.unit;
        HostSim::TheHost().project.workingUnits.lengthDecimals = c.decimals;
        Run("", {[&](TerranelDialog& d) {
                     EXPECT_EQ(At(d, 35).visible, *c.hint != '\0') << c.unit;
                     EXPECT_EQ(At(d, 34).visible, *c.hint != '\0') << c.unit;
                     if (*c.hint != '\0') {
                         EXPECT_EQ(Text(d, 35), c.hint);
                     }
                 },
                 CloseIt()});
    }
}

TEST_F(TerranelDialogTest, TheMaxEdgeIsKeptForItsFileAndStartsAtAutoForAnother)
{
    const std::string site = TALVERO_TEST_DATA + "/dialog_site.dxf";
    const std::string other = Survey("site.dxf", SmallSurvey());
    Run(site, {[](TerranelDialog& d) {
                   EXPECT_FALSE(At(d, 56).enabled);
                   EXPECT_EQ(DGHost::Click(d, 54), "");
                   EXPECT_TRUE(At(d, 56).enabled);
                   EXPECT_EQ(DGHost::DragSlider(d, 56, 200), "");
                   EXPECT_EQ(Text(d, kTrimEdgeValue), "20.0 m");
                   EXPECT_EQ(DGHost::DragSlider(d, 59, 12), "");
                   EXPECT_EQ(Text(d, 60), "12\xC2\xB0");
               },
               CloseIt()});
    EXPECT_EQ(Settings().options.trimMaxEdge, 20.0);
    EXPECT_EQ(Settings().options.trimEdgeFile, site);
    EXPECT_EQ(Settings().options.trimMinAngle, 12);
    Run(site, {[](TerranelDialog& d) { EXPECT_EQ(At(d, 56).value, 200.0); }, CloseIt()});
    Run(other, {CloseIt()});
    EXPECT_EQ(Settings().options.trimMaxEdge, 0.0);
    EXPECT_EQ(Settings().options.trimEdgeFile, other);
}

TEST_F(TerranelDialogTest, TheLayoutFollowsTheClientSize)
{
    Run("", {[](TerranelDialog& d) {
                 EXPECT_EQ(d.GetMinClientWidth(), 1080);
                 EXPECT_EQ(d.GetMinClientHeight(), 680);
                 EXPECT_TRUE(DGHost::ResizeByUser(d, 1081, 681));
                 EXPECT_EQ(At(d, kPreviewTop).rect, DG::Rect(628, 44, 1069, 312));
                 EXPECT_EQ(At(d, kPreview3D).rect, DG::Rect(628, 344, 1069, 613));
                 EXPECT_EQ(At(d, kGenerate).rect, DG::Rect(921, 638, 1069, 666));
                 EXPECT_EQ(At(d, kLayers).rect, DG::Rect(12, 184, 612, 379));
                 // Not below the minimum.
                 EXPECT_TRUE(DGHost::ResizeByUser(d, 900, 500));
                 EXPECT_EQ(d.GetClientWidth(), 1080);
                 EXPECT_EQ(At(d, kPreviewTop).rect, DG::Rect(628, 44, 1068, 312));
                 EXPECT_TRUE(DGHost::ResizeByUser(d, 1280, 880));
                 EXPECT_EQ(At(d, kMessage).rect, DG::Rect(12, 834, 1014, 868));
                 EXPECT_EQ(At(d, kPreviewTop).rect.GetHeight(), 368);
                 EXPECT_EQ(At(d, kPreview3D).rect.GetHeight(), 368);
                 EXPECT_EQ(At(d, kOffsetX).rect.GetWidth(), 140); // the left column keeps its width
                 // A drag told only when it ends lays the dialog out as well.
                 EXPECT_TRUE(DGHost::ResizeByUser(d, 1081, 681, false));
                 EXPECT_EQ(At(d, kGenerate).rect, DG::Rect(921, 638, 1069, 666));
             },
             CloseIt()});
}

TEST_F(TerranelDialogTest, ZoomButtonsDoubleAndHalveWithinTheirLimits)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    Run(path, {[](TerranelDialog& d) {
                   EXPECT_FALSE(At(d, kTopZoomOut).enabled);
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
                 EXPECT_EQ(tip, "");
             },
             CloseIt()});
}

TEST_F(TerranelDialogTest, SurveyPointPlacementShowsThePointOrThatItCannotBeRead)
{
    struct Case {
        const char* name;
        bool readable;
        double north; // degrees
        double easting, northing, elevation;
        const char* x;
        const char* y;
        const char* z;
        const char* hint;
    };
    const Case cases[] = {
        {"north up", true, 90, -1000, -2000, 0, "-1000.000", "-2000.000", "0.000",
         "The Survey Point\xE2\x80\x99s Easting, Northing and Elevation. Project North 90\xC2\xB0, so the survey "
         "isn\xE2\x80\x99t turned."},
        // Easting and Northing turned back by the 10 degrees of Project North.
        {"north 100", true, 100, 100, 0, 5, "98.481", "-17.365", "5.000",
         "The Survey Point\xE2\x80\x99s Easting, Northing and Elevation. Project North 100\xC2\xB0: the survey is "
         "turned 10\xC2\xB0 counterclockwise."},
        {"north 80", true, 80, 0, 0, 0, "0.000", "0.000", "0.000",
         "The Survey Point\xE2\x80\x99s Easting, Northing and Elevation. Project North 80\xC2\xB0: the survey is "
         "turned 10\xC2\xB0 clockwise."},
        {"unreadable", false, 90, 0, 0, 0, "", "", "",
         "Couldn\xE2\x80\x99t read the project\xE2\x80\x99s Survey Point."},
    };
    const std::string path = Survey("site.dxf", SmallSurvey());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        PlaceSurveyPoint(c.north, c.easting, c.northing, c.elevation);
        if (!c.readable)
            HostSim::TheHost().record.FailCall("GetGeoLocation", APIERR_GENERAL);
        Run(path, {[&](TerranelDialog& d) {
                       EXPECT_EQ(DGHost::Click(d, kSurveyPoint), "");
                       EXPECT_EQ(Text(d, kOffsetX), c.x);
                       EXPECT_EQ(Text(d, kOffsetY), c.y);
                       EXPECT_EQ(Text(d, kOffsetZ), c.z);
                       EXPECT_FALSE(At(d, kOffsetX).enabled);
                       EXPECT_EQ(Text(d, kPlacementHint), c.hint);
                       EXPECT_EQ(At(d, kGenerate).enabled, c.readable);
                       if (c.readable) {
                           EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
                       } else {
                           EXPECT_EQ(d.ShownMessageKind(), MessageKind::Error);
                           EXPECT_EQ(d.MessageTextUtf8(), "Couldn\xE2\x80\x99t read the project\xE2\x80\x99s Survey "
                                                          "Point. Use Automatic or Offset placement.");
                       }
                       // Automatic needs no Survey Point.
                       EXPECT_EQ(DGHost::Click(d, kAutomatic), "");
                       EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
                       EXPECT_TRUE(At(d, kGenerate).enabled);
                   },
                   CloseIt()});
    }
}

TEST_F(TerranelDialogTest, GenerateWarnsBeforeItReplacesTheSurveyPoint)
{
    const char* replaces = "This replaces the project\xE2\x80\x99s Survey Point.";
    const char* replacesBody =
        "It is now at Easting 500.000, Northing 600.000, Elevation 7.000 (Location Settings). Undo removes the mesh "
        "but can\xE2\x80\x99t bring the Survey Point back, so note these values if you need them. Continue to replace "
        "it, or cancel and use Survey Point placement to keep it.";
    struct Case {
        const char* name;
        double north; // degrees
        std::int16_t placement;
        const char* answer;
        const char* title; // empty: no alert
        const char* body;
        bool made;
    };
    const Case cases[] = {
        {"Automatic, cancelled", 90, kAutomatic, "2", replaces, replacesBody, false},
        {"Offset, continued", 90, kOffset, "1", replaces, replacesBody, true},
        {"turned as well", 80, kAutomatic, "2", "This project\xE2\x80\x99s Project North is 80\xC2\xB0.",
         "Automatic placement assumes 90\xC2\xB0 (north up). Continue to turn the terrain to Project North, or cancel "
         "and use Survey Point placement. Continuing also replaces the project\xE2\x80\x99s Survey Point (now Easting "
         "388.215, Northing 677.709, Elevation 7.000), and Undo can\xE2\x80\x99t bring it back.",
         false},
        {"Survey Point placement keeps it", 80, kSurveyPoint, "", "", "", true},
    };
    const std::string path = Survey("site.dxf", SmallSurvey());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        PlaceSurveyPoint(c.north, 500, 600, 7);
        if (*c.answer != '\0')
            HostSim::TheHost().QueueAnswer("alert", c.answer);
        std::vector<Step> steps = {[&](TerranelDialog& d) {
            EXPECT_EQ(DGHost::Click(d, c.placement), "");
            EXPECT_TRUE(At(d, kGenerate).enabled) << d.MessageTextUtf8();
            EXPECT_EQ(DGHost::Click(d, kGenerate), "");
        }};
        if (!c.made)
            steps.push_back([](TerranelDialog& d) {
                EXPECT_TRUE(d.IsRunning());
                EXPECT_EQ(DGHost::Click(d, kClose), "");
            });
        EXPECT_EQ(Run(path, steps), c.made);
        if (*c.title == '\0') {
            EXPECT_TRUE(DGHost::Alerts().empty());
        } else {
            ASSERT_EQ(DGHost::Alerts().size(), 1u);
            EXPECT_EQ(DGHost::Alerts()[0].largeText, c.title);
            EXPECT_EQ(DGHost::Alerts()[0].smallText, c.body);
            EXPECT_EQ(DGHost::Alerts()[0].buttons, (std::vector<std::string>{"Continue", "Cancel"}));
        }
        EXPECT_EQ(HostSim::TheHost().project.meshes.size(), c.made ? 1u : 0u);
    }
}

TEST_F(TerranelDialogTest, ASurveyTooFarFromTheOriginForItsPlacementIsRefused)
{
    struct Case {
        const char* name;
        double x0, y0;
        double north; // degrees
        std::int16_t placement;
        const char* offsetX; // typed with Offset placement
        MessageKind kind;
        const char* message; // the start of it for Done
    };
    const Case cases[] = {
        {"far in X", 150000, 2000, 90, kOffset, "", MessageKind::Error,
         "After the offset the survey is still about 150 km from the origin. Check the X value."},
        // 249.61 km rounds to 250.
        {"far in Y", 2000, 249600, 90, kOffset, "", MessageKind::Error,
         "After the offset the survey is still about 250 km from the origin. Check the Y value."},
        {"far in both", 150000, 150000, 90, kOffset, "", MessageKind::Error,
         "After the offset the survey is still about 150 km from the origin. Check the X and Y values."},
        // Turned by 10 degrees the farthest X is 148.08 km; turned, both values are suspect.
        {"far in X, turned", 150000, 2000, 80, kOffset, "", MessageKind::Error,
         "After the offset the survey is still about 148 km from the origin. Check the X and Y values."},
        {"far with the Survey Point", 150000, 2000, 90, kSurveyPoint, "", MessageKind::Error,
         "With the project\xE2\x80\x99s Survey Point the survey stays about 150 km from the origin. Set the Survey "
         "Point\xE2\x80\x99s Easting and Northing to about -150005 and -2005 in Location Settings, or use Automatic "
         "or Offset."},
        {"brought near by the offset", 150000, 2000, 90, kOffset,
         "\xE2\x88\x92"
         "150000",
         MessageKind::Done, "Ready: 7 points"},
        {"moved by Automatic", 150000, 2000, 90, kAutomatic, "", MessageKind::Done, "Ready: 7 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        PlaceSurveyPoint(c.north, 0, 0, 0);
        const std::string path = Survey("far.dxf", SurveyAt(c.x0, c.y0));
        Run(path, {[&](TerranelDialog& d) {
                       EXPECT_EQ(DGHost::Click(d, c.placement), "");
                       if (c.placement == kOffset) {
                           Type(d, kOffsetX, c.offsetX);
                       }
                       ExpectMessage(d, c.kind, c.message);
                       EXPECT_EQ(At(d, kGenerate).enabled, c.kind == MessageKind::Done);
                   },
                   CloseIt()});
    }
    // Automatic shows where the survey goes.
    const std::string path = Survey("far.dxf", SurveyAt(150000, 2000));
    Run(path, {[](TerranelDialog& d) {
                   EXPECT_EQ(Text(d, kOffsetX), "-150005.000");
                   EXPECT_EQ(Text(d, kOffsetY), "-2005.000");
                   EXPECT_EQ(Text(d, kOffsetZ), "-11.714");
                   EXPECT_EQ(Text(d, kPlacementHint),
                             "The survey is about 150 km from the origin, so it is moved next to it (values above).");
               },
               CloseIt()});
}

TEST_F(TerranelDialogTest, SwappedAxesAndAFlatSurveyWarnButLeaveGenerateOn)
{
    struct Case {
        const char* name;
        std::string dxf;
        bool swap;
        std::int16_t placement;
        const char* offsetX;
        const char* offsetY;
        const char* offsetZ;
        bool ignoreZeroZ;
        MessageKind kind;
        const char* message; // the start of it for Done
    };
    const std::string flat = "Every point left is at the same height, 12.50 m, so the mesh will be flat. Check that "
                             "the selected layers carry the survey\xE2\x80\x99s heights.";
    const Case cases[] = {
        // Offsets made for X and Y the other way round: 0.7 km off when swapped.
        {"swap on would fit", SurveyAt(2000, 7000), false, kOffset,
         "\xE2\x88\x92"
         "6500",
         "\xE2\x88\x92"
         "1500",
         "", true, MessageKind::Warning,
         "Check Swap X/Y: the survey lands about 7.1 km from the origin, but 0.7 km with Swap X/Y on. The offsets "
         "were probably made for the other setting."},
        {"swap off would fit", SurveyAt(7000, 2000), true, kOffset,
         "\xE2\x88\x92"
         "6500",
         "\xE2\x88\x92"
         "1500",
         "", true, MessageKind::Warning,
         "Check Swap X/Y: the survey lands about 7.1 km from the origin, but 0.7 km with Swap X/Y off. The offsets "
         "were probably made for the other setting."},
        {"swap with the Survey Point", SurveyAt(2000, 7000), false, kSurveyPoint, "", "", "", true,
         MessageKind::Warning,
         "Check Swap X/Y: the survey lands about 7.1 km from the origin, but 0.7 km with Swap X/Y on. The Survey "
         "Point was probably set with the other setting."},
        {"flat", FlatSurvey(12.5), false, kAutomatic, "", "", "", true, MessageKind::Warning, flat.c_str()},
        // The height is told in the file's own heights, before the offset.
        {"flat, offset in Z", FlatSurvey(12.5), false, kOffset, "", "",
         "\xE2\x88\x92"
         "2",
         true, MessageKind::Warning, flat.c_str()},
        {"flat at zero", FlatSurvey(0), false, kAutomatic, "", "", "", false, MessageKind::Done,
         "Ready: 5 points from 1 layer. Leave out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        PlaceSurveyPoint(90, -6500, -1500, 0);
        const std::string path = Survey("survey.dxf", c.dxf);
        Run(path, {[&](TerranelDialog& d) {
                       if (c.swap) {
                           EXPECT_EQ(DGHost::Click(d, kSwapXY), "");
                       }
                       if (!c.ignoreZeroZ) {
                           EXPECT_EQ(DGHost::Click(d, kIgnoreZeroZ), "");
                       }
                       EXPECT_EQ(DGHost::Click(d, c.placement), "");
                       if (c.placement == kOffset) {
                           Type(d, kOffsetX, c.offsetX);
                           Type(d, kOffsetY, c.offsetY);
                           Type(d, kOffsetZ, c.offsetZ);
                       }
                       ExpectMessage(d, c.kind, c.message);
                       EXPECT_TRUE(At(d, kGenerate).enabled);
                   },
                   CloseIt()});
    }
}

TEST_F(TerranelDialogTest, AMeshTheHostRefusesIsReportedAndTheDialogStaysOpen)
{
    struct Case {
        const char* call;
        GSErrCode code;
        const char* message;
    };
    const Case cases[] = {
        {"CreateElement", APIERR_BADPOLY,
         "Archicad couldn't create the mesh (error -2130313111): the boundary polygon is invalid, for example because "
         "points overlap or lie on one line. Nothing was changed."},
        {"CallUndoableCommand", APIERR_REFUSEDCMD,
         "Archicad couldn't create the mesh (error -2130312312). Nothing was changed."},
    };
    const std::string path = Survey("site.dxf", SmallSurvey());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        StartAfresh();
        std::string result;
        const bool accepted = Run(path,
                                  {[&](TerranelDialog& d) {
                                       HostSim::TheHost().record.FailCall(c.call, c.code);
                                       EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                                       EXPECT_EQ(d.ShownMessageKind(), MessageKind::Error);
                                       EXPECT_EQ(d.MessageTextUtf8(), c.message);
                                       EXPECT_TRUE(At(d, kGenerate).enabled);
                                       EXPECT_THAT(HostSim::TheHost().ReportText(),
                                                   HasSubstr(std::string("Terranel ERROR: ") + c.message));
                                       EXPECT_TRUE(HostSim::TheHost().project.meshes.empty());
                                       EXPECT_EQ(Settings().lastResult.made, 0);
                                   },
                                   [&](TerranelDialog& d) {
                                       EXPECT_TRUE(d.IsRunning());
                                       // A change of choice forgets the failure; the next try succeeds.
                                       EXPECT_EQ(DGHost::Click(d, kOffset), "");
                                       EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
                                       HostSim::TheHost().record.ClearFailures();
                                       EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                                   }},
                                  &result);
        EXPECT_TRUE(accepted);
        EXPECT_FALSE(result.empty());
        EXPECT_EQ(HostSim::TheHost().project.meshes.size(), 1u);
    }
}

} // namespace
} // namespace TRN
