// Generate's fill and Re-sync's refresh of one Word part, per document, at 50
// and 500 pages. A page is ten paragraphs of text with two placeholders each,
// one typed in one go and one cut by formatting and a proofing mark, so 500
// pages hold 10,000 placeholders of 10,000 fields. Generate fills the
// template; Re-sync refreshes the generated document after every field's
// value has changed. The documents are made here.
//
// Goals: the time per document grows with its size (500 pages within 12
// times 50 pages), and 500 pages fill or refresh in under 0.3 s. The table at
// the end gives the fastest and the median of ten runs of each.
//
// Before each run the benchmark writes over a buffer larger than the
// processor's caches, untimed: a batch fills each document once, from memory,
// and a run must not find the previous run's part and scan in the cache (a
// 50-page part and its tokens would, a 500-page one would not).
//
// The allocator keeps what a run frees for the next one, as a batch's process
// does once its heap has grown to a document's size: left to its own
// thresholds, it hands one size memory it kept and the other fresh pages from
// the system, and then which size pays for fresh pages (over 10 µs each on
// some virtual machines) decides the ratio more than the fill does. Each
// run's page faults are counted ("faults" per run). Run it with
// --benchmark_enable_random_interleaving=true on a shared machine, so that a
// slow spell falls on both sizes alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ProcessMemory.hpp"
#include "brevane/ResyncRefresh.hpp"

namespace {

using BRV::FieldValue;

constexpr int kParagraphsPerPage = 10;

const std::string kWords = "The building sits on the northern edge of the plot, with its entrance facing the "
                           "street and the garden behind it; the contractor is to keep to the agreed phases. ";

std::string FieldName(int k)
{
    return "Field " + std::to_string(k);
}

struct Document {
    std::string template_;
    std::string generated;
    std::vector<FieldValue> values;
    std::vector<FieldValue> changed;
};

Document MakeDocument(int pages)
{
    Document doc;
    std::string& t = doc.template_;
    t = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document xmlns:w=\""
        "http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    int field = 0;
    for (int p = 0; p < pages * kParagraphsPerPage; ++p) {
        const int whole = field++;
        const int cut = field++;
        t += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"22\"/></w:rPr><w:t "
             "xml:space=\"preserve\">" +
             kWords + "Client: {{" + FieldName(whole) + "}}, " + kWords +
             "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>{{Field</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
             "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\"> " +
             std::to_string(cut) + "}} " + kWords + "</w:t></w:r></w:p>";
    }
    t += "<w:sectPr/></w:body></w:document>";
    for (int k = 0; k < field; ++k) {
        doc.values.push_back({FieldName(k), "Value of field " + std::to_string(k)});
        doc.changed.push_back({FieldName(k), "New value " + std::to_string(k) + " & more"});
    }
    std::int32_t counter = 1;
    BRV::FillStats stats;
    doc.generated = BRV::FillTemplatePart(doc.template_, doc.values, counter, stats);
    return doc;
}

const Document& DocumentOf(int pages)
{
    static std::map<int, Document> documents;
    auto it = documents.find(pages);
    if (it == documents.end()) {
        it = documents.emplace(pages, MakeDocument(pages)).first;
    }
    return it->second;
}

// Evicts the caches: writes and reads back a buffer well beyond their size.
void EvictCaches()
{
    static std::vector<char> buffer(std::size_t{256} << 20);
    static char round = 0;
    ++round;
    for (std::size_t i = 0; i < buffer.size(); i += 64) {
        buffer[i] = round;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
}

void SetCounters(benchmark::State& state, const std::string& part, const BRV::FillStats& stats, std::int64_t faults)
{
    state.counters["MB"] = static_cast<double>(part.size()) / 1e6;
    state.counters["fields"] = static_cast<double>(stats.updatedFields.size());
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

using PartFill = std::string (*)(const std::string&, const std::vector<FieldValue>&, std::int32_t&, BRV::FillStats&);

// Times `fill` on the part, each run from cold caches with a new counter and
// new statistics.
void Measure(benchmark::State& state, const std::string& part, const std::vector<FieldValue>& values, PartFill fill)
{
    BRV::FillStats stats;
    std::int64_t faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EvictCaches();
        std::int32_t counter = 1;
        stats = BRV::FillStats{};
        const std::int64_t before = BenchMemory::MinorFaults();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fill(part, values, counter, stats));
        state.PauseTiming();
        faults += BenchMemory::MinorFaults() - before;
        state.ResumeTiming();
    }
    SetCounters(state, part, stats, faults);
}

void BM_Generate(benchmark::State& state)
{
    const Document& doc = DocumentOf(static_cast<int>(state.range(0)));
    Measure(state, doc.template_, doc.values, &BRV::FillTemplatePart);
}

void BM_Resync(benchmark::State& state)
{
    const Document& doc = DocumentOf(static_cast<int>(state.range(0)));
    Measure(state, doc.generated, doc.changed, &BRV::FillDocumentPart);
}

BENCHMARK(BM_Generate)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_Resync)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(10);

// The runs of each benchmark, by name: the table gives the fastest and the
// median of each, since one size may run in two modes (the allocator handing
// out memory it kept, or fresh pages from the system) and the fastest alone
// then compares one mode with the other.
class RunsReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.benchmark_name();
            seconds[name.substr(0, name.find("/repeats:"))].push_back(run.GetAdjustedRealTime() / 1000.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double Fastest(std::vector<double> runs)
{
    return *std::min_element(runs.begin(), runs.end());
}

double Median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    const std::size_t n = runs.size();
    return n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2.0;
}

void PrintTable(const std::map<std::string, std::vector<double>>& seconds)
{
    std::printf("\n%-10s %-8s %12s %12s %10s   goals: ratio <= 12, 500 pages < 300 ms\n", "what", "of ten",
                "50 pages ms", "500 pages ms", "ratio");
    for (const char* what : {"Generate", "Resync"}) {
        const std::string name = std::string("BM_") + what;
        const auto small = seconds.find(name + "/50");
        const auto large = seconds.find(name + "/500");
        if (small == seconds.end() || large == seconds.end() || small->second.empty() || large->second.empty()) {
            continue;
        }
        for (const auto& [label, pick] : {std::pair{"fastest", &Fastest}, std::pair{"median", &Median}}) {
            const double a = pick(small->second);
            const double b = pick(large->second);
            std::printf("%-10s %-8s %12.2f %12.2f %10.2f\n", what, label, a * 1000.0, b * 1000.0, b / a);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchMemory::KeepFreedMemory(); // the largest blocks here are a few MB
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RunsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter.seconds);
    return 0;
}
