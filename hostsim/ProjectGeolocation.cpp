/*
 * Derives the Survey Point transformation and answers the geolocation reads and writes. Each host
 * entry hands its body to RecordedCall, so an injected failure comes back before the body has read
 * or changed anything. The bodies share the geolocation of TheHost().project. Both writes need an
 * undoable command and note the old state before they change it.
 */
#include "hostsim/ProjectGeolocation.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/CallScope.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/UndoSteps.hpp"

#include <cmath>

namespace HostSim {
namespace {

// One recorded host call: the failure asked for, or `work`.
template <typename Work>
GSErrCode RecordedCall(const char* name, std::vector<std::string> args, Work&& work)
{
    CallScope call(name, std::move(args));
    if (call.Injected())
        return call.Fail();
    return call.Done(work());
}

} // namespace

API_Tranmat SurveyPointTransformationOf(const ProjectGeolocation& geolocation)
{
    // North up (pi/2) gives a turn of 0; a Project North of pi gives pi/2. The remainder keeps the
    // turn within -pi to pi, so whole extra turns in projectNorth don't matter.
    const double turn = std::remainder(geolocation.projectNorth - std::numbers::pi / 2.0, 2.0 * std::numbers::pi);
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    const API_SurveyPointPosition& sp = geolocation.surveyPoint;
    API_Tranmat m;
    m.tmx[0] = c;
    m.tmx[1] = s;
    m.tmx[2] = 0.0;
    // The fourth number of each row is the shift that takes the Survey Point to the origin. With a
    // turn of pi/2 (c = 0, s = 1) and the point at (10, 20), the shifts are -20 and 10: x is 20 -
    // 20 = 0 and y is -10 + 10 = 0.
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
    return RecordedCall("GetGeoLocation", {}, [out] {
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
    return RecordedCall("GetSurveyPointTransformation", {}, [out] {
        if (out == nullptr)
            return APIERR_BADPARS;
        const ProjectGeolocation& geolocation = TheHost().project.geolocation;
        *out = geolocation.transformation ? *geolocation.transformation : SurveyPointTransformationOf(geolocation);
        return NoError;
    });
}

GSErrCode SetGeoLocation(const API_GeoLocation* geoLocation)
{
    // The arguments are built before the null check in the body, so a null call is still recorded,
    // as "null".
    std::vector<std::string> args = {"null"};
    if (geoLocation != nullptr) {
        const API_SurveyPointPosition& p = geoLocation->surveyPointPosition;
        args = {JsonNumber(geoLocation->projectNorth), JsonNumber(p.eastings), JsonNumber(p.northings),
                JsonNumber(p.elevation)};
    }
    return RecordedCall("SetGeoLocation", std::move(args), [geoLocation] {
        if (geoLocation == nullptr)
            return APIERR_BADPARS;
        if (!InUndoableCommand())
            return APIERR_NEEDSUNDOSCOPE;
        ProjectGeolocation& geolocation = TheHost().project.geolocation;
        if (geolocation.surveyPointLocked)
            return APIERR_NOTEDITABLE;
        // The copy must be taken before the assignments below, or the undo would bring back the
        // new values. It holds the whole geolocation, the lock and the transformation included.
        NoteUndoableChange("set the geolocation", [before = geolocation] { TheHost().project.geolocation = before; });
        geolocation.projectNorth = geoLocation->projectNorth;
        geolocation.surveyPoint = geoLocation->surveyPointPosition;
        return NoError;
    });
}

GSErrCode IsSurveyPointLocked(bool* locked)
{
    return RecordedCall("IsSurveyPointLocked", {}, [locked] {
        if (locked == nullptr)
            return APIERR_BADPARS;
        *locked = TheHost().project.geolocation.surveyPointLocked;
        return NoError;
    });
}

GSErrCode SetSurveyPointLocked(bool locked)
{
    return RecordedCall("SetSurveyPointLocked", {locked ? "true" : "false"}, [locked] {
        if (!InUndoableCommand())
            return APIERR_NEEDSUNDOSCOPE;
        bool& lock = TheHost().project.geolocation.surveyPointLocked;
        // `lock` is a reference, but the capture copies its value; noted after the assignment, it
        // would restore the new state.
        NoteUndoableChange(locked ? "locked the Survey Point" : "unlocked the Survey Point",
                           [before = lock] { TheHost().project.geolocation.surveyPointLocked = before; });
        lock = locked;
        return NoError;
    });
}

} // namespace HostSim
