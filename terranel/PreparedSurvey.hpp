#pragma once
// The records that pass between the Terranel dialog, the survey preparation and
// the mesh builder: the user's choices (MeshOptions), what the host tells about
// the project's Survey Point (SurveyPointInfo) and the placed survey
// (PreparedSurvey). Metres and radians throughout.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "terranel/MeshPoint.hpp"

namespace TRN {

// Where the survey goes: moved next to the origin, moved by the user's offset,
// or placed by the project's Survey Point.
enum class PlacementMode : std::int32_t {
    Automatic = 0,
    Offset = 1,
    SurveyPoint = 2,
};

struct MeshOptions {
    std::vector<std::string> selectedLayers; // layers whose rows are in use
    std::vector<std::string> ridgeLayers;    // ridge layers that hold lines or polylines
    bool swapXY = false;                     // exchange the file's X and Y
    bool ignoreZeroZ = false;                // drop vertices whose Z is exactly 0
    bool ignoreFarZ = false;                 // drop vertices outside [zMin, zMax]
    double zMin = -std::numeric_limits<double>::infinity();
    double zMax = std::numeric_limits<double>::infinity();
    PlacementMode placement = PlacementMode::Automatic;
    double offsetX = 0.0; // added to the file's coordinates with Offset placement
    double offsetY = 0.0;
    double offsetZ = 0.0;
    bool trimBays = false;     // trim empty bays
    double trimMaxEdge = 0.0;  // Max. edge in metres, 0 for automatic
    double trimMinAngle = 0.0; // Min. angle in degrees
};

struct SurveyPointInfo {
    double north = std::numbers::pi / 2.0; // Project North, radians
    MeshPoint surveyPoint;                 // easting, northing, elevation; tag -1
    MeshPoint surveyPointTurned;           // the Survey Point turned by NorthTurn(north); tag -1
    bool isPureTurn = false;               // the host's transformation is a turn about Z
    // Project to survey coordinates, row by row: x' = m0 x + m1 y + m2 z + m3,
    // y' = m4 x + m5 y + m6 z + m7, z' = m8 x + m9 y + m10 z + m11. All 0 unless isPureTurn.
    std::array<double, 12> transform{};
};

struct PreparedSurvey {
    std::vector<std::vector<MeshPoint>> levelLines; // placed ridge runs, 2 or more points each
    // Points and symbols, then the points of non-ridge lines and polylines, then lone ridge points.
    std::vector<MeshPoint> singlePoints;
    std::vector<std::vector<MeshPoint>> lineRuns; // runs of 2 or more kept vertices of non-ridge lines
    std::vector<MeshPoint> droppedPoints;         // placed points removed by the Z filters
    int zeroZDropped = 0;                         // vertices removed by Ignore zero Z
    int bandDropped = 0;                          // vertices removed by the Z band
    int pointCount = 0;                           // points in levelLines plus singlePoints
    std::array<double, 3> origin{};               // placement origin before the turn
    std::array<double, 3> turnedOrigin{};         // translation added after the turn
    double north = std::numbers::pi / 2.0;        // Project North, radians
    double turn = 0.0;                            // turn applied to the survey, radians
    bool turned = false;                          // |turn| > 1e-6
    double cosTurn = 1.0;
    double sinTurn = 0.0;
    bool usesTransformation = false; // Survey Point placement used the host's transformation in plan
    bool surveyPointRead = false;    // ReadSurveyPoint succeeded
    SurveyPointInfo surveyPoint;     // what ReadSurveyPoint gave
    double maxAbsX = 0.0;            // largest |x| and |y| of the placed points
    double maxAbsY = 0.0;
    bool farError = false;       // too far from the origin for this placement
    int farLeftOut = 0;          // vertices placed too far to be represented, left out on their own
    MeshPoint firstFarLeftOut{}; // the first of them, in the file's coordinates
    double surveyMeanX = 0.0;    // mean of the points in survey coordinates
    double surveyMeanY = 0.0;
    bool swapSuspected = false;       // X and Y look exchanged
    double meanDistance = 0.0;        // distance of the placed mean from the origin
    double swappedMeanDistance = 0.0; // the same with X and Y exchanged
    bool meanSubtracted = false;      // Automatic placement moved the mean to the origin
    double meanX = 0.0;
    double meanY = 0.0;
    double meanZ = 0.0;
    // At most 2: the first and the last kept vertex, {survey point, placed point}.
    std::vector<std::pair<MeshPoint, MeshPoint>> samples;
    int error = 0;       // host error code, 0 when the survey can be built
    std::string message; // the error text shown to the user, empty when error is 0
};

} // namespace TRN
