// Sync Project Info as the user runs it: the Sync button of the Brevane page
// in the stand-in host, on a workbook of 2,000 fields and 50 project columns,
// the open project recognised by its Project Number, every field holding
// another value. The click's handler does it all: the page's look at the
// workbook, the column read, match and plan, the host command with the order
// check, the Session Report, the project's entry saved in settings.json and
// the page shown again. The column read takes the book of the page's whole
// read while the file holds the same bytes; so the click is timed twice: on
// the workbook the page was shown with, and after the workbook was saved with
// other values (as after an edit in Excel), where the click's look reads it
// whole first. Beside it, the same sync's stages on their own (read, match
// and plan, apply, report) at 2,000 and 10,000 fields, the read being the
// column's own read of the file, so that the table at the end shows where the
// time goes, and the first click of a fresh process. Beside each click's
// time, the part of it spent in the stand-in host's own calls ("host_ms",
// and the first-call table's last column): what is left is the add-on's own.
// The workbooks are written by xlsxwriter when the benchmark starts.
//
// Goals: the click at 2,000 fields in 50 ms or less on a quiet machine; the
// stages at 10,000 fields within five times those at 2,000 (matching must not
// grow with the square of the fields).
#include <benchmark/benchmark.h>

#include "Src/Wiring.hpp"
#include "bench/FirstCall.hpp"
#include "bench/Python.hpp"
#include "brevane/BrevaneModule.hpp"
#include "brevane/BrevanePage.hpp"
#include "brevane/KeptWorkbook.hpp"
#include "brevane/ProjectInfoSync.hpp"
#include "brevane/Settings.hpp"
#include "brevane/ToolState.hpp"
#include "core/Hub.hpp"
#include "core/ToolTable.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "messages/Messages.hpp"
#include "shell/OnePalette.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

namespace {

constexpr int kProjects = 50;
constexpr int kChosenProject = 25; // "Project 25", Project Number P-25
constexpr std::int16_t kSyncButton = 9;

// The scratch folder; a fresh process started for a first call takes its
// parent's (and the workbooks made there).
const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        if (const char* given = std::getenv("TALVERO_SYNC_BENCH_FOLDER"); given != nullptr && *given != '\0')
            return std::filesystem::path(given);
        std::string pattern = (std::filesystem::temp_directory_path() / "talvero-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::string FieldName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Field %05d", i);
    return name;
}

// The workbook of `fields` rows (the first is the Project Number) and
// `projects` columns, its values "<word> value <row> of <project>", made once.
std::string Workbook(int fields, int projects, const std::string& word = "new")
{
    const std::string path =
        (Folder() / ("fields-" + std::to_string(fields) + "-" + std::to_string(projects) + "-" + word + ".xlsx"))
            .string();
    if (std::filesystem::exists(path))
        return path;
    const std::string script =
        "import sys, xlsxwriter\n"
        "fields, projects, word = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]\n"
        "b = xlsxwriter.Workbook(sys.argv[1], {'constant_memory': True})\n"
        "s = b.add_worksheet('Project Info')\n"
        "s.write_row(0, 0, ['Custom', 'Category', 'Field Name'] + ['Project %d' % p for p in range(1, projects + 1)])\n"
        "s.write_row(1, 0, ['', '', 'Project Number'] + ['P-%d' % p for p in range(1, projects + 1)])\n"
        "for i in range(fields - 1):\n"
        "    s.write_row(i + 2, 0, ['Custom', 'Fields', 'Field %05d' % i] +\n"
        "                ['%s value %d of %d' % (word, i, p) for p in range(1, projects + 1)])\n"
        "b.close()\n";
    const std::filesystem::path scriptFile = Folder() / "make.py";
    std::FILE* out = std::fopen(scriptFile.c_str(), "w");
    std::fputs(script.c_str(), out);
    std::fclose(out);
    const std::string command = "'" + BenchPython::WithModules("xlsxwriter") + "' '" + scriptFile.string() + "' '" +
                                path + "' " + std::to_string(fields) + " " + std::to_string(projects) + " " + word;
    if (std::system(command.c_str()) != 0)
        std::abort();
    return path;
}

// A project whose group "Fields" holds every custom field with an old value,
// numbered like the chosen column.
HostSim::ProjectInfoModel ProjectWith(int fields)
{
    HostSim::ProjectInfoModel info = HostSim::StandardProjectInfo();
    for (HostSim::InfoGroup& group : info.groups)
        for (HostSim::InfoField& field : group.fields)
            if (field.name == "Project Number")
                field.value = "P-" + std::to_string(kChosenProject);
    HostSim::InfoGroup group{info.NewGuid(), "Fields", {}};
    for (int i = 0; i < fields - 1; ++i)
        group.fields.push_back({info.NewGuid(), FieldName(i), "old value", "", false, false});
    info.groups.push_back(std::move(group));
    return info;
}

// The stand-in host with the add-on's palette wired as the add-on wires it,
// the Brevane module started and its page shown on the linked workbook.
BRV::BRVPage* ShowBrevanePage(const std::string& book, const HostSim::ProjectInfoModel& info)
{
    ::setenv("APPDATA", (Folder() / ("appdata-" + std::to_string(::getpid()))).c_str(), 1);
    Src::WireComponents();
    HostSim::ResetHost();
    std::string error;
    if (!HostSim::TheHost().resources.AddFolder(std::string(TALVERO_BENCH_SOURCE_DIR) + "/resources", &error)) {
        std::fprintf(stderr, "resources: %s\n", error.c_str());
        return nullptr;
    }
    HostApi::SetHostTable(&HostSim::FunctionTable());
    Messages::SuspendDailyCheckForTesting(true); // no feed check from the palette
    HostSim::TheHost().project.info = info;
    HostSim::TheHost().project.filePath = "/projects/Bench.pln";
    Core::InstallHub();
    BRV::BrevaneModuleInstance().Start();
    BRV::BRVSettings::Instance().workbooks = {book};
    bool flag = false;
    Shell::PaletteControl(Shell::PaletteReferenceId(), APIPalMsg_OpenPalette, reinterpret_cast<std::intptr_t>(&flag));
    Shell::ThePalette()->ShowToolPage(Core::Brevane);
    return dynamic_cast<BRV::BRVPage*>(Shell::ThePalette()->PageAt(3));
}

// The click, and whether it synced every field of the chosen column.
bool ClickSync(BRV::BRVPage& page, int fields)
{
    const std::string refused = DGHost::Click(page, kSyncButton);
    const BRV::BRVToolState& state = BRV::ToolState();
    return refused.empty() && state.lastSync.done && state.lastSync.counts.updated == fields - 1 &&
           BRV::BRVSettings::Instance().FindProject("number:P-" + std::to_string(kChosenProject)) != nullptr;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The workbook the page links to, a file of this process's own: at each
// round the other of two workbooks of the same layout, saved later.
std::string LinkedWorkbook(int fields, int round)
{
    namespace fs = std::filesystem;
    const fs::path linked = Folder() / ("linked-" + std::to_string(::getpid()) + ".xlsx");
    const std::string from = Workbook(fields, kProjects, round % 2 == 0 ? "new" : "newer");
    fs::copy_file(from, linked, fs::copy_options::overwrite_existing);
    // Saved later than the time before, whatever the clock's steps.
    fs::last_write_time(linked, fs::file_time_type::clock::now() + std::chrono::seconds(round));
    return linked.string();
}

// The Sync button's click, the project's values put back before each one;
// with `saved`, the workbook saved with other values before each click, as
// after an edit in Excel: the click's own look at the workbook then reads it
// whole, and the column's read takes that book.
void TimeClicks(benchmark::State& state, bool saved)
{
    const int fields = static_cast<int>(state.range(0));
    const HostSim::ProjectInfoModel info = ProjectWith(fields);
    BRV::BRVPage* page = ShowBrevanePage(saved ? LinkedWorkbook(fields, 0) : Workbook(fields, kProjects), info);
    if (page == nullptr) {
        state.SkipWithError("no Brevane page");
        return;
    }
    double fastest = 1e9;
    double host = 0.0;
    int round = 0;
    HostSim::CallRecord& record = HostSim::TheHost().record;
    for (auto _ : state) {
        HostSim::TheHost().project.info = info;
        record.Clear(); // the stand-in's log of host calls, grown by the click before
        if (saved)
            LinkedWorkbook(fields, ++round);
        record.ResetHostTime();
        const auto start = std::chrono::steady_clock::now();
        const bool synced = ClickSync(*page, fields);
        const double s = Seconds(start);
        host += static_cast<double>(record.HostTime()) * 1e-9;
        state.SetIterationTime(s);
        fastest = std::min(fastest, s);
        if (!synced) {
            state.SkipWithError("the click did not sync every field");
            break;
        }
    }
    state.counters["fastest_ms"] = fastest * 1e3;
    state.counters["host_ms"] = host * 1e3 / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
void BM_SyncButton(benchmark::State& state)
{
    TimeClicks(state, false);
}
void BM_SyncButtonAfterSave(benchmark::State& state)
{
    TimeClicks(state, true);
}
BENCHMARK(BM_SyncButton)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_SyncButtonAfterSave)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

struct Stages {
    double read = 0, plan = 0, apply = 0, report = 0;
};
std::map<int, Stages> stages;

// The stages of the same sync one by one, each timed on its own.
void BM_SyncStages(benchmark::State& state)
{
    const int fields = static_cast<int>(state.range(0));
    const std::string book = Workbook(fields, kProjects);
    const HostSim::ProjectInfoModel info = ProjectWith(fields);
    const std::string title = "Project " + std::to_string(kChosenProject);
    Stages best{1e9, 1e9, 1e9, 1e9};
    for (auto _ : state) {
        state.PauseTiming();
        BRV::DropKeptBook(); // the column read from the file, as when no whole read came before
        HostSim::ResetHost();
        HostApi::SetHostTable(&HostSim::FunctionTable());
        HostSim::TheHost().project.info = info;
        state.ResumeTiming();
        std::vector<BRV::ProjectInfoField> rows;
        std::vector<std::string> duplicates, warnings;
        std::string message;
        auto t = std::chrono::steady_clock::now();
        BRV::ReadProjectColumn(book, kChosenProject - 1, title, rows, duplicates, warnings, message);
        best.read = std::min(best.read, Seconds(t));
        t = std::chrono::steady_clock::now();
        BRV::SyncPlan plan;
        BRV::SyncReport report;
        plan.tree = BRV::ReadProjectInfoTree();
        BRV::PlanRows(plan, report, rows);
        best.plan = std::min(best.plan, Seconds(t));
        t = std::chrono::steady_clock::now();
        ACAPI_CallCommand(GS::UniString::FromUtf8("Sync Project Info from Excel"),
                          [&] { return BRV::ApplyProjectInfoChanges(plan, report, rows); });
        best.apply = std::min(best.apply, Seconds(t));
        t = std::chrono::steady_clock::now();
        BRV::WriteSyncReport(report, title);
        best.report = std::min(best.report, Seconds(t));
        if (report.updatedFields.size() != static_cast<std::size_t>(fields - 1))
            state.SkipWithError("the stages did not update every field");
    }
    stages[fields] = best;
}
BENCHMARK(BM_SyncStages)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first click of a fresh process on the page shown with `book`; with
// `saved`, the workbook saved with other values after the page was shown.
std::string TimeFirstClick(const std::string& book, bool saved, FirstCall::Timer& timer)
{
    BRV::BRVPage* page = ShowBrevanePage(book, ProjectWith(2000));
    if (page == nullptr)
        return "no Brevane page";
    if (saved)
        LinkedWorkbook(2000, 1);
    HostSim::CallRecord& record = HostSim::TheHost().record;
    record.ResetHostTime();
    timer.Start();
    const bool synced = ClickSync(*page, 2000);
    timer.Stop();
    timer.hostSeconds = static_cast<double>(record.HostTime()) * 1e-9;
    return synced ? std::string() : std::string("the click did not sync every field");
}

const FirstCall::Action kFirstClick("sync_button_2000", [](const std::vector<std::string>&, FirstCall::Timer& timer) {
    return TimeFirstClick(Workbook(2000, kProjects), false, timer);
});
const FirstCall::Action kFirstClickAfterSave("sync_after_save_2000",
                                             [](const std::vector<std::string>&, FirstCall::Timer& timer) {
                                                 return TimeFirstClick(LinkedWorkbook(2000, 0), true, timer);
                                             });

} // namespace

int main(int argc, char** argv)
{
    setenv("LC_ALL", "en_US.UTF-8", 1);
    if (const int code = FirstCall::RunIfAsked(argc, argv); code >= 0)
        return code; // the workbook stays for the next fresh process
    const int firstCalls = FirstCall::TakeRunsOption(argc, argv, 5);
    const bool ownFolder = std::getenv("TALVERO_SYNC_BENCH_FOLDER") == nullptr;
    ::setenv("TALVERO_SYNC_BENCH_FOLDER", Folder().c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nSync Project Info of one column of %d, fastest of five runs of each stage (ms):\n", kProjects);
    std::printf("%8s %10s %12s %10s %10s %10s\n", "fields", "read", "match+plan", "apply", "report", "sum");
    for (const auto& [fields, s] : stages)
        std::printf("%8d %10.1f %12.1f %10.1f %10.1f %10.1f\n", fields, s.read * 1e3, s.plan * 1e3, s.apply * 1e3,
                    s.report * 1e3, (s.read + s.plan + s.apply + s.report) * 1e3);
    FirstCall::ReportTable({{"sync_button_2000", {}, {}}, {"sync_after_save_2000", {}, {}}}, firstCalls);
    std::error_code ec;
    if (ownFolder)
        std::filesystem::remove_all(Folder(), ec);
    return 0;
}
