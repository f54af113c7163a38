// The update road's main-thread work: every step of the download job (each
// only polls curl.exe or tar.exe, or the hash running beside it, and looks at
// the files) from its start to the staged file, with a release zip of 64 MiB
// fetched by curl from a local file URL; the longest single step is the figure
// that counts. Then the SHA-256 of a staged-size file, streamed as the build
// check reads it.
#include "updates/InstalledCopies.hpp"
#include "updates/ReleaseSettings.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/VersionBlock.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace Updates;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A new folder under the temporary folder.
fs::path NewFolder(const std::string& stem)
{
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::temp_directory_path() / stem;
}

struct Road {
    fs::path root;
    UpdateCheck::Manifest manifest;

    Road()
    {
        root = NewFolder("talvero-road-bench");
        ::setenv("APPDATA", (root / "appdata").c_str(), 1);
        ::setenv("SystemRoot", TALVERO_SYSTEM_ROOT, 1);
        const std::string version = "1.3.0.12";
        const std::string build = "TALVERO-One-" + version + "-Windows/Archicad 30/TALVERO-One.apx";
        WriteAll(root / "zip" / build, ReadAll(TALVERO_ADDON_SAMPLE));
        // A release zip of a realistic size: 64 MiB that don't compress
        // beside the add-on file, so the zip's hash and unpacking weigh.
        std::string filler(std::size_t{64} << 20, '\0');
        std::mt19937_64 random(7);
        for (std::size_t i = 0; i + 8 <= filler.size(); i += 8) {
            const std::uint64_t word = random();
            std::memcpy(filler.data() + i, &word, 8);
        }
        WriteAll(root / "zip" / ("TALVERO-One-" + version + "-Windows") / "Archicad 30" / "Resources.bin", filler);
        const fs::path server = root / "server" / "download" / "one" / "releases" / version;
        fs::create_directories(server);
        const fs::path zip = server / ("TALVERO-One-" + version + "-Windows.zip");
        const std::string command = "bsdtar --format zip -cf '" + zip.string() + "' -C '" + (root / "zip").string() +
                                    "' 'TALVERO-One-" + version + "-Windows'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "bsdtar failed\n");
        UpdateCheck::ReleaseSettings settings = UpdateCheck::DefaultReleaseSettings();
        settings.downloadServer = "file://" + (root / "server").string();
        UpdateCheck::SetReleaseSettings(settings);
        manifest.latest = version;
        manifest.zipPath = "releases/" + version + "/" + zip.filename().string();
        manifest.zipSize = static_cast<std::int64_t>(fs::file_size(zip));
        manifest.zipSha256 = UpdateCheck::FileSha256Hex(zip);
        manifest.thisBuild.path = build;
        manifest.thisBuild.binarySha256 = UpdateCheck::FileSha256Hex(root / "zip" / build);
        fs::create_directories(root / "Add-Ons");
        SetAddOnsFolderForTesting(root / "Add-Ons");
    }
    ~Road()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_DownloadJobLongestStep(benchmark::State& state)
{
    using UpdateDownload::DownloadStep;
    Road road;
    // The longest step by what the job was doing when it began: the start,
    // then the steps of Waiting, Curl and Tar (whatever each ended in).
    const char* const kinds[] = {"start", "waiting", "curl", "tar"};
    double longest[4] = {};
    double total = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(UpdateDownload::UpdatesFolder(), ec);
        const auto timed = [&](int kind, auto&& step) {
            const auto start = std::chrono::steady_clock::now();
            step();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest[kind] = std::max(longest[kind], ms);
            total += ms;
            ++steps;
        };
        timed(0, [&] { UpdateDownload::StartDownloadJob(UpdateDownload::BuildDownloadJob(road.manifest)); });
        for (int i = 0; i < 10000; ++i) {
            const DownloadStep before = UpdateDownload::GetDownloadJobState().step;
            if (before != DownloadStep::Curl && before != DownloadStep::Tar && before != DownloadStep::Waiting)
                break;
            timed(before == DownloadStep::Waiting ? 1
                  : before == DownloadStep::Curl  ? 2
                                                  : 3,
                  [] { UpdateDownload::StepDownloadJob(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (UpdateDownload::GetDownloadJobState().step != DownloadStep::Staged)
            state.SkipWithError(UpdateDownload::GetDownloadJobState().reason.c_str());
    }
    const double all = *std::max_element(std::begin(longest), std::end(longest));
    state.counters["longest_step_ms"] = all;
    for (int k = 0; k < 4; ++k)
        state.counters[std::string(kinds[k]) + "_ms"] = longest[k];
    state.counters["mean_step_ms"] = steps > 0 ? total / static_cast<double>(steps) : 0;
    std::printf("longest main-thread step of the download job: %.3f ms (start %.3f, curl %.3f, tar %.3f)\n", all,
                longest[0], longest[2], longest[3]);
}
BENCHMARK(BM_DownloadJobLongestStep)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_StagedFileSha256(benchmark::State& state)
{
    const fs::path dir = NewFolder("talvero-hash-bench");
    const fs::path file = dir / "TALVERO-One.apx";
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    WriteAll(file, std::string(bytes, '\x5a'));
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateCheck::FileSha256Hex(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_StagedFileSha256)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
