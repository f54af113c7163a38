#pragma once
// The benchmarks' three kinds of survey (uniform in 10 km, a 1 m grid with
// millimetre jitter, survey lines) on whole millimetres, with about 1% of the
// points in ridge lines, and the same survey as the DXF entities a file gives.
#include "terranel/DxfData.hpp"
#include "terranel/MeshPoint.hpp"
#include "terranel/PreparedSurvey.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace BenchSurveys {

enum Kind { kUniform = 0, kJitteredGrid = 1, kSurveyLines = 2 };
inline const char* const kKindNames[] = {"uniform 10 km", "1 m grid, mm jitter", "survey lines"};

struct Survey {
    std::vector<std::int64_t> xmm; // every point, ridge points last
    std::vector<std::int64_t> ymm;
    std::size_t ridgeStart = 0; // index of the first ridge point
    std::vector<std::pair<std::size_t, std::size_t>> ridgeSegments;
    TRN::PreparedSurvey plain;      // the points as single points
    TRN::PreparedSurvey withRidges; // the same, ridge points as level lines
};

inline TRN::MeshPoint Metres(std::int64_t x, std::int64_t y)
{
    return {static_cast<double>(x) / 1000.0, static_cast<double>(y) / 1000.0, 0.0, -1};
}

// Points of one kind on whole millimetres, with about 1% of them in ridge lines:
// x-monotone polylines, each inside its own band of y, so they never cross.
inline Survey MakeSurvey(Kind kind, std::size_t n)
{
    std::mt19937_64 rng(1234 + static_cast<unsigned>(kind) * 7 + n);
    Survey s;
    const std::size_t ridgePoints = std::max<std::size_t>(n / 100, 20);
    const std::size_t dataPoints = n - ridgePoints;
    std::int64_t extentX = 0;
    std::int64_t extentY = 0;
    if (kind == kUniform) {
        std::uniform_int_distribution<std::int64_t> c(0, 10000000);
        for (std::size_t i = 0; i < dataPoints; ++i) {
            s.xmm.push_back(c(rng));
            s.ymm.push_back(c(rng));
        }
        extentX = extentY = 10000000;
    } else if (kind == kJitteredGrid) {
        const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(dataPoints))));
        std::uniform_int_distribution<std::int64_t> j(-3, 3);
        for (std::size_t i = 0; i < dataPoints; ++i) {
            const auto gx = static_cast<std::int64_t>(i) % side;
            const auto gy = static_cast<std::int64_t>(i) / side;
            s.xmm.push_back(gx * 1000 + j(rng));
            s.ymm.push_back(gy * 1000 + j(rng));
        }
        extentX = extentY = side * 1000;
    } else {
        // Lines 10 m apart, a point every 0.5 m along each, a few cm of wobble.
        const auto lines =
            static_cast<std::int64_t>(std::max(3.0, std::round(std::sqrt(static_cast<double>(dataPoints) / 20.0))));
        const std::int64_t perLine = static_cast<std::int64_t>(dataPoints) / lines + 1;
        std::uniform_int_distribution<std::int64_t> w(-30, 30);
        for (std::size_t i = 0; i < dataPoints; ++i) {
            const auto line = static_cast<std::int64_t>(i) / perLine;
            const auto k = static_cast<std::int64_t>(i) % perLine;
            s.xmm.push_back(k * 500 + w(rng));
            s.ymm.push_back(line * 10000 + k * 3 + w(rng));
        }
        extentX = perLine * 500;
        extentY = lines * 10000;
    }
    s.ridgeStart = s.xmm.size();
    const std::size_t bands =
        std::max<std::size_t>(2, static_cast<std::size_t>(std::sqrt(static_cast<double>(ridgePoints))));
    const std::size_t perBand = ridgePoints / bands;
    const std::int64_t bandHeight = extentY / static_cast<std::int64_t>(bands);
    std::uniform_int_distribution<std::int64_t> lift(bandHeight / 5, bandHeight * 4 / 5);
    for (std::size_t b = 0; b < bands; ++b) {
        for (std::size_t k = 0; k < perBand; ++k) {
            if (k > 0) {
                s.ridgeSegments.emplace_back(s.xmm.size() - 1, s.xmm.size());
            }
            s.xmm.push_back((extentX * static_cast<std::int64_t>(2 * k + 1)) / static_cast<std::int64_t>(2 * perBand) +
                            7);
            s.ymm.push_back(static_cast<std::int64_t>(b) * bandHeight + lift(rng));
        }
    }
    // Pad with data points so the total is n.
    std::uniform_int_distribution<std::int64_t> cx(0, extentX);
    std::uniform_int_distribution<std::int64_t> cy(0, extentY);
    while (s.xmm.size() < n) {
        s.xmm.insert(s.xmm.begin() + static_cast<std::ptrdiff_t>(s.ridgeStart), cx(rng));
        s.ymm.insert(s.ymm.begin() + static_cast<std::ptrdiff_t>(s.ridgeStart), cy(rng));
        ++s.ridgeStart;
        for (auto& seg : s.ridgeSegments) {
            ++seg.first;
            ++seg.second;
        }
    }
    for (std::size_t i = 0; i < s.ridgeStart; ++i) {
        s.plain.singlePoints.push_back(Metres(s.xmm[i], s.ymm[i]));
    }
    s.withRidges.singlePoints = s.plain.singlePoints;
    for (std::size_t i = s.ridgeStart; i < s.xmm.size(); ++i) {
        s.plain.singlePoints.push_back(Metres(s.xmm[i], s.ymm[i]));
    }
    std::vector<TRN::MeshPoint> line;
    for (std::size_t i = s.ridgeStart; i < s.xmm.size(); ++i) {
        const bool starts = (i - s.ridgeStart) % perBand == 0;
        if (starts && line.size() >= 2) {
            s.withRidges.levelLines.push_back(line);
        }
        if (starts) {
            line.clear();
        }
        line.push_back(Metres(s.xmm[i], s.ymm[i]));
    }
    if (line.size() >= 2) {
        s.withRidges.levelLines.push_back(line);
    }
    return s;
}

// The survey as a DXF file gives it: every data point a POINT with a height, the
// ridge lines as polylines on the ridge layer, and every 200th pair of data
// points a LINE on a layer of its own (so the line runs are looked up too).
inline std::vector<TRN::DxfEntity> EntitiesOf(const Survey& s)
{
    const auto vertex = [&s](std::size_t i, const std::string& layer) {
        const double x = static_cast<double>(s.xmm[i]) / 1000.0;
        const double y = static_cast<double>(s.ymm[i]) / 1000.0;
        return TRN::DxfVertex{x, y, 100.0 + 0.01 * x - 0.02 * y, layer};
    };
    const std::string points = "Points";
    const std::string ridge = "Ridge";
    const std::string lines = "Lines";
    std::vector<TRN::DxfEntity> entities;
    entities.reserve(s.ridgeStart + s.ridgeSegments.size());
    for (std::size_t i = 0; i < s.ridgeStart; ++i) {
        entities.push_back({TRN::kDxfPoint, points, {vertex(i, points)}, 0});
    }
    for (std::size_t i = 0; i + 1 < s.ridgeStart; i += 200) {
        entities.push_back({TRN::kDxfLine, lines, {vertex(i, lines), vertex(i + 1, lines)}, 2});
    }
    TRN::DxfEntity line{TRN::kDxfPolyline, ridge, {}, 1};
    for (std::size_t k = 0; k < s.ridgeSegments.size(); ++k) {
        const auto [a, b] = s.ridgeSegments[k];
        if (line.vertices.empty()) {
            line.vertices.push_back(vertex(a, ridge));
        } else if (k > 0 && s.ridgeSegments[k - 1].second != a) {
            entities.push_back(line);
            line.vertices = {vertex(a, ridge)};
        }
        line.vertices.push_back(vertex(b, ridge));
    }
    if (line.vertices.size() >= 2) {
        entities.push_back(line);
    }
    return entities;
}

} // namespace BenchSurveys
