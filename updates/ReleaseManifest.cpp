/*
 * Reads a release manifest in two stages. VerifySignedManifest has the envelope checked against
 * the release keys, parses the payload it yields with ParseManifest, and then tests the sequence,
 * repeated majors, zip entry and bundle entry in that order, returning at the first refusal.
 * ParseManifest itself rejects just unreadable JSON, a non-object or a wrong schema, so a true
 * result from it says nothing about whether the entries are usable. Both functions fill a local
 * Manifest and move it to the caller at the very end, so a failure leaves the caller's object as
 * it was.
 */
#include "updates/ReleaseManifest.hpp"

#include "core/BuildFacts.hpp"
#include "core/Signature.hpp"
#include "core/SignedEnvelope.hpp"
#include "core/Version.hpp"
#include "core/WholeJson.hpp"
#include "updates/ReleaseSettings.hpp"

#include <limits>

namespace Updates::UpdateCheck {

namespace {

// Part of the expected zip and entry paths. ParseManifest looks up the same word as a literal, so
// the two must change together.
constexpr std::string_view kPlatform = "Windows";

// The number of the digits at the start of a member name, after white space and
// a sign; 0 without digits or when it does not fit.
std::int32_t LeadingNumber(std::string_view name)
{
    // " 30 beta" gives 30, "-5" gives -5 and "x30" gives 0.
    std::size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || (name[i] >= '\t' && name[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-'))
        negative = name[i++] == '-';
    std::int64_t number = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        number = number * 10 + (name[i] - '0');
        // Tested after each digit, so the 64-bit sum stays far from overflow however long the name
        // is. The test ignores the sign, so "-2147483648" gives 0 too.
        if (number > std::numeric_limits<std::int32_t>::max())
            return 0;
    }
    return static_cast<std::int32_t>(negative ? -number : number);
}

ArchicadBuild ReadBuild(const rapidjson::Value& object)
{
    ArchicadBuild build;
    Core::ReadStringMember(object, "path", build.path);
    Core::ReadStringMember(object, "binarySha256", build.binarySha256);
    Core::ReadInt64Member(object, "binarySize", build.binarySize);
    return build;
}

Core::EnvelopeWords ReleaseWords()
{
    Core::EnvelopeWords words;
    // 96 * 1024 bytes; the refusal text below names the same limit and has to follow it.
    words.maxBytes = 98304;
    words.tooLarge = "over 96 KB";
    words.payloadMember = "manifest";
    words.missingBefore = "no ";
    words.unusableKeyIsUnknown = true;
    words.notBase64 = "manifest or signature is not base64";
    return words;
}

} // namespace

bool IsSha256Hex(std::string_view text)
{
    // Upper-case digits fail as well, so a digest has just one accepted spelling.
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string ReleaseZipPath(std::string_view version, std::string_view platform)
{
    // The parsed numbers are not used; parsing is the gate, and the version goes into the path
    // exactly as written.
    Core::VersionNumbers numbers{};
    if (!Core::ParseVersion(version, numbers))
        return {};
    const std::string v(version);
    return "releases/" + v + "/TALVERO-One-" + v + "-" + std::string(platform) + ".zip";
}

std::string ReleaseZipEntryPath(std::string_view version, std::string_view platform, std::int32_t major)
{
    Core::VersionNumbers numbers{};
    if (!Core::ParseVersion(version, numbers) || major < 27 || major > 99)
        return {};
    return "TALVERO-One-" + std::string(version) + "-" + std::string(platform) + "/Archicad " + std::to_string(major) +
           "/TALVERO-One.apx";
}

bool ParseManifest(std::string_view text, Manifest& manifest)
{
    rapidjson::Document document;
    if (!Core::ParseWholeJson(text, document) || !document.IsObject())
        return false;
    const rapidjson::Value* schema = Core::FindMember(document, "schema");
    // The number must be an integer: "1" as a string or 1.0 is refused.
    if (schema == nullptr || !schema->IsInt() || schema->GetInt() != 1)
        return false;

    Manifest m;
    Core::ReadStringMember(document, "latest", m.latest);
    if (const rapidjson::Value* withdrawn = Core::FindMember(document, "withdrawn");
        withdrawn && withdrawn->IsArray()) {
        for (const auto& element : withdrawn->GetArray()) {
            if (element.IsString())
                m.withdrawn.emplace_back(element.GetString(), element.GetStringLength());
        }
    }
    Core::ReadInt64Member(document, "sequence", m.sequence);

    const rapidjson::Value* platforms = Core::FindMember(document, "platforms");
    const rapidjson::Value* windows = platforms != nullptr ? Core::FindMember(*platforms, "Windows") : nullptr;
    // A Windows entry without a "zip" string counts as not listed. VerifySignedManifest then skips
    // its zip and bundle checks, and the manifest can still be accepted.
    m.platformListed = windows != nullptr && windows->IsObject() && Core::FindString(*windows, "zip") != nullptr;
    if (m.platformListed) {
        Core::ReadStringMember(*windows, "zip", m.zipPath);
        Core::ReadInt64Member(*windows, "size", m.zipSize);
        Core::ReadStringMember(*windows, "sha256", m.zipSha256);
        const rapidjson::Value* archicad = Core::FindMember(*windows, "archicad");
        if (archicad != nullptr && archicad->IsObject()) {
            for (auto it = archicad->MemberBegin(); it != archicad->MemberEnd(); ++it) {
                const std::int32_t major = LeadingNumber({it->name.GetString(), it->name.GetStringLength()});
                // Names without a leading number give 0 and are skipped, which leaves 0 free to
                // mean "none" in majorListedTwice.
                if (major <= 0)
                    continue;
                // Two entries for one major ("30" twice, or "30" and " 30"): the
                // build checked and the build used could differ, so it is noted
                // and the signed reader refuses the manifest.
                if (m.builds.count(major) != 0 && m.majorListedTwice == 0)
                    m.majorListedTwice = major;
                // A repeated major overwrites the earlier build. A value that is not an object
                // adds no build, so it does not make a later entry a repeat.
                if (it->value.IsObject())
                    m.builds[major] = ReadBuild(it->value);
            }
            // If this host's major is not listed, thisBuild keeps its empty path and zero size,
            // which VerifySignedManifest refuses for a listed platform.
            const auto own = m.builds.find(static_cast<std::int32_t>(Core::HostMajorVersion()));
            if (own != m.builds.end())
                m.thisBuild = own->second;
        }
    }
    manifest = std::move(m);
    return true;
}

std::string VerifySignedManifest(std::string_view envelope, std::int64_t highestSequenceSeen, Manifest& manifest)
{
    std::string payload;
    std::string keyId;
    const std::string refusal = Core::CheckSignedEnvelope(
        envelope, ReleaseWords(), CurrentReleaseSettings().releaseKeys, Core::VerifySignature, payload, keyId);
    if (!refusal.empty())
        return refusal;

    Manifest m;
    if (!ParseManifest(payload, m))
        return "the signed manifest is not schema 1";
    if (!Core::IsAcceptableSequence(highestSequenceSeen, m.sequence))
        return "an older manifest (sequence " + std::to_string(m.sequence) + ", already seen " +
               std::to_string(highestSequenceSeen) + ")";
    if (m.majorListedTwice != 0)
        return "it lists Archicad " + std::to_string(m.majorListedTwice) + " more than once";
    if (m.platformListed && !m.latest.empty()) {
        const std::string zipPath = ReleaseZipPath(m.latest, kPlatform);
        // The zip path must be the one derived from "latest", so the version announced and the
        // file named cannot differ. The empty test comes first because a version that does not
        // parse yields an empty path, which would equal an empty "zip".
        if (zipPath.empty() || m.zipPath != zipPath || m.zipSize < 1 || !IsSha256Hex(m.zipSha256))
            return "its " + std::string(kPlatform) + " zip entry is not usable";
        const std::int32_t major = static_cast<std::int32_t>(Core::HostMajorVersion());
        const std::string entryPath = ReleaseZipEntryPath(m.latest, kPlatform, major);
        // The empty test matters here too: for a major outside 27 to 99 the expected path is
        // empty, and so is the path of a build that was never listed.
        if (entryPath.empty() || m.thisBuild.path != entryPath || !IsSha256Hex(m.thisBuild.binarySha256) ||
            m.thisBuild.binarySize < 1)
            return "it has no bundle for Archicad " + std::to_string(major);
    }
    manifest = std::move(m);
    return {};
}

} // namespace Updates::UpdateCheck
