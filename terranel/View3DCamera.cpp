/*
 * Turns survey points into a slanted parallel picture and supplies the height bands, greys and
 * label that go with it. FitView3D derives the camera from the points and the view state, projects
 * each point through ProjectToPlane and fits the projected box into the pane; ToPane3D repeats
 * that path for one point, and View3DToPlane runs its last step backwards. Nothing is kept between
 * calls, so drawing and hit tests have to use the same fit to agree.
 */
#include "terranel/View3DCamera.hpp"

#include "terranel/CoordinateText.hpp"
#include "terranel/MeshPoint.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TRN {

namespace {

constexpr double kSin30 = 0.5;
constexpr double kCos30 = 0.8660254037844386;

} // namespace

// At azimuth 180 the sine is 0 and the cosine -1, so u is dx and v is dy * 0.5 plus the stretched
// height * 0.866: east runs right and north runs up.
PlanePosition ProjectToPlane(const Camera3D& camera, double x, double y, double z)
{
    const double dx = x - camera.centreX;
    const double dy = y - camera.centreY;
    const double dz = z - camera.centreZ;
    const double s = camera.sinAzimuth;
    const double c = camera.cosAzimuth;
    return {dy * s - dx * c, -(dx * s + dy * c) * kSin30 + dz * camera.zExaggeration * kCos30};
}

// Measures along the axis at right angles to the plane of ProjectToPlane, with the same stretch,
// so two points drawn at one spot can still be ordered by depth.
double Nearness(const Camera3D& camera, double x, double y, double z)
{
    const double dx = x - camera.centreX;
    const double dy = y - camera.centreY;
    const double dz = z - camera.centreZ;
    return (dx * camera.sinAzimuth + dy * camera.cosAzimuth) * kCos30 + dz * camera.zExaggeration * kSin30;
}

int AzimuthDegrees(std::int32_t step)
{
    // The remainder keeps the sign of step, hence the added 12: -1 gives 11 and a bearing of 150,
    // while 13 gives 1 and 210.
    const int k = ((step % 12) + 12) % 12;
    return (k * 30 + 180) % 360;
}

std::optional<View3DFit> FitView3D(const PreviewModel& model, const PreviewViewState& view, double width, double height)
{
    const std::vector<MeshPoint>& points = model.points;
    if (points.size() < 3)
        return std::nullopt;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY, minZ = points[0].z, maxZ = minZ;
    for (const MeshPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    View3DFit fit;
    Camera3D& camera = fit.camera;
    camera.centreX = (minX + maxX) / 2;
    camera.centreY = (minY + maxY) / 2;
    camera.centreZ = (minZ + maxZ) / 2;
    if (view.zScale > 0) {
        camera.zExaggeration = view.zScale;
    } else {
        const double extent = std::max(maxX - minX, maxY - minY);
        const double relief = maxZ - minZ;
        // With an extent of 100 a relief of 2 is stretched 20 times; a relief of 80 would give 0.5
        // and is held at 1. Level data skips the division.
        camera.zExaggeration = relief > 0 && extent > 0 ? std::max(1.0, 0.4 * extent / relief) : 1.0;
    }
    const double azimuth = AzimuthDegrees(view.azimuthStep) * std::numbers::pi / 180.0;
    camera.sinAzimuth = std::sin(azimuth);
    camera.cosAzimuth = std::cos(azimuth);

    const PlanePosition first = ProjectToPlane(camera, points[0].x, points[0].y, points[0].z);
    double minU = first.x, maxU = first.x, minV = first.y, maxV = first.y;
    for (const MeshPoint& p : points) {
        const PlanePosition q = ProjectToPlane(camera, p.x, p.y, p.z);
        minU = std::min(minU, q.x);
        maxU = std::max(maxU, q.x);
        minV = std::min(minV, q.y);
        maxV = std::max(maxV, q.y);
    }
    fit.transform = FitTransform(minU, maxU, minV, maxV, 16, 30, width - 16, height - 26);
    // The zoom comes after the fit, and a chosen centre replaces only the plane position, so it
    // lands in the middle of the area inside the margins.
    fit.transform.scale *= view.view3dZoom;
    if (view.view3dCentred) {
        fit.transform.centreX = view.view3dCentreX;
        fit.transform.centreY = view.view3dCentreY;
    }
    return fit;
}

PanePoint ToPane3D(const View3DFit& fit, const MeshPoint& p)
{
    const PlanePosition q = ProjectToPlane(fit.camera, p.x, p.y, p.z);
    return ToPane(fit.transform, q.x, q.y);
}

std::optional<PlanePosition> View3DToPlane(const PreviewModel& model, const PreviewViewState& view, double width,
                                           double height, double px, double py)
{
    if (!model.hasData)
        return std::nullopt;
    const std::optional<View3DFit> fit = FitView3D(model, view, width, height);
    if (!fit)
        return std::nullopt;
    return FromPane(fit->transform, px, py);
}

HeightRange RobustHeightRange(const std::vector<MeshPoint>& points)
{
    if (points.empty())
        return {};
    std::vector<double> z;
    z.reserve(points.size());
    for (const MeshPoint& p : points)
        z.push_back(p.z);
    std::sort(z.begin(), z.end());
    // Below 100 points k is 0 and nothing is left out; 250 points drop two at each end.
    const std::size_t k = z.size() / 100;
    return {z[k], z[z.size() - 1 - k]};
}

int HeightBand(const HeightRange& range, double z)
{
    const double span = range.high - range.low;
    if (span < 1e-9)
        return 3;
    const double t = (z - range.low) / span * 7;
    if (!(t > 0)) // below the range, or not a number
        return 0;
    // Range 0 to 14, height 5: t is 2.5, so band 2. The cap before the cast puts 14 itself, and
    // whatever lies above, in band 6.
    return static_cast<int>(std::min(t, 6.0));
}

Rgba ShadedGrey(const MeshPoint& a, const MeshPoint& b, const MeshPoint& c, double zExaggeration, bool dark)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = (b.z - a.z) * zExaggeration;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = (c.z - a.z) * zExaggeration;
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The light direction has length 1. A level triangle gets 0.707, which makes grey 165 in dark
    // and 215 in light; one without area, or turned away, keeps the floor of 0.3.
    const double light = length > 0 ? std::max(0.0, (-0.5 * nx + 0.5 * ny + 0.7071067811865476 * nz) / length) : 0.0;
    const double t = 0.3 + 0.7 * light;
    const double level = dark ? 30 + 170 * t : 120 + 120 * t;
    const auto grey = static_cast<std::uint8_t>(std::lround(std::clamp(level, 0.0, 255.0)));
    return {grey, grey, grey, 255};
}

double NextZScale(double current)
{
    // The small margin stops rounding from offering the current step again; 5 finds no larger one
    // and falls through to 0.
    for (double step : {1.0, 2.0, 3.0, 5.0})
        if (step > current + 1e-9)
            return step;
    return 0.0;
}

bool InZScaleLabel(double width, double height, double x, double y)
{
    return width - 150 <= x && x <= width && height - 26 <= y && y <= height;
}

std::string ZScaleLabel(double zExaggeration, double zScale)
{
    const bool automatic = zScale <= 0;
    std::string text = zExaggeration > 1.05 ? "Z \xC3\x97 " + FormatFixed(zExaggeration, automatic ? 1 : 0)
                                            : std::string("Z true scale");
    if (automatic)
        text += " (auto)";
    return text;
}

} // namespace TRN
