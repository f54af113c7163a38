// The Terranel dialog's placement of the survey, driven as a user would:
// Pick Origin, the working unit hint, the Survey Point placement and the
// warnings before Generate (a replaced Survey Point, a survey too far from the
// origin, swapped axes, a flat survey), and a mesh the host refuses.
#include "tests/terranel/TerranelDialogFixture.hpp"

namespace TRN {
namespace {

using namespace DialogTests;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The pick is judged by what it leaves in the placement items. The offset that brings a point to
// the origin is its coordinates negated, so the GROUND point (1010, 2000, 11) must give -1010,
// -2000 and -11.
TEST_F(TerranelDialogTest, PickOriginMakesAPointTheOriginThroughOffsetPlacement)
{
    const std::string path = Survey("site.dxf", SmallSurvey());
    // The Top view fits the survey's box (1000..1010, 2000..2010) into its pane.
    const ViewTransform fit = FitTransform(1000, 1010, 2000, 2010, 16, 30, 440 - 16, 268 - 28);
    // The pane position is worked out with the ViewTransform functions rather than written as
    // pixels. The limits given to FitTransform above must match the preview's real pane and
    // margins, or the click misses the point.
    const PanePoint corner = ToPane(fit, 1010, 2000);
    // Mouse positions are whole pixels, so the click can land up to half a pixel from the corner.
    // The exact millimeters expected below therefore need the pick to take the survey point's own
    // coordinates, not those of the click.
    const DG::Point at{static_cast<std::int16_t>(std::lround(corner.x)),
                       static_cast<std::int16_t>(std::lround(corner.y))};
    Run(path, {[&](TerranelDialog& d) {
                   // A click on empty space with no layer selected and zoom 1 does nothing.
                   bool processed = true;
                   // (2, 2) lies outside the fitted area, which starts at 16 across and 30 down,
                   // so no survey point is under it. The flag starts as true so that the false
                   // expected next has to come from the call.
                   EXPECT_EQ(DGHost::MouseDown(d, kPreviewTop, {2, 2}, &processed), "");
                   EXPECT_FALSE(processed);
                   EXPECT_EQ(DGHost::Click(d, kPickOrigin), "");
                   EXPECT_EQ(DGHost::MouseDown(d, kPreviewTop, at, &processed), "");
                   EXPECT_TRUE(processed);
                   // Pick Origin lasts for one pick: the hit releases the button and switches the
                   // placement to Offset, which the test never clicks itself.
                   EXPECT_FALSE(At(d, kPickOrigin).checked);
                   EXPECT_TRUE(At(d, kOffset).selected);
                   EXPECT_EQ(Text(d, kOffsetX), "-1010.000");
                   EXPECT_EQ(Text(d, kOffsetY), "-2000.000");
                   // The height is moved too. The corner picked is the second point of SurveyAt,
                   // with height 11.
                   EXPECT_EQ(Text(d, kOffsetZ), "-11.000");
                   // The hint gives the point as it stands in the file, with its signs unchanged,
                   // while the fields above hold the negated values.
                   EXPECT_EQ(Text(d, kPlacementHint),
                             "Origin at a point of \xE2\x80\x9CGROUND\xE2\x80\x9D (X 1010.000, "
                             "Y 2000.000, Z 11.000).");
                   // Typing in a field brings back the ordinary hint.
                   Type(d, kOffsetZ, "0");
                   EXPECT_THAT(Text(d, kPlacementHint), StartsWith("Meters, whatever the working unit."));
               },
               CloseIt()});
}

// The unit is set in the host before each dialog is built. The cases share one host without a
// fresh start, so each row has to set both the unit and the decimals.
TEST_F(TerranelDialogTest, TheWorkingUnitHintNamesAUnitOtherThanMetresWithThreeDecimals)
{
    struct UnitCase {
        std::int32_t unit;
        std::int16_t decimals;
        const char* hint; // empty: no hint shown
    };
    // Both halves of the recommendation matter: meter with 1 decimal still gets the hint, and
    // meter with 3 doesn't. The number 42 covers a unit the dialog has no name for, which it calls
    // just "unit".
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
                     // Items 34 and 35 have no name in the Item list. 35 holds the hint's text and
                     // 34 belongs to it, so the two must appear and disappear together.
                     EXPECT_EQ(At(d, 35).visible, *c.hint != '\0') << c.unit;
                     EXPECT_EQ(At(d, 34).visible, *c.hint != '\0') << c.unit;
                     if (*c.hint != '\0') {
                         EXPECT_EQ(Text(d, 35), c.hint);
                     }
                 },
                 CloseIt()});
    }
}

// Survey Point placement fills the offset fields from the project. The values keep their sign,
// unlike a picked origin, and are turned by 90 degrees less Project North to get back to the
// survey's own axes.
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
    // For Project North 100 the turn is 90 - 100 = -10 degrees, so (100, 0) becomes (100 cos 10,
    // -100 sin 10) = (98.481, -17.365). The elevation isn't touched by the turn.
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
    // One file serves all cases, because StartAfresh resets the host and removes the settings file
    // but leaves the surveys folder alone.
    const std::string path = Survey("site.dxf", SmallSurvey());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        PlaceSurveyPoint(c.north, c.easting, c.northing, c.elevation);
        // This has to follow StartAfresh, which resets the host, and come before Run, so that the
        // read already fails when the placement is clicked.
        if (!c.readable)
            HostSim::TheHost().record.FailCall("GetGeoLocation", APIERR_GENERAL);
        Run(path, {[&](TerranelDialog& d) {
                       EXPECT_EQ(DGHost::Click(d, kSurveyPoint), "");
                       EXPECT_EQ(Text(d, kOffsetX), c.x);
                       EXPECT_EQ(Text(d, kOffsetY), c.y);
                       EXPECT_EQ(Text(d, kOffsetZ), c.z);
                       // With this placement the fields show what the project holds and can't be
                       // typed in.
                       EXPECT_FALSE(At(d, kOffsetX).enabled);
                       EXPECT_EQ(Text(d, kPlacementHint), c.hint);
                       // Without a readable Survey Point there is no offset to place the mesh
                       // with, so Generate goes off and the message card turns to an error that
                       // names the other two placements.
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
                       // The error must go away with the placement that caused it. In the
                       // unreadable case nothing has been done to make the point readable again.
                       EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
                       EXPECT_TRUE(At(d, kGenerate).enabled);
                   },
                   CloseIt()});
    }
}

// Automatic and Offset write a new Survey Point, so they ask first; Survey Point placement keeps
// the existing one and must not ask. The column `made` says both whether Run ends with Accept and
// whether a mesh exists afterwards.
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
    // The alert tells the Survey Point in turned-back values as well. At Project North 80 the turn
    // is +10 degrees, so (500, 600) reads as 500 cos 10 - 600 sin 10 = 388.215 and 500 sin 10 +
    // 600 cos 10 = 677.709. At 90 the values stay as they are.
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
        // The answers are button numbers counted from 1: "1" is Continue and "2" is Cancel, in the
        // order of the buttons checked below. The answer must be queued before Run, as the alert
        // comes up inside the click on Generate.
        if (*c.answer != '\0')
            HostSim::TheHost().QueueAnswer("alert", c.answer);
        std::vector<Step> steps = {[&](TerranelDialog& d) {
            EXPECT_EQ(DGHost::Click(d, c.placement), "");
            EXPECT_TRUE(At(d, kGenerate).enabled) << d.MessageTextUtf8();
            EXPECT_EQ(DGHost::Click(d, kGenerate), "");
        }};
        // A cancelled alert returns to the dialog, which needs a further step to close it. A mesh
        // made closes the dialog by itself with Accept, so no step may follow there.
        if (!c.made)
            steps.push_back([](TerranelDialog& d) {
                EXPECT_TRUE(d.IsRunning());
                EXPECT_EQ(DGHost::Click(d, kClose), "");
            });
        EXPECT_EQ(Run(path, steps), c.made);
        if (*c.title == '\0') {
            EXPECT_TRUE(DGHost::Alerts().empty());
        } else {
            // One alert is expected even when the terrain is turned as well: both warnings share
            // it. The count is asserted, not just expected, because the lines below index the
            // first record.
            ASSERT_EQ(DGHost::Alerts().size(), 1u);
            EXPECT_EQ(DGHost::Alerts()[0].largeText, c.title);
            EXPECT_EQ(DGHost::Alerts()[0].smallText, c.body);
            EXPECT_EQ(DGHost::Alerts()[0].buttons, (std::vector<std::string>{"Continue", "Cancel"}));
        }
        // Cancelling must leave the project without a mesh, not just keep the dialog open.
        EXPECT_EQ(HostSim::TheHost().project.meshes.size(), c.made ? 1u : 0u);
    }
}

// Distance is judged after the placement has been applied, so the same survey at 150 km is refused
// with a zero Survey Point but accepted once Automatic or a typed offset brings it near.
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
    // The advice names just the axis that is too far: at (150000, 2000) the 2 km in Y passes. When
    // turned, X is 150010 cos 10 + 2010 sin 10 = 148.08 km and mixes both file values, so both are
    // named. The Survey Point advice is the box's center negated: -(150000 + 5) and -(2000 + 5).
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
                           // The offset is typed after Offset is clicked, since the fields can't
                           // be edited under Survey Point placement.
                           Type(d, kOffsetX, c.offsetX);
                       }
                       ExpectMessage(d, c.kind, c.message);
                       // Too great a distance is an error that blocks Generate, unlike the
                       // warnings for swapped axes and flat surveys.
                       EXPECT_EQ(At(d, kGenerate).enabled, c.kind == MessageKind::Done);
                   },
                   CloseIt()});
    }
    // Automatic shows where the survey goes.
    const std::string path = Survey("far.dxf", SurveyAt(150000, 2000));
    // No placement is clicked and nothing is reset here, so this run starts from whatever the
    // table's last row, Automatic at Project North 90, left in the host and the settings. A
    // different last row could change what it sees.
    Run(path, {[](TerranelDialog& d) {
                   EXPECT_EQ(Text(d, kOffsetX), "-150005.000");
                   EXPECT_EQ(Text(d, kOffsetY), "-2005.000");
                   // The values are the negated mean of the seven points. In height that is (10 +
                   // 11 + 12 + 11.5 + 13 + 12 + 12.5) / 7 = 82 / 7 = 11.714.
                   EXPECT_EQ(Text(d, kOffsetZ), "-11.714");
                   EXPECT_EQ(Text(d, kPlacementHint),
                             "The survey is about 150 km from the origin, so it is moved next to it (values above).");
               },
               CloseIt()});
}

// These messages are advice: the dialog can't know that the input is wrong, so the card shows a
// warning while Generate stays available.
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
    // The rows below keep a plain pointer into this string, so it must be declared before them and
    // outlive the loop.
    const std::string flat = "Every point left is at the same height, 12.50 m, so the mesh will be flat. Check that "
                             "the selected layers carry the survey\xE2\x80\x99s heights.";
    // With the offset (-6500, -1500), the survey at (2000, 7000) lands at (-4500, 5500), about 7.1
    // km away. With the axes swapped it lands at (500, 500), about 0.7 km away. The second row
    // mirrors this with the swap already on, so the advice must be to turn it off.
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
        // The Survey Point holds the same numbers as the typed offsets, so the Survey Point row
        // meets the same 7.1 and 0.7 km and differs just in the advice.
        PlaceSurveyPoint(90, -6500, -1500, 0);
        const std::string path = Survey("survey.dxf", c.dxf);
        Run(path, {[&](TerranelDialog& d) {
                       if (c.swap) {
                           EXPECT_EQ(DGHost::Click(d, kSwapXY), "");
                       }
                       if (!c.ignoreZeroZ) {
                           // A click flips the box, so the table counts on Ignore Zero Z being on
                           // after a fresh start. Turned off, it keeps the five points at height
                           // 0, which get the Ready text instead of the flat warning.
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

// A refused mesh must leave no trace but the message, and the user must be able to try again in
// the same dialog.
TEST_F(TerranelDialogTest, AMeshTheHostRefusesIsReportedAndTheDialogStaysOpen)
{
    struct Case {
        const char* call;
        GSErrCode code;
        const char* message;
    };
    // The two rows fail at different depths: creating the element, and the undoable command as a
    // whole. The first code has a known reason to add to the message; the second is told by its
    // number alone.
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
                                       // The failure is set once the dialog is already open, so
                                       // that it meets the click on Generate and not the opening.
                                       HostSim::TheHost().record.FailCall(c.call, c.code);
                                       EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                                       EXPECT_EQ(d.ShownMessageKind(), MessageKind::Error);
                                       EXPECT_EQ(d.MessageTextUtf8(), c.message);
                                       EXPECT_TRUE(At(d, kGenerate).enabled);
                                       // The message goes to the host's report as well as to the
                                       // card, marked as an error of Terranel.
                                       EXPECT_THAT(HostSim::TheHost().ReportText(),
                                                   HasSubstr(std::string("Terranel ERROR: ") + c.message));
                                       EXPECT_TRUE(HostSim::TheHost().project.meshes.empty());
                                       // The fresh start cleared the last result, so a zero here
                                       // shows that the failed try wasn't recorded as a mesh made.
                                       EXPECT_EQ(Settings().lastResult.made, 0);
                                   },
                                   [&](TerranelDialog& d) {
                                       EXPECT_TRUE(d.IsRunning());
                                       // A change of choice forgets the failure; the next try succeeds.
                                       EXPECT_EQ(DGHost::Click(d, kOffset), "");
                                       // The host's failure is still set at this point and is
                                       // cleared on the next line, so it's the click on Offset
                                       // alone that takes the error off the card.
                                       EXPECT_EQ(d.ShownMessageKind(), MessageKind::Done) << d.MessageTextUtf8();
                                       HostSim::TheHost().record.ClearFailures();
                                       EXPECT_EQ(DGHost::Click(d, kGenerate), "");
                                   }},
                                  &result);
        EXPECT_TRUE(accepted);
        EXPECT_FALSE(result.empty());
        // Exactly one mesh after two clicks on Generate: the refused try added nothing, and the
        // second made its mesh and closed the dialog with Accept.
        EXPECT_EQ(HostSim::TheHost().project.meshes.size(), 1u);
    }
}

} // namespace
} // namespace TRN
