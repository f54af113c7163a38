/*
 * Unpacks a Word document into a temporary folder of its own and looks after what that leaves on
 * disk. An open hashes the file, checks the archive against its budget, makes the folder, lets
 * PowerShell unpack into its pkg subfolder and then walks the result; a failed step leaves the
 * package closed with its error kept. A lock file beside each folder, held in one table for the
 * process, tells folders in use from those a stopped run left. The clean-up functions go by names
 * and locks, so the code that makes a name and the code that recognises it must change together.
 */
#include "brevane/WordPackage.hpp"

#include "brevane/BatchReport.hpp"
#include "core/FileIO.hpp"
#include "core/Text.hpp"
#include "platform/Files.hpp"
#include "platform/KnownFolders.hpp"
#include "platform/LockFile.hpp"
#include "xl/ZipPackage.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace BRV {

namespace {

// A static object, not one on the heap: the add-on's memory goes with it when
// the host unloads the add-on.
std::mt19937_64& NameGenerator()
{
    static std::mt19937_64 generator = [] {
        std::random_device device;
        const auto seed = static_cast<std::uint64_t>(device()) ^ static_cast<std::uint64_t>(std::time(nullptr));
        return std::mt19937_64(seed);
    }();
    return generator;
}

std::string OpenFailure(const std::string& path, const std::string& detail = {})
{
    return "Couldn't open " + QuoteFileName(path) + " as a Word document" + detail + ".";
}

// The archive's own checks before PowerShell unpacks it: every part named once,
// names that stay in the folder, no links, no encryption, and every part
// unpacked here once, its bytes counted against the budget as they come.
bool CheckArchive(const std::string& path, const PackageLimits& limits, std::string& error, std::uint64_t& unpacked)
{
    XL::ZipPackage zip;
    zip.maxEntryBytes = limits.maxEntryBytes;
    zip.maxTotalBytes = limits.maxTotalBytes;
    std::string why;
    if (!zip.OpenFile(path, why)) {
        error = why.rfind("not a", 0) == 0 ? OpenFailure(path) : OpenFailure(path, " (" + why + ")");
        return false;
    }
    bool link = false;
    if (!zip.CheckEntries(why, link)) {
        error =
            link ? QuoteFileName(path) + " contains file links, which Word documents don't have; BRV doesn't open it."
                 : OpenFailure(path, " (" + why + ")");
        return false;
    }
    if (!zip.ReadEveryPart(why)) {
        error = OpenFailure(path, " (" + why + ")");
        return false;
    }
    unpacked = zip.BytesRead();
    return true;
}

} // namespace

std::string SystemMessage(const std::error_code& ec)
{
    return ec.message();
}

namespace {

constexpr std::string_view kTempPrefix = "talvero-brv-";
constexpr std::string_view kTemporarySuffix = ".brv-tmp";

// The locks of the temporary folders this process uses, by folder.
struct TempFolderLocks {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Platform::LockFile>> held;
};

TempFolderLocks& Locks()
{
    static TempFolderLocks locks;
    return locks;
}

fs::path LockOf(const fs::path& folder)
{
    // += adds to the last name, where / would go into the folder: the lock lies beside the folder,
    // so removing the folder doesn't touch it.
    fs::path lock = folder;
    lock += ".lock";
    return lock;
}

// "talvero-brv-" and 16 lower-case hexadecimal digits, as MakeTempFolder names them.
bool IsTempFolderName(const std::string& name)
{
    // The prefix has 12 characters, so only names of 28 pass. Upper-case digits don't, since
    // MakeTempFolder writes the number with %016llx.
    if (name.size() != kTempPrefix.size() + 16 || name.compare(0, kTempPrefix.size(), kTempPrefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTempPrefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The temporary copy of a saved document or of its backup.
bool IsTemporaryCopyName(const std::string& name)
{
    const std::string lower = Core::AsciiLower(name);
    // The 8-character suffix and a 5-character extension make 13, so at least one character must
    // stand before them: a.docx.brv-tmp passes, .docx.brv-tmp doesn't.
    return lower.size() > kTemporarySuffix.size() + 5 && EndsWith(lower, kTemporarySuffix) &&
           (EndsWith(lower.substr(0, lower.size() - kTemporarySuffix.size()), ".docx") ||
            EndsWith(lower.substr(0, lower.size() - kTemporarySuffix.size()), ".dotx"));
}

void RemoveTemporaryCopiesIn(const fs::path& folder)
{
    std::error_code ec;
    // Gathered first and removed afterwards, so that the folder doesn't change under the iterator.
    // An error ends the listing, but what was found until then is still removed.
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind) && !it->is_symlink(kind) &&
            IsTemporaryCopyName(Core::WideToUtf8(it->path().filename())))
            found.push_back(it->path());
    }
    for (const fs::path& file : found)
        fs::remove(file, ec);
}

} // namespace

std::string MakeTempFolder(std::string& error)
{
    std::error_code ec;
    const fs::path temp = Platform::TempFolder();
    if (temp.empty() || !fs::is_directory(temp, ec)) {
        error = "There is no temporary folder (" +
                SystemMessage(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)) + ").";
        return {};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "talvero-brv-%016llx", static_cast<unsigned long long>(NameGenerator()()));
        const fs::path folder = temp / name;
        // The lock first: a folder is never there without its holder.
        auto lock = std::make_unique<Platform::LockFile>();
        if (!lock->TryOpen(LockOf(folder))) {
            if (Platform::EntryExists(LockOf(folder)))
                continue; // another run's: the next name
            // No lock can be made there, so no folder either: the folder's own
            // failure says why.
            if (fs::create_directory(folder, ec)) {
                fs::remove(folder, ec);
                // The folder could be made although its lock could not. The remove has just
                // overwritten ec, so the message needs a code set here.
                ec = std::make_error_code(std::errc::permission_denied);
            }
            error = "Couldn't create a temporary folder in " + Core::WideToUtf8(temp) + " (" +
                    SystemMessage(ec ? ec : std::make_error_code(std::errc::permission_denied)) + ").";
            return {};
        }
        if (fs::create_directory(folder, ec)) {
            const std::lock_guard<std::mutex> guard(Locks().mutex);
            // RemoveTempFolder finds the lock by this same text, so callers must hand back the
            // returned string unchanged.
            Locks().held[Core::WideToUtf8(folder)] = std::move(lock);
            return Core::WideToUtf8(folder);
        }
        if (!ec && fs::is_directory(folder))
            continue; // taken: the next name
        error = "Couldn't create a temporary folder in " + Core::WideToUtf8(temp) + " (" +
                SystemMessage(ec ? ec : std::make_error_code(std::errc::file_exists)) + ").";
        return {};
    }
    error = "Couldn't create a temporary folder in " + Core::WideToUtf8(temp) + ".";
    return {};
}

void RemoveTempFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    std::error_code ec;
    fs::remove_all(Core::Utf8ToPath(folder), ec);
    // Declared outside the block so that the lock is let go after the mutex is released, and only
    // once the folder's removal has been tried: until then RemoveLeftoverTempFolders in another
    // process finds it in use.
    std::unique_ptr<Platform::LockFile> lock;
    {
        const std::lock_guard<std::mutex> guard(Locks().mutex);
        const auto found = Locks().held.find(folder);
        if (found != Locks().held.end()) {
            lock = std::move(found->second);
            Locks().held.erase(found);
        }
    }
}

void RemoveLeftoverTempFolders()
{
    const fs::path temp = Platform::TempFolder();
    std::error_code ec;
    if (temp.empty() || !fs::is_directory(temp, ec))
        return;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = Core::WideToUtf8(it->path().filename());
        // A lock file whose folder is gone is a leftover too. Cutting its 5-character ending gives
        // the folder's name, so a folder and its lock yield the same candidate twice, which the
        // sort and unique below bring down to one.
        if (EndsWith(name, ".lock"))
            name.resize(name.size() - 5);
        if (IsTempFolderName(name))
            candidates.push_back(temp / Core::Utf8ToPath(name));
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const fs::path& folder : candidates) {
        {
            const std::lock_guard<std::mutex> guard(Locks().mutex);
            if (Locks().held.count(Core::WideToUtf8(folder)) != 0)
                continue; // this process's own
        }
        std::error_code kind;
        // symlink_status doesn't follow a link, so a link under such a name counts as no folder
        // and stays. A name with no folder behind it goes on, for the sake of its lone lock file.
        const fs::file_status status = fs::symlink_status(folder, kind);
        if (fs::exists(status) && !fs::is_directory(status))
            continue; // not a folder this program made
        Platform::LockFile lock;
        if (!lock.TryOpen(LockOf(folder)))
            continue; // in use by a running process
        // Removed with the lock held: MakeTempFolder in another run takes the lock first, so it
        // can't use this name in the meantime.
        fs::remove_all(folder, kind);
        lock.Close(); // and the lock file with it
    }
}

void RemoveLeftoverCopies(const std::string& folder)
{
    if (folder.empty())
        return;
    const fs::path root = Core::Utf8ToPath(folder);
    RemoveTemporaryCopiesIn(root);
    std::error_code ec;
    const fs::path backups = root / "BRV Backups";
    // Looked at without following links, so a linked backup folder is not entered; a missing one
    // ends here too.
    if (!fs::is_directory(fs::symlink_status(backups, ec)))
        return;
    for (fs::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind))
            RemoveTemporaryCopiesIn(it->path());
    }
}

fs::path TemporaryNameOf(const fs::path& file)
{
    fs::path temporary = file;
    // Plan.docx becomes Plan.docx.brv-tmp in the same folder, so the later rename needs no move
    // between volumes. IsTemporaryCopyName has to recognise the result.
    temporary += kTemporarySuffix;
    return temporary;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(Core::Utf8ToPath(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the state is read: a failure while the last buffered bytes are written shows
    // only then.
    out.close();
    return static_cast<bool>(out);
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    return Core::ReadWholeFile(path, out);
}

std::string BackupDateText()
{
    return TodayDateText();
}

bool IsOpenInWord(const std::string& path)
{
    const fs::path p = Core::Utf8ToPath(path);
    const std::string name = Core::WideToUtf8(p.filename());
    const fs::path folder = p.parent_path();
    std::size_t at = 0;
    // For Report.docx this looks for ~$Report.docx, ~$eport.docx and ~$port.docx. A very short
    // name ends the loop early, and a lookup that fails counts as not found.
    for (int k = 0; k < 3 && at < name.size(); ++k) {
        std::error_code ec;
        if (fs::exists(folder / Core::Utf8ToPath("~$" + name.substr(at)), ec))
            return true;
        // past one code point: its lead byte and the continuation bytes after it
        ++at;
        while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80)
            ++at;
    }
    return false;
}

bool SamePathText(const std::string& a, const std::string& b)
{
    std::error_code ec;
    const fs::path pa = Core::Utf8ToPath(a);
    const fs::path pb = Core::Utf8ToPath(b);
    const bool same = fs::equivalent(pa, pb, ec);
    if (!ec)
        return same;
    // Without an answer from the file system, for example when neither file exists, the texts
    // decide: a/../b.docx and b.docx are equal here.
    return pa.lexically_normal() == pb.lexically_normal();
}

DocxPackage::~DocxPackage()
{
    Close();
}

void DocxPackage::Close()
{
    // Comes before the clear, as the path is needed to find the folder and its lock; an empty path
    // does nothing, so Close can be called repeatedly. The error, mode and limits stay, which lets
    // a failing open set its error first and close afterwards.
    RemoveTempFolder(tempFolder);
    tempFolder.clear();
    packageFolder.clear();
    sourcePath.clear();
}

bool DocxPackage::Open(const std::string& path, PackageMode openMode)
{
    if (!BeginOpen(path, openMode))
        return false;
    return FinishOpen(path, ZipWithPowerShell("ExtractToDirectory", path, packageFolder, childLimits));
}

bool DocxPackage::BeginOpen(const std::string& path, PackageMode openMode)
{
    // This clears sourcePath, so path must not refer to this package's own.
    Close();
    error.clear();
    mode = openMode;
    unpackedBytes = 0;
    // The digest first, so that a file changed after it is seen as changed.
    // A file that can't be read gets none; the check says why.
    if (!Platform::FileSha256(Core::Utf8ToPath(path), checkedDigest))
        checkedDigest = {};
    if (!CheckArchive(path, limits, error, unpackedBytes))
        return false;
    tempFolder = MakeTempFolder(error);
    if (tempFolder.empty())
        return false;
    // Only the name is set; nothing is created here. IsOpen goes by this name and so is true from
    // here on, before FinishOpen has checked what was unpacked.
    packageFolder = Core::WideToUtf8(Core::Utf8ToPath(tempFolder) / "pkg");
    return true;
}

bool DocxPackage::StillAsChecked(const std::string& path) const
{
    Platform::Sha256Digest now{};
    return Platform::FileSha256(Core::Utf8ToPath(path), now) && now == checkedDigest;
}

bool DocxPackage::FinishOpen(const std::string& path, const RunReport& run)
{
    std::error_code ec;
    // A Word package has this part at its root, so its absence means the unpack didn't arrive,
    // whatever the run reported.
    if (!run.ok() || !fs::is_regular_file(Core::Utf8ToPath(packageFolder) / "[Content_Types].xml", ec)) {
        error = OpenFailure(path, RunFailureDetail(run, childLimits));
        Close();
        return false;
    }
    // A walk that can't be finished leaves the package unchecked: it fails.
    fs::recursive_directory_iterator it(Core::Utf8ToPath(packageFolder), fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator doesn't descend into linked folders by default, so a link is met here as an
        // entry and nothing behind it is walked.
        if (it->is_symlink(ec)) {
            error = QuoteFileName(path) + " contains file links, which Word documents don't have; BRV doesn't open it.";
            Close();
            return false;
        }
        // Leaves before it.increment, which would overwrite the error from is_symlink and let the
        // walk pass.
        if (ec)
            break;
    }
    if (ec) {
        error = OpenFailure(path, " (" + SystemMessage(ec) + ")");
        Close();
        return false;
    }
    sourcePath = path;
    return true;
}

bool DocxPackage::OpenCopyOf(const DocxPackage& other)
{
    Close();
    error.clear();
    // Checked after Close, so other must be a different package: this one is already empty here.
    if (!other.IsOpen()) {
        error = "The template isn't open.";
        return false;
    }
    tempFolder = MakeTempFolder(error);
    if (tempFolder.empty())
        return false;
    packageFolder = Core::WideToUtf8(Core::Utf8ToPath(tempFolder) / "pkg");
    std::error_code ec;
    // The copy gets a tree of its own, so edits to it leave the template's files as they are and
    // one unpack can serve several documents.
    fs::copy(Core::Utf8ToPath(other.packageFolder), Core::Utf8ToPath(packageFolder), fs::copy_options::recursive, ec);
    if (ec) {
        error = "Couldn't copy " + QuoteFileName(other.sourcePath) + " (" + SystemMessage(ec) + ").";
        Close();
        return false;
    }
    mode = other.mode;
    sourcePath = other.sourcePath;
    childLimits = other.childLimits;
    limits = other.limits;
    return true;
}

} // namespace BRV
