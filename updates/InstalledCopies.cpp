#include "updates/InstalledCopies.hpp"

#include "core/BuildFacts.hpp"
#include "core/DataFolders.hpp"
#include "core/Version.hpp"
#include "platform/Files.hpp"
#include "platform/UserReach.hpp"
#include "updates/VersionBlock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace Updates {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInstalledName = "TALVERO-One.apx";
constexpr std::string_view kNewName = "TALVERO-One.new";
constexpr std::string_view kRetiredPrefix = "TALVERO-One ";
constexpr std::string_view kRetiredSuffix = ".retired";
constexpr std::string_view kWriteTestName = "TALVERO-One-write-test.tmp";
constexpr std::string_view kSwapRecordName = "TALVERO-One.swap";

std::function<void(std::string_view)>& SwapStepHook()
{
    static std::function<void(std::string_view)> hook;
    return hook;
}

void SwapStep(std::string_view step)
{
    if (SwapStepHook())
        SwapStepHook()(step);
}

// A regular file at the name itself, not a link to one.
bool IsPlainFile(const fs::path& path)
{
    return !Platform::IsLinkOrReparsePoint(path) && Platform::GetFileStatus(path).IsRegular();
}

RenameFunction& RenameHook()
{
    static RenameFunction hook;
    return hook;
}

struct InstalledState {
    fs::path addOnsFolder;
    std::string running;
    std::string installed;
    std::vector<std::string> retired;
    bool updatesBySelf = false;
    std::optional<fs::path> folderForTesting;
};

InstalledState& State()
{
    static InstalledState state;
    return state;
}

void Remove(const fs::path& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

bool Exists(const fs::path& path)
{
    return Platform::EntryExists(path);
}

} // namespace

fs::path InstalledCopyPath(const fs::path& folder)
{
    return folder / kInstalledName;
}

fs::path NewCopyPath(const fs::path& folder)
{
    return folder / kNewName;
}

bool IsVersionText(std::string_view text)
{
    Core::VersionNumbers numbers{};
    return Core::ParseVersion(text, numbers);
}

std::string RetiredFileName(std::string_view version)
{
    if (!IsVersionText(version))
        return {};
    return std::string(kRetiredPrefix) + std::string(version) + std::string(kRetiredSuffix);
}

fs::path RetiredCopyPath(const fs::path& folder, std::string_view version)
{
    return folder / RetiredFileName(version);
}

bool ParseRetiredFileName(std::string_view name, std::string* version)
{
    if (name.size() <= kRetiredPrefix.size() + kRetiredSuffix.size() || !name.starts_with(kRetiredPrefix) ||
        !name.ends_with(kRetiredSuffix))
        return false;
    const std::string_view middle =
        name.substr(kRetiredPrefix.size(), name.size() - kRetiredPrefix.size() - kRetiredSuffix.size());
    if (!IsVersionText(middle))
        return false;
    if (version != nullptr)
        *version = std::string(middle);
    return true;
}

std::string AddOnFileVersion(const fs::path& file)
{
    UpdateCheck::FileVersionInfo info;
    if (!UpdateCheck::ReadFileVersion(file, info) || info.internalName != "TALVERO-One")
        return {};
    return info.version;
}

InstalledCopy InstalledCopyInfo(const fs::path& folder)
{
    InstalledCopy copy;
    copy.found = IsPlainFile(InstalledCopyPath(folder));
    if (copy.found)
        copy.version = AddOnFileVersion(InstalledCopyPath(folder));
    copy.newCopyPresent = Exists(NewCopyPath(folder));
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names of printable ASCII (the names the add-on itself gives).
        if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) > 126; }))
            continue;
        std::string version;
        if (ParseRetiredFileName(name, &version))
            copy.retired.push_back(version);
    }
    SortVersionsNewestFirst(copy.retired);
    return copy;
}

bool InstalledCopyMatches(const fs::path& folder, std::string_view sha256)
{
    return !sha256.empty() && IsPlainFile(InstalledCopyPath(folder)) &&
           UpdateCheck::FileSha256Hex(InstalledCopyPath(folder)) == sha256;
}

bool IsFolderWritable(const fs::path& folder)
{
    const fs::path test = folder / kWriteTestName;
    const int fd = ::open(test.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(test.c_str());
    // Renaming the installed copy away needs the right to change the folder's
    // entries, which the created test file has just shown.
    return true;
}

bool RenameReplacing(const fs::path& from, const fs::path& to, std::string& error)
{
    const std::error_code ec = RenameHook() ? RenameHook()(from, to) : Platform::ReplaceRename(from, to);
    if (!ec)
        return true;
    error = ec.message();
    return false;
}

std::string SwapAtQuit(const fs::path& folder, std::string_view installed, std::string_view goBack)
{
    if (RetiredFileName(installed).empty() || RetiredFileName(goBack).empty() || installed == goBack)
        return "the versions to swap can\u2019t be read";
    if (!Platform::GetFileStatus(RetiredCopyPath(folder, goBack)).IsRegular())
        return "version " + std::string(goBack) + " is no longer there";
    Remove(RetiredCopyPath(folder, installed));
    std::string error;
    if (!RenameReplacing(InstalledCopyPath(folder), RetiredCopyPath(folder, installed), error))
        return "the installed copy could not be renamed (" + error + ")";
    if (RenameReplacing(RetiredCopyPath(folder, goBack), InstalledCopyPath(folder), error))
        return {};
    std::string ignored;
    RenameReplacing(RetiredCopyPath(folder, installed), InstalledCopyPath(folder), ignored);
    return "version " + std::string(goBack) + " could not take its place (" + error + ")";
}

std::string InstallStagedCopy(const fs::path& folder, const fs::path& stagedPath, std::string_view expectedSha256,
                              std::string_view installed)
{
    const bool hadCopy = Exists(InstalledCopyPath(folder));
    if (hadCopy && RetiredFileName(installed).empty())
        return "the installed copy\u2019s version can\u2019t be read";
    Remove(NewCopyPath(folder));
    std::error_code ec;
    fs::copy_file(stagedPath, NewCopyPath(folder), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Remove(NewCopyPath(folder)); // a partial copy of a full disk
        return "the new copy could not be written (" + ec.message() + ")";
    }
    if (UpdateCheck::FileSha256Hex(NewCopyPath(folder)) != expectedSha256) {
        Remove(NewCopyPath(folder));
        return "the new copy does not match the signed manifest";
    }
    std::string error;
    if (hadCopy) {
        Remove(RetiredCopyPath(folder, installed));
        if (!RenameReplacing(InstalledCopyPath(folder), RetiredCopyPath(folder, installed), error)) {
            Remove(NewCopyPath(folder));
            return "the installed copy could not be renamed (" + error + ")";
        }
    }
    if (RenameReplacing(NewCopyPath(folder), InstalledCopyPath(folder), error))
        return {};
    std::string reason = "the new copy could not take its place (" + error + ")";
    if (hadCopy) {
        std::string restoreError;
        if (!RenameReplacing(RetiredCopyPath(folder, installed), InstalledCopyPath(folder), restoreError))
            // Neither rename goes: both files stay, so nothing is lost, and the
            // next swap (or start) puts the checked new copy in place.
            return reason + "; the installed copy could not be put back either (" + restoreError + "): it is kept as " +
                   RetiredFileName(installed) + " and the new copy as " + std::string(kNewName);
    }
    Remove(NewCopyPath(folder));
    return reason;
}

std::string RepairInstalledCopy(const fs::path& folder, bool& repaired)
{
    repaired = false;
    if (Exists(InstalledCopyPath(folder)) || !Platform::GetFileStatus(NewCopyPath(folder)).IsRegular())
        return {};
    if (AddOnFileVersion(NewCopyPath(folder)).empty())
        return "the new copy there is not a readable add-on file";
    std::string error;
    if (!RenameReplacing(NewCopyPath(folder), InstalledCopyPath(folder), error))
        return "the new copy could not take its place (" + error + ")";
    repaired = true;
    return {};
}

fs::path SwapRecordPath(const fs::path& folder)
{
    return folder / kSwapRecordName;
}

std::string ReplaceInstalledCopy(const fs::path& folder, const fs::path& incoming, std::string_view installed)
{
    const std::string retiredName = RetiredFileName(installed);
    if (retiredName.empty())
        return "the installed copy\u2019s version can\u2019t be read";
    const fs::path installedPath = InstalledCopyPath(folder);
    const fs::path retired = folder / retiredName;
    Remove(retired);
    std::error_code ec;
    fs::copy_file(installedPath, retired, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        ec = Platform::FlushFileToDevice(retired);
    SwapStep("kept the installed copy as " + retiredName);
    std::string error;
    if (!ec && RenameReplacing(incoming, installedPath, error)) {
        SwapStep("replaced the installed copy");
        return {};
    }
    // Two renames, with the record of the swap beside them.
    Remove(retired);
    Remove(SwapRecordPath(folder));
    (void)Platform::CreateFileExclusive(SwapRecordPath(folder), retiredName + "\n");
    SwapStep("wrote the swap's record");
    if (!RenameReplacing(installedPath, retired, error)) {
        Remove(SwapRecordPath(folder));
        return "the installed copy could not be renamed (" + error + ")";
    }
    SwapStep("renamed the installed copy away");
    if (RenameReplacing(incoming, installedPath, error)) {
        SwapStep("put the incoming copy in place");
        Remove(SwapRecordPath(folder));
        return {};
    }
    std::string reason = "the incoming copy could not take its place (" + error + ")";
    std::string restoreError;
    if (!RenameReplacing(retired, installedPath, restoreError))
        return reason + "; the installed copy could not be put back either (" + restoreError + "): it is kept as " +
               retiredName;
    Remove(SwapRecordPath(folder));
    return reason;
}

SwapLeftover FindSwapLeftover(const fs::path& folder)
{
    SwapLeftover left;
    const bool hasRecord = Exists(SwapRecordPath(folder));
    left.removeRecord = hasRecord;
    if (Exists(InstalledCopyPath(folder))) {
        left.removeNew = Exists(NewCopyPath(folder));
        return left;
    }
    std::string recorded;
    if (hasRecord) {
        std::string text;
        if (!Platform::ReadFileBytes(SwapRecordPath(folder), text)) {
            recorded = text.substr(0, text.find_first_of("\r\n"));
            while (!recorded.empty() && recorded.back() == ' ')
                recorded.pop_back();
        }
        if (!ParseRetiredFileName(recorded))
            recorded.clear();
    }
    // The new copy is renamed in only after it was checked, and only once the
    // installed copy is away: a retired copy or the record shows that moment.
    const InstalledCopy copy = InstalledCopyInfo(folder);
    const std::string newVersion = IsPlainFile(NewCopyPath(folder)) ? AddOnFileVersion(NewCopyPath(folder)) : "";
    if (!newVersion.empty() && (hasRecord || !copy.retired.empty())) {
        left.putBack = std::string(kNewName);
        left.version = newVersion;
        return left;
    }
    std::string version;
    if (!recorded.empty() && ParseRetiredFileName(recorded, &version) && IsPlainFile(folder / recorded)) {
        left.putBack = recorded;
        left.version = version;
    }
    left.removeNew = Exists(NewCopyPath(folder)) && left.putBack.empty();
    return left;
}

std::string SettleSwapLeftover(const fs::path& folder, const SwapLeftover& leftover, std::string& done)
{
    done.clear();
    if (!leftover.putBack.empty()) {
        std::string error;
        if (!RenameReplacing(folder / leftover.putBack, InstalledCopyPath(folder), error))
            return leftover.putBack + " could not take the missing installed copy\u2019s place (" + error + ")";
        SwapStep("settled the swap");
        done = leftover.putBack == kNewName
                   ? "finished a swap that was stopped: version " + leftover.version + " is installed"
                   : "undid a swap that was stopped: version " + leftover.version + " is installed again";
    }
    if (leftover.removeNew) {
        Remove(NewCopyPath(folder));
        if (done.empty())
            done = "removed the new copy of a swap that was stopped before it began";
    }
    if (leftover.removeRecord)
        Remove(SwapRecordPath(folder));
    return {};
}

std::vector<std::string> RetiredCopiesToRemove(const std::vector<std::string>& retired, std::string_view keep,
                                               std::string_view installed)
{
    std::vector<std::string> result;
    std::vector<std::string> kept;
    for (const std::string& v : retired) {
        if (v == keep || std::find(kept.begin(), kept.end(), v) != kept.end())
            continue;
        if (!installed.empty() && v == installed)
            result.push_back(v);
        else
            kept.push_back(v);
    }
    if (!keep.empty())
        kept.emplace_back(keep);
    SortVersionsNewestFirst(kept);
    for (std::size_t i = 2; i < kept.size(); ++i) {
        if (kept[i] != keep)
            result.push_back(kept[i]);
    }
    return result;
}

void DeleteRetiredCopies(const fs::path& folder, const std::vector<std::string>& versions)
{
    for (const std::string& v : versions) {
        if (!RetiredFileName(v).empty())
            Remove(RetiredCopyPath(folder, v));
    }
}

void SortVersionsNewestFirst(std::vector<std::string>& list)
{
    // Texts of one version ("1.2.0.0", "01.2.0.0") are ordered among themselves
    // too, so that the copies of one text meet and only one stays.
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        const int order = Core::CompareVersions(a, b);
        return order != 0 ? order > 0 : a < b;
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

std::string JoinVersions(const std::vector<std::string>& list)
{
    std::string out;
    for (const std::string& v : list) {
        if (!out.empty())
            out += ", ";
        out += v;
    }
    return out.empty() ? "none" : out;
}

void InitInstalledState()
{
    InstalledState& s = State();
    if (s.folderForTesting) {
        s.addOnsFolder = *s.folderForTesting;
    } else {
        const std::string own = Core::OwnAddOnFile();
        s.addOnsFolder = own.empty() ? fs::path() : Core::Utf8ToPath(own).parent_path();
    }
    s.running = Core::VersionText().ToUtf8();
    RefreshInstalledState();
}

void RefreshInstalledState()
{
    InstalledState& s = State();
    const InstalledCopy copy = InstalledCopyInfo(s.addOnsFolder);
    s.installed = copy.found ? copy.version : std::string();
    s.retired = copy.retired;
    s.updatesBySelf = !s.addOnsFolder.empty() && IsFolderWritable(s.addOnsFolder);
}

std::string RunningVersion()
{
    return State().running.empty() ? Core::VersionText().ToUtf8() : State().running;
}

std::string InstalledVersion()
{
    return State().installed;
}

std::string OwnAddOnsFolder()
{
    return Core::WideToUtf8(State().addOnsFolder);
}

fs::path OwnAddOnsFolderPath()
{
    return State().addOnsFolder;
}

const std::vector<std::string>& RetiredVersions()
{
    return State().retired;
}

bool HasRetiredCopy(std::string_view version)
{
    const auto& retired = State().retired;
    return std::find(retired.begin(), retired.end(), version) != retired.end();
}

bool UpdatesBySelfFlag()
{
    return State().updatesBySelf;
}

void SetRenameForTesting(RenameFunction rename)
{
    RenameHook() = std::move(rename);
}

void SetSwapStepForTesting(std::function<void(std::string_view)> step)
{
    SwapStepHook() = std::move(step);
}

void NoteSwapStep(std::string_view step)
{
    SwapStep(step);
}

void SetAddOnsFolderForTesting(fs::path folder)
{
    State().folderForTesting = std::move(folder);
}

} // namespace Updates
