// Overmont on a plan of 10,000 elements in the host stand-in, through the
// page's own handlers: the stack read and shown (what the page does when it
// is shown or after a command), the stack at a picked point (Inspect Point),
// and Send to Back on 1,000 selected elements (the button's action with its
// re-read), also on a host that keeps every call since the palette opened, as
// it does for a whole session. Each prints the share of the time spent inside
// the host's calls.
#include "Src/Wiring.hpp"
#include "core/ToolTable.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/ModelElements.hpp"
#include "overmont/OvermontPage.hpp"
#include "shell/OnePalette.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The palette open on the Overmont tab over a freshly built plan.
OVT::OVTPage* OpenPage(std::size_t elements)
{
    static bool wired = false;
    if (!wired) {
        // The event log goes to a folder of the benchmark's own.
        const std::filesystem::path appData = std::filesystem::temp_directory_path() / "overmont-bench";
        std::filesystem::create_directories(appData);
        setenv("APPDATA", appData.c_str(), 1);
        Src::WireComponents();
        wired = true;
    }
    HostSim::ResetHost();
    std::string error;
    if (!HostSim::TheHost().resources.AddFolder(std::string(TALVERO_SOURCE_DIR_TEXT) + "/resources", &error)) {
        std::fprintf(stderr, "resources: %s\n", error.c_str());
        return nullptr;
    }
    HostApi::SetHostTable(&HostSim::FunctionTable());
    HostSim::BuildDrawingProject(HostSim::TheHost().project, elements);
    bool visible = false;
    Shell::PaletteControl(Shell::PaletteReferenceId(), APIPalMsg_OpenPalette,
                          reinterpret_cast<std::intptr_t>(&visible));
    Shell::ThePalette()->ShowToolPage(Core::Overmont);
    return dynamic_cast<OVT::OVTPage*>(Shell::ThePalette()->PageAt(2));
}

// Times `action` per iteration; the host's share of it as a counter. The
// record of host calls starts empty each time unless `keepRecord`.
template <typename Action>
void Measure(benchmark::State& state, Action action, bool keepRecord = false)
{
    HostSim::CallRecord& record = HostSim::TheHost().record;
    std::int64_t hostNs = 0;
    std::int64_t totalNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!keepRecord)
            record.Clear();
        record.ResetHostTime();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        action();
        totalNs +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        hostNs += record.HostTime();
    }
    state.counters["host_share_%"] =
        totalNs > 0 ? 100.0 * static_cast<double>(hostNs) / static_cast<double>(totalNs) : 0.0;
    state.counters["host_calls"] = static_cast<double>(record.Count());
}

void BM_StackReadAndShown(benchmark::State& state)
{
    OVT::OVTPage* page = OpenPage(static_cast<std::size_t>(state.range(0)));
    if (page == nullptr) {
        state.SkipWithError("no Overmont page");
        return;
    }
    Measure(state, [&] {
        page->RereadStack();
        page->UpdateSelectionCard();
    });
    state.counters["rows"] = static_cast<double>(page->Rows().size());
}
BENCHMARK(BM_StackReadAndShown)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_StackAtPickedPoint(benchmark::State& state)
{
    OVT::OVTPage* page = OpenPage(static_cast<std::size_t>(state.range(0)));
    if (page == nullptr) {
        state.SkipWithError("no Overmont page");
        return;
    }
    // A point in the middle of the plan, over slabs, walls and a duct.
    Measure(state, [&] {
        HostSim::TheHost().QueueAnswer("point", "28 34.65");
        page->StartInspectPoint();
    });
    state.counters["rows"] = static_cast<double>(page->Rows().size());
    OVT::UiState().inspecting = false;
}
BENCHMARK(BM_StackAtPickedPoint)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_SendToBackOfSelection(benchmark::State& state)
{
    OVT::OVTPage* page = OpenPage(10'000);
    if (page == nullptr) {
        state.SkipWithError("no Overmont page");
        return;
    }
    // Every eighth element made, on the current story: 1,000 in all.
    HostSim::DrawingModel& drawing = HostSim::TheHost().project.drawing;
    drawing.selection.clear();
    for (const HostSim::ModelElement& e : drawing.elements)
        if (e.story == 0 && e.serial % 8 == 0 && drawing.selection.size() < static_cast<std::size_t>(state.range(0)))
            drawing.selection.push_back(e.guid);
    Measure(state, [&] { page->RunOrderAction(1); });
    state.counters["selected"] = static_cast<double>(drawing.selection.size());
}
BENCHMARK(BM_SendToBackOfSelection)->Arg(1'000)->Unit(benchmark::kMillisecond);

// One element sent to the back again and again, as clicks of one session.
void BM_SendToBackInASession(benchmark::State& state)
{
    OVT::OVTPage* page = OpenPage(static_cast<std::size_t>(state.range(0)));
    if (page == nullptr) {
        state.SkipWithError("no Overmont page");
        return;
    }
    HostSim::DrawingModel& drawing = HostSim::TheHost().project.drawing;
    drawing.selection.clear();
    for (std::size_t i = drawing.elements.size() / 2; i < drawing.elements.size() && drawing.selection.empty(); ++i)
        if (drawing.elements[i].story == 0)
            drawing.selection.push_back(drawing.elements[i].guid);
    Measure(
        state, [&] { page->RunOrderAction(1); }, true);
}
BENCHMARK(BM_SendToBackInASession)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
