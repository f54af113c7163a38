// The Terranel dialog as a user meets it in the stand-in host: the survey is a
// DXF file on disk, the dialog is the real one running modally, and each timed
// step is one user action delivered through the host's dialog layer, so the
// time is that of the dialog's own handler for it:
//   - a click that recomputes: Swap X/Y, and the tick of a layer's row;
//   - Open with the file chosen, until the dialog is ready;
//   - Generate, until the mesh is in the project and the dialog closes;
// and the stand-in host writing the Mesh made as project.obj.
// The three kinds of survey of the triangulation benchmark, as POINTs, a LINE
// layer and ridge POLYLINEs; clicks at 1e5, 2e5 and 1e6 points, Open and Generate
// at 2e5, project.obj at 2e5. Every run reports the fastest of its iterations as well as the mean,
// and the first call: a fresh process of this program, a fresh session of the
// stand-in host, that opens the dialog and takes the same step once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/FirstCall.hpp"
#include "bench/SurveyKinds.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/MeshObj.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "terranel/ConstraintInserter.hpp"
#include "terranel/DialogCards.hpp"
#include "terranel/TerranelDialog.hpp"
#include "terranel/TerranelSettings.hpp"
#include "terranel/Triangulation.hpp"

namespace {

using namespace BenchSurveys;
using Clock = std::chrono::steady_clock;

// Items of dialog 31300 the user acts on.
constexpr std::int16_t kGenerate = 1;
constexpr std::int16_t kClose = 2;
constexpr std::int16_t kOpen = 5;
constexpr std::int16_t kLayers = 14;
constexpr std::int16_t kSwapXY = 16;
constexpr std::int16_t kRowTick = 1;    // the row's tick, tab field 1
constexpr std::int16_t kRidgeTick = 13; // the row's ridge toggle

std::filesystem::path& Scratch()
{
    static std::filesystem::path folder;
    return folder;
}

void WriteEntity(std::ostream& out, const TRN::DxfEntity& e)
{
    const auto coords = [&out](const TRN::DxfVertex& v, int base) {
        out << base << "\n" << v.x << "\n" << base + 10 << "\n" << v.y << "\n" << base + 20 << "\n" << v.z << "\n";
    };
    if (e.kind == TRN::kDxfPoint) {
        out << "0\nPOINT\n8\n" << e.layer << "\n";
        coords(e.vertices[0], 10);
    } else if (e.kind == TRN::kDxfLine) {
        out << "0\nLINE\n8\n" << e.layer << "\n";
        coords(e.vertices[0], 10);
        coords(e.vertices[1], 11);
    } else {
        out << "0\nPOLYLINE\n8\n" << e.layer << "\n66\n1\n70\n8\n";
        for (const TRN::DxfVertex& v : e.vertices) {
            out << "0\nVERTEX\n8\n" << e.layer << "\n";
            coords(v, 10);
            out << "70\n32\n";
        }
        out << "0\nSEQEND\n8\n" << e.layer << "\n";
    }
}

// The survey of that kind and size as a DXF file, written once.
std::string SurveyFile(Kind kind, std::size_t n)
{
    static std::map<std::pair<int, std::size_t>, std::string> files;
    const auto key = std::make_pair(static_cast<int>(kind), n);
    const auto found = files.find(key);
    if (found != files.end()) {
        return found->second;
    }
    const std::filesystem::path path =
        Scratch() / ("survey-" + std::to_string(kind) + "-" + std::to_string(n) + ".dxf");
    std::ofstream out(path, std::ios::binary);
    out.precision(12);
    out << "0\nSECTION\n2\nENTITIES\n";
    for (const TRN::DxfEntity& e : EntitiesOf(MakeSurvey(kind, n))) {
        WriteEntity(out, e);
    }
    out << "0\nENDSEC\n0\nEOF\n";
    out.close();
    return files[key] = path.string();
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Runs the dialog on `path`; `act` is the user's one step while it is open,
// after which a dialog still open is closed.
void RunDialog(const std::string& path, const std::function<void(TRN::TerranelDialog&)>& act)
{
    TRN::TerranelDialog dialog(TRN::Settings(), path);
    bool acted = false;
    HostSim::TheHost().modalUser = [&] {
        if (!acted) {
            acted = true;
            act(dialog);
            return true;
        }
        return DGHost::Click(dialog, kClose).empty();
    };
    dialog.Invoke();
    HostSim::TheHost().modalUser = {};
}

// The 1-based row of the layer list that shows `layer`, 0 for none.
std::int16_t RowOf(TRN::TerranelDialog& d, const std::string& layer)
{
    const auto& rows = DGHost::FindItem(d, kLayers)->rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].texts.size() > 2 && rows[i].texts[2].ToUtf8() == layer) {
            return static_cast<std::int16_t>(i + 1);
        }
    }
    return 0;
}

// The dialog opened on the survey with the ridge layer marked, as a user
// leaves it before the clicks that are timed; "" or why it is not.
std::string Prepare(TRN::TerranelDialog& d)
{
    const std::int16_t ridge = RowOf(d, "Ridge");
    if (ridge == 0 || !DGHost::ClickRowField(d, kLayers, ridge, kRidgeTick).empty()) {
        return "no Ridge layer row";
    }
    if (d.ShownMessageKind() == TRN::MessageKind::Error) {
        return d.MessageTextUtf8();
    }
    return "";
}

bool Prepare(benchmark::State& state, TRN::TerranelDialog& d)
{
    const std::string why = Prepare(d);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
    }
    return why.empty();
}

void Finish(benchmark::State& state, double fastest)
{
    state.counters["fastest_ms"] = fastest * 1000.0;
    state.SetLabel(kKindNames[state.range(0)]);
}

Kind KindOf(const benchmark::State& state)
{
    return static_cast<Kind>(state.range(0));
}
std::size_t SizeOf(const benchmark::State& state)
{
    return static_cast<std::size_t>(state.range(1));
}

// The clicks that recompute, by name.
using DialogClick = std::function<std::string(TRN::TerranelDialog&)>;
const std::map<std::string, DialogClick>& ClicksByName()
{
    static const std::map<std::string, DialogClick> clicks = {
        {"swap-xy", [](TRN::TerranelDialog& d) { return DGHost::Click(d, kSwapXY); }},
        {"layer-tick",
         [](TRN::TerranelDialog& d) { return DGHost::ClickRowField(d, kLayers, RowOf(d, "Lines"), kRowTick); }},
    };
    return clicks;
}

// One click that recomputes, repeated (each click undoes the one before).
void RunClicks(benchmark::State& state, const std::string& name)
{
    const std::string path = SurveyFile(KindOf(state), SizeOf(state));
    const DialogClick& click = ClicksByName().at(name);
    double fastest = 1e9;
    RunDialog(path, [&](TRN::TerranelDialog& d) {
        if (!Prepare(state, d)) {
            return;
        }
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            const std::string refused = click(d);
            const double s = Seconds(start);
            if (!refused.empty()) {
                state.SkipWithError(refused.c_str());
                break;
            }
            state.SetIterationTime(s);
            fastest = std::min(fastest, s);
        }
    });
    Finish(state, fastest);
    FirstCall::Report(state, "click", {path, name});
}

// The first click of a fresh session: the dialog opened on the file, the
// ridge layer marked, then the click.
const FirstCall::Action kFirstClick("click", [](const std::vector<std::string>& words, FirstCall::Timer& timer) {
    std::string why = "no such click";
    const auto click = ClicksByName().find(words.at(1));
    if (click == ClicksByName().end()) {
        return why;
    }
    RunDialog(words.at(0), [&](TRN::TerranelDialog& d) {
        why = Prepare(d);
        if (why.empty()) {
            timer.Start();
            why = click->second(d);
            timer.Stop();
        }
    });
    return why;
});

void BM_ClickSwapXY(benchmark::State& state)
{
    RunClicks(state, "swap-xy");
}

void BM_ClickLayerTick(benchmark::State& state)
{
    RunClicks(state, "layer-tick");
}

// Open with `path` chosen in the file dialog; "" when the dialog is ready.
std::string ClickOpen(TRN::TerranelDialog& d, const std::string& path)
{
    HostSim::TheHost().QueueAnswer("file", path);
    const std::string refused = DGHost::Click(d, kOpen);
    if (!refused.empty()) {
        return refused;
    }
    return d.ShownMessageKind() == TRN::MessageKind::Done ? "" : d.MessageTextUtf8();
}

// Open, the file chosen in the file dialog, until the dialog is ready.
void BM_OpenToReady(benchmark::State& state)
{
    const std::string path = SurveyFile(KindOf(state), SizeOf(state));
    double fastest = 1e9;
    RunDialog("", [&](TRN::TerranelDialog& d) {
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            const std::string refused = ClickOpen(d, path);
            const double s = Seconds(start);
            if (!refused.empty()) {
                state.SkipWithError(refused.c_str());
                break;
            }
            state.SetIterationTime(s);
            fastest = std::min(fastest, s);
        }
    });
    Finish(state, fastest);
    FirstCall::Report(state, "open", {path});
}

// The first Open of a fresh session, in a dialog opened without a file.
const FirstCall::Action kFirstOpen("open", [](const std::vector<std::string>& words, FirstCall::Timer& timer) {
    std::string why;
    RunDialog("", [&](TRN::TerranelDialog& d) {
        timer.Start();
        why = ClickOpen(d, words.at(0));
        timer.Stop();
    });
    return why;
});

// Generate on a dialog made ready for it; "" when the mesh went into the project.
std::string ClickGenerate(TRN::TerranelDialog& d)
{
    const std::string refused = DGHost::Click(d, kGenerate);
    if (!refused.empty()) {
        return refused;
    }
    return d.ResultText().empty() ? d.MessageTextUtf8() : "";
}

// Runs the dialog on `path` and times Generate in it; "" or why it failed.
std::string TimeGenerate(const std::string& path, FirstCall::Timer& timer)
{
    std::string why;
    RunDialog(path, [&](TRN::TerranelDialog& d) {
        why = Prepare(d);
        if (why.empty()) {
            timer.Start();
            why = ClickGenerate(d);
            timer.Stop();
        }
    });
    return why;
}

// Generate on a dialog made ready for it; the mesh goes into the project.
void BM_Generate(benchmark::State& state)
{
    const std::string path = SurveyFile(KindOf(state), SizeOf(state));
    double fastest = 1e9;
    for (auto _ : state) {
        FirstCall::Timer timer;
        const std::string why = TimeGenerate(path, timer);
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(timer.wallSeconds);
        fastest = std::min(fastest, timer.wallSeconds);
        HostSim::TheHost().project.meshes.clear();
        HostSim::TheHost().project.undoSteps.clear();
    }
    Finish(state, fastest);
    FirstCall::Report(state, "generate", {path});
}

// The first Generate of a fresh session, in the dialog opened on the file.
const FirstCall::Action kFirstGenerate("generate", [](const std::vector<std::string>& words, FirstCall::Timer& timer) {
    return TimeGenerate(words.at(0), timer);
});

// The host's surface of the Mesh Generate made, as talvero-host writes it.
void BM_ProjectObj(benchmark::State& state)
{
    const std::string path = SurveyFile(KindOf(state), SizeOf(state));
    RunDialog(path, [&](TRN::TerranelDialog& d) {
        if (Prepare(state, d) && !DGHost::Click(d, kGenerate).empty())
            state.SkipWithError("Generate refused");
    });
    if (HostSim::TheHost().project.meshes.size() != 1) {
        state.SkipWithError("no Mesh made");
        return;
    }
    double fastest = 1e9;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const std::string obj = HostSim::MeshesObj(HostSim::TheHost().project);
        const double s = Seconds(start);
        bytes = obj.size();
        state.SetIterationTime(s);
        fastest = std::min(fastest, s);
    }
    state.counters["obj_MB"] = static_cast<double>(bytes) / 1e6;
    HostSim::TheHost().project.meshes.clear();
    HostSim::TheHost().project.undoSteps.clear();
    Finish(state, fastest);
}

// The ridges forced into the Delaunay triangulation of the survey's points,
// as the triangulation forces them: its ridges (range 2 = 0, short segments
// of about ten crossed edges each), or each band of ridge points joined by one
// straight segment from its first point to its last (range 2 = 1, segments
// across the whole survey, some sqrt(n) crossed edges each).
void BM_ForceRidges(benchmark::State& state)
{
    const Survey s = MakeSurvey(KindOf(state), SizeOf(state));
    const TRN::Triangulation t = TRN::MeshTriangulation(s.plain);
    // The triangulation's vertex of each survey point (its points are the
    // distinct positions, first seen first).
    std::map<std::pair<std::int64_t, std::int64_t>, std::int32_t> vertexAt;
    for (std::size_t v = 0; v < t.points.size(); ++v) {
        vertexAt.emplace(std::make_pair(t.x[v], t.y[v]), static_cast<std::int32_t>(v));
    }
    const auto vertexOf = [&](std::size_t i) {
        const auto found = vertexAt.find({s.xmm[i] - s.xmm[0], s.ymm[i] - s.ymm[0]});
        return found == vertexAt.end() ? -1 : found->second;
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> segments;
    const bool across = state.range(2) != 0;
    for (std::size_t k = 0; k < s.ridgeSegments.size(); ++k) {
        const auto [a, b] = s.ridgeSegments[k];
        const bool first = k == 0 || s.ridgeSegments[k - 1].second != a;
        const bool last = k + 1 == s.ridgeSegments.size() || s.ridgeSegments[k + 1].first != b;
        if (!across) {
            segments.emplace_back(vertexOf(a), vertexOf(b));
        } else if (first) {
            segments.emplace_back(vertexOf(a), -1);
        }
        if (across && last) {
            segments.back().second = vertexOf(b);
        }
    }
    std::vector<TRN::GridPoint> grid;
    for (std::size_t v = 0; v < t.points.size(); ++v) {
        grid.push_back({static_cast<std::int32_t>(t.x[v]), static_cast<std::int32_t>(t.y[v])});
    }
    double fastest = 1e9;
    double fastestCpu = 1e9;
    std::int64_t failed = 0;
    for (auto _ : state) {
        std::vector<std::int32_t> triangles = t.triangles;
        std::vector<std::int32_t> halfedges = t.halfedges;
        FirstCall::Timer timer;
        timer.Start();
        TRN::ConstraintInserter inserter(grid, triangles, halfedges, true);
        failed = 0;
        for (const auto& [a, b] : segments) {
            failed += a < 0 || b < 0 || !inserter.InsertConstraint(a, b) ? 1 : 0;
        }
        inserter.RestoreDelaunay();
        timer.Stop();
        state.SetIterationTime(timer.wallSeconds);
        fastest = std::min(fastest, timer.wallSeconds);
        fastestCpu = std::min(fastestCpu, timer.cpuSeconds);
    }
    state.counters["cpu_ms"] = fastestCpu * 1000.0;
    state.counters["segments"] = static_cast<double>(segments.size());
    state.counters["failed"] = static_cast<double>(failed);
    Finish(state, fastest);
}

void RidgeSizes(benchmark::internal::Benchmark* b)
{
    for (std::int64_t across : {0, 1}) {
        for (int kind = 0; kind < 3; ++kind) {
            for (std::int64_t n : {100000, 1000000}) {
                b->Args({kind, n, across});
            }
        }
    }
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

void Clicks(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 3; ++kind) {
        for (std::int64_t n : {100000, 200000}) {
            b->Args({kind, n});
        }
    }
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
}

// The same clicks at 1e6 points, to show how a click's cost grows.
void MillionClicks(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 3; ++kind) {
        b->Args({kind, 1000000});
    }
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

void Large(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 3; ++kind) {
        b->Args({kind, 200000});
    }
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

BENCHMARK(BM_ClickSwapXY)->Apply(Clicks);
BENCHMARK(BM_ClickLayerTick)->Apply(Clicks);
BENCHMARK(BM_ClickSwapXY)->Apply(MillionClicks);
BENCHMARK(BM_ClickLayerTick)->Apply(MillionClicks);
BENCHMARK(BM_OpenToReady)->Apply(Large);
BENCHMARK(BM_Generate)->Apply(Large);
BENCHMARK(BM_ProjectObj)->Apply(Large);
BENCHMARK(BM_ForceRidges)->Apply(RidgeSizes);

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "terranel-dialog-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    Scratch() = pattern;
    // The dialog's settings and the event log go into the scratch folder.
    ::setenv("APPDATA", (Scratch() / "appdata").c_str(), 1);
    HostSim::ResetHost();
    std::string error;
    if (!HostSim::TheHost().resources.AddFolder(std::string(TALVERO_BENCH_SOURCE_DIR) + "/resources", &error)) {
        std::fprintf(stderr, "resources: %s\n", error.c_str());
        return 1;
    }
    HostApi::SetHostTable(&HostSim::FunctionTable());
    TRN::ResetSettingsForTesting();

    // `--survey-file <kind> <points> <path>`: the survey a benchmark reads,
    // copied to `path`, for a fresh process run on its own (under a profiler).
    if (argc == 5 && std::string(argv[1]) == "--survey-file") {
        std::error_code ec;
        const auto kind = static_cast<Kind>(std::atoi(argv[2]));
        const bool copied = std::filesystem::copy_file(SurveyFile(kind, std::strtoull(argv[3], nullptr, 10)), argv[4],
                                                       std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::remove_all(Scratch(), ec);
        return copied ? 0 : 1;
    }
    if (const int rc = FirstCall::RunIfAsked(argc, argv); rc >= 0) {
        std::error_code ec;
        std::filesystem::remove_all(Scratch(), ec);
        return rc;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    HostApi::SetHostTable(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
    return 0;
}
