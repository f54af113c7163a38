#pragma once
// What the host tells about the project's placement: Project North, the Survey
// Point and the Survey Point transformation.
#include "terranel/PreparedSurvey.hpp"

namespace TRN {

// The turn that takes the survey's north (up) to Project North: the IEEE
// remainder of north - pi/2 by 2 pi, in [-pi, pi].
double NorthTurn(double north);

// Fills `info` from the host (defaults first: north pi/2, Survey Point 0, no
// transformation). False when the geolocation can't be read; a transformation
// that can't be read, or is not a turn about Z, leaves isPureTurn false (the
// latter with a note in the report window).
bool ReadSurveyPoint(SurveyPointInfo& info);

} // namespace TRN
