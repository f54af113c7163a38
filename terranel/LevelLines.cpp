/*
 * Gathers the ridge lines and then the single points off the outline into one flat list, adding up
 * the sizes first so that room is reserved once.
 */
#include "terranel/LevelLines.hpp"

#include "terranel/FlatHash.hpp"

namespace TRN {

PointLines LevelLines(const PreparedSurvey& prepared, const std::vector<MeshPoint>& singles,
                      const std::vector<MeshPoint>& outline, int& singlePoints)
{
    std::size_t points = singles.size();
    for (const std::vector<MeshPoint>& line : prepared.levelLines)
        points += line.size();
    PointLines lines;
    // An upper bound, since singles that lie on the outline are skipped below.
    lines.Reserve(prepared.levelLines.size() + singles.size(), points);
    for (const std::vector<MeshPoint>& line : prepared.levelLines)
        lines.Add(line);
    PlanPositionSet onOutline(outline.size());
    for (const MeshPoint& p : outline) {
        onOutline.Insert(p.x, p.y);
    }
    singlePoints = 0;
    for (const MeshPoint& p : singles) {
        // A single repeated at one position is added each time.
        if (onOutline.Contains(p.x, p.y)) {
            continue;
        }
        lines.Add({&p, 1});
        ++singlePoints;
    }
    return lines;
}

} // namespace TRN
