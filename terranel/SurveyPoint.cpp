/*
 * Reads the project's placement from the host in two stages: north and the Survey Point, then the
 * transformation. Only failure of the first makes the read fail.
 */
#include "terranel/SurveyPoint.hpp"

#include "host/api/AddOnApi.hpp"
#include "terranel/ReportOnce.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace TRN {

double NorthTurn(double north)
{
    return std::remainder(north - std::numbers::pi / 2.0, 2.0 * std::numbers::pi);
}

bool ReadSurveyPoint(SurveyPointInfo& info)
{
    info = SurveyPointInfo{};
    API_GeoLocation geo;
    if (ACAPI_GeoLocation_GetGeoLocation(&geo) != NoError)
        return false;

    info.north = geo.projectNorth;
    const API_SurveyPointPosition& sp = geo.surveyPointPosition;
    info.surveyPoint = {sp.eastings, sp.northings, sp.elevation, -1};
    const double t = NorthTurn(info.north);
    const double c = std::cos(t);
    const double s = std::sin(t);
    // This turns by -t: with north at pi, t is pi/2 and (10, 0) becomes (0, -10).
    info.surveyPointTurned = {sp.eastings * c + sp.northings * s, sp.northings * c - sp.eastings * s, sp.elevation, -1};

    API_Tranmat tm;
    if (ACAPI_SurveyPoint_GetSurveyPointTransformation(&tm) != NoError)
        return true;
    const double* m = tm.tmx;
    // Each entry is 0 for an unscaled turn about Z. Shifts m[3], m[7] and m[11] are left out,
    // since a turn may carry any translation. A mirror with m[0] = 1 and m[5] = -1 gives 2 and
    // fails.
    const std::initializer_list<double> deviations = {
        m[2], m[6], m[8], m[9], m[10] - 1.0, m[0] - m[5], m[1] + m[4], m[0] * m[0] + m[1] * m[1] - 1.0};
    const bool pureTurn =
        std::all_of(deviations.begin(), deviations.end(), [](double d) { return std::fabs(d) < 1e-6; });
    if (pureTurn) {
        info.isPureTurn = true;
        std::copy(m, m + 12, info.transform.begin());
        return true;
    }
    ReportOnce("MeshBuilder: the Survey Point transformation is not a turn about Z - placing with Project North");
    return true;
}

} // namespace TRN
