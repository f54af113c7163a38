/*
 * Turns the manifest into a download job with its paths, and finds, checks, stages and clears away
 * the files that job works with. Size and existence tests come first because they are cheap;
 * MayBeReady uses them to tell whether the hashing in FindReadyFiles is worth starting. Several
 * Archicad processes share the cache folder, so partial files carry a process id and finished
 * files arrive by a replacing rename. An empty path stands for a folder that can't be used, and
 * callers test for it.
 */
#include "updates/DownloadJobShared.hpp"

#include "core/BuildFacts.hpp"
#include "core/DataFolders.hpp"
#include "platform/Files.hpp"
#include "platform/KnownFolders.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/VersionBlock.hpp"

#include <chrono>

namespace Updates::UpdateDownload {

namespace fs = std::filesystem;
using UpdateCheck::Manifest;

namespace {

bool IsPartOfZip(const std::string& name, const std::string& zipName)
{
    // The 6 is the dot after the zip's name plus ".part". For "a.zip.123.part" the digits are 14 -
    // 5 - 6 = 3 characters, "123"; "a.zip.part" is too short and would make that length wrap
    // around.
    if (name.size() <= zipName.size() + 6 || !name.starts_with(zipName + ".") || !name.ends_with(".part"))
        return false;
    const std::string digits = name.substr(zipName.size() + 1, name.size() - zipName.size() - 6);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}

bool OlderThan(const fs::path& path, std::chrono::hours limit)
{
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    // A file whose time can't be read counts as new, so the cleanup leaves it.
    return !ec && fs::file_time_type::clock::now() - written > limit;
}

} // namespace

std::int64_t FileSize(const fs::path& path)
{
    const Platform::FileStatus status = Platform::GetFileStatus(path);
    // -1 keeps a missing file, or something that is no regular file, apart from an empty one;
    // StepCurl relies on this to notice that its partial file is gone.
    return status.IsRegular() ? static_cast<std::int64_t>(status.size) : -1;
}

bool IsRealFolder(const fs::path& path)
{
    std::error_code ec;
    // symlink_status doesn't follow links, so a link to a folder is refused here.
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::is_directory(status);
}

// The replacing rename: the target is replaced in one step, never removed
// first, so a failure leaves it as it was.
bool MoveReplace(const fs::path& from, const fs::path& to)
{
    // False covers both a missing source and a failed rename; KeepTheZip looks at the source again
    // to tell them apart.
    if (!Platform::EntryExists(from))
        return false;
    std::string error;
    return RenameReplacing(from, to, error);
}

// The partial files of the job's zip (of any process) that have its size.
std::vector<fs::path> PartsOfTheSize(const DownloadJob& job)
{
    std::vector<fs::path> parts;
    std::error_code ec;
    // An error ends the walk and keeps what was found so far; a missing folder gives an empty
    // list.
    for (fs::directory_iterator it(job.cacheFolder, ec), end; !ec && it != end; it.increment(ec))
        if (IsPartOfZip(Core::WideToUtf8(it->path().filename()), job.zipName) && FileSize(it->path()) == job.size)
            parts.push_back(it->path());
    return parts;
}

bool StagedFileThere(const DownloadJob& job)
{
    return !job.stagedPath.empty() && Platform::GetFileStatus(job.stagedPath).IsRegular();
}

bool MayBeReady(const DownloadJob& job, bool staged, bool parts)
{
    // True means only that hashing is worth the time, since contents aren't read here. False lets
    // the caller go on without background work.
    return (staged && StagedFileThere(job)) || FileSize(job.cacheFolder / job.zipName) == job.size ||
           (parts && !PartsOfTheSize(job).empty());
}

ReadyFiles FindReadyFiles(const DownloadJob& job, bool staged, bool parts, const std::atomic<bool>& cancel)
{
    ReadyFiles ready;
    // Tried from the most finished to the least, stopping at the first hit: a staged build needs
    // nothing more, a zip needs unpacking, and a partial file must first be moved to the zip's
    // name.
    if (staged && StagedFileThere(job) &&
        UpdateCheck::CheckStagedBuild(job.stagedPath, job.version, job.binarySha256, job.archicadMajor, &cancel)
            .empty()) {
        ready.staged = true;
        return ready;
    }
    const fs::path zip = job.cacheFolder / job.zipName;
    if (FileSize(zip) == job.size && UpdateCheck::FileSha256Hex(zip, &cancel) == job.sha256) {
        ready.zip = true;
        return ready;
    }
    if (!parts)
        return ready;
    for (const fs::path& part : PartsOfTheSize(job))
        if (UpdateCheck::FileSha256Hex(part, &cancel) == job.sha256)
            ready.parts.push_back(part);
    return ready;
}

void CleanUpdateCache(const DownloadJob& job)
{
    std::error_code ec;
    // Paths are collected first and removed after both walks, so no folder changes while it is
    // being read.
    std::vector<fs::path> gone;
    for (fs::directory_iterator it(job.cacheFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Core::WideToUtf8(it->path().filename());
        // The age test spares partial files that other processes may still be writing.
        if (name.size() > 5 && name.ends_with(".part") && OlderThan(it->path(), std::chrono::hours(24)))
            gone.push_back(it->path());
    }
    ec.clear();
    for (fs::directory_iterator it(job.stagedPath.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        // StepTar gives tar five minutes, so an unpack folder untouched for an hour is taken as
        // left over.
        if (Core::WideToUtf8(it->path().filename()).starts_with("unzip-") &&
            OlderThan(it->path(), std::chrono::hours(1)))
            gone.push_back(it->path());
    }
    for (const fs::path& p : gone) {
        std::error_code ignored;
        fs::remove_all(p, ignored);
    }
}

std::string StageFiles(const DownloadJob& job, const fs::path& unpacked)
{
    // One replacing rename from this process's own unpack folder (beside the
    // staged file), flushed first: processes staging at once never meet on a
    // shared name, and the staged file is whole or not there.
    Platform::FlushFileToDevice(unpacked);
    // Older zips go only after this rename has worked; a failure leaves the cache as it was. The
    // current zip is kept.
    if (!MoveReplace(unpacked, job.stagedPath))
        return "could not stage it";
    std::error_code ec;
    for (fs::directory_iterator it(job.cacheFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Core::WideToUtf8(it->path().filename());
        if (name.starts_with("TALVERO-One-") && name.ends_with(".zip") && name != job.zipName)
            Platform::RemoveFile(it->path());
    }
    return {};
}

fs::path UpdatesFolder()
{
    const std::optional<fs::path> appData = Platform::AppDataFolder();
    if (!appData)
        return {};
    fs::path folder = *appData;
    for (const char* part : {"TALVERO", "TALVERO One", "Updates"}) {
        folder /= part;
        // A link anywhere on the way could send staged files elsewhere.
        std::error_code ec;
        // A folder that doesn't exist yet is no link and passes, so the returned path may still
        // have to be created.
        if (fs::is_symlink(fs::symlink_status(folder, ec)))
            return {};
    }
    return folder;
}

fs::path StagingFolder()
{
    const fs::path updates = UpdatesFolder();
    if (updates.empty())
        return {};
    // The same folder that BuildDownloadJob puts the staged file in, one for each Archicad major
    // version.
    return updates / ("Archicad " + std::to_string(Core::HostMajorVersion()));
}

std::string DownloadUserAgent()
{
    return "TALVERO-One/" + RunningVersion() + " (Archicad " + std::to_string(Core::HostMajorVersion()) + "; Windows)";
}

DownloadJob BuildDownloadJob(const Manifest& m)
{
    DownloadJob job;
    job.version = m.latest;
    const std::string base = UpdateCheck::ManifestUrl();
    // The manifest's own file name is replaced: a base ending in "/updates/list.json" with zipPath
    // "1.5/a.zip" gives "/updates/1.5/a.zip", and zipName becomes "a.zip".
    job.zipUrl = base.substr(0, base.rfind('/') + 1) + m.zipPath;
    const std::size_t slash = m.zipPath.rfind('/');
    job.zipName = slash == std::string::npos ? m.zipPath : m.zipPath.substr(slash + 1);
    job.size = m.zipSize;
    job.sha256 = m.zipSha256;
    job.buildPath = m.thisBuild.path;
    job.binarySha256 = m.thisBuild.binarySha256;
    job.archicadMajor = static_cast<std::int32_t>(Core::HostMajorVersion());
    job.userAgent = DownloadUserAgent();
    const fs::path updates = UpdatesFolder();
    // Otherwise both paths stay empty; StartDownloadJob then fails the job and CheckStagedCopy
    // reports nothing staged.
    if (!updates.empty()) {
        job.cacheFolder = updates / "cache";
        job.stagedPath = updates / ("Archicad " + std::to_string(job.archicadMajor)) / "TALVERO-One.apx";
    }
    return job;
}

// Follows the usual Windows argument rules, where a backslash is special only before a quote.
// Backslashes are therefore counted and written once the next character is known.
std::string QuoteArgument(std::string_view text)
{
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two that read as one, and one that escapes
        // the quote.
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

fs::path SystemProgram(std::string_view name)
{
    const std::optional<fs::path> system = Platform::SystemFolder();
    // The full path keeps the program search order out of it. An empty result makes
    // StartHiddenProcess report that nothing started.
    if (!system || !Platform::GetFileStatus(*system).IsDirectory())
        return {};
    return *system / name;
}

std::string CheckStagedCopy(const DownloadJob& job)
{
    if (job.stagedPath.empty() || !Platform::GetFileStatus(job.stagedPath).IsRegular())
        return "nothing staged";
    // No cancel flag is passed, unlike in FindReadyFiles, so the caller waits for the whole check.
    return UpdateCheck::CheckStagedBuild(job.stagedPath, job.version, job.binarySha256, job.archicadMajor);
}

std::string CheckStagedForRelease(const Manifest& m)
{
    return CheckStagedCopy(BuildDownloadJob(m));
}

std::string CheckStagedForManifest()
{
    return CheckStagedForRelease(UpdateCheck::GetManifest());
}

} // namespace Updates::UpdateDownload
