// Sync Project Info of one workbook column of 2,000 and of 10,000 fields into
// a project that holds every field with another value, through the stand-in
// host: the whole Sync command as the page runs it (read the column, match and
// plan, apply inside the host command with the order check, write the Session
// Report), and then each of those stages on its own, so that the table at the
// end shows where the time goes. The workbooks are written by xlsxwriter when
// the benchmark starts.
//
// Goals: 2,000 fields in under 100 ms; 10,000 in under 0.5 s, so matching must
// not grow with the square of the fields (compare the two rows of the table).
#include <benchmark/benchmark.h>

#include "brevane/ProjectInfoSync.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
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

// The workbook of `fields` rows, made once.
std::string Workbook(int fields)
{
    const std::string path = (Folder() / ("fields-" + std::to_string(fields) + ".xlsx")).string();
    if (std::filesystem::exists(path))
        return path;
    const std::string script = "import sys, xlsxwriter\n"
                               "b = xlsxwriter.Workbook(sys.argv[1], {'constant_memory': True})\n"
                               "s = b.add_worksheet('Project Info')\n"
                               "s.write_row(0, 0, ['Custom', 'Category', 'Field Name', 'P-1'])\n"
                               "for i in range(int(sys.argv[2])):\n"
                               "    s.write_row(i + 1, 0, ['Custom', 'Fields', 'Field %05d' % i, 'new value %d' % i])\n"
                               "b.close()\n";
    const std::filesystem::path scriptFile = Folder() / "make.py";
    std::FILE* out = std::fopen(scriptFile.c_str(), "w");
    std::fputs(script.c_str(), out);
    std::fclose(out);
    const std::string command =
        "/usr/bin/python3 '" + scriptFile.string() + "' '" + path + "' " + std::to_string(fields);
    if (std::system(command.c_str()) != 0)
        std::abort();
    return path;
}

// A project whose group "Fields" holds every field with an old value.
HostSim::ProjectInfoModel ProjectWith(int fields)
{
    HostSim::ProjectInfoModel info = HostSim::StandardProjectInfo();
    HostSim::InfoGroup group{info.NewGuid(), "Fields", {}};
    for (int i = 0; i < fields; ++i)
        group.fields.push_back({info.NewGuid(), FieldName(i), "old value", "", false, false});
    info.groups.push_back(std::move(group));
    return info;
}

void FreshHost(const HostSim::ProjectInfoModel& info)
{
    HostSim::ResetHost();
    HostApi::SetHostTable(&HostSim::FunctionTable());
    HostSim::TheHost().project.info = info;
}

struct Stages {
    double read = 0, plan = 0, apply = 0, report = 0;
};
std::map<int, Stages> stages;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The Sync command as the page calls it.
void BM_SyncProjectInfo(benchmark::State& state)
{
    const int fields = static_cast<int>(state.range(0));
    const std::string book = Workbook(fields);
    const HostSim::ProjectInfoModel info = ProjectWith(fields);
    for (auto _ : state) {
        state.PauseTiming();
        FreshHost(info);
        state.ResumeTiming();
        const BRV::SyncResult result = BRV::SyncProjectInfo(book, 0, "P-1", {});
        if (!result.done || result.updated != fields)
            state.SkipWithError("the sync did not update every field");
    }
    state.SetItemsProcessed(state.iterations() * fields);
}

// The same stages one by one, each timed on its own.
void BM_SyncStages(benchmark::State& state)
{
    const int fields = static_cast<int>(state.range(0));
    const std::string book = Workbook(fields);
    const HostSim::ProjectInfoModel info = ProjectWith(fields);
    Stages best{1e9, 1e9, 1e9, 1e9};
    for (auto _ : state) {
        state.PauseTiming();
        FreshHost(info);
        state.ResumeTiming();
        std::vector<BRV::ProjectInfoField> rows;
        std::vector<std::string> duplicates, warnings;
        std::string message;
        auto t = std::chrono::steady_clock::now();
        BRV::ReadProjectColumn(book, 0, "P-1", rows, duplicates, warnings, message);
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
        BRV::WriteSyncReport(report, "P-1");
        best.report = std::min(best.report, Seconds(t));
        if (report.updatedFields.size() != static_cast<std::size_t>(fields))
            state.SkipWithError("the stages did not update every field");
    }
    stages[fields] = best;
}

BENCHMARK(BM_SyncProjectInfo)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SyncStages)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    setenv("LC_ALL", "en_US.UTF-8", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nSync Project Info, fastest of five runs of each stage (ms):\n");
    std::printf("%8s %10s %12s %10s %10s %10s\n", "fields", "read", "match+plan", "apply", "report", "sum");
    for (const auto& [fields, s] : stages)
        std::printf("%8d %10.1f %12.1f %10.1f %10.1f %10.1f\n", fields, s.read * 1e3, s.plan * 1e3, s.apply * 1e3,
                    s.report * 1e3, (s.read + s.plan + s.apply + s.report) * 1e3);
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
