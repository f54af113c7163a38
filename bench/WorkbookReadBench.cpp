// Reading a large project workbook, side by side with openpyxl. The workbook is
// made here by xlsxwriter (Debian's python3-xlsxwriter): a "Project Info" sheet
// of 50,000 rows and 10 columns, 500,000 cells, the "Field Name" column and nine
// project columns of numbers and texts.
//
// What is timed is what the user's actions run: Generate and Re-sync read every
// project column with its fields (LoadWorkbookProjects), and the page's glance
// reads the workbook when the file changed (GlanceWorkbook, the file touched
// before each run, untimed). openpyxl reads the same file in its read-only mode,
// every cell's value, in a python3 of its own; its time is taken inside that
// process (start-up and imports left out), the fastest of three runs.
//
// Goals: LoadWorkbookProjects within 0.1 of openpyxl's time (the counter
// "vs_openpyxl"), and a peak memory no higher than openpyxl's ("peak_MB" and
// "openpyxl_peak_MB": the largest resident set of a process that does nothing
// but the one read, ours a fork of this program that reads once and exits).
#include <benchmark/benchmark.h>

#include "brevane/WorkbookGlance.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 50000;
constexpr int kColumns = 10;
constexpr const char* kPython = "/usr/bin/python3";

const char* const kMakeScript = R"(
import sys, xlsxwriter
path, rows, cols = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
book = xlsxwriter.Workbook(path)
sheet = book.add_worksheet("Project Info")
sheet.write_row(0, 0, ["Field Name"] + ["P-%d" % c for c in range(1, cols)])
for r in range(1, rows):
    sheet.write_string(r, 0, "Field %d" % r)
    for c in range(1, cols):
        if c % 2:
            sheet.write_number(r, c, r * 1.25 + c)
        else:
            sheet.write_string(r, c, "Value %d-%d" % (r, c))
book.close()
)";

const char* const kOpenpyxlScript = R"(
import sys, time, resource, openpyxl
start = time.perf_counter()
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = 0
for sheet in book.worksheets:
    for row in sheet.iter_rows(values_only=True):
        cells += len(row)
book.close()
print(time.perf_counter() - start, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, cells)
)";

std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string Run(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        out += buffer;
    }
    return out;
}

struct Fixture {
    fs::path folder;
    fs::path book;
    bool ok = false;
    double openpyxlSeconds = 0;
    double openpyxlPeakMb = 0;
    double peakMb = 0;

    Fixture()
    {
        folder = fs::temp_directory_path() / ("talvero-workbook-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        book = folder / "projects.xlsx";
        Run(std::string(kPython) + " -c " + Quote(kMakeScript) + " " + Quote(book.string()) + " " +
            std::to_string(kRows) + " " + std::to_string(kColumns));
        ok = fs::exists(book);
        if (!ok) {
            return;
        }
        openpyxlSeconds = 1e9;
        for (int run = 0; run < 3; ++run) {
            std::istringstream answer(
                Run(std::string(kPython) + " -c " + Quote(kOpenpyxlScript) + " " + Quote(book.string())));
            double seconds = 0, peakKb = 0, cells = 0;
            if (!(answer >> seconds >> peakKb >> cells) || cells != kRows * kColumns) {
                ok = false;
                return;
            }
            openpyxlSeconds = std::min(openpyxlSeconds, seconds);
            openpyxlPeakMb = std::max(openpyxlPeakMb, peakKb / 1024.0);
        }
        peakMb = OurPeakMb();
    }
    ~Fixture()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The largest resident set of a child that reads the workbook once.
    double OurPeakMb() const
    {
        const pid_t child = fork();
        if (child == 0) {
            const BRV::WorkbookProjects projects = BRV::LoadWorkbookProjects(book.string());
            _exit(projects.ok ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return -1;
        }
        return static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_LoadWorkbookProjects(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError(
            "the workbook could not be made or read by openpyxl (python3-xlsxwriter, python3-openpyxl)");
        return;
    }
    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        BRV::WorkbookProjects projects = BRV::LoadWorkbookProjects(f.book.string());
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!projects.ok || projects.projects.size() != kColumns - 1) {
            state.SkipWithError("the workbook was not read");
            return;
        }
        benchmark::DoNotOptimize(projects);
    }
    state.counters["cells"] = kRows * kColumns;
    state.counters["openpyxl_s"] = f.openpyxlSeconds;
    state.counters["vs_openpyxl"] = fastest / f.openpyxlSeconds;
    state.counters["peak_MB"] = f.peakMb;
    state.counters["openpyxl_peak_MB"] = f.openpyxlPeakMb;
}
BENCHMARK(BM_LoadWorkbookProjects)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GlanceOfAChangedWorkbook(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("the workbook could not be made");
        return;
    }
    BRV::ProjectIdentity identity;
    identity.ok = true;
    identity.number = "P-5";
    identity.numberLabel = "Project Number";
    identity.name = "Site";
    identity.nameLabel = "Project Name";
    for (auto _ : state) {
        state.PauseTiming();
        fs::last_write_time(f.book, fs::last_write_time(f.book) + std::chrono::seconds(1));
        state.ResumeTiming();
        const BRV::WorkbookGlance glance = BRV::GlanceWorkbook(f.book.string(), identity);
        if (glance.status != BRV::GlanceStatus::Read) {
            state.SkipWithError("the glance did not read the workbook");
            return;
        }
        benchmark::DoNotOptimize(glance);
    }
}
BENCHMARK(BM_GlanceOfAChangedWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
