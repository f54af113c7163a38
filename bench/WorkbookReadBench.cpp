// Reading a large project workbook, side by side with openpyxl. The workbooks
// are made here by xlsxwriter (Debian's python3-xlsxwriter): a "Project Info"
// sheet of 10 columns, the "Field Name" column and nine project columns of
// numbers and texts, at 50,000, 500,000 and 5,000,000 cells.
//
// What is timed is what the user's actions run: Generate and Re-sync read every
// project column with its fields (LoadWorkbookProjects), and the page's glance
// reads the workbook when the file changed (GlanceWorkbook, the file touched
// before each run, untimed). openpyxl reads the same file in its read-only mode,
// every cell's value, in a python3 of its own; its time is taken inside that
// process (start-up and imports left out).
//
// The user meets the first read of a process: BM_FirstRead starts this program
// afresh for one LoadWorkbookProjects (its processor and wall time taken inside
// that process, start-up left out, like openpyxl's), five times, each beside one
// openpyxl run, and gives the medians and their ratios ("first_vs_openpyxl" of
// the wall times, "first_cpu_vs_openpyxl" of the processor times) and the peak
// memory of both ("peak_MB", "openpyxl_peak_MB": the largest resident set of
// either process). BM_LoadWorkbookProjects gives the warm reads of one process
// beside them (the fastest of five).
//
// Goals: the first read within 0.1 of openpyxl's time at every size, and a peak
// memory no higher than openpyxl's.
#include <benchmark/benchmark.h>

#include "bench/Python.hpp"
#include "brevane/KeptWorkbook.hpp"
#include "brevane/WorkbookGlance.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 10;
constexpr const char* kFirstReadOption = "--first-read=";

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

// Wall and processor seconds of the read, the process's peak memory in KiB, cells.
const char* const kOpenpyxlScript = R"(
import sys, time, resource, openpyxl
start = time.perf_counter()
cpu = time.process_time()
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = 0
for sheet in book.worksheets:
    for row in sheet.iter_rows(values_only=True):
        cells += len(row)
book.close()
print(time.perf_counter() - start, time.process_time() - cpu, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, cells)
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

double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One read of a fresh process (this program started with --first-read=PATH).
struct Read {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
    double peakMb = 0;
};

// The child's part: one LoadWorkbookProjects, its times and the peak printed.
int FirstReadChild(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ProcessorSeconds();
    const BRV::WorkbookProjects projects = BRV::LoadWorkbookProjects(path);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = ProcessorSeconds() - cpu;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %.6f %ld %zu\n", wall, used, usage.ru_maxrss, projects.ok ? projects.projects.size() : 0u);
    return projects.ok ? 0 : 1;
}

// The python3 with xlsxwriter and openpyxl, looked for once.
const std::string& Python()
{
    static const std::string python = BenchPython::WithModules("xlsxwriter, openpyxl");
    return python;
}

Read OursFresh(const fs::path& book)
{
    Read read;
    std::istringstream answer(
        Run(Quote(fs::read_symlink("/proc/self/exe").string()) + " " + kFirstReadOption + Quote(book.string())));
    double peakKb = 0;
    std::size_t projects = 0;
    read.ok = static_cast<bool>(answer >> read.wall >> read.cpu >> peakKb >> projects) && projects == kColumns - 1;
    read.peakMb = peakKb / 1024.0;
    return read;
}

Read Openpyxl(const fs::path& book, int cells)
{
    Read read;
    std::istringstream answer(Run(Quote(Python()) + " -c " + Quote(kOpenpyxlScript) + " " + Quote(book.string())));
    double peakKb = 0;
    double counted = 0;
    read.ok = static_cast<bool>(answer >> read.wall >> read.cpu >> peakKb >> counted) && counted == cells;
    read.peakMb = peakKb / 1024.0;
    return read;
}

struct Book {
    fs::path path;
    int rows = 0;
    bool ok = false;
};

fs::path Folder()
{
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("talvero-workbook-bench-" + std::to_string(getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// The workbook of `cells` cells, made once a run.
const Book& BookOf(int cells)
{
    static std::map<int, Book> books;
    auto found = books.find(cells);
    if (found == books.end()) {
        Book book;
        book.rows = cells / kColumns;
        book.path = Folder() / ("projects-" + std::to_string(cells) + ".xlsx");
        Run(Quote(Python()) + " -c " + Quote(kMakeScript) + " " + Quote(book.path.string()) + " " +
            std::to_string(book.rows) + " " + std::to_string(kColumns));
        book.ok = fs::exists(book.path);
        found = books.emplace(cells, book).first;
    }
    return found->second;
}

struct Cleanup {
    ~Cleanup()
    {
        std::error_code ignored;
        fs::remove_all(Folder(), ignored);
    }
};

void BM_FirstRead(benchmark::State& state)
{
    const int cells = static_cast<int>(state.range(0));
    const Book& book = BookOf(cells);
    if (!book.ok) {
        state.SkipWithError("the workbook could not be made (python3-xlsxwriter)");
        return;
    }
    // Ours and openpyxl's in turns, so that both meet the same load; fewer
    // openpyxl runs at the largest size, where one takes a minute.
    const int runs = 5;
    const int theirRuns = cells >= 5'000'000 ? 3 : runs;
    std::vector<double> wall, cpu, theirWall, theirCpu;
    double peak = 0, theirPeak = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const Read ours = OursFresh(book.path);
            if (!ours.ok) {
                state.SkipWithError("the workbook was not read");
                return;
            }
            wall.push_back(ours.wall);
            cpu.push_back(ours.cpu);
            peak = std::max(peak, ours.peakMb);
            if (run < theirRuns) {
                const Read theirs = Openpyxl(book.path, book.rows * kColumns);
                if (!theirs.ok) {
                    state.SkipWithError("openpyxl did not read the workbook (python3-openpyxl)");
                    return;
                }
                theirWall.push_back(theirs.wall);
                theirCpu.push_back(theirs.cpu);
                theirPeak = std::max(theirPeak, theirs.peakMb);
            }
        }
    }
    state.counters["cells"] = cells;
    state.counters["first_ms"] = Median(wall) * 1e3;
    state.counters["first_cpu_ms"] = Median(cpu) * 1e3;
    state.counters["openpyxl_s"] = Median(theirWall);
    state.counters["first_vs_openpyxl"] = Median(wall) / Median(theirWall);
    state.counters["first_cpu_vs_openpyxl"] = Median(cpu) / Median(theirCpu);
    state.counters["peak_MB"] = peak;
    state.counters["openpyxl_peak_MB"] = theirPeak;
}
BENCHMARK(BM_FirstRead)->Arg(50'000)->Arg(500'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadWorkbookProjects(benchmark::State& state)
{
    const Book& book = BookOf(500'000);
    if (!book.ok) {
        state.SkipWithError("the workbook could not be made (python3-xlsxwriter)");
        return;
    }
    double fastest = 1e9;
    for (auto _ : state) {
        BRV::DropKeptBook(); // each read loads the file, as after it was saved again
        const auto start = std::chrono::steady_clock::now();
        BRV::WorkbookProjects projects = BRV::LoadWorkbookProjects(book.path.string());
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!projects.ok || projects.projects.size() != kColumns - 1) {
            state.SkipWithError("the workbook was not read");
            return;
        }
        benchmark::DoNotOptimize(projects);
    }
    state.counters["cells"] = 500'000;
    state.counters["fastest_warm_ms"] = fastest * 1e3;
}
BENCHMARK(BM_LoadWorkbookProjects)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GlanceOfAChangedWorkbook(benchmark::State& state)
{
    const Book& book = BookOf(500'000);
    if (!book.ok) {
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
        fs::last_write_time(book.path, fs::last_write_time(book.path) + std::chrono::seconds(1));
        BRV::DropKeptBook(); // the same bytes would take the book kept from the read before
        state.ResumeTiming();
        const BRV::WorkbookGlance glance = BRV::GlanceWorkbook(book.path.string(), identity);
        if (glance.status != BRV::GlanceStatus::Read) {
            state.SkipWithError("the glance did not read the workbook");
            return;
        }
        benchmark::DoNotOptimize(glance);
    }
}
BENCHMARK(BM_GlanceOfAChangedWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFirstReadOption, std::strlen(kFirstReadOption)) == 0) {
            return FirstReadChild(argv[i] + std::strlen(kFirstReadOption));
        }
    }
    const Cleanup cleanup;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
