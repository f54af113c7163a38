#pragma once
// A release as the download server offers it, made at test time: the add-on's
// build in the release zip (made with bsdtar, the tar Windows ships; in the
// Windows build through the test runner's tool service) and manifest.json,
// each part of which a test may spoil; and the download job run to its end.
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"

#include "tests/support/AddOnFiles.hpp"
#include "tests/support/EnvelopeMaker.hpp"
#include "tests/support/ExternalTools.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

namespace fs = std::filesystem;

inline std::string Sha256Of(const std::string& bytes)
{
    TempDir dir;
    const fs::path file = dir.Path() / "x";
    WriteAll(file, bytes);
    return Updates::UpdateCheck::FileSha256Hex(file);
}

// What the server offers for one release; each part may be spoilt by a test.
struct Release {
    std::string version = "1.3.0.12";
    std::string addOn; // the add-on file in the zip
    std::string zip;   // made by Make()
    std::int64_t sequence = 7;
    std::vector<std::string> withdrawn;
    std::int64_t sizeDelta = 0; // added to the zip's size in the manifest
    bool wrongZipSha = false;
    std::string extraEntry;       // a further entry's name in the zip (made with python's zipfile)
    std::string buildSha;         // the build's SHA-256 in the manifest; empty: the add-on's
    std::vector<int> otherMajors; // further Archicads the zip and the manifest have the same build for

    std::string ZipName() const { return "TALVERO-One-" + version + "-Windows.zip"; }
    std::string BuildPath() const { return BuildPathFor(30); }
    std::string BuildPathFor(int major) const
    {
        return "TALVERO-One-" + version + "-Windows/Archicad " + std::to_string(major) + "/TALVERO-One.apx";
    }

    void Make()
    {
        if (addOn.empty())
            addOn = AddOnBytes(version);
        const OpenSslDir dir;
        const fs::path build = dir.Path() / BuildPath();
        fs::create_directories(build.parent_path());
        WriteAll(build, addOn);
        for (int major : otherMajors) {
            fs::create_directories((dir.Path() / BuildPathFor(major)).parent_path());
            WriteAll(dir.Path() / BuildPathFor(major), addOn);
        }
        const fs::path out = dir.Path() / "out.zip";
        if (extraEntry.empty()) {
            RunTool(dir, "bsdtar", {"--format", "zip", "-cf", "out.zip", "TALVERO-One-" + version + "-Windows"});
        } else {
#ifdef _WIN32
            ADD_FAILURE() << "a zip with a further entry is made with the build machine's python3";
#endif
            RunCommand("cd '" + dir.Path().string() +
                       "' && python3 -c \"import zipfile,sys; z=zipfile.ZipFile('out.zip','w'); "
                       "z.write(sys.argv[1]); z.writestr(sys.argv[2], b'x'); z.close()\" '" +
                       BuildPath() + "' '" + extraEntry + "'");
        }
        zip = ReadAll(out);
    }

    std::string ManifestJson() const
    {
        std::string w;
        for (const std::string& v : withdrawn)
            w += (w.empty() ? "" : ", ") + Quoted(v);
        const std::string zipSha = wrongZipSha ? std::string(64, 'e') : Sha256Of(zip);
        std::string others;
        for (int major : otherMajors)
            others += ", \"" + std::to_string(major) + "\": {\"path\": \"" + BuildPathFor(major) +
                      "\", \"binarySha256\": \"" + Sha256Of(addOn) +
                      "\", \"binarySize\": " + std::to_string(addOn.size()) + "}";
        return "{\"schema\": 1, \"latest\": \"" + version + "\", \"withdrawn\": [" + w +
               "], \"sequence\": " + std::to_string(sequence) + ", \"platforms\": {\"Windows\": {\"zip\": \"releases/" +
               version + "/" + ZipName() +
               "\", \"size\": " + std::to_string(static_cast<std::int64_t>(zip.size()) + sizeDelta) +
               ", \"sha256\": \"" + zipSha + "\", \"archicad\": {\"30\": {\"path\": \"" + BuildPath() +
               "\", \"binarySha256\": \"" + (buildSha.empty() ? Sha256Of(addOn) : buildSha) +
               "\", \"binarySize\": " + std::to_string(addOn.size()) + "}" + others + "}}}}";
    }
};

// Steps the download job until it ends, and publishes its state.
inline void RunDownloadJob()
{
    using Updates::UpdateDownload::DownloadStep;
    for (int i = 0; i < 3000; ++i) {
        const DownloadStep step = Updates::UpdateDownload::StepDownloadJob().step;
        if (step != DownloadStep::Waiting && step != DownloadStep::Curl && step != DownloadStep::Tar)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Updates::UpdateDownload::PublishJobState(Updates::UpdateDownload::GetDownloadJobState());
}

} // namespace TestSupport
