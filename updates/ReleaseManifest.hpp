#pragma once
// The release manifest: its form in memory, its reader, the reader of its signed
// envelope (update.json) and the release path rules. Pure; any thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Updates::UpdateCheck {

struct ArchicadBuild {
    std::string path;
    std::string binarySha256;
    std::int64_t binarySize = 0;
};

struct Manifest {
    std::string latest;
    std::vector<std::string> withdrawn;
    bool platformListed = false;
    std::int64_t sequence = 0;
    std::string zipPath;
    std::int64_t zipSize = 0;
    std::string zipSha256;
    ArchicadBuild thisBuild;                      // the entry of this build's Archicad major
    std::map<std::int32_t, ArchicadBuild> builds; // every major above 0
    std::int32_t majorListedTwice = 0;            // a major that two "archicad" entries name; 0 when none
};

// 64 characters, each 0-9 or a-f.
bool IsSha256Hex(std::string_view text);

// "releases/<v>/TALVERO-One-<v>-<platform>.zip"; empty when the version does not parse.
std::string ReleaseZipPath(std::string_view version, std::string_view platform);

// "TALVERO-One-<v>-<platform>/Archicad <major>/TALVERO-One.apx"; empty when the
// version does not parse or the major lies outside 27 to 99.
std::string ReleaseZipEntryPath(std::string_view version, std::string_view platform, std::int32_t major);

// True and `manifest` filled when the text is a JSON object with "schema" 1;
// on false `manifest` is left as it was.
bool ParseManifest(std::string_view text, Manifest& manifest);

// The envelope of update.json: empty when accepted (only then is `manifest`
// filled), else the refusal. Keys come from CurrentReleaseSettings.
std::string VerifySignedManifest(std::string_view envelope, std::int64_t highestSequenceSeen, Manifest& manifest);

} // namespace Updates::UpdateCheck
