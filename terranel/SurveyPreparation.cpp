#include "terranel/SurveyPreparation.hpp"

#include "core/Text.hpp"
#include "host/api/ErrorCodes.hpp"
#include "platform/Memory.hpp"
#include "terranel/IntegerText.hpp"
#include "terranel/ReportOnce.hpp"
#include "terranel/SurveyPoint.hpp"
#include "terranel/TextFormat.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>

namespace TRN {
namespace {

constexpr double kNoTurn = 1e-6;       // radians: turns this small are none
constexpr double kFarFromOrigin = 1e5; // metres: the far rule
constexpr double kOneMillimetre = 0.001;

// Placed coordinates beyond this (a billion kilometres) can't be a survey: the
// numbers would lose their millimetres, and sums of them their meaning.
constexpr double kFarthestPlaced = 1e12;

// `a` rounded to the millimetre, halves away from zero. Beyond 2^53 mm a double
// holds no millimetres to round to, and the value is kept as it is.
double RoundMm(double a)
{
    constexpr double kWholeMillimetres = 9007199254740992.0 / 1000.0;
    if (!(std::fabs(a) < kWholeMillimetres))
        return a;
    return std::round(a * 1000.0) / 1000.0;
}

// A whole number in plain decimal, with no integer conversion on the way.
std::string WholeNumberText(double whole)
{
    return Core::FixedDecimals(whole + 0.0, 0);
}

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// One pass over the prepared survey's points (level lines, then single points).
template <typename F>
void ForEachPoint(const PreparedSurvey& s, F&& f)
{
    for (const auto& line : s.levelLines)
        for (const MeshPoint& p : line)
            f(p);
    for (const MeshPoint& p : s.singlePoints)
        f(p);
}

void Shift(std::vector<MeshPoint>& points, const Vec3& by)
{
    for (MeshPoint& p : points) {
        p.x -= by.x;
        p.y -= by.y;
        p.z -= by.z;
    }
}

void Refuse(PreparedSurvey& s, std::string message)
{
    s.error = APIERR_BADPOLY;
    s.message = std::move(message);
}

void RefuseFar(PreparedSurvey& s, PlacementMode placement, double farthest)
{
    s.farError = true;
    const std::string km = WholeNumberText(std::trunc(farthest / 1000.0));
    if (placement == PlacementMode::SurveyPoint) {
        Refuse(s, "With the project's Survey Point the survey stays about " + km + " km from the origin. " +
                      "Set the Survey Point's Easting and Northing to about " +
                      WholeNumberText(std::round(-s.surveyMeanX)) + " and " +
                      WholeNumberText(std::round(-s.surveyMeanY)) +
                      " (Location Settings), or use Automatic or Offset placement.");
    } else if (placement == PlacementMode::Offset) {
        Refuse(s, "After the offset the survey is still about " + km + " km from the origin. " +
                      "Check the X and Y values.");
    } else {
        Refuse(s, "The survey lies about " + km + " km from the origin, too far to be moved next to it. " +
                      "Check the coordinates in the file.");
    }
}

// Collects the placed points: level lines of ridge layers, line runs and the
// points of other lines, single points, and the points the Z filters drop.
class Placement {
public:
    Placement(PreparedSurvey& s, const MeshOptions& options, const Vec3& origin)
        : s_(s), options_(options), origin_(origin),
          ridgeLayers_(options.ridgeLayers.begin(), options.ridgeLayers.end())
    {}

    void Add(const DxfEntity& e)
    {
        // Entities of one layer mostly come one after another: the set is asked
        // again only when the layer changes.
        if (!ridgeKnown_ || e.layer != ridgeOf_) {
            ridgeOf_ = e.layer;
            ridgeKnown_ = true;
            ridgeLayer_ = ridgeLayers_.count(e.layer) != 0;
        }
        const bool ridge = ridgeLayer_;
        const bool line = e.kind == kDxfLine || e.kind == kDxfPolyline;
        for (const DxfVertex& v : e.vertices) {
            const double sx = options_.swapXY ? v.y : v.x;
            const double sy = options_.swapXY ? v.x : v.y;
            const MeshPoint p = Place(sx, sy, v.z, e.layerIndex);
            const bool zeroZ = options_.ignoreZeroZ && v.z == 0.0;
            const bool outOfBand = !zeroZ && options_.ignoreFarZ && (v.z < options_.zMin || v.z > options_.zMax);
            if (zeroZ || outOfBand) {
                if (placedFinite_) // only a sum beyond the largest double could be infinite
                    s_.droppedPoints.push_back(p);
                ++(zeroZ ? s_.zeroZDropped : s_.bandDropped);
                EndRun();
                continue;
            }
            if (!(placedFar_ <= kFarthestPlaced) || !placedFinite_) {
                // Too far to be represented: this vertex alone is left out.
                if (s_.farLeftOut++ == 0)
                    s_.firstFarLeftOut = MeshPoint{v.x, v.y, v.z, e.layerIndex};
                if (placedFar_ > farthestLeftOut_)
                    farthestLeftOut_ = placedFar_;
                SurveyMean(sx, sy);
                EndRun();
                continue;
            }
            Sample(MeshPoint{sx, sy, v.z, -1}, p);
            if (line && ridge) {
                level_.push_back(p);
            } else if (line) {
                pending_.push_back(p);
                run_.push_back(p);
            } else {
                s_.singlePoints.push_back(p);
            }
        }
        EndRun();
        EndLevelLine();
    }

    // The points of non-ridge lines and lone ridge points go after the points
    // and symbols.
    void Finish() { s_.singlePoints.insert(s_.singlePoints.end(), pending_.begin(), pending_.end()); }

    // The largest |x| or |y| of the vertices left out as too far.
    double FarthestLeftOut() const { return farthestLeftOut_; }
    // The mean of the vertices the Z filters keep, in survey coordinates.
    const Vec3& SurveyMean() const { return surveyMean_; }

private:
    MeshPoint Place(double sx, double sy, double z, int tag)
    {
        const Vec3& o = origin_;
        double x = 0.0, y = 0.0;
        if (s_.turned) {
            x = sx * s_.cosTurn - sy * s_.sinTurn + o.x;
            y = sx * s_.sinTurn + sy * s_.cosTurn + o.y;
        } else {
            x = sx + o.x;
            y = sy + o.y;
        }
        const double h = o.z + z;
        placedFar_ = std::max(std::fabs(x), std::fabs(y));
        placedFinite_ = std::isfinite(x) && std::isfinite(y) && std::isfinite(h);
        return {RoundMm(x), RoundMm(y), RoundMm(h), tag};
    }

    void Sample(const MeshPoint& survey, const MeshPoint& placed)
    {
        if (s_.samples.size() < 2)
            s_.samples.emplace_back(survey, placed);
        else
            s_.samples.back() = {survey, placed};
        SurveyMean(survey.x, survey.y);
    }

    void SurveyMean(double sx, double sy)
    {
        // A running mean: no sum of the file's numbers can overflow.
        const double k = static_cast<double>(++kept_);
        surveyMean_.x += sx / k - surveyMean_.x / k;
        surveyMean_.y += sy / k - surveyMean_.y / k;
    }

    void EndRun()
    {
        if (run_.size() >= 2)
            s_.lineRuns.push_back(run_);
        run_.clear();
    }

    void EndLevelLine()
    {
        level_.erase(std::unique(level_.begin(), level_.end(),
                                 [](const MeshPoint& a, const MeshPoint& b) { return a.x == b.x && a.y == b.y; }),
                     level_.end());
        if (level_.size() == 1)
            pending_.push_back(level_.front());
        else if (level_.size() >= 2)
            s_.levelLines.push_back(level_);
        level_.clear();
    }

    PreparedSurvey& s_;
    const MeshOptions& options_;
    const Vec3 origin_;
    const std::set<std::string> ridgeLayers_;
    std::string ridgeOf_; // the layer ridgeLayer_ was looked up for
    bool ridgeKnown_ = false;
    bool ridgeLayer_ = false;
    std::vector<MeshPoint> level_;
    std::vector<MeshPoint> run_;
    std::vector<MeshPoint> pending_;
    double placedFar_ = 0.0;   // of the point placed last
    bool placedFinite_ = true; // of the point placed last
    double farthestLeftOut_ = 0.0;
    Vec3 surveyMean_;
    long long kept_ = 0;
};

} // namespace

std::vector<const DxfEntity*> EntityPointers(const std::vector<DxfEntity>& entities)
{
    std::vector<const DxfEntity*> chosen;
    chosen.reserve(entities.size());
    for (const DxfEntity& e : entities)
        chosen.push_back(&e);
    return chosen;
}

PreparedSurvey PreparePoints(const std::vector<DxfEntity>& entities, const MeshOptions& options)
{
    return PreparePoints(EntityPointers(entities), options);
}

namespace {

// The turn and the origin of the placement mode (Offset, Survey Point or
// Automatic), and with the Survey Point's own transformation its turn; returns
// the turned origin, where the survey's origin goes in the project.
Vec3 PlaceOrigin(PreparedSurvey& s, const MeshOptions& options)
{
    SurveyPointInfo info;
    s.surveyPointRead = ReadSurveyPoint(info);
    s.surveyPoint = info;
    s.north = info.north;
    double turn = NorthTurn(s.north);

    Vec3 origin;
    if (options.placement == PlacementMode::Offset)
        origin = {options.offsetX, options.offsetY, options.offsetZ};
    else if (options.placement == PlacementMode::SurveyPoint)
        origin = {info.surveyPointTurned.x, info.surveyPointTurned.y, info.surveyPointTurned.z};
    s.origin = {origin.x, origin.y, origin.z};

    if (std::fabs(turn) <= kNoTurn) {
        turn = 0.0;
        s.cosTurn = 1.0;
        s.sinTurn = 0.0;
    } else {
        s.cosTurn = std::cos(turn);
        s.sinTurn = std::sin(turn);
    }
    Vec3 to{s.cosTurn * origin.x - s.sinTurn * origin.y, s.sinTurn * origin.x + s.cosTurn * origin.y, origin.z};

    if (options.placement == PlacementMode::SurveyPoint) {
        to = {info.surveyPoint.x, info.surveyPoint.y, info.surveyPoint.z};
        if (info.isPureTurn) {
            const auto& m = info.transform;
            const double phi = std::atan2(m[1], m[0]);
            const double p = -(m[3] * m[0] - m[7] * m[1]);
            const double q = -(m[3] * m[1] + m[7] * m[0]);
            if (std::fabs(std::remainder(phi - turn, 2.0 * std::numbers::pi)) > kNoTurn ||
                std::hypot(p - to.x, q - to.y) > kOneMillimetre || std::fabs(-m[11] - to.z) > kOneMillimetre) {
                char text[401];
                std::snprintf(text, sizeof text,
                              "MeshBuilder: Survey Point transformation (turn %.9f, origin %.3f %.3f %.3f) differs "
                              "from Project North and the Survey Point (turn %.9f, origin %.3f %.3f %.3f) - placing "
                              "with the transformation in plan",
                              phi, p, q, -m[11], turn, to.x, to.y, to.z);
                ReportOnce(text);
            }
            turn = phi;
            s.cosTurn = m[0];
            s.sinTurn = m[1];
            to.x = p;
            to.y = q;
            s.usesTransformation = true;
        }
    }
    s.turn = turn;
    s.turned = std::fabs(turn) > kNoTurn;
    s.turnedOrigin = {to.x, to.y, to.z};
    return to;
}

// The survey's mean and spread, and the swapped-axes check; a survey too far
// from the origin is refused, or in Automatic placement moved by its mean.
void MeasureAndCentre(PreparedSurvey& s, const MeshOptions& options, const Vec3& to, std::size_t count)
{
    Vec3 sum;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double minX = kInf, maxX = -kInf, minY = kInf, maxY = -kInf;
    ForEachPoint(s, [&](const MeshPoint& p) {
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        s.maxAbsX = std::max(s.maxAbsX, std::fabs(p.x));
        s.maxAbsY = std::max(s.maxAbsY, std::fabs(p.y));
    });
    const double n = static_cast<double>(count);
    const double meanX = sum.x / n;
    const double meanY = sum.y / n;
    s.surveyMeanX = s.cosTurn * (meanX - to.x) + s.sinTurn * (meanY - to.y);
    s.surveyMeanY = s.cosTurn * (meanY - to.y) - s.sinTurn * (meanX - to.x);

    if (options.placement != PlacementMode::Automatic) {
        const double size = std::max(3.0 * std::max(maxX - minX, maxY - minY), 1000.0);
        s.meanDistance = std::hypot(meanX, meanY);
        s.swappedMeanDistance = std::hypot(s.cosTurn * s.surveyMeanY - s.sinTurn * s.surveyMeanX + to.x,
                                           s.sinTurn * s.surveyMeanY + s.cosTurn * s.surveyMeanX + to.y);
        s.swapSuspected = s.meanDistance > size && s.swappedMeanDistance <= size;
    }

    const double farthest = std::max(s.maxAbsX, s.maxAbsY);
    if (farthest > kFarFromOrigin) {
        if (options.placement != PlacementMode::Automatic) {
            RefuseFar(s, options.placement, farthest);
            return;
        }
        const Vec3 mean{meanX, meanY, sum.z / n};
        for (auto& line : s.levelLines)
            Shift(line, mean);
        Shift(s.singlePoints, mean);
        for (auto& run : s.lineRuns)
            Shift(run, mean);
        Shift(s.droppedPoints, mean);
        for (auto& sample : s.samples) {
            sample.second.x -= mean.x;
            sample.second.y -= mean.y;
            sample.second.z -= mean.z;
        }
        s.meanX = mean.x;
        s.meanY = mean.y;
        s.meanZ = mean.z;
        s.meanSubtracted = true;
    }
}

} // namespace

PreparedSurvey PreparePoints(const std::vector<const DxfEntity*>& entities, const MeshOptions& options)
{
    PreparedSurvey s;
    const Vec3 to = PlaceOrigin(s, options);

    std::size_t vertices = 0;
    for (const DxfEntity* e : entities)
        vertices += e->vertices.size();
    // Room for every vertex, taken at once: on a first call its pages are
    // fresh, and one request for them costs less than a fault at each.
    Platform::ReserveLarge(s.singlePoints, vertices);
    Placement placement(s, options, to);
    for (const DxfEntity* e : entities)
        placement.Add(*e);
    placement.Finish();

    std::size_t count = s.singlePoints.size();
    for (const auto& line : s.levelLines)
        count += line.size();
    s.pointCount = static_cast<int>(count);
    if (count == 0 && s.farLeftOut > 0) {
        // Every point the filters keep is too far to be represented: none is
        // placed. The survey mean comes from the file's own numbers, which are
        // finite, so the message's numbers are too.
        s.surveyMeanX = placement.SurveyMean().x;
        s.surveyMeanY = placement.SurveyMean().y;
        s.droppedPoints.clear();
        RefuseFar(s, options.placement, placement.FarthestLeftOut());
        return s;
    }
    if (count < 3) {
        Refuse(s, "Not enough points after filtering (need at least 3).");
        return s;
    }

    MeasureAndCentre(s, options, to, count);
    return s;
}

std::string FarLeftOutText(const PreparedSurvey& prepared)
{
    const int n = prepared.farLeftOut;
    if (n <= 0)
        return {};
    const MeshPoint& p = prepared.firstFarLeftOut;
    return IntegerTextUtf8(n) + (n == 1 ? " point lies" : " points lie") + " too far from the origin to be used and " +
           (n == 1 ? "is" : "are") + " left out: " + (n == 1 ? "it is at " : "the first is at ") +
           XYZText(p.x, p.y, p.z) + " in the file.";
}

bool WouldMoveSurveyPoint(const PreparedSurvey& prepared)
{
    if (!prepared.surveyPointRead)
        return false;
    const MeshPoint& sp = prepared.surveyPoint.surveyPoint;
    const bool nonZero = std::fabs(sp.x) >= 0.0005 || std::fabs(sp.y) >= 0.0005 || std::fabs(sp.z) >= 0.0005;
    const double e = prepared.meanSubtracted ? -prepared.meanX : prepared.turnedOrigin[0];
    const double n = prepared.meanSubtracted ? -prepared.meanY : prepared.turnedOrigin[1];
    const double z = prepared.meanSubtracted ? -prepared.meanZ : prepared.turnedOrigin[2];
    return nonZero && (std::hypot(e - sp.x, n - sp.y) > kOneMillimetre || std::fabs(z - sp.z) > kOneMillimetre);
}

MeshPoint PlacedToSurveyXY(const std::vector<DxfEntity>& entities, bool swapXY, const PreparedSurvey& prepared,
                           const MeshPoint& point)
{
    MeshPoint q = point;
    if (prepared.meanSubtracted) {
        q.x += prepared.meanX;
        q.y += prepared.meanY;
        q.z += prepared.meanZ;
    }
    const double dx = q.x - prepared.turnedOrigin[0];
    const double dy = q.y - prepared.turnedOrigin[1];
    const double dz = q.z - prepared.turnedOrigin[2];
    MeshPoint result{dx, dy, dz, point.tag};
    if (prepared.turned) {
        result.x = prepared.cosTurn * dx + prepared.sinTurn * dy;
        result.y = prepared.cosTurn * dy - prepared.sinTurn * dx;
    }

    constexpr double kSnapSquared = 0.0001; // (1 cm)^2
    double best = kSnapSquared;
    const MeshPoint computed = result;
    for (const DxfEntity& e : entities) {
        if (e.layerIndex != point.tag)
            continue;
        for (const DxfVertex& v : e.vertices) {
            const double vx = swapXY ? v.y : v.x;
            const double vy = swapXY ? v.x : v.y;
            const double ex = vx - computed.x, ey = vy - computed.y, ez = v.z - computed.z;
            const double d2 = ex * ex + ey * ey + ez * ez;
            if (d2 < best) {
                best = d2;
                result = {vx, vy, v.z, point.tag};
            }
        }
    }
    return result;
}

} // namespace TRN
