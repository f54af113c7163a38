#include "terranel/LevelLines.hpp"

#include <set>
#include <utility>

namespace TRN {

std::vector<std::vector<MeshPoint>> LevelLines(const PreparedSurvey& prepared, const std::vector<MeshPoint>& singles,
                                               const std::vector<MeshPoint>& outline, int& singlePoints)
{
    std::vector<std::vector<MeshPoint>> lines = prepared.levelLines;
    std::set<std::pair<double, double>> onOutline;
    for (const MeshPoint& p : outline) {
        onOutline.emplace(p.x, p.y);
    }
    singlePoints = 0;
    for (const MeshPoint& p : singles) {
        if (onOutline.count({p.x, p.y}) != 0) {
            continue;
        }
        lines.push_back({p});
        ++singlePoints;
    }
    return lines;
}

} // namespace TRN
