// Picking in the previews: the squared distance to a segment, the order of
// points, level-line segments and dropped points, the layer filter, ties, and
// the radii the Top view uses by zoom and for Pick origin.
#include "terranel/Picking.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/TopViewFit.hpp"

#include <gtest/gtest.h>

namespace {

using TRN::PickKind;
using TRN::PickResult;

// Survey metres are pane pixels, y upwards: pane (x, y) is survey (x, −y).
const TRN::ViewTransform kIdentity{0, 0, 0, 0, 1};

TRN::MeshPoint At(double paneX, double paneY, int layer)
{
    return {paneX, -paneY, 0, layer};
}

void ExpectPick(const PickResult& r, PickKind kind, int layer, int index)
{
    EXPECT_EQ(r.kind, kind);
    EXPECT_EQ(r.layer, layer);
    EXPECT_EQ(r.index, index);
}

TEST(SegmentDistanceTest, ProjectsOntoTheSegmentAndClampsToItsEnds)
{
    struct Case {
        double px, py, ax, ay, bx, by, d2;
    };
    const Case cases[] = {
        {0, 1, -1, 0, 1, 0, 1}, // above the middle
        {3, 0, 0, 0, 1, 0, 4},  // beyond B
        {-2, 2, 0, 0, 1, 0, 8}, // before A
        {1, 1, 0, 0, 2, 2, 0},  // on the segment
        {3, 4, 0, 0, 0, 0, 25}, // A = B: the distance to A
        {0.5, 0, 0, 1, 1, 0, 0.125},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TRN::SegmentDistance2(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.d2)
            << c.px << "," << c.py << " to " << c.ax << "," << c.ay << "–" << c.bx << "," << c.by;
}

TEST(PickTopViewTest, NearestPointWinsWithTiesToTheEarlierAndTheRadiusExcluded)
{
    TRN::PreviewModel model;
    model.points = {At(10, 10, 0), At(14, 10, 1), At(12, 14, 2), At(30, 30, 0)};
    const TRN::PickOptions options; // 6 and 4 pixels, everything, every layer
    ExpectPick(TRN::PickTopView(model, 13, 10, options, kIdentity), PickKind::Point, 1, 1);
    ExpectPick(TRN::PickTopView(model, 12, 10, options, kIdentity), PickKind::Point, 0, 0);  // a tie
    ExpectPick(TRN::PickTopView(model, 36, 30, options, kIdentity), PickKind::None, -1, -1); // exactly 6 px
    ExpectPick(TRN::PickTopView(model, 35.9, 30, options, kIdentity), PickKind::Point, 0, 3);
}

TEST(PickTopViewTest, LayerFilterAdmitsOneLayerOrOnlyPointsWithoutOne)
{
    TRN::PreviewModel model;
    model.points = {At(10, 10, 2), At(11, 10, -1), At(12, 10, 5)};
    TRN::PickOptions options;
    options.includeSegments = false;
    options.includeRemoved = false;
    struct Case {
        int filter;
        PickKind kind;
        int layer, index;
    };
    const Case cases[] = {
        {-2, PickKind::Point, 2, 0}, {-7, PickKind::Point, 2, 0}, {-1, PickKind::Point, -1, 1},
        {5, PickKind::Point, 5, 2},  {3, PickKind::None, -1, -1},
    };
    for (const Case& c : cases) {
        options.layerFilter = c.filter;
        ExpectPick(TRN::PickTopView(model, 10, 10, options, kIdentity), c.kind, c.layer, c.index);
    }
}

TEST(PickTopViewTest, SegmentsOnlyWithoutAPointAndDroppedPointsOnlyWithoutEither)
{
    TRN::PreviewModel model;
    model.points = {At(100, 100, 0)};
    model.levelLines = {{}, {At(0, 0, 3), At(50, 0, 4), At(50, 50, 5)}, {At(0, 2, 6), At(50, 2, 6)}};
    model.removedPoints = {At(48, 20, 7), At(52, 21, 8)};
    const TRN::PickOptions options;

    // the point wins although the line is nearer
    model.points.push_back(At(20, 4, 1));
    ExpectPick(TRN::PickTopView(model, 20, 1, options, kIdentity), PickKind::Point, 1, 1);
    model.points.pop_back();

    // nearest segment; its layer is the one of its second point
    ExpectPick(TRN::PickTopView(model, 20, 0.5, options, kIdentity), PickKind::Segment, 4, 1);
    ExpectPick(TRN::PickTopView(model, 20, 1.8, options, kIdentity), PickKind::Segment, 6, 2);
    ExpectPick(TRN::PickTopView(model, 53, 30, options, kIdentity), PickKind::Segment, 5, 1);
    // a segment inside its 4 pixels beats a dropped point
    ExpectPick(TRN::PickTopView(model, 49, 21, options, kIdentity), PickKind::Segment, 5, 1);
    // away from every line: the nearest dropped point
    ExpectPick(TRN::PickTopView(model, 56, 21, options, kIdentity), PickKind::RemovedPoint, 8, 1);

    TRN::PickOptions pointsOnly = options;
    pointsOnly.includeSegments = false;
    pointsOnly.includeRemoved = false;
    ExpectPick(TRN::PickTopView(model, 20, 0.5, pointsOnly, kIdentity), PickKind::None, -1, -1);
    ExpectPick(TRN::PickTopView(model, 56, 21, pointsOnly, kIdentity), PickKind::None, -1, -1);
}

class PickTopViewAtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.hasData = true;
        model.points = {{0, 0, 0, 0}, {100, 0, 0, 1}, {0, 60, 0, 2}, {100, 60, 0, 3}};
        model.levelLines = {{{20, 30, 0, 4}, {80, 30, 0, 4}}};
        model.removedPoints = {{50, 10, 0, 5}};
    }
    // The pane position of a survey position in the 400 × 300 pane.
    TRN::PanePoint Pane(double x, double y) const { return TRN::ToPane(*TRN::FitTopView(model, view, 400, 300), x, y); }
    PickResult Pick(double px, double py, bool forPickOrigin) const
    {
        return TRN::PickTopViewAt(model, view, 400, 300, px, py, forPickOrigin);
    }

    TRN::PreviewModel model;
    TRN::PreviewViewState view;
};

TEST_F(PickTopViewAtTest, RadiiShrinkWhenZoomedIn)
{
    struct Case {
        double zoom;
        double pointOffset;   // pixels right of point 1
        double segmentOffset; // pixels below the level line's middle
        PickKind point, segment;
    };
    const Case cases[] = {
        {1, 5, 3, PickKind::Point, PickKind::Segment},
        {2, 5, 3, PickKind::None, PickKind::None},
        {2, 2.5, 1.5, PickKind::Point, PickKind::Segment},
        {32, 2.9, 1.9, PickKind::Point, PickKind::Segment},
    };
    for (const Case& c : cases) {
        view.topZoom = c.zoom;
        view.topCentred = true;
        view.topCentreX = 50;
        view.topCentreY = 30;
        const TRN::PanePoint p = Pane(100, 0);
        EXPECT_EQ(Pick(p.x + c.pointOffset, p.y, false).kind, c.point) << c.zoom;
        const TRN::PanePoint m = Pane(50, 30);
        EXPECT_EQ(Pick(m.x, m.y + c.segmentOffset, false).kind, c.segment) << c.zoom;
    }
}

TEST_F(PickTopViewAtTest, PickOriginKeepsSixPixelsAndHitsOnlyPoints)
{
    view.topZoom = 2;
    const TRN::PanePoint p = Pane(0, 60);
    ExpectPick(Pick(p.x, p.y + 5, true), PickKind::Point, 2, 2);
    ExpectPick(Pick(p.x, p.y + 5, false), PickKind::None, -1, -1);

    view.topZoom = 1;
    const TRN::PanePoint m = Pane(50, 30);
    EXPECT_EQ(Pick(m.x, m.y + 1, false).kind, PickKind::Segment);
    EXPECT_EQ(Pick(m.x, m.y + 1, true).kind, PickKind::None);
    const TRN::PanePoint r = Pane(50, 10);
    ExpectPick(Pick(r.x + 1, r.y, false), PickKind::RemovedPoint, 5, 0);
    EXPECT_EQ(Pick(r.x + 1, r.y, true).kind, PickKind::None);
}

TEST_F(PickTopViewAtTest, NoDataOrNothingToFitIsAMiss)
{
    const TRN::PanePoint p = Pane(0, 0);
    model.hasData = false;
    ExpectPick(Pick(p.x, p.y, false), PickKind::None, -1, -1);
    model.hasData = true;
    model.points.clear();
    model.removedPoints.clear();
    ExpectPick(Pick(p.x, p.y, false), PickKind::None, -1, -1);
}

} // namespace
