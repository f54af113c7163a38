#pragma once
// The project's geolocation in the stand-in host: Project North, the Survey
// Point, and the Survey Point transformation that follows from them (project to
// survey coordinates) unless a test or a session sets one of its own.
#include "host/api/GeoLocation.hpp"
#include "host/gs/Types.hpp"

#include <numbers>
#include <optional>

namespace HostSim {

struct ProjectGeolocation {
    double projectNorth = std::numbers::pi / 2.0; // radians from the X axis; pi/2 is north up
    API_SurveyPointPosition surveyPoint;          // the shift from survey to project coordinates
    std::optional<API_Tranmat> transformation;    // none: the one of Project North and the Survey Point
    bool surveyPointLocked = false;               // a locked Survey Point refuses the geolocation write
};

// The transformation of Project North and the Survey Point: the turn from north
// up to Project North undone, after the Survey Point is taken off.
API_Tranmat SurveyPointTransformationOf(const ProjectGeolocation& geolocation);

// The host's entries (recorded as "GetGeoLocation()" and
// "GetSurveyPointTransformation()"; either can be made to fail).
GSErrCode GetGeoLocation(API_GeoLocation* out);
GSErrCode GetSurveyPointTransformation(API_Tranmat* out);

// The writes, only inside an undoable command: "SetGeoLocation(<north>, <E>, <N>,
// <elevation>)" answers APIERR_NOTEDITABLE while the Survey Point is locked;
// "IsSurveyPointLocked()"; "SetSurveyPointLocked(true|false)".
GSErrCode SetGeoLocation(const API_GeoLocation* geoLocation);
GSErrCode IsSurveyPointLocked(bool* locked);
GSErrCode SetSurveyPointLocked(bool locked);

} // namespace HostSim
