// The fit of the survey into the Top view and back: the room the survey gets
// in the pane, flat and single-point surveys, zoom and clicked centre, and the
// panes where no fit exists.
#include "terranel/TopViewFit.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/ViewTransform.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

TRN::PreviewModel ModelOf(std::vector<TRN::MeshPoint> points, std::vector<TRN::MeshPoint> removed = {})
{
    TRN::PreviewModel model;
    model.hasData = true;
    model.points = std::move(points);
    model.removedPoints = std::move(removed);
    return model;
}

TEST(ViewTransformTest, FitTransformTakesTheTighterAxisAndTreatsNoExtentAsAMicrometre)
{
    struct Case {
        double minX, maxX, minY, maxY, left, top, right, bottom;
        double scale, centreX, centreY, paneX, paneY;
    };
    const Case cases[] = {
        {0, 10, 0, 20, 0, 0, 100, 100, 5, 5, 10, 50, 50},      // y decides
        {0, 40, 0, 10, 0, 0, 100, 100, 2.5, 20, 5, 50, 50},    // x decides
        {-5, 5, 3, 3, 16, 30, 384, 272, 36.8, 0, 3, 200, 151}, // no y extent: x decides
        {7, 7, 9, 9, 0, 0, 10, 20, 1e7, 7, 9, 5, 10},          // a single point
    };
    for (const Case& c : cases) {
        const TRN::ViewTransform t =
            TRN::FitTransform(c.minX, c.maxX, c.minY, c.maxY, c.left, c.top, c.right, c.bottom);
        EXPECT_DOUBLE_EQ(t.scale, c.scale);
        EXPECT_DOUBLE_EQ(t.centreX, c.centreX);
        EXPECT_DOUBLE_EQ(t.centreY, c.centreY);
        EXPECT_DOUBLE_EQ(t.paneX, c.paneX);
        EXPECT_DOUBLE_EQ(t.paneY, c.paneY);
    }
}

TEST(ViewTransformTest, PanePositionsAreSinglePrecisionWithYDownwards)
{
    const TRN::ViewTransform t{500000.0, 300000.0, 200, 151, 3.0};
    const TRN::PanePoint p = TRN::ToPane(t, 500010.0, 300000.1);
    EXPECT_EQ(p.x, 230.0f);
    EXPECT_EQ(p.y, static_cast<float>(151 - 0.1 * 3.0 + 0.0));
    const std::optional<TRN::PlanePosition> back = TRN::FromPane(t, 230, 121);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->x, 500010.0);
    EXPECT_DOUBLE_EQ(back->y, 300010.0);

    // without a positive scale there is no way back
    for (const double scale : {0.0, -2.0, std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(TRN::FromPane({0, 0, 10, 10, scale}, 3, 4)) << scale;
}

TEST(TopViewFitTest, SurveyFillsThePaneInsideItsMargins)
{
    const TRN::PreviewViewState view;
    // one east–west line: the y extent counts as 1e-6 m, so x decides
    const TRN::PreviewModel line = ModelOf({{0, 5, 1, 0}, {50, 5, 2, 0}, {100, 5, 3, 0}});
    const std::optional<TRN::ViewTransform> t = TRN::FitTopView(line, view, 400, 300);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->paneX, 200);
    EXPECT_DOUBLE_EQ(t->paneY, 151);
    EXPECT_DOUBLE_EQ(t->scale, 368.0 / 100.0);
    EXPECT_EQ(TRN::ToPane(*t, 0, 5).x, 16.0f);
    EXPECT_EQ(TRN::ToPane(*t, 100, 5).x, 384.0f);
    EXPECT_EQ(TRN::ToPane(*t, 50, 5).y, 151.0f);

    // a single point sits at the pane's centre at a very large scale
    const TRN::PreviewModel single = ModelOf({{12.5, -7.25, 3, 0}});
    const std::optional<TRN::ViewTransform> s = TRN::FitTopView(single, view, 400, 300);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->scale, 242.0 / 1e-6);
    const TRN::PanePoint centre = TRN::ToPane(*s, 12.5, -7.25);
    EXPECT_EQ(centre.x, 200.0f);
    EXPECT_EQ(centre.y, 151.0f);
}

TEST(TopViewFitTest, ZoomMultipliesTheScaleAndAClickedCentreReplacesTheMiddle)
{
    const TRN::PreviewModel model = ModelOf({{0, 0, 0, 0}, {100, 50, 0, 0}});
    TRN::PreviewViewState view;
    const double base = TRN::FitTopView(model, view, 400, 300)->scale;
    view.topZoom = 4;
    const std::optional<TRN::ViewTransform> zoomed = TRN::FitTopView(model, view, 400, 300);
    ASSERT_TRUE(zoomed);
    EXPECT_DOUBLE_EQ(zoomed->scale, base * 4);
    EXPECT_DOUBLE_EQ(zoomed->centreX, 50);
    EXPECT_DOUBLE_EQ(zoomed->centreY, 25);

    view.topCentred = true;
    view.topCentreX = 80;
    view.topCentreY = 10;
    const std::optional<TRN::ViewTransform> centred = TRN::FitTopView(model, view, 400, 300);
    ASSERT_TRUE(centred);
    EXPECT_DOUBLE_EQ(centred->centreX, 80);
    EXPECT_DOUBLE_EQ(centred->centreY, 10);
    EXPECT_DOUBLE_EQ(centred->scale, base * 4);

    // a click back on the pane lands where it was drawn
    const TRN::PanePoint p = TRN::ToPane(*centred, 90, 20);
    const std::optional<TRN::PlanePosition> back = TRN::TopViewToSurvey(model, view, 400, 300, p.x, p.y);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, 90, 1e-4);
    EXPECT_NEAR(back->y, 20, 1e-4);
}

TEST(TopViewFitTest, DroppedPointsAloneAreFittedAndNothingAtAllIsNoFit)
{
    const TRN::PreviewViewState view;
    const TRN::PreviewModel dropped = ModelOf({}, {{10, 10, 0, 0}, {30, 20, 0, 0}});
    const std::optional<TRN::ViewTransform> t = TRN::FitTopView(dropped, view, 400, 300);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->centreX, 20);
    EXPECT_DOUBLE_EQ(t->centreY, 15);

    const TRN::PreviewModel empty = ModelOf({});
    EXPECT_FALSE(TRN::FitTopView(empty, view, 400, 300));
    EXPECT_FALSE(TRN::TopViewToSurvey(empty, view, 400, 300, 200, 150));

    TRN::PreviewModel notLoaded = ModelOf({{1, 2, 3, 0}});
    notLoaded.hasData = false;
    EXPECT_FALSE(TRN::TopViewToSurvey(notLoaded, view, 400, 300, 200, 150));

    // a pane no wider than its margins has no scale to go back through
    const TRN::PreviewModel model = ModelOf({{0, 0, 0, 0}, {10, 10, 0, 0}});
    EXPECT_FALSE(TRN::TopViewToSurvey(model, view, 32, 300, 16, 150));
    EXPECT_FALSE(TRN::TopViewToSurvey(model, view, 20, 300, 10, 150));
}

} // namespace
