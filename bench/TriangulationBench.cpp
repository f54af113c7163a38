// Terranel's triangulation against CGAL on the same millimetre-grid points:
// the bare sweep, the whole MeshTriangulation without and with ridge lines, and
// triangulation + ridges + trimming, next to CGAL's Delaunay and constrained
// Delaunay triangulations. Three kinds of survey (uniform in 10 km, a 1 m grid
// with millimetre jitter, survey lines) at 1e4, 1e5 and 1e6 points. Also the
// core of the dialog's recompute of a 1e5-point survey given as DXF entities:
// preparation, triangulation with ridges, trimming (the click as the dialog
// handles it, with its counts, preview model and texts, is timed by
// terranel_dialog_bench).
//
// Every run also reports the peak heap bytes per point allocated during one
// triangulation (a counting operator new), and at the end a table of times and
// ratios to CGAL. Each benchmark runs three times and the table takes the
// fastest of the three, for ours and CGAL's alike: on a shared machine single
// runs of a second or so vary by a quarter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#pragma GCC diagnostic pop

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/SurveyKinds.hpp"
#include "terranel/DxfData.hpp"
#include "terranel/PreparedSurvey.hpp"
#include "terranel/SurveyPreparation.hpp"
#include "terranel/Triangulation.hpp"
#include "terranel/Trimming.hpp"

// ---- Counting allocator -------------------------------------------------------

namespace {
std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};

void* Counted(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    const auto live = gLive.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                      static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {}
    return p;
}

void Uncounted(void* p)
{
    if (p != nullptr) {
        gLive.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
        std::free(p);
    }
}
} // namespace

void* operator new(std::size_t size)
{
    return Counted(size);
}
void* operator new[](std::size_t size)
{
    return Counted(size);
}
void operator delete(void* p) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p) noexcept
{
    Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Uncounted(p);
}

namespace {

// Peak heap growth over the bytes live at construction.
class PeakScope {
public:
    PeakScope() : base_(gLive.load()) { gPeak.store(base_); }
    std::int64_t Growth() const { return gPeak.load() - base_; }

private:
    std::int64_t base_;
};

// ---- Surveys ------------------------------------------------------------------

using namespace BenchSurveys;

const Survey& SurveyFor(Kind kind, std::size_t n)
{
    static std::map<std::pair<int, std::size_t>, Survey> cache;
    auto it = cache.find({kind, n});
    if (it == cache.end()) {
        it = cache.emplace(std::make_pair(static_cast<int>(kind), n), MakeSurvey(kind, n)).first;
    }
    return it->second;
}

// ---- Results table ----------------------------------------------------------

struct Row {
    double seconds = 0.0;
    double bytesPerPoint = 0.0;
};
std::map<std::string, Row>& Results()
{
    static std::map<std::string, Row> rows;
    return rows;
}

std::string Key(const char* what, Kind kind, std::size_t n)
{
    return std::string(what) + "|" + std::to_string(static_cast<int>(kind)) + "|" + std::to_string(n);
}

void Finish(benchmark::State& state, const char* what, Kind kind, std::size_t n, std::int64_t peak)
{
    const double perPoint = static_cast<double>(peak) / static_cast<double>(n);
    state.counters["peak_B_per_pt"] = perPoint;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
    state.SetLabel(kKindNames[kind]);
    Results()[Key(what, kind, n)].bytesPerPoint = perPoint;
}

Kind KindOf(const benchmark::State& state)
{
    return static_cast<Kind>(state.range(0));
}
std::size_t SizeOf(const benchmark::State& state)
{
    return static_cast<std::size_t>(state.range(1));
}

// ---- Terranel ---------------------------------------------------------------

void BM_TerranelSweep(benchmark::State& state)
{
    const Survey& s = SurveyFor(KindOf(state), SizeOf(state));
    std::int64_t peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        TRN::SweepHull out;
        const bool ok = TRN::DelaunaySweepHull(s.xmm, s.ymm, out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.triangles.data());
        peak = scope.Growth();
    }
    Finish(state, "sweep", KindOf(state), SizeOf(state), peak);
}

void RunMesh(benchmark::State& state, const char* what, bool ridges, bool trim)
{
    const Survey& s = SurveyFor(KindOf(state), SizeOf(state));
    std::int64_t peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        const TRN::Triangulation t = TRN::MeshTriangulation(ridges ? s.withRidges : s.plain);
        if (!t.ok) {
            state.SkipWithError("triangulation not ok");
            return;
        }
        if (trim) {
            const TRN::TrimResult r = TRN::TrimEmptyBays(t, {true, 0.0, 10.0});
            benchmark::DoNotOptimize(r.ring.data());
        }
        benchmark::DoNotOptimize(t.triangles.data());
        peak = scope.Growth();
    }
    Finish(state, what, KindOf(state), SizeOf(state), peak);
}

void BM_TerranelMesh(benchmark::State& state)
{
    RunMesh(state, "mesh", false, false);
}
void BM_TerranelMeshRidges(benchmark::State& state)
{
    RunMesh(state, "mesh+ridges", true, false);
}
void BM_TerranelPipeline(benchmark::State& state)
{
    RunMesh(state, "mesh+ridges+trim", true, true);
}

// ---- The dialog's recompute ------------------------------------------------

void BM_TerranelRecompute(benchmark::State& state)
{
    const std::vector<TRN::DxfEntity> entities = EntitiesOf(SurveyFor(KindOf(state), SizeOf(state)));
    TRN::MeshOptions options;
    options.ridgeLayers = {"Ridge"};
    options.trimBays = true;
    options.trimMinAngle = 10.0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        const TRN::PreparedSurvey prepared = TRN::PreparePoints(entities, options);
        const TRN::Triangulation t = TRN::MeshTriangulation(prepared);
        if (!t.ok) {
            state.SkipWithError("triangulation not ok");
            return;
        }
        const TRN::TrimResult r = TRN::TrimEmptyBays(t, {options.trimBays, options.trimMaxEdge, options.trimMinAngle});
        benchmark::DoNotOptimize(r.ring.data());
        peak = scope.Growth();
    }
    Finish(state, "recompute", KindOf(state), SizeOf(state), peak);
}

// ---- CGAL -------------------------------------------------------------------

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;

std::vector<Point> CgalPoints(const Survey& s)
{
    std::vector<Point> pts;
    pts.reserve(s.xmm.size());
    for (std::size_t i = 0; i < s.xmm.size(); ++i) {
        pts.emplace_back(static_cast<double>(s.xmm[i]), static_cast<double>(s.ymm[i]));
    }
    return pts;
}

void BM_CgalDelaunay(benchmark::State& state)
{
    const Survey& s = SurveyFor(KindOf(state), SizeOf(state));
    const std::vector<Point> pts = CgalPoints(s);
    std::int64_t peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        CGAL::Delaunay_triangulation_2<Kernel> dt(pts.begin(), pts.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
        peak = scope.Growth();
    }
    Finish(state, "cgal delaunay", KindOf(state), SizeOf(state), peak);
}

void BM_CgalConstrained(benchmark::State& state)
{
    const Survey& s = SurveyFor(KindOf(state), SizeOf(state));
    const std::vector<Point> pts = CgalPoints(s);
    using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag>;
    std::int64_t peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        Cdt cdt;
        cdt.insert_constraints(pts.begin(), pts.end(), s.ridgeSegments.begin(), s.ridgeSegments.end());
        benchmark::DoNotOptimize(cdt.number_of_faces());
        peak = scope.Growth();
    }
    Finish(state, "cgal constrained", KindOf(state), SizeOf(state), peak);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 3; ++kind) {
        for (std::int64_t n : {10000, 100000, 1000000}) {
            b->Args({kind, n});
        }
    }
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);
}

BENCHMARK(BM_TerranelSweep)->Apply(Sizes);
BENCHMARK(BM_TerranelMesh)->Apply(Sizes);
BENCHMARK(BM_CgalDelaunay)->Apply(Sizes);
BENCHMARK(BM_TerranelMeshRidges)->Apply(Sizes);
BENCHMARK(BM_TerranelPipeline)->Apply(Sizes);
BENCHMARK(BM_CgalConstrained)->Apply(Sizes);
BENCHMARK(BM_TerranelRecompute)
    ->Args({kUniform, 100000})
    ->Args({kJitteredGrid, 100000})
    ->Args({kSurveyLines, 100000})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(3);

// Keeps each run's time per iteration for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            static const std::map<std::string, const char*> names = {
                {"BM_TerranelSweep", "sweep"},
                {"BM_TerranelMesh", "mesh"},
                {"BM_TerranelMeshRidges", "mesh+ridges"},
                {"BM_TerranelPipeline", "mesh+ridges+trim"},
                {"BM_CgalDelaunay", "cgal delaunay"},
                {"BM_CgalConstrained", "cgal constrained"},
                {"BM_TerranelRecompute", "recompute"},
            };
            const std::string full = run.benchmark_name();
            const std::string family = full.substr(0, full.find('/'));
            const auto it = names.find(family);
            if (it == names.end() || run.run_type != Run::RT_Iteration) {
                continue;
            }
            int kind = 0;
            long long n = 0;
            if (std::sscanf(full.c_str() + family.size(), "/%d/%lld", &kind, &n) == 2) {
                double& seconds =
                    Results()[Key(it->second, static_cast<Kind>(kind), static_cast<std::size_t>(n))].seconds;
                const double now = run.GetAdjustedRealTime() / 1000.0;
                seconds = seconds > 0.0 ? std::min(seconds, now) : now;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// What first touching fresh memory costs on this machine: every run of a
// second or so at 1e6 points writes some 100 MB of it, ours and CGAL's alike,
// so the figure says how much of the times above is the machine's.
double MicrosecondsPerFreshPage()
{
    constexpr std::size_t kBytes = std::size_t{64} << 20;
    constexpr std::size_t kPage = 4096;
    const auto start = std::chrono::steady_clock::now();
    auto* block = static_cast<volatile char*>(std::malloc(kBytes));
    if (block == nullptr) {
        return 0.0;
    }
    for (std::size_t i = 0; i < kBytes; i += kPage) {
        block[i] = 1;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::free(const_cast<char*>(block));
    return us / static_cast<double>(kBytes / kPage);
}

void PrintTable()
{
    const auto& rows = Results();
    const auto get = [&rows](const char* what, int kind, std::size_t n) {
        const auto it = rows.find(Key(what, static_cast<Kind>(kind), n));
        return it == rows.end() ? Row{} : it->second;
    };
    std::printf("\n%-22s %8s | %-18s %10s %8s %8s | vs CGAL\n", "survey", "points", "what", "time ms", "ratio",
                "B/point");
    const std::pair<const char*, const char*> pairs[] = {
        {"sweep", "cgal delaunay"},
        {"mesh", "cgal delaunay"},
        {"cgal delaunay", "cgal delaunay"},
        {"mesh+ridges", "cgal constrained"},
        {"mesh+ridges+trim", "cgal constrained"},
        {"cgal constrained", "cgal constrained"},
        {"recompute", "cgal constrained"}, // from DXF entities; a click as a whole: terranel_dialog_bench
    };
    for (int kind = 0; kind < 3; ++kind) {
        for (std::size_t n : {std::size_t{10000}, std::size_t{100000}, std::size_t{1000000}}) {
            for (const auto& [what, reference] : pairs) {
                const Row r = get(what, kind, n);
                const Row ref = get(reference, kind, n);
                if (r.seconds <= 0.0) {
                    continue;
                }
                std::printf("%-22s %8zu | %-18s %10.2f %8.2f %8.1f | %s\n", kKindNames[kind], n, what,
                            r.seconds * 1000.0, ref.seconds > 0.0 ? r.seconds / ref.seconds : 0.0, r.bytesPerPoint,
                            reference);
            }
        }
    }
    std::printf("\nfresh memory here: %.2f us to first touch each 4 KiB page\n", MicrosecondsPerFreshPage());
}

// Keeps every run on the processor the program started on, ours and CGAL's
// alike: on a virtual machine the processors can differ in speed by half from
// one another, and a ratio of runs on two of them says little. Returns it, or -1.
int StayOnThisProcessor()
{
    const int cpu = sched_getcpu();
    if (cpu < 0) {
        return -1;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(cpu), &one);
    return sched_setaffinity(0, sizeof(one), &one) == 0 ? cpu : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int cpu = StayOnThisProcessor();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable();
    if (cpu >= 0) {
        std::printf("every run on processor %d\n", cpu);
    }
    return 0;
}
