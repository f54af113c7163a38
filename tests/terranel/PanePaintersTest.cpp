// The pane pieces both previews draw, against the drawing recorder: the frame
// and title, the centred message, the lit layer's label and when it is left
// out, the north arrow, markers on their halo and closed rings.
#include "terranel/PanePainters.hpp"
#include "terranel/PreviewModel.hpp"

#include "shell/kit/Painters.hpp"
#include "tests/shell/DrawRecorder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TestSupport::DrawRecorder;

// Each expected list is exact and in order, so a painter that adds, drops or reorders a single
// drawing call fails here. One recorder serves the whole test and collects every call, which is
// why it is cleared between painters.
TEST(PanePaintersTest, FrameMessageAndLitLayerLabel)
{
    DrawRecorder recorder;
    NewDisplay::NativeContext context{recorder};
    const TRN::PreviewTheme dark(true);
    // The background fill comes first, then the outline, then the title, so nothing covers the
    // text. The outline runs half a pixel inside the pane, from 0.5 to 199.5 across, and the
    // fill's second recorded point lies one pixel below the bottom edge, 101 for a height of 100.
    TRN::DrawPaneFrame(context, 200, 100, dark, "3D view");
    EXPECT_THAT(recorder.calls,
                ElementsAre("polygon 0,0 0,101 #1E1E1E #1E1E1E", "move 0,0", "line 200,0", "line 200,100", "line 0,100",
                            "line 0,0", "end", "colour #444444", "width 1", "move 0.5,0.5", "line 199.5,0.5",
                            "line 199.5,99.5", "line 0.5,99.5", "line 0.5,0.5", "colour #B4B4B4",
                            "text '3D view' 10,18 11 bold"));

    recorder.calls.clear();
    TRN::DrawPaneMessage(context, 200, 100, dark, "Nothing is selected.");
    // The text is measured with the font the painter is expected to use, so the expected left edge
    // (200 - w) / 2 holds whatever the width comes to.
    const double w = UiKit::TextWidth("Nothing is selected.", TRN::PaneMessageFont());
    EXPECT_THAT(recorder.calls, ElementsAre("colour #8A8A8A", "text 'Nothing is selected.' " +
                                                                  DrawRecorder::Num((200 - w) / 2) + ",54 12"));

    TRN::PreviewModel model;
    model.layerNames = {"Ground", "A layer without a colour entry"};
    // Two names but one colour index: layer 1 has a name and no colour, and its label must still
    // appear, with #E6E6E6 for its swatch.
    model.layerColourIndex = {1};
    const double title = UiKit::TextWidth("Top view", TRN::PaneTitleFont());
    recorder.calls.clear();
    TRN::DrawLitLayerLabel(context, dark, model, 1, "Top view", 400);
    EXPECT_EQ(recorder.calls.front(), "polygon " + DrawRecorder::Num(title + 22) + ",9 " +
                                          DrawRecorder::Num(title + 22) + ",18 #E6E6E6 #E6E6E6");
    EXPECT_EQ(recorder.calls.back(),
              "text 'A layer without a colour entry' " + DrawRecorder::Num(title + 34) + ",18 11");

    // The label's text starts at title + 34 and needs at least 30 pixels up to the right limit.
    // With 29.9 nothing is drawn, not even the swatch; with exactly 30 the label appears.
    for (const double rightLimit : {title + 34 + 29.9, title + 34 + 30}) {
        recorder.calls.clear();
        TRN::DrawLitLayerLabel(context, dark, model, 0, "Top view", rightLimit);
        EXPECT_EQ(recorder.calls.empty(), rightLimit < title + 64) << rightLimit;
    }
    recorder.calls.clear();
    // Index 2 is past the two names and -1 lights no layer. Neither call may draw, so one check
    // after both is enough.
    TRN::DrawLitLayerLabel(context, dark, model, 2, "Top view", 400);
    TRN::DrawLitLayerLabel(context, dark, model, -1, "Top view", 400);
    EXPECT_THAT(recorder.calls, IsEmpty());
}

TEST(PanePaintersTest, NorthArrowPointsAlongTheSurveyDirection)
{
    DrawRecorder recorder;
    NewDisplay::NativeContext context{recorder};
    const TRN::PreviewTheme light(false);
    // The direction (0, 2) is not of unit length, yet the tip sits 9 pixels from the centre: 23 -
    // 9 = 14. Only the direction counts, and its y points up while pane y grows downwards.
    TRN::DrawNorthArrow(context, light, 100, 23, 0, 2);
    EXPECT_THAT(recorder.Starting("move"), ElementsAre("move 100,14"));
    EXPECT_THAT(recorder.Starting("line"), ElementsAre("line 105,29", "line 100,26", "line 95,29", "line 100,14"));
    EXPECT_EQ(recorder.calls.back(), "text 'N' 80,27 10 bold");

    recorder.calls.clear();
    TRN::DrawNorthArrow(context, light, 100, 23, 1, 0); // north to the east of the pane
    EXPECT_THAT(recorder.Starting("move"), ElementsAre("move 109,23"));

    recorder.calls.clear();
    // A zero vector has no direction to scale, so the arrow and its letter are both left out.
    TRN::DrawNorthArrow(context, light, 100, 23, 0, 0);
    EXPECT_THAT(recorder.calls, IsEmpty());
}

TEST(PanePaintersTest, MarkersSitOnAHaloAndRingsCloseOrStayAway)
{
    DrawRecorder recorder;
    NewDisplay::NativeContext context{recorder};
    const TRN::Rgba halo{250, 250, 250};
    // The whole marker is drawn twice, first in the halo colour with width 3 and a square reaching
    // 2.25 pixels from the centre, then in its own colour with width 1.25 and a square reaching
    // 1.25. The other order would bury the marker under its halo.
    TRN::DrawPointMarkers(context, {{10, 20, {255, 0, 0}}}, halo, false);
    EXPECT_THAT(recorder.calls,
                ElementsAre("colour #FAFAFA", "width 3", "move 6.5,20", "line 13.5,20", "move 10,16.5", "line 10,23.5",
                            "polygon 7.75,17.75 7.75,23.25 #FAFAFA #FAFAFA", "move 7.75,17.75", "line 12.25,17.75",
                            "line 12.25,22.25", "line 7.75,22.25", "line 7.75,17.75", "end", "width 1.25",
                            "colour #FF0000", "move 6.5,20", "line 13.5,20", "move 10,16.5", "line 10,23.5",
                            "polygon 8.75,18.75 8.75,22.25 #FF0000 #FF0000", "move 8.75,18.75", "line 11.25,18.75",
                            "line 11.25,21.25", "line 8.75,21.25", "line 8.75,18.75", "end"));

    recorder.calls.clear();
    const std::vector<TRN::PanePoint> positions = {{0, 0}, {10, 0}, {10, 10}};
    // The ring returns to its first point by itself, so the indices do not repeat it. No colour or
    // width is recorded, which leaves both to the caller.
    TRN::DrawRing(context, positions, {0, 1, 2});
    EXPECT_THAT(recorder.calls, ElementsAre("move 0,0", "line 10,0", "line 10,10", "line 0,0"));
    recorder.calls.clear();
    // With three positions the valid indices are 0 to 2. One bad index drops the whole ring, and
    // since not even the opening move is recorded, the indices have to be checked before drawing
    // starts.
    TRN::DrawRing(context, positions, {0, 1, 3});
    TRN::DrawRing(context, positions, {0, -1, 2});
    TRN::DrawRing(context, positions, {});
    EXPECT_THAT(recorder.calls, IsEmpty());
}

} // namespace
