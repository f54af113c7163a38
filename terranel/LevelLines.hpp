#pragma once
// The level lines a Mesh is given: the ridge lines as they are, and every single
// point that is not an outline vertex as a line of its own.
#include <cstddef>
#include <span>
#include <vector>

#include "platform/Memory.hpp"
#include "terranel/MeshPoint.hpp"
#include "terranel/PreparedSurvey.hpp"

namespace TRN {

// Lines of points one after another in one list, as the host's memo holds
// them: line i is the points from ends[i - 1] (0 for the first) up to ends[i].
// A survey's single points are lines of one point each, so one list for all
// of them in place of a list for each.
class PointLines {
public:
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::span<const MeshPoint> operator[](std::size_t i) const
    {
        const std::size_t from = i == 0 ? 0 : ends_[i - 1];
        return {points_.data() + from, ends_[i] - from};
    }
    // Every point of every line, line after line.
    const std::vector<MeshPoint>& Points() const { return points_; }

    // Room taken at once, its pages with it.
    void Reserve(std::size_t lines, std::size_t points)
    {
        Platform::ReserveLarge(ends_, lines);
        Platform::ReserveLarge(points_, points);
    }
    void Add(std::span<const MeshPoint> line)
    {
        points_.insert(points_.end(), line.begin(), line.end());
        ends_.push_back(points_.size());
    }

private:
    std::vector<MeshPoint> points_;
    std::vector<std::size_t> ends_;
};

// The level lines of `prepared`, in order, then one one-point line for each
// point of `singles` whose x and y (compared exactly) are not those of an
// `outline` vertex. `singlePoints` receives the number of these one-point lines.
PointLines LevelLines(const PreparedSurvey& prepared, const std::vector<MeshPoint>& singles,
                      const std::vector<MeshPoint>& outline, int& singlePoints);

} // namespace TRN
