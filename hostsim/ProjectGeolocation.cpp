#include "hostsim/ProjectGeolocation.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/Host.hpp"

#include <cmath>

namespace HostSim {
namespace {

// One recorded host call without arguments: the failure asked for, or `work`.
template <typename Work>
GSErrCode RecordedCall(const char* name, Work&& work)
{
    CallRecord& record = TheHost().record;
    const GSErrCode injected = record.InjectedFailure(name, {});
    const std::size_t index = record.Begin(name, {}, PhaseName(TheHost().phase));
    if (injected != NoError) {
        record.Finish(index, injected, true);
        return injected;
    }
    const GSErrCode result = work();
    record.Finish(index, result);
    return result;
}

} // namespace

API_Tranmat SurveyPointTransformationOf(const ProjectGeolocation& geolocation)
{
    const double turn = std::remainder(geolocation.projectNorth - std::numbers::pi / 2.0, 2.0 * std::numbers::pi);
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    const API_SurveyPointPosition& sp = geolocation.surveyPoint;
    API_Tranmat m;
    m.tmx[0] = c;
    m.tmx[1] = s;
    m.tmx[2] = 0.0;
    m.tmx[3] = -(c * sp.eastings + s * sp.northings);
    m.tmx[4] = -s;
    m.tmx[5] = c;
    m.tmx[6] = 0.0;
    m.tmx[7] = s * sp.eastings - c * sp.northings;
    m.tmx[8] = 0.0;
    m.tmx[9] = 0.0;
    m.tmx[10] = 1.0;
    m.tmx[11] = -sp.elevation;
    return m;
}

GSErrCode GetGeoLocation(API_GeoLocation* out)
{
    return RecordedCall("GetGeoLocation", [out] {
        if (out == nullptr)
            return APIERR_BADPARS;
        const ProjectGeolocation& geolocation = TheHost().project.geolocation;
        out->projectNorth = geolocation.projectNorth;
        out->surveyPointPosition = geolocation.surveyPoint;
        return NoError;
    });
}

GSErrCode GetSurveyPointTransformation(API_Tranmat* out)
{
    return RecordedCall("GetSurveyPointTransformation", [out] {
        if (out == nullptr)
            return APIERR_BADPARS;
        const ProjectGeolocation& geolocation = TheHost().project.geolocation;
        *out = geolocation.transformation ? *geolocation.transformation : SurveyPointTransformationOf(geolocation);
        return NoError;
    });
}

} // namespace HostSim
