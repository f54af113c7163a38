#pragma once
// Small surveys whose triangulation with ridges is not unique: whole-metre
// grids (every cell co-circular), survey lines and a staggered grid, each with
// ridge polylines that run through grid vertices, cross each other and cross
// many cells, and with a few line runs. Their results depend on the exact
// order of every flip, so they pin the step-by-step behaviour of the ridge
// inserter; data/ridge_golden.txt holds the expected triangulations.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "terranel/PreparedSurvey.hpp"

namespace TrnTest {

struct GoldenSurvey {
    std::string name;
    TRN::PreparedSurvey survey;
};

inline std::vector<GoldenSurvey> RidgeGoldenSurveys()
{
    std::vector<GoldenSurvey> out;
    for (int kind = 0; kind < 3; ++kind) {
        std::mt19937_64 rng(101 + static_cast<unsigned>(kind));
        const auto pick = [&rng](int range) { return static_cast<int>(rng() % static_cast<std::uint64_t>(range)); };
        GoldenSurvey g;
        const int side = 14;
        for (int i = 0; i < side * side; ++i) {
            double x = i % side;
            double y = i / side;
            if (kind == 1) { // lines 5 m apart, a point every 0.5 m with centimetre wobble
                x = (i % side) * 0.5 + (pick(5) - 2) * 0.01;
                y = (i / side) * 5.0 + (i % side) * 0.003;
            } else if (kind == 2) { // rows 0.5 m and 1 m apart in turn
                y = (i / side) * 0.75 + ((i / side) % 2) * 0.25;
            }
            g.survey.singlePoints.push_back({x, y, 0.0, -1});
        }
        const double w = kind == 1 ? 0.5 * (side - 1) : side - 1;
        const double h = kind == 1 ? 5.0 * (side - 1) : kind == 2 ? 0.75 * (side - 1) + 0.25 : side - 1;
        for (int r = 0; r < 7; ++r) {
            std::vector<TRN::MeshPoint> line;
            for (int k = 0; k < 4; ++k) {
                double x = w * pick(1000) / 1000.0;
                double y = h * pick(1000) / 1000.0;
                if (r % 2 == 0 && kind != 1) { // on grid vertices: segments run through others
                    x = static_cast<int>(x);
                    y = static_cast<int>(y);
                    if (kind == 2) {
                        y = g.survey.singlePoints[static_cast<std::size_t>(pick(side * side))].y;
                    }
                }
                line.push_back({x, y, 1.0 + r, -1});
            }
            g.survey.levelLines.push_back(line);
        }
        for (int r = 0; r < 2; ++r) {
            std::vector<TRN::MeshPoint> run;
            for (int k = 0; k < 5; ++k) {
                run.push_back(g.survey.singlePoints[static_cast<std::size_t>((r * 37 + k * 11) % (side * side))]);
            }
            g.survey.lineRuns.push_back(run);
        }
        g.name = kind == 0 ? "grid" : kind == 1 ? "survey lines" : "staggered rows";
        out.push_back(g);
    }
    return out;
}

} // namespace TrnTest
