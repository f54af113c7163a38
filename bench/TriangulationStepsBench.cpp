// Where the milliseconds of one triangulation of 1e6 points go, step by step,
// beside what the machine can't go below:
//   - seeds: the seed triangle and the centre (three passes over the points);
//   - memory: the sweep's two working blocks taken and committed (24 bytes a
//     point; the whole triangulation lays them in its point list's storage);
//   - sort: every point's distance key and the radix sort of the keys;
//   - order: the insertion order and the points copied into it;
//   - sweep: the insertions with their flips (the triangle lists are taken and
//     committed at its start), with its in-circle tests and flips per point;
//   - renumber: the triangles' and the hull's vertices numbered back;
//   - mesh: the whole MeshTriangulation, and rest = mesh less the steps above
//     (the distinct positions on the grid, repeats, the edge pass with the
//     median, and the first touch of the record's own lists);
// and the floors: the radix sort alone on keys already made, in memory already
// touched, and the first touch of as much fresh memory as the triangulation's
// lists and the sweep's working blocks hold. Each figure is the fastest of the
// iterations, in processor time; the first iteration's whole triangulation
// (mesh_first, the only one that meets fresh memory: the C library keeps what
// the runs free) stands beside them. Normal pages only, as
// triangulation_bench runs by default.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/SurveyKinds.hpp"
#include "platform/Memory.hpp"
#include "terranel/DelaunaySweepHull.hpp"
#include "terranel/RadixSort.hpp"
#include "terranel/Triangulation.hpp"

namespace {

using namespace BenchSurveys;
// The processor time of this thread, which takes in the system's work for
// the pages it touches first: on a loaded machine the wall time of a step
// says more about the others.
struct Clock {
    using time_point = double; // ms
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
};

double Since(Clock::time_point& from)
{
    const Clock::time_point now = Clock::now();
    const double ms = now - from;
    from = now;
    return ms;
}

// The fastest of the iterations, step by step.
class Fastest {
public:
    void Keep(const std::string& step, double ms)
    {
        const auto found = ms_.find(step);
        if (found == ms_.end() || ms < found->second) {
            ms_[step] = ms;
        }
    }
    void Report(benchmark::State& state) const
    {
        for (const auto& [step, ms] : ms_) {
            state.counters[step + "_ms"] = ms;
        }
    }
    double Of(const std::string& step) const { return ms_.at(step); }

private:
    std::map<std::string, double> ms_;
};

// What touching `bytes` of fresh memory costs, page by page, in ms; with
// `commit`, the system backs the block in one call first, as the
// triangulation's large lists are (the time is that of both).
double FirstTouchMs(std::size_t bytes, bool commit)
{
    constexpr std::size_t kPage = 4096;
    Clock::time_point start = Clock::now();
    void* const mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return 0.0;
    }
    auto* block = static_cast<volatile char*>(mapped);
    if (commit) {
        Platform::CommitPages(mapped, bytes);
    }
    for (std::size_t i = 0; i < bytes; i += kPage) {
        block[i] = 1;
    }
    const double ms = Since(start);
    munmap(mapped, bytes);
    return ms;
}

// The sweep's steps, as DelaunaySweepHull runs them.
void SweepSteps(const Survey& s, Fastest& fastest, TRN::SweepCounts& counts)
{
    Clock::time_point at = Clock::now();
    TRN::SweepSeeds seeds;
    if (!TRN::ChooseSweepSeeds(s.xmm, s.ymm, seeds)) {
        return;
    }
    fastest.Keep("seeds", Since(at));
    TRN::SweepMemory memory(s.xmm.size());
    fastest.Keep("memory", Since(at));
    const std::span<const TRN::KeyIndex> byDistance = TRN::SortBySweepDistance(s.xmm, s.ymm, seeds, memory);
    fastest.Keep("sort", Since(at));
    const std::span<const std::int32_t> order = TRN::InsertionOrder(seeds, byDistance, memory);
    const std::span<const TRN::GridPoint> points = TRN::PointsInOrder(s.xmm, s.ymm, order, memory);
    fastest.Keep("order", Since(at));
    TRN::SweepHull out;
    TRN::SweepInOrder(points, seeds, memory, out);
    fastest.Keep("sweep", Since(at));
    TRN::RenumberVertices(out.triangles, order);
    TRN::RenumberVertices(out.hull, order);
    fastest.Keep("renumber", Since(at));
    counts = out.counts;
    benchmark::DoNotOptimize(out.triangles.data());
}

// The radix sort alone, on the keys of the survey made before, in memory
// touched before.
double RadixFloorMs(const Survey& s)
{
    TRN::SweepSeeds seeds;
    TRN::ChooseSweepSeeds(s.xmm, s.ymm, seeds);
    std::vector<TRN::KeyIndex> keys(s.xmm.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = {TRN::SweepDistanceKey(s.xmm[i], s.ymm[i], seeds), static_cast<std::int32_t>(i)};
    }
    std::vector<TRN::KeyIndex> items(keys.size());
    std::vector<TRN::KeyIndex> spare(keys.size());
    double best = 1e300;
    for (int k = 0; k < 3; ++k) {
        std::copy(keys.begin(), keys.end(), items.begin());
        Clock::time_point at = Clock::now();
        benchmark::DoNotOptimize(TRN::RadixSortByKey(items.data(), spare.data(), items.size()));
        best = std::min(best, Since(at));
    }
    return best;
}

void BM_TriangulationSteps(benchmark::State& state)
{
    const Survey s = MakeSurvey(static_cast<Kind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    Fastest fastest;
    TRN::SweepCounts counts;
    std::size_t bytes = 0;
    double first = 0.0;
    for (auto _ : state) {
        Clock::time_point at = Clock::now();
        const TRN::Triangulation t = TRN::MeshTriangulation(s.plain);
        const double ms = Since(at);
        fastest.Keep("mesh", ms);
        first = first > 0.0 ? first : ms;
        if (!t.ok) {
            state.SkipWithError("triangulation not ok");
            return;
        }
        // The sweep's working blocks lie in the point list's storage before its points are written.
        bytes = t.points.size() * (sizeof(TRN::MeshPoint) + 2 * sizeof(std::int64_t)) +
                t.triangles.size() * (2 * sizeof(std::int32_t) + 2) + t.crossesConstraint.size();
        SweepSteps(s, fastest, counts);
    }
    double steps = 0.0;
    for (const char* step : {"seeds", "memory", "sort", "order", "sweep", "renumber"}) {
        steps += fastest.Of(step);
    }
    fastest.Keep("rest", fastest.Of("mesh") - steps);
    fastest.Report(state);
    const double n = static_cast<double>(s.xmm.size());
    state.counters["floor_radix_ms"] = RadixFloorMs(s);
    state.counters["floor_touch_ms"] = FirstTouchMs(bytes, false);
    state.counters["floor_commit_ms"] = FirstTouchMs(bytes, true);
    state.counters["touched_B_per_pt"] = static_cast<double>(bytes) / n;
    state.counters["mesh_first_ms"] = first;
    state.counters["incircle_per_pt"] = static_cast<double>(counts.inCircleTests) / n;
    state.counters["flips_per_pt"] = static_cast<double>(counts.flips) / n;
    state.SetLabel(kKindNames[state.range(0)]);
}

BENCHMARK(BM_TriangulationSteps)
    ->Args({kUniform, 1000000})
    ->Args({kJitteredGrid, 1000000})
    ->Args({kSurveyLines, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
