#include "terranel/LevelLines.hpp"

#include "terranel/FlatHash.hpp"

namespace TRN {

std::vector<std::vector<MeshPoint>> LevelLines(const PreparedSurvey& prepared, const std::vector<MeshPoint>& singles,
                                               const std::vector<MeshPoint>& outline, int& singlePoints)
{
    std::vector<std::vector<MeshPoint>> lines;
    lines.reserve(prepared.levelLines.size() + singles.size());
    lines = prepared.levelLines;
    PlanPositionSet onOutline(outline.size());
    for (const MeshPoint& p : outline) {
        onOutline.Insert(p.x, p.y);
    }
    singlePoints = 0;
    for (const MeshPoint& p : singles) {
        if (onOutline.Contains(p.x, p.y)) {
            continue;
        }
        lines.push_back({p});
        ++singlePoints;
    }
    return lines;
}

} // namespace TRN
