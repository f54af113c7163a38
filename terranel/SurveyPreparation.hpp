#pragma once
// The survey preparation: the selected DXF entities placed in the project (Swap
// X/Y, the turn from Project North, the placement's origin, rounding to 1 mm),
// filtered by Z, split into ridge lines and single points, and checked for
// distance from the origin and for exchanged X and Y.
#include "terranel/DxfData.hpp"
#include "terranel/PreparedSurvey.hpp"

#include <string>
#include <vector>

namespace TRN {

// Places the vertices of `entities` by `options`. Reads the Survey Point from the
// host; on failure the survey is placed without a turn. A refused survey has an
// error code and message, and keeps the lists filled so far.
PreparedSurvey PreparePoints(const std::vector<DxfEntity>& entities, const MeshOptions& options);
// The same for entities that stay where they are (the file's own, say).
PreparedSurvey PreparePoints(const std::vector<const DxfEntity*>& entities, const MeshOptions& options);

// The address of every entity of the list, in order.
std::vector<const DxfEntity*> EntityPointers(const std::vector<DxfEntity>& entities);

// How many vertices were left out as too far to be represented, and where the
// first lies in the file: "2 points lie too far from the origin to be used and
// are left out: the first is at X …, Y …, Z … in the file." Empty when none was.
std::string FarLeftOutText(const PreparedSurvey& prepared);

// True when setting the Survey Point for `prepared` would move a Survey Point
// that is not at 0 by more than 1 mm.
bool WouldMoveSurveyPoint(const PreparedSurvey& prepared);

// The survey coordinates (after Swap X/Y) of a placed point: the placement
// undone, then snapped to the nearest vertex of the point's layer within 1 cm.
// `entities` are all entities of the file.
MeshPoint PlacedToSurveyXY(const std::vector<DxfEntity>& entities, bool swapXY, const PreparedSurvey& prepared,
                           const MeshPoint& point);

} // namespace TRN
