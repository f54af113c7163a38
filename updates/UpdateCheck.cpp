/*
 * Keeps one process-wide CheckState and turns release manifests into a verdict on the running
 * version. InitUpdateCheck restores the cached answer and calls CheckNow when there is none or it
 * is not fresh. CheckNow posts FetchManifest as the work and FinishUpdateCheck as its completion;
 * the two share one Outcome, and the shared state changes in the completion. Cached and fetched
 * answers both pass through ApplyManifest, so a verdict comes about in the same way whatever its
 * source. A signed answer keeps the details needed for a download, an unsigned one is cut down to
 * a notice.
 */
#include "updates/UpdateCheck.hpp"

#include "core/BuildFacts.hpp"
#include "core/DataFolders.hpp"
#include "core/EventLog.hpp"
#include "core/FileIO.hpp"
#include "core/Http.hpp"
#include "core/Version.hpp"
#include "core/WholeJson.hpp"
#include "core/Worker.hpp"
#include "platform/Clock.hpp"
#include "updates/ReleaseSettings.hpp"

#include <algorithm>
#include <memory>

namespace Updates::UpdateCheck {

namespace {

constexpr std::uint32_t kTimeoutMs = 10000;
constexpr std::int64_t kDaySeconds = 86400;
// update.json bodies pass one byte over the envelope's limit, so that the
// envelope's own refusal ("over 96 KB") names them; larger ones are not taken.
constexpr std::uint64_t kSignedBodyCap = 98304 + 1;

// The status and the manifest belong together: ApplyManifest sets both in one go, and a failed
// check changes nothing but the status's state.
struct CheckState {
    UpdateStatus status;
    Manifest manifest;
    // The mark of the newest signed manifest seen. It is kept apart from manifest.sequence because
    // an unsigned answer sets that one to 0 and must not lower the mark.
    std::int64_t highestSequence = 0;
    // The raw update.json body, not the parsed result, so that the cache can store it and
    // LoadUpdateCheckCache can verify the signature again.
    std::string signedUpdate;
    std::function<void()> listener;
    bool availableForTesting = false;
    bool availableOverride = false;
};

CheckState& S()
{
    static CheckState state;
    return state;
}

std::string RunningVersionText()
{
    return Core::VersionText().ToUtf8();
}

void Notify()
{
    if (S().listener)
        S().listener();
}

std::string LatestPiece()
{
    return S().status.latest.empty() ? std::string() : " (latest " + S().status.latest + ")";
}

void ApplyManifest(const Manifest& m, std::int64_t when, bool signedAnswer)
{
    CheckState& s = S();
    s.manifest = m;
    // An unsigned manifest may announce a release but must not lead to a download, so its path,
    // size, hash and builds are dropped before anything reads them. What is left (latest,
    // withdrawn, platformListed) is all that ClassifyRelease needs.
    if (!signedAnswer) {
        s.manifest.sequence = 0;
        s.manifest.zipPath.clear();
        s.manifest.zipSize = 0;
        s.manifest.zipSha256.clear();
        s.manifest.thisBuild = ArchicadBuild();
        s.manifest.builds.clear();
    }
    const ReleaseClass c = ClassifyRelease(RunningVersionText(), s.manifest);
    s.status.verdict = c.verdict;
    s.status.latest = c.latest;
    s.status.thisVersionWithdrawn = c.thisVersionWithdrawn;
    s.status.hasAnswer = true;
    s.status.checkedAt = when;
    s.status.signedAnswer = signedAnswer;
    // The maximum keeps the mark from falling: with 12 seen, a manifest of sequence 9 would leave
    // it at 12.
    if (signedAnswer)
        s.highestSequence = std::max(s.highestSequence, s.manifest.sequence);
}

void SaveUpdateCheckCache()
{
    const std::string path = UpdateCheckCachePath();
    if (path.empty())
        return;
    const CheckState& s = S();
    std::string withdrawn = "[";
    for (std::size_t i = 0; i < s.manifest.withdrawn.size(); ++i)
        withdrawn += (i == 0 ? "" : ", ") + QuoteCacheText(s.manifest.withdrawn[i]);
    withdrawn += "]";
    std::string text = "{\n";
    text += "  \"checkedAt\": " + std::to_string(s.status.checkedAt) + ",\n";
    // Ties the cache to its server: ParseUpdateCheckCache rejects the text when the URL differs,
    // for instance after the download server setting was changed.
    text += "  \"manifestUrl\": " + QuoteCacheText(ManifestUrl()) + ",\n";
    text += "  \"latest\": " + QuoteCacheText(s.manifest.latest) + ",\n";
    text += "  \"withdrawn\": " + withdrawn + ",\n";
    text += std::string("  \"platformListed\": ") + (s.manifest.platformListed ? "true" : "false") + ",\n";
    // Written whether or not the answer was signed, so the mark survives a restart even when
    // signedUpdate is empty.
    text += "  \"highestSequence\": " + std::to_string(s.highestSequence) + ",\n";
    text += "  \"signedUpdate\": " + QuoteCacheText(s.status.signedAnswer ? s.signedUpdate : std::string()) + "\n";
    text += "}\n";
    Core::WriteFileAtomic(path, text);
}

bool LoadUpdateCheckCache()
{
    const std::string path = UpdateCheckCachePath();
    std::string text;
    if (path.empty() || !Core::ReadWholeFile(path, text))
        return false;
    CacheContents cache;
    if (!ParseUpdateCheckCache(text, ManifestUrl(), cache))
        return false;
    CheckState& s = S();
    s.highestSequence = cache.highestSequence;
    if (!cache.signedUpdate.empty()) {
        Manifest t;
        // The cached body is verified like a fetched one, since the file could have changed on
        // disk. The 0 leaves the question of age to the next line, which accepts an equal
        // sequence: a mark of 12 goes with a body of 12, while a body of 9 is refused as older.
        const std::string refusal = VerifySignedManifest(cache.signedUpdate, 0, t);
        if (refusal.empty() && t.sequence >= s.highestSequence) {
            s.signedUpdate = cache.signedUpdate;
            ApplyManifest(t, cache.checkedAt, true);
            return true;
        }
        Core::LogEvent("Updates: the cached update.json is not used (" +
                       (refusal.empty() ? std::string("older than one seen") : refusal) + ")");
    }
    // Falls back to the plain fields of the same cache, as a notice. The result still counts as an
    // answer of that age, so InitUpdateCheck may go without a new check.
    s.signedUpdate.clear();
    ApplyManifest(cache.unsignedManifest, cache.checkedAt, false);
    return true;
}

void FinishUpdateCheck(const Outcome& o)
{
    CheckState& s = S();
    // Has to be stored before SaveUpdateCheckCache runs, which writes this text for a signed
    // answer.
    if (o.signedOk)
        s.signedUpdate = o.updateBody;
    // With neither source usable, the verdict, the manifest, checkedAt and the cache file stay as
    // they were, so IsUpdateAvailable goes on answering from the last answer.
    if (!o.signedOk && !o.noticeOk) {
        s.status.state = UpdateCheckState::Failed;
        const std::string m = o.manifestStatus != 0 ? "HTTP " + std::to_string(o.manifestStatus) + ", " +
                                                          std::to_string(o.manifestBody.size()) + " bytes"
                                                    : std::string("no answer");
        Core::LogEvent("Updates: check failed: update.json " + o.refusal + "; manifest.json " + m +
                       (s.status.hasAnswer ? "; keeping the last answer" : ""));
        Notify();
        return;
    }
    if (!o.signedOk)
        s.signedUpdate.clear();
    ApplyManifest(o.manifest, static_cast<std::int64_t>(Platform::WallClockNow()), o.signedOk);
    s.status.state = UpdateCheckState::Checked;
    // Comes after ApplyManifest because it writes the status, manifest and mark set there.
    SaveUpdateCheckCache();
    const std::string head = o.signedOk ? "signed manifest (sequence " + std::to_string(s.manifest.sequence) + "): "
                                        : "update.json " + o.refusal + "; manifest.json, unsigned (notice only): ";
    Core::LogEvent("Updates: " + head + VerdictText(s.status.verdict) + LatestPiece() +
                   (s.status.thisVersionWithdrawn ? ", this version was withdrawn" : "") + "; running " +
                   RunningVersionText());
    Notify();
}

bool Is2xx(std::int32_t status)
{
    return status >= 200 && status <= 299;
}

} // namespace

const char* VerdictText(ReleaseVerdict verdict)
{
    switch (verdict) {
    case ReleaseVerdict::UpToDate: return "up to date";
    case ReleaseVerdict::NewerAvailable: return "newer version available";
    case ReleaseVerdict::NewestWithdrawn: return "the newest version was withdrawn";
    case ReleaseVerdict::NoRelease: break;
    }
    return "no release yet";
}

std::string ManifestUrl()
{
    return CurrentReleaseSettings().downloadServer + "/download/one/manifest.json";
}

std::string SignedUpdateUrl()
{
    // Swaps the last path segment: "/download/one/manifest.json" is cut after its last "/" and
    // becomes "/download/one/update.json". The two files are therefore expected side by side.
    const std::string m = ManifestUrl();
    return m.substr(0, m.rfind('/') + 1) + "update.json";
}

std::string WindowsDownloadPageUrl()
{
    return CurrentReleaseSettings().downloadServer + "/download/one/windows";
}

std::string UpdateCheckCachePath()
{
    const std::string product = Core::ProductFolder();
    // An empty path means no cache: saving does nothing and loading reports false.
    if (product.empty())
        return {};
    return Core::WideToUtf8(Core::Utf8ToPath(product) / "update-check.json");
}

std::string QuoteCacheText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // Control characters are dropped, not escaped, so a tab between a and b gives "ab". The
        // cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
        // negative there and be dropped as well.
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out + "\"";
}

bool ParseUpdateCheckCache(std::string_view text, std::string_view manifestUrl, CacheContents& out)
{
    rapidjson::Document d;
    if (!Core::ParseWholeJson(text, d) || !d.IsObject())
        return false;
    // The time and a matching URL are required; the other members may be missing and then keep
    // their defaults.
    const rapidjson::Value* checkedAt = Core::FindMember(d, "checkedAt");
    if (checkedAt == nullptr || !checkedAt->IsInt64())
        return false;
    const rapidjson::Value* url = Core::FindString(d, "manifestUrl");
    if (url == nullptr || std::string_view(url->GetString(), url->GetStringLength()) != manifestUrl)
        return false;
    CacheContents c;
    c.checkedAt = checkedAt->GetInt64();
    Core::ReadStringMember(d, "latest", c.unsignedManifest.latest);
    if (const rapidjson::Value* w = Core::FindMember(d, "withdrawn"); w != nullptr && w->IsArray()) {
        for (const auto& e : w->GetArray()) {
            if (e.IsString())
                c.unsignedManifest.withdrawn.emplace_back(e.GetString(), e.GetStringLength());
        }
    }
    const rapidjson::Value* listed = Core::FindMember(d, "platformListed");
    // A missing flag reads as false, which makes ClassifyRelease say "up to date" rather than
    // offer a release.
    c.unsignedManifest.platformListed = listed != nullptr && listed->IsTrue();
    if (const rapidjson::Value* h = Core::FindMember(d, "highestSequence"); h != nullptr && h->IsInt64())
        c.highestSequence = h->GetInt64();
    Core::ReadStringMember(d, "signedUpdate", c.signedUpdate);
    // The result is handed over at the very end, so a refused text leaves the caller's `out`
    // untouched.
    out = std::move(c);
    return true;
}

ReleaseClass ClassifyRelease(std::string_view runningVersion, const Manifest& m)
{
    ReleaseClass c;
    // Worked out first, so that it is reported even when the manifest names no usable latest
    // version and the verdict stays NoRelease.
    c.thisVersionWithdrawn = std::find(m.withdrawn.begin(), m.withdrawn.end(), runningVersion) != m.withdrawn.end();
    Core::VersionNumbers numbers{};
    if (m.latest.empty() || !Core::ParseVersion(m.latest, numbers))
        return c;
    c.latest = m.latest;
    // A withdrawn newest version outranks the platform test: it is reported even where this
    // platform is not listed.
    if (std::find(m.withdrawn.begin(), m.withdrawn.end(), m.latest) != m.withdrawn.end())
        c.verdict = ReleaseVerdict::NewestWithdrawn;
    else if (!m.platformListed)
        c.verdict = ReleaseVerdict::UpToDate;
    else {
        // A withdrawn running version may also be led back to an older one. Running 1.4.0 with
        // latest 1.3.2 gives cmp < 0, which is "up to date" as a rule but NewerAvailable once
        // 1.4.0 is withdrawn. An equal version is not offered in either case.
        const int cmp = Core::CompareVersions(c.latest, runningVersion);
        c.verdict = (cmp > 0 || (cmp != 0 && c.thisVersionWithdrawn)) ? ReleaseVerdict::NewerAvailable
                                                                      : ReleaseVerdict::UpToDate;
    }
    return c;
}

// Gives 0 when the staged build is the release on offer and nothing stands against it, 1 when
// there is no signed answer or the don't-install version covers it, and 2 when nothing is staged
// or the staged version is the running one or not the one offered. The signed test comes before
// the verdict is read, so an unsigned verdict can't lead to 2.
int StagedBuildVerdict(const StagedBuildFacts& f)
{
    if (f.stagedVersion.empty() || f.stagedVersion == f.runningVersion)
        return 2;
    if (!f.signedAnswer)
        return 1;
    if (f.verdict != ReleaseVerdict::NewerAvailable || f.stagedVersion != f.latest || !f.downloadAllowed)
        return 2;
    Core::VersionNumbers numbers{};
    // With "2.1" as the don't-install version, a staged 2.1 gives 1 and a staged 2.2 passes. A
    // withdrawn running version lifts the bar, as its replacement is needed.
    if (!f.dontInstallVersion.empty() && Core::ParseVersion(f.dontInstallVersion, numbers) &&
        Core::CompareVersions(f.stagedVersion, f.dontInstallVersion) <= 0 && !f.thisVersionWithdrawn)
        return 1;
    return 0;
}

bool DontInstallCovers(std::string_view latest, std::string_view dontInstall)
{
    Core::VersionNumbers numbers{};
    // The choice covers that version and older ones: "2.1" covers 2.0 and 2.1 but not 2.2. An
    // empty or unreadable text covers nothing.
    return !dontInstall.empty() && Core::ParseVersion(dontInstall, numbers) &&
           Core::CompareVersions(latest, dontInstall) <= 0;
}

void FetchManifest(Outcome& o, const std::string& signedUrl, const std::string& manifestUrl,
                   std::int64_t highestSequence)
{
    // Read up to one byte over the envelope's limit, so that a longer answer is
    // refused for its size rather than taken for no answer.
    const Core::HttpResult update = Core::HttpGetAtMost(GS::UniString::FromUtf8(signedUrl), kTimeoutMs, kSignedBodyCap);
    o.updateStatus = update.status;
    o.updateBody = update.body;
    if (Is2xx(update.status)) {
        o.refusal = VerifySignedManifest(update.body, highestSequence, o.manifest);
        o.signedOk = o.refusal.empty();
    } else {
        o.refusal = update.status == 0 ? std::string("no answer") : "HTTP " + std::to_string(update.status);
    }
    if (o.signedOk)
        return;
    // VerifySignedManifest was given this same object, so it is cleared to keep parts of a refused
    // manifest out of the unsigned one.
    o.manifest = Manifest();
    // The notice is capped as update.json is: a larger answer is not read at all.
    const Core::HttpResult notice =
        Core::HttpGet(GS::UniString::FromUtf8(manifestUrl), kTimeoutMs, kManifestNoticeMaxBytes);
    o.manifestStatus = notice.status;
    o.manifestBody = notice.body;
    o.noticeOk =
        Is2xx(notice.status) && notice.body.size() <= kManifestNoticeMaxBytes && ParseManifest(notice.body, o.manifest);
}

void CheckNow(const std::string& reason)
{
    CheckState& s = S();
    if (s.status.state == UpdateCheckState::Checking)
        return;
    // Set before the work is posted, as this state is what turns away a second CheckNow until
    // FinishUpdateCheck has run.
    s.status.state = UpdateCheckState::Checking;
    Notify();
    auto outcome = std::make_shared<Outcome>();
    // The URLs and the mark are read here and captured by value, so the worker doesn't touch the
    // settings or CheckState while the main thread may change them.
    const std::string signedUrl = SignedUpdateUrl();
    const std::string manifestUrl = ManifestUrl();
    const std::int64_t highest = s.highestSequence;
    Core::PostWork(
        "update check (" + reason + ")",
        [outcome, signedUrl, manifestUrl, highest] { FetchManifest(*outcome, signedUrl, manifestUrl, highest); },
        [outcome] { FinishUpdateCheck(*outcome); });
}

void SetUpdateCheckListener(std::function<void()> listener)
{
    S().listener = std::move(listener);
}

const UpdateStatus& GetUpdateStatus()
{
    return S().status;
}

const Manifest& GetManifest()
{
    return S().manifest;
}

bool IsUpdateAvailable()
{
    if (S().availableOverride)
        return S().availableForTesting;
    return S().status.hasAnswer && S().status.verdict == ReleaseVerdict::NewerAvailable;
}

void InitUpdateCheck()
{
    CheckState& s = S();
    // Even a stale answer is applied, so a verdict is at hand while the new check runs. An age of
    // 3600 seconds is logged as 60 minutes and ends here; 86400 seconds leads on to CheckNow.
    if (LoadUpdateCheckCache()) {
        s.status.state = UpdateCheckState::Checked;
        const std::int64_t age = static_cast<std::int64_t>(Platform::WallClockNow()) - s.status.checkedAt;
        Core::LogEvent("Updates: cached answer from " + std::to_string(age / 60) +
                       " min ago: " + VerdictText(s.status.verdict) + LatestPiece() +
                       (s.status.signedAnswer ? ", signed" : ", unsigned"));
        // An answer from the future (a clock set wrong when it was stored) is
        // stale: trusting it would stop the daily check until that time.
        if (age >= 0 && age < kDaySeconds)
            return;
    }
    CheckNow("daily");
}

void SetUpdateAvailableForTesting(bool available)
{
    S().availableOverride = true;
    S().availableForTesting = available;
}

void ResetUpdateCheckForTesting()
{
    // Replaces the whole state, so the listener and the testing override go too.
    S() = CheckState();
}

} // namespace Updates::UpdateCheck
