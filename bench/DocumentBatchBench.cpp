// Generate Documents and Re-sync Documents as the commands run them: 100
// documents from one 5-page template with 200 fields (every one in the body,
// a few in the header and footer), the workbook read, each document filled,
// zipped by the stand-in powershell.exe and put in place, the report written.
// Re-sync refreshes 25 or 100 of them in place after every value changed.
//
// Goals: Generate of 100 documents in 0.6 s or less on a quiet machine, the
// first batch of a fresh process within 1.5 times a warm one; peak memory
// independent of the number of documents (the rows give this process's peak
// after 25 and after 100 documents). Each batch row gives the time per
// document too. The per-document rows time the costs one document pays: the
// fill of its parts (from the template's texts in memory), their writing into
// a working tree, its share of a group's pack (one PowerShell run for 32
// documents), beside a zip of its own and the start of one PowerShell
// process; for Re-sync the open of the document (its checks and its
// unpacking). The first batch of a fresh process is timed beside them
// (processor time: this process and the PowerShell processes).
#include <benchmark/benchmark.h>

#include "bench/FirstCall.hpp"
#include "brevane/BatchCommands.hpp"
#include "brevane/PowerShellRunner.hpp"
#include "brevane/WordPackage.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "tests/documents/Packages.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFields = 200;

std::string FieldName(int k)
{
    return "Field " + std::to_string(k);
}

struct Scene {
    fs::path root;
    std::string templatePath;
    fs::path workbookA;
    fs::path workbookB;
};

void WriteWorkbookFor(const fs::path& path, int projects, const std::string& suffix)
{
    std::vector<std::vector<std::string>> rows(kFields + 2);
    rows[0] = {"Field Name"};
    rows[1] = {"Project Number"};
    for (int k = 0; k < kFields; ++k)
        rows[static_cast<std::size_t>(k) + 2] = {FieldName(k)};
    for (int p = 0; p < projects; ++p) {
        rows[0].push_back("Project " + std::to_string(p));
        rows[1].push_back("P-" + std::to_string(p));
        for (int k = 0; k < kFields; ++k)
            rows[static_cast<std::size_t>(k) + 2].push_back("Value " + std::to_string(k) + " of " + std::to_string(p) +
                                                            suffix);
    }
    DocTest::WriteWorkbook(path, rows);
}

// The template and the workbooks, made once by the benchmark's own process;
// a fresh process started for a first call finds them made.
const Scene& TheScene()
{
    static Scene scene = [] {
        Scene s;
        s.root = fs::temp_directory_path() / "talvero-document-batch-bench";
        ::setenv("SystemRoot", TALVERO_BENCH_SYSTEM_ROOT, 1);
        HostApi::SetHostTable(&HostSim::FunctionTable());
        s.templatePath = (s.root / "Report.dotx").string();
        s.workbookA = s.root / "a.xlsx";
        s.workbookB = s.root / "b.xlsx";
        if (const char* made = std::getenv("TALVERO_DOCUMENT_BENCH_MADE");
            made != nullptr && *made == '1' && fs::exists(s.templatePath))
            return s;
        fs::remove_all(s.root);
        fs::create_directories(s.root / "out");
        // Five pages of ten paragraphs; four placeholders in each.
        std::vector<std::string> body;
        const std::string words = "The contractor keeps to the agreed phases and reports on the site each week; ";
        for (int p = 0; p < 50; ++p) {
            std::string text = words;
            for (int j = 0; j < 4; ++j)
                text += "{{" + FieldName(p * 4 + j) + "}} " + words;
            body.push_back(text);
        }
        DocTest::WriteZip(s.templatePath,
                          DocTest::TemplateEntries(body, "{{Field 0}} · {{Project Number}}", "{{Field 1}}"));
        WriteWorkbookFor(s.workbookA, 100, "");
        WriteWorkbookFor(s.workbookB, 100, " (revised)");
        return s;
    }();
    return scene;
}

double PeakMegabytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The batch's own time (what the timing excludes, the folder's set-up, left
// out) per document, and the peak memory so far.
void CountBatch(benchmark::State& state, std::chrono::steady_clock::duration batches, int documents)
{
    state.counters["peak_MB"] = PeakMegabytes(RUSAGE_SELF);
    const double ms = std::chrono::duration<double, std::milli>(batches).count();
    state.counters["ms_per_doc"] = ms / static_cast<double>(state.iterations()) / documents;
}

BRV::GenerateSetup GenerateFor(int projects, const std::string& folder = "out")
{
    const Scene& s = TheScene();
    BRV::GenerateSetup setup;
    setup.workbook = GS::UniString::FromUtf8(s.workbookA.string());
    setup.templates = {{s.templatePath, "Report"}};
    for (int p = 0; p < projects; ++p)
        setup.columns.push_back({p, "Project " + std::to_string(p)});
    setup.folder = (s.root / folder).string();
    return setup;
}

void BM_GenerateBatch(benchmark::State& state)
{
    const int projects = static_cast<int>(state.range(0));
    const BRV::GenerateSetup setup = GenerateFor(projects);
    std::chrono::steady_clock::duration batches{};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(TheScene().root / "out");
        fs::create_directories(TheScene().root / "out");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const BRV::BatchSummary summary = BRV::RunGenerateBatch(setup);
        batches += std::chrono::steady_clock::now() - start;
        if (summary.counts.made != projects)
            state.SkipWithError("not every document was made");
    }
    CountBatch(state, batches, projects);
}
BENCHMARK(BM_GenerateBatch)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ResyncBatch(benchmark::State& state)
{
    const int documents = static_cast<int>(state.range(0));
    const Scene& s = TheScene();
    fs::remove_all(s.root / "out");
    fs::create_directories(s.root / "out");
    BRV::RunGenerateBatch(GenerateFor(100));
    BRV::ResyncSetup setup;
    setup.folder = (s.root / "out").string();
    for (int p = 0; p < documents; ++p) {
        const std::string name = "Project " + std::to_string(p) + " - Report.docx";
        setup.documents.push_back(
            {(s.root / "out" / name).string(), name, {p, "Project " + std::to_string(p)}, "", false});
    }
    bool revised = false;
    std::chrono::steady_clock::duration batches{};
    for (auto _ : state) {
        revised = !revised;
        setup.workbook = GS::UniString::FromUtf8((revised ? s.workbookB : s.workbookA).string());
        const auto start = std::chrono::steady_clock::now();
        const BRV::BatchSummary summary = BRV::RunResyncBatch(setup);
        batches += std::chrono::steady_clock::now() - start;
        if (summary.counts.made != documents)
            state.SkipWithError("not every document was updated");
    }
    CountBatch(state, batches, documents);
}
BENCHMARK(BM_ResyncBatch)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

std::vector<BRV::FieldValue> BenchValues()
{
    std::vector<BRV::FieldValue> values;
    for (int k = 0; k < kFields; ++k)
        values.push_back({FieldName(k), "Value " + std::to_string(k)});
    return values;
}

// One document: the fill of its parts, from the template's texts read once.
void BM_PerDocumentFill(benchmark::State& state)
{
    BRV::DocxPackage templ;
    templ.Open(TheScene().templatePath, BRV::PackageMode::Template);
    const BRV::PackageTexts texts = BRV::ReadPackageTexts(templ.packageFolder);
    const std::vector<BRV::FieldValue> values = BenchValues();
    for (auto _ : state) {
        BRV::FillStats stats;
        const BRV::PackageEdits edits = BRV::EditPackageTexts(texts, BRV::PackageMode::Template, values,
                                                              {"Project 0", "P-0", "Report.dotx", "v"}, stats);
        benchmark::DoNotOptimize(edits.changed.size());
    }
}
BENCHMARK(BM_PerDocumentFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// One document: its filled parts written into a working tree that the
// document before it used (each part a new file).
void BM_PerDocumentTreeWrite(benchmark::State& state)
{
    BRV::DocxPackage templ;
    templ.Open(TheScene().templatePath, BRV::PackageMode::Template);
    BRV::DocxPackage tree;
    tree.OpenCopyOf(templ);
    BRV::FillStats stats;
    const BRV::PackageEdits edits =
        BRV::EditPackageTexts(BRV::ReadPackageTexts(templ.packageFolder), BRV::PackageMode::Template, BenchValues(),
                              {"Project 0", "P-0", "Report.dotx", "v"}, stats);
    for (auto _ : state) {
        BRV::SaveResult result;
        if (!BRV::WriteEdits(tree.packageFolder, edits, result))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_PerDocumentTreeWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// One document's share of a group's pack: 32 trees packed by one PowerShell
// run (its start included), the time divided by 32.
void BM_PerDocumentGroupPack(benchmark::State& state)
{
    constexpr int kGroup = 32;
    BRV::DocxPackage templ;
    templ.Open(TheScene().templatePath, BRV::PackageMode::Template);
    std::vector<std::unique_ptr<BRV::DocxPackage>> trees;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < kGroup; ++i) {
        trees.push_back(std::make_unique<BRV::DocxPackage>());
        trees.back()->OpenCopyOf(templ);
        pairs.emplace_back(trees.back()->packageFolder, (fs::path(trees.back()->tempFolder) / "out.docx").string());
    }
    const std::string list = (fs::path(templ.tempFolder) / "pack-list.txt").string();
    std::chrono::steady_clock::duration packs{};
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& pair : pairs)
            fs::remove(pair.second);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!BRV::PackFoldersWithPowerShell(pairs, list, {}).ok())
            state.SkipWithError("pack failed");
        packs += std::chrono::steady_clock::now() - start;
    }
    state.counters["ms_per_doc"] =
        std::chrono::duration<double, std::milli>(packs).count() / static_cast<double>(state.iterations()) / kGroup;
}
BENCHMARK(BM_PerDocumentGroupPack)->Unit(benchmark::kMillisecond)->UseRealTime();

// One document: the zip of its tree through PowerShell.
void BM_PerDocumentZip(benchmark::State& state)
{
    BRV::DocxPackage templ;
    templ.Open(TheScene().templatePath, BRV::PackageMode::Template);
    const fs::path out = fs::path(templ.tempFolder) / "out.docx";
    for (auto _ : state) {
        fs::remove(out);
        if (!BRV::ZipWithPowerShell("CreateFromDirectory", templ.packageFolder, out.string(), {}).ok())
            state.SkipWithError("zip failed");
    }
}
BENCHMARK(BM_PerDocumentZip)->Unit(benchmark::kMillisecond)->UseRealTime();

// One Re-sync open: a generated document checked, unpacked by PowerShell into
// its temporary folder and walked, then closed.
void BM_PerDocumentOpen(benchmark::State& state)
{
    const Scene& s = TheScene();
    const fs::path document = s.root / "open" / "Project 0 - Report.docx";
    {
        BRV::DocxPackage templ;
        templ.Open(s.templatePath, BRV::PackageMode::Template);
        fs::create_directories(document.parent_path());
        fs::remove(document);
        templ.Save({{FieldName(0), "Value 0"}}, {"Project 0", "P-0", "Report.dotx", "v"}, document.string());
    }
    for (auto _ : state) {
        BRV::DocxPackage package;
        if (!package.Open(document.string(), BRV::PackageMode::Document))
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_PerDocumentOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// One PowerShell process started and ended (a command line it refuses).
void BM_PerDocumentProcessStart(benchmark::State& state)
{
    TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(BRV::RunHidden(BRV::FindPowerShell() + " -Version", {}, {}).exitCode);
}
BENCHMARK(BM_PerDocumentProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// The first batch of a fresh process: Generate of 100 documents into a folder
// of its own; Re-sync of the 100 documents the benchmark's process made from
// the first workbook, with the second.
std::string FreshFolder()
{
    const std::string name = "first-" + std::to_string(::getpid());
    fs::remove_all(TheScene().root / name);
    fs::create_directories(TheScene().root / name);
    return name;
}

BRV::ResyncSetup ResyncOf(int documents)
{
    const Scene& s = TheScene();
    BRV::ResyncSetup setup;
    setup.workbook = GS::UniString::FromUtf8(s.workbookB.string());
    setup.folder = (s.root / "resync").string();
    for (int p = 0; p < documents; ++p) {
        const std::string name = "Project " + std::to_string(p) + " - Report.docx";
        setup.documents.push_back(
            {(s.root / "resync" / name).string(), name, {p, "Project " + std::to_string(p)}, "", false});
    }
    return setup;
}

const FirstCall::Action kFirstGenerate("generate_100", [](const std::vector<std::string>&, FirstCall::Timer& timer) {
    const BRV::GenerateSetup generate = GenerateFor(100, FreshFolder());
    timer.Start();
    const bool made = BRV::RunGenerateBatch(generate).counts.made == 100;
    timer.Stop();
    fs::remove_all(generate.folder);
    return made ? std::string() : std::string("not every document was made");
});

const FirstCall::Action kFirstResync("resync_100", [](const std::vector<std::string>&, FirstCall::Timer& timer) {
    const BRV::ResyncSetup resync = ResyncOf(100);
    timer.Start();
    const bool made = BRV::RunResyncBatch(resync).counts.made == 100;
    timer.Stop();
    return made ? std::string() : std::string("not every document was updated");
});

// The documents the Re-sync of a fresh process refreshes, made again before each.
void MakeResyncFolder()
{
    fs::remove_all(TheScene().root / "resync");
    fs::create_directories(TheScene().root / "resync");
    BRV::RunGenerateBatch(GenerateFor(100, "resync"));
}

} // namespace

int main(int argc, char** argv)
{
    if (const int code = FirstCall::RunIfAsked(argc, argv); code >= 0)
        return code;
    const int firstCalls = FirstCall::TakeRunsOption(argc, argv, 5);
    const bool ownScene = std::getenv("TALVERO_DOCUMENT_BENCH_MADE") == nullptr;
    TheScene();
    ::setenv("TALVERO_DOCUMENT_BENCH_MADE", "1", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FirstCall::ReportTable({{"generate_100", {}, {}}, {"resync_100", {}, MakeResyncFolder}}, firstCalls);
    std::error_code ec;
    if (ownScene)
        fs::remove_all(TheScene().root, ec);
    return 0;
}
