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
// triangulation (a counting operator new) and the first call (the computation
// once in a fresh process of this program: processor and wall time), and at
// the end a table of times and ratios to CGAL, warm and first, in wall time
// and in processor time (on a loaded machine the wall time says more about
// the other processes than about the computation). Each benchmark runs three
// times and the table takes the fastest of the three, for ours and CGAL's
// alike: on a shared machine single runs of a second or so vary by a quarter.
//
// Pages: by default the program runs with large pages switched off for its own
// process (PR_SET_THP_DISABLE), as the add-on runs for a normal user on the
// desktop, where large pages need a privilege users don't hold; the primary
// figures are these. `--pages=large` leaves the system's large pages on (the
// lists ask for them), for the secondary figure.
//
// Memory: by default every run gets its large lists fresh from the system, as
// a triangulation that keeps nothing between calls does, and pays for the
// first touch of every page (ours and CGAL's alike; far dearer on some
// virtual machines than on others, which moves the ratios). `--memory=kept`
// has the C library keep what a run frees for the next one, so that after the
// first run no page is fresh: the times are then the computations' own, as on
// a machine where fresh pages cost next to nothing.
//
// What explains a figure is printed with it: the processor, the page size and
// the large-page setting, how much of the sweep's lists really sat on large
// pages, the first-touch page faults per point of each run, the sweep's
// in-circle tests, flips, hull-hash probes and hull steps per point, and, where
// the machine offers them, hardware counts per point (cycles, instructions,
// last-level cache misses, data TLB misses), what a fresh page costs to
// touch first here, page by page and committed in one call, and what a load
// that waits for the one before it costs over blocks from 32 KiB to 64 MiB.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#pragma GCC diagnostic pop

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/FirstCall.hpp"
#include "bench/HardwareCounters.hpp"
#include "bench/ProcessMemory.hpp"
#include "bench/SurveyKinds.hpp"
#include "platform/Memory.hpp"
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

using BenchHardware::HardwareCounters;

// Peak heap growth over the bytes live at construction.
class PeakScope {
public:
    PeakScope() : base_(gLive.load()) { gPeak.store(base_); }
    std::int64_t Growth() const { return gPeak.load() - base_; }

private:
    std::int64_t base_;
};

HardwareCounters& Counters()
{
    static HardwareCounters counters;
    return counters;
}

// One timed run's account: peak heap, first-touch faults and hardware counts.
class RunScope {
public:
    RunScope() : faults_(BenchMemory::MinorFaults()) { Counters().Start(); }
    void End()
    {
        hardware_ = Counters().Stop();
        faults_ = BenchMemory::MinorFaults() - faults_;
        growth_ = peak_.Growth();
    }
    std::int64_t Growth() const { return growth_; }
    std::int64_t Faults() const { return faults_; }
    const std::array<double, HardwareCounters::kCount>& Hardware() const { return hardware_; }

private:
    PeakScope peak_;
    std::int64_t faults_;
    std::int64_t growth_ = 0;
    std::array<double, HardwareCounters::kCount> hardware_{};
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
    double cpuSeconds = 0.0; // the benchmark thread's processor time, page faults included
    double bytesPerPoint = 0.0;
    double faultsPerPoint = 0.0;
    std::array<double, HardwareCounters::kCount> hardwarePerPoint{-1.0, -1.0, -1.0, -1.0};
    TRN::SweepCounts sweep;   // the sweep's own runs only
    FirstCall::Figures first; // the computation once in a fresh process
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

// The options this process runs with, for the fresh processes it starts.
std::vector<std::string>& PassedOn()
{
    static std::vector<std::string> options;
    return options;
}

std::vector<std::string> FirstCallWords(const char* what, Kind kind, std::size_t n)
{
    std::vector<std::string> words = {what, std::to_string(static_cast<int>(kind)), std::to_string(n)};
    words.insert(words.end(), PassedOn().begin(), PassedOn().end());
    return words;
}

void Finish(benchmark::State& state, const char* what, Kind kind, std::size_t n, const RunScope& run)
{
    const double points = static_cast<double>(n);
    const double perPoint = static_cast<double>(run.Growth()) / points;
    state.counters["peak_B_per_pt"] = perPoint;
    state.counters["faults_per_pt"] = static_cast<double>(run.Faults()) / points;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
    state.SetLabel(kKindNames[kind]);
    Row& row = Results()[Key(what, kind, n)];
    if (row.first.wallSeconds <= 0.0 && row.first.error.empty()) {
        row.first = FirstCall::Measure("run", FirstCallWords(what, kind, n));
    }
    state.counters["first_cpu_ms"] = row.first.cpuSeconds * 1000.0;
    state.counters["first_wall_ms"] = row.first.wallSeconds * 1000.0;
    row.bytesPerPoint = perPoint;
    row.faultsPerPoint = static_cast<double>(run.Faults()) / points;
    for (int k = 0; k < HardwareCounters::kCount; ++k) {
        row.hardwarePerPoint[static_cast<std::size_t>(k)] = run.Hardware()[static_cast<std::size_t>(k)] < 0.0
                                                                ? -1.0
                                                                : run.Hardware()[static_cast<std::size_t>(k)] / points;
    }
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
    TRN::SweepCounts counts;
    std::optional<RunScope> last;
    for (auto _ : state) {
        RunScope& run = last.emplace();
        TRN::SweepHull out;
        const bool ok = TRN::DelaunaySweepHull(s.xmm, s.ymm, out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.triangles.data());
        run.End();
        counts = out.counts;
    }
    Finish(state, "sweep", KindOf(state), SizeOf(state), *last);
    const double n = static_cast<double>(SizeOf(state));
    state.counters["incircle_per_pt"] = static_cast<double>(counts.inCircleTests) / n;
    state.counters["flips_per_pt"] = static_cast<double>(counts.flips) / n;
    state.counters["hull_walk_per_pt"] = static_cast<double>(counts.hullWalkSteps) / n;
    Results()[Key("sweep", KindOf(state), SizeOf(state))].sweep = counts;
}

void RunMesh(benchmark::State& state, const char* what, bool ridges, bool trim)
{
    const Survey& s = SurveyFor(KindOf(state), SizeOf(state));
    std::optional<RunScope> last;
    for (auto _ : state) {
        RunScope& run = last.emplace();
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
        run.End();
    }
    Finish(state, what, KindOf(state), SizeOf(state), *last);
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
    std::optional<RunScope> last;
    for (auto _ : state) {
        RunScope& run = last.emplace();
        const TRN::PreparedSurvey prepared = TRN::PreparePoints(entities, options);
        const TRN::Triangulation t = TRN::MeshTriangulation(prepared);
        if (!t.ok) {
            state.SkipWithError("triangulation not ok");
            return;
        }
        const TRN::TrimResult r = TRN::TrimEmptyBays(t, {options.trimBays, options.trimMaxEdge, options.trimMinAngle});
        benchmark::DoNotOptimize(r.ring.data());
        run.End();
    }
    Finish(state, "recompute", KindOf(state), SizeOf(state), *last);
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
    std::optional<RunScope> last;
    for (auto _ : state) {
        RunScope& run = last.emplace();
        CGAL::Delaunay_triangulation_2<Kernel> dt(pts.begin(), pts.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
        run.End();
    }
    Finish(state, "cgal delaunay", KindOf(state), SizeOf(state), *last);
}

void BM_CgalConstrained(benchmark::State& state)
{
    const Survey& s = SurveyFor(KindOf(state), SizeOf(state));
    const std::vector<Point> pts = CgalPoints(s);
    using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag>;
    std::optional<RunScope> last;
    for (auto _ : state) {
        RunScope& run = last.emplace();
        Cdt cdt;
        cdt.insert_constraints(pts.begin(), pts.end(), s.ridgeSegments.begin(), s.ridgeSegments.end());
        benchmark::DoNotOptimize(cdt.number_of_faces());
        run.End();
    }
    Finish(state, "cgal constrained", KindOf(state), SizeOf(state), *last);
}

// Each computation once, in a fresh process, on the survey made before it.
const FirstCall::Action kFirstRun("run", [](const std::vector<std::string>& words, FirstCall::Timer& timer) {
    const std::string& what = words.at(0);
    const Survey& s = SurveyFor(static_cast<Kind>(std::stoi(words.at(1))), std::stoul(words.at(2)));
    bool ok = true;
    if (what == "sweep") {
        TRN::SweepHull out;
        timer.Start();
        ok = TRN::DelaunaySweepHull(s.xmm, s.ymm, out);
        timer.Stop();
    } else if (what == "mesh" || what == "mesh+ridges" || what == "mesh+ridges+trim") {
        timer.Start();
        const TRN::Triangulation t = TRN::MeshTriangulation(what == "mesh" ? s.plain : s.withRidges);
        ok = t.ok && (what != "mesh+ridges+trim" || !TRN::TrimEmptyBays(t, {true, 0.0, 10.0}).ring.empty());
        timer.Stop();
    } else if (what == "recompute") {
        const std::vector<TRN::DxfEntity> entities = EntitiesOf(s);
        TRN::MeshOptions options;
        options.ridgeLayers = {"Ridge"};
        options.trimBays = true;
        options.trimMinAngle = 10.0;
        timer.Start();
        const TRN::Triangulation t = TRN::MeshTriangulation(TRN::PreparePoints(entities, options));
        ok = t.ok && !TRN::TrimEmptyBays(t, {options.trimBays, options.trimMaxEdge, options.trimMinAngle}).ring.empty();
        timer.Stop();
    } else if (what == "cgal delaunay") {
        const std::vector<Point> pts = CgalPoints(s);
        timer.Start();
        CGAL::Delaunay_triangulation_2<Kernel> dt(pts.begin(), pts.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
        timer.Stop();
    } else if (what == "cgal constrained") {
        const std::vector<Point> pts = CgalPoints(s);
        CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag> cdt;
        timer.Start();
        cdt.insert_constraints(pts.begin(), pts.end(), s.ridgeSegments.begin(), s.ridgeSegments.end());
        timer.Stop();
    } else {
        return "no computation " + what;
    }
    return std::string(ok ? "" : "not ok");
});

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
                Row& row = Results()[Key(it->second, static_cast<Kind>(kind), static_cast<std::size_t>(n))];
                const double now = run.GetAdjustedRealTime() / 1000.0;
                row.seconds = row.seconds > 0.0 ? std::min(row.seconds, now) : now;
                const double cpu = run.GetAdjustedCPUTime() / 1000.0;
                row.cpuSeconds = row.cpuSeconds > 0.0 ? std::min(row.cpuSeconds, cpu) : cpu;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// What first touching fresh memory costs on this machine: every run of a
// second or so at 1e6 points writes some 100 MB of it, ours and CGAL's alike,
// so the figure says how much of the times above is the machine's. `commit`
// has the system back the block in one call first, as the triangulation's
// large lists do (Platform::CommitPages); the time is that of both steps. The
// block is mapped here rather than taken from the C library, which may hand
// out memory it kept (--memory=kept).
double MicrosecondsPerFreshPage(bool commit)
{
    constexpr std::size_t kBytes = std::size_t{64} << 20;
    constexpr std::size_t kPage = 4096;
    const auto start = std::chrono::steady_clock::now();
    void* const mapped = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return 0.0;
    }
    auto* block = static_cast<volatile char*>(mapped);
    if (commit) {
        Platform::CommitPages(const_cast<char*>(block), kBytes);
    }
    for (std::size_t i = 0; i < kBytes; i += kPage) {
        block[i] = 1;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    munmap(mapped, kBytes);
    return us / static_cast<double>(kBytes / kPage);
}

// What one load costs when it waits for the one before it (a chase of
// pointers in random order over a block of `bytes`, one per 64-byte line):
// every in-circle test of the sweep reads a triangle that the previous step
// pointed to, and then that triangle's point, so how far the front's recent
// triangles and points reach beyond the processor's nearer caches decides
// what a test costs. The block uses the pages of this run.
double NanosecondsPerDependentLoad(std::size_t bytes)
{
    constexpr std::size_t kLine = 64 / sizeof(std::size_t);
    const std::size_t lines = bytes / 64;
    std::vector<std::size_t> order(lines);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
    std::vector<std::size_t> next(lines * kLine);
    for (std::size_t i = 0; i < lines; ++i) {
        next[order[i] * kLine] = order[(i + 1) % lines] * kLine;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < 2 * lines; ++i) {
        at = next[at];
    }
    constexpr std::size_t kSteps = std::size_t{1} << 23;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kSteps; ++i) {
        at = next[at];
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(at);
    return ns / static_cast<double>(kSteps);
}

void PrintLoadLatencies()
{
    std::printf("a load that waits for the one before it, here:");
    const char* separator = " ";
    for (const std::size_t kib :
         {std::size_t{32}, std::size_t{256}, std::size_t{1024}, std::size_t{8192}, std::size_t{65536}}) {
        std::printf("%s%zu KiB %.1f ns", separator, kib, NanosecondsPerDependentLoad(kib << 10));
        separator = ", ";
    }
    std::printf("\n");
}

std::string HardwareText(const Row& r)
{
    std::string text;
    for (int k = 0; k < HardwareCounters::kCount; ++k) {
        const double v = r.hardwarePerPoint[static_cast<std::size_t>(k)];
        char cell[32];
        if (v < 0.0) {
            std::snprintf(cell, sizeof(cell), " %9s", "-");
        } else {
            std::snprintf(cell, sizeof(cell), " %9.1f", v);
        }
        text += cell;
    }
    return text;
}

void PrintTable(const char* pages, const char* memory)
{
    const auto& rows = Results();
    const auto get = [&rows](const char* what, int kind, std::size_t n) {
        const auto it = rows.find(Key(what, static_cast<Kind>(kind), n));
        return it == rows.end() ? Row{} : it->second;
    };
    std::printf("\npages: %s\nmemory: %s\n", pages, memory);
    std::printf("%-22s %8s | %-18s %10s %8s %10s %8s %10s %8s %10s %8s %8s %8s |", "survey", "points", "what",
                "time ms", "ratio", "cpu ms", "ratio", "first ms", "ratio", "first cpu", "ratio", "B/point", "flt/pt");
    for (const char* name : HardwareCounters::kNames) {
        std::printf(" %9.9s", name);
    }
    std::printf(" (per point) | vs CGAL\n");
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
                const auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
                const double first = r.first.wallSeconds;
                const double firstRef = ref.first.wallSeconds;
                const double firstCpu = r.first.cpuSeconds;
                const double firstCpuRef = ref.first.cpuSeconds;
                std::printf("%-22s %8zu | %-18s %10.2f %8.2f %10.2f %8.2f %10.2f %8.2f %10.2f %8.2f %8.1f %8.3f |%s "
                            "            | %s\n",
                            kKindNames[kind], n, what, r.seconds * 1000.0, ratio(r.seconds, ref.seconds),
                            r.cpuSeconds * 1000.0, ratio(r.cpuSeconds, ref.cpuSeconds), first * 1000.0,
                            ratio(first, firstRef), firstCpu * 1000.0, ratio(firstCpu, firstCpuRef), r.bytesPerPoint,
                            r.faultsPerPoint, HardwareText(r).c_str(), reference);
            }
        }
    }
    std::printf("\nthe sweep's steps per point: %-22s %8s %10s %8s %10s %10s %10s\n", "survey", "points", "in-circle",
                "flips", "hash probe", "hull step", "hull walk");
    for (int kind = 0; kind < 3; ++kind) {
        for (std::size_t n : {std::size_t{10000}, std::size_t{100000}, std::size_t{1000000}}) {
            const Row r = get("sweep", kind, n);
            if (r.seconds <= 0.0) {
                continue;
            }
            const double p = static_cast<double>(n);
            std::printf("%28s %-22s %8zu %10.2f %8.2f %10.2f %10.2f %10.3f\n", "", kKindNames[kind], n,
                        static_cast<double>(r.sweep.inCircleTests) / p, static_cast<double>(r.sweep.flips) / p,
                        static_cast<double>(r.sweep.hashProbes) / p, static_cast<double>(r.sweep.hullSteps) / p,
                        static_cast<double>(r.sweep.hullWalkSteps) / p);
        }
    }
    if (!Counters().Any()) {
        std::printf("\nhardware counts: not offered here (%s)\n", Counters().WhyNot().c_str());
    }
    std::printf(
        "\nfresh memory here: %.2f us to first touch each 4 KiB page, %.2f us when committed in one call first\n",
        MicrosecondsPerFreshPage(false), MicrosecondsPerFreshPage(true));
    PrintLoadLatencies();
}

// The first line of /proc/cpuinfo's "model name", or "unknown".
std::string ProcessorModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

std::string FirstLineOf(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line.empty() ? "not readable" : line;
}

// How much of the block [data, data + bytes) sits on large pages: the kB of
// AnonHugePages (and of Rss) in /proc/self/smaps over the mappings it spans (a
// block the large-page hint was given is split into several; a mapping can
// hold other blocks too, so the figure is an upper bound).
std::pair<long, long> LargePageShareOf(const void* data, std::size_t bytes)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool inside = false;
    long rss = 0;
    long huge = 0;
    while (std::getline(in, line)) {
        unsigned long long from = 0;
        unsigned long long to = 0;
        const std::size_t dash = line.find('-');
        if (dash != std::string::npos && line.find(':') > dash &&
            std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
            inside = from < end && to > begin;
            continue;
        }
        long kb = 0;
        if (!inside) {
            continue;
        }
        if (std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) {
            rss += kb;
        } else if (std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kb) == 1) {
            huge += kb;
        }
    }
    return {huge, rss};
}

void PrintLargePageShare()
{
    const Survey& s = SurveyFor(kSurveyLines, 1000000);
    TRN::SweepHull out;
    if (!TRN::DelaunaySweepHull(s.xmm, s.ymm, out)) {
        return;
    }
    const std::size_t bytesT = out.triangles.size() * sizeof(std::int32_t);
    const std::size_t bytesH = out.halfedges.size() * sizeof(std::int32_t);
    const long hugeT = LargePageShareOf(out.triangles.data(), bytesT).first;
    const long hugeH = LargePageShareOf(out.halfedges.data(), bytesH).first;
    std::printf("the sweep's lists at 1e6 points on large pages: triangles %ld of %zu kB, half-edges %ld of %zu kB\n",
                hugeT, bytesT / 1024, hugeH, bytesH / 1024);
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
    // --pages=large keeps the system's large pages, --memory=kept the memory
    // runs free (--pages=normal and --memory=fresh are the defaults); anything
    // else is left to the benchmark library.
    bool largePages = false;
    bool keepMemory = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pages=large") == 0) {
            largePages = true;
            PassedOn().emplace_back(argv[i]);
        } else if (std::strcmp(argv[i], "--memory=kept") == 0) {
            keepMemory = true;
            PassedOn().emplace_back(argv[i]);
        } else if (std::strcmp(argv[i], "--pages=normal") != 0 && std::strcmp(argv[i], "--memory=fresh") != 0) {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (keepMemory) {
        BenchMemory::KeepFreedMemory(); // the largest blocks are 32 MB, at 1e6 points
    }
    if (!largePages) {
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    }
    const char* pages = prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 1
                            ? "normal pages only (large pages switched off for this process)"
                            : "large pages as the system gives them (the lists ask for them)";
    if (const int rc = FirstCall::RunIfAsked(argc, argv); rc >= 0) {
        return rc; // on the processor its parent stays on
    }
    const int cpu = StayOnThisProcessor();
    const char* memory = keepMemory
                             ? "kept by the C library from one run to the next (no fresh pages after the first run)"
                             : "fresh from the system in every run";
    std::printf("processor: %s\npage size: %ld bytes; large pages on this system: %s\nthis run: %s\nmemory: %s\n",
                ProcessorModel().c_str(), sysconf(_SC_PAGESIZE),
                FirstLineOf("/sys/kernel/mm/transparent_hugepage/enabled").c_str(), pages, memory);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(pages, memory);
    PrintLargePageShare();
    if (cpu >= 0) {
        std::printf("every run on processor %d\n", cpu);
    }
    return 0;
}
