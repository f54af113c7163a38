#pragma once
// The mesh builder: turns the selected survey into the project's Mesh element.
// It prepares the points again, drops repeated single points, places the Mesh on
// the convex hull or on the trimmed outline, gives it the ridge lines and the
// interior points as level lines, and, for Automatic and Offset placement, moves
// the project's Survey Point so that the Mesh maps back to the survey. Each
// change is one named undo step; notes go to the host's report window.
#include "terranel/DxfData.hpp"
#include "terranel/LevelLines.hpp"
#include "terranel/MeshPoint.hpp"
#include "terranel/PreparedSurvey.hpp"

#include <string>
#include <vector>

namespace TRN {

// What a build did; all zero, false or empty at the start.
struct MeshResult {
    int error = 0;        // host error code; 0 when the Mesh was created (also when only the Survey Point was not set)
    int surveyPoints = 0; // the prepared survey's pointCount
    int boundaryPoints = 0; // vertices of the outline the Mesh was created with
    int ridgeLines = 0;     // level lines that came from ridge lines
    int singlePoints = 0;   // single points placed as one-point level lines
    bool trimmed = false;   // the trimmed outline was used
    bool hullUsed = false;  // the trimmed outline was rejected and the convex hull used instead
    std::string layerName;  // the layer the Mesh was created on; "unknown" when it can't be read
    std::string message;    // the text for the user: the error, or the summary
};

class MeshBuilder {
public:
    // Builds the Mesh of `entities` (the selected ones) placed by `options`.
    // Main thread; changes the project in one or two undoable commands.
    static MeshResult BuildMesh(const std::vector<DxfEntity>& entities, const MeshOptions& options);
    // The same of entities held elsewhere (the dialog's file), not copied.
    static MeshResult BuildMesh(const std::vector<const DxfEntity*>& entities, const MeshOptions& options);

    // The largest deviation in plan, metres, between the survey samples of
    // `prepared` and their placed points mapped back by the host's Survey Point
    // transformation; -1 when it can't be checked. `tolerance` receives the
    // deviation that is still acceptable.
    static double CheckSurveyPointMapping(const PreparedSurvey& prepared, double& tolerance);

    // "1 survey point", "0 survey points", "12 survey points".
    static std::string CountText(int count, const std::string& singular, const std::string& plural);

    // Writes a fixed text (no format characters) to the report window, without
    // opening it.
    static void LogReport(const std::string& text);

private:
    // Creates the Mesh on `outline` (clockwise) with `levelLines`, in the
    // undoable command "Terranel - Create Mesh". Returns the host's error code.
    static int CreateMeshElement(const std::vector<MeshPoint>& outline, const PointLines& levelLines);
    // Moves the Survey Point to (easting, northing, elevation) in the undoable
    // command "Terranel - Set Survey Point", unlocking a locked Survey Point for
    // the write. Returns the host's error code.
    static int SetSurveyPoint(double easting, double northing, double elevation);
    // After the mesh of an Offset or Automatic placement: moves the Survey
    // Point to the survey's origin and tells of it (and of a mapping that
    // misses the survey) in `extra`. False when the host didn't move it;
    // `result` then says so.
    static bool MoveSurveyPoint(const PreparedSurvey& prepared, const std::string& layerText, MeshResult& result,
                                std::string& extra);
};

// The same as MeshBuilder::BuildMesh.
inline MeshResult BuildMesh(const std::vector<DxfEntity>& entities, const MeshOptions& options)
{
    return MeshBuilder::BuildMesh(entities, options);
}
inline MeshResult BuildMesh(const std::vector<const DxfEntity*>& entities, const MeshOptions& options)
{
    return MeshBuilder::BuildMesh(entities, options);
}

} // namespace TRN
