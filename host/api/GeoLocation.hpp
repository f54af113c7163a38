#pragma once
// The project's geolocation as the host gives it: Project North and the Survey
// Point's position, and the Survey Point transformation (project to survey
// coordinates).
#include <numbers>

// The Survey Point's position in survey coordinates, metres.
struct API_SurveyPointPosition {
    double eastings = 0.0;
    double northings = 0.0;
    double elevation = 0.0;
};

struct API_GeoLocation {
    // Direction of Project North in the plan, radians counter-clockwise from the
    // X axis: pi/2 when north is up.
    double projectNorth = std::numbers::pi / 2.0;
    API_SurveyPointPosition surveyPointPosition;
};

// A 3 x 4 transformation, row by row: x' = tmx[0] x + tmx[1] y + tmx[2] z + tmx[3],
// y' = tmx[4] x + ... + tmx[7], z' = tmx[8] x + ... + tmx[11].
struct API_Tranmat {
    double tmx[12] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
};
