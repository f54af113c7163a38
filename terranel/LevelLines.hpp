#pragma once
// The level lines a Mesh is given: the ridge lines as they are, and every single
// point that is not an outline vertex as a line of its own.
#include <vector>

#include "terranel/MeshPoint.hpp"
#include "terranel/PreparedSurvey.hpp"

namespace TRN {

// The level lines of `prepared`, in order, then one one-point line for each
// point of `singles` whose x and y (compared exactly) are not those of an
// `outline` vertex. `singlePoints` receives the number of these one-point lines.
std::vector<std::vector<MeshPoint>> LevelLines(const PreparedSurvey& prepared, const std::vector<MeshPoint>& singles,
                                               const std::vector<MeshPoint>& outline, int& singlePoints);

} // namespace TRN
