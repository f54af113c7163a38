/*
 * Keeps track of the add-on file in an Add-Ons folder and replaces it with a new or an older
 * version, so that a swap stopped halfway can be finished or undone. InstallStagedCopy and
 * SwapAtQuit write a swap record, keep the installed copy under its retired name, rename the other
 * file into place through PutInPlace and remove the record last. ReplaceInstalledCopy does a
 * similar swap with a simpler record that holds just the retired file's name.
 * FinishInterruptedSwap repairs what a stopped swap left; FindSwapLeftover and SettleSwapLeftover
 * do so in two parts, first looking, then acting. The rest answers from one shared state, which
 * InitInstalledState fills and RefreshInstalledState renews.
 */
#include "updates/InstalledCopies.hpp"

#include "core/BuildFacts.hpp"
#include "core/DataFolders.hpp"
#include "core/FileIO.hpp"
#include "core/Version.hpp"
#include "platform/Files.hpp"
#include "platform/UserReach.hpp"
#include "updates/VersionBlock.hpp"

#include <algorithm>
#include <optional>
#include <thread>

namespace Updates {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInstalledName = "TALVERO-One.apx";
constexpr std::string_view kNewName = "TALVERO-One.new";
constexpr std::string_view kRetiredPrefix = "TALVERO-One ";
constexpr std::string_view kRetiredSuffix = ".retired";
constexpr std::string_view kWriteTestName = "TALVERO-One-write-test.tmp";
constexpr std::string_view kSwapRecordName = "TALVERO-One.swap";
constexpr std::string_view kLockName = "TALVERO-One.lock";

// Hook of ReplaceInstalledCopy, SettleSwapLeftover and NoteSwapStep, told of a step after it was
// taken; StepHook below is told before one.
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

// When set, it stands in for the system's rename in every RenameReplacing call, so tests can make
// a chosen rename fail.
RenameFunction& RenameHook()
{
    static RenameFunction hook;
    return hook;
}

std::function<void(std::string_view)>& StepHook()
{
    static std::function<void(std::string_view)> hook;
    return hook;
}

struct InstalledState {
    fs::path addOnsFolder;
    std::string running;
    // Empty both when there is no installed copy and when its version can't be read.
    std::string installed;
    std::vector<std::string> retired;
    // Whether the folder passed the write test at the last refresh; it is not tested again when
    // asked for.
    bool updatesBySelf = false;
    // Read by InitInstalledState only, so setting it changes nothing until that runs again.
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

// An empty result doubles as the test for an unusable version: the swaps call this first and stop
// before they touch the folder.
std::string RetiredFileName(std::string_view version)
{
    if (!IsVersionText(version))
        return {};
    return std::string(kRetiredPrefix) + std::string(version) + std::string(kRetiredSuffix);
}

// With an unreadable version the file name is empty and the path is the folder itself, so callers
// must have checked the version before they rename or remove what this returns.
fs::path RetiredCopyPath(const fs::path& folder, std::string_view version)
{
    return folder / RetiredFileName(version);
}

bool ParseRetiredFileName(std::string_view name, std::string* version)
{
    // Prefix and suffix take 12 + 8 = 20 characters, so a longer name is needed for a version
    // between them; the check also keeps the subtraction below from wrapping.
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
    // The internal name must match too, so some other module lying under the add-on's file name
    // counts as unreadable.
    if (!UpdateCheck::ReadFileVersion(file, info) || info.internalName != "TALVERO-One")
        return {};
    return info.version;
}

InstalledCopy InstalledCopyInfo(const fs::path& folder)
{
    InstalledCopy copy;
    // A link at the installed name is not found. Found with an empty version means that the file
    // is there but can't be read as the add-on.
    copy.found = IsPlainFile(InstalledCopyPath(folder));
    if (copy.found)
        copy.version = AddOnFileVersion(InstalledCopyPath(folder));
    copy.newCopyPresent = Exists(NewCopyPath(folder));
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = Core::WideToUtf8(it->path().filename());
        // Only names of printable ASCII (the names the add-on itself gives).
        if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) > 126; }))
            continue;
        std::string version;
        if (ParseRetiredFileName(name, &version))
            copy.retired.push_back(version);
    }
    // FinishUnrecorded takes the first usable entry and so depends on the newest coming first.
    SortVersionsNewestFirst(copy.retired);
    return copy;
}

bool InstalledCopyMatches(const fs::path& folder, std::string_view sha256)
{
    // An empty expected hash matches nothing, whatever the file's own hash comes out as.
    return !sha256.empty() && IsPlainFile(InstalledCopyPath(folder)) &&
           UpdateCheck::FileSha256Hex(InstalledCopyPath(folder)) == sha256;
}

bool IsFolderWritable(const fs::path& folder)
{
    return Platform::PassesWriteTest(folder / kWriteTestName, InstalledCopyPath(folder));
}

bool IsInstalledCopyHeld(const fs::path& folder)
{
    // The probe is gone once the test has made it, so the second test asks
    // only whether the folder takes a new file.
    const fs::path probe = folder / kWriteTestName;
    return !Platform::PassesWriteTest(probe, InstalledCopyPath(folder)) && Platform::PassesWriteTest(probe, probe);
}

bool RenameReplacing(const fs::path& from, const fs::path& to, std::string& error)
{
    // `error` is written on failure only, so after a success it may still hold the text of an
    // earlier attempt.
    const std::error_code ec = RenameHook() ? RenameHook()(from, to) : Platform::ReplaceRename(from, to);
    if (!ec)
        return true;
    error = ec.message();
    return false;
}

fs::path SwapRecordPath(const fs::path& folder)
{
    return folder / kSwapRecordName;
}

std::string SwapRecordLine(const SwapRecord& record)
{
    return record.kind + "|" + record.from + "|" + record.to + "|" + record.sha256;
}

std::optional<SwapRecord> ReadSwapRecord(const fs::path& folder)
{
    std::string text;
    // ReadFileBytes gives an error code, so a true value means that the read failed.
    if (Platform::ReadFileBytes(SwapRecordPath(folder), text) || text.size() > 1024)
        return std::nullopt;
    text = text.substr(0, text.find('\n'));
    std::vector<std::string> pieces;
    for (std::size_t at = 0;;) {
        const std::size_t bar = text.find('|', at);
        pieces.push_back(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos)
            break;
        at = bar + 1;
    }
    // The record of ReplaceInstalledCopy is one piece without bars, so it is refused here and its
    // readers handle it as a plain file name. Both versions are checked because retired file names
    // are built from them.
    if (pieces.size() != 4 || (pieces[0] != "install" && pieces[0] != "goback") || !IsVersionText(pieces[1]) ||
        !IsVersionText(pieces[2]))
        return std::nullopt;
    return SwapRecord{pieces[0], pieces[1], pieces[2], pieces[3]};
}

AddOnsFolderLock::AddOnsFolderLock(const fs::path& folder, std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    // The lock is tried at least once, even with no wait, then about every 50 ms. When the time
    // runs out the constructor just returns without the lock, so a caller has to ask whether it
    // was taken.
    while (!lock_.TryOpen(folder / kLockName) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

namespace {

// Before every step that changes the folder (tests stop a swap there).
void Step(std::string_view name)
{
    if (StepHook())
        StepHook()(name);
}

void RemoveAt(std::string_view step, const fs::path& path)
{
    // The hook hears of a removal only when there is something to remove, so the steps a test sees
    // depend on what the folder holds.
    if (!Exists(path))
        return;
    Step(step);
    Remove(path);
}

bool WriteRecord(const fs::path& folder, const SwapRecord& record)
{
    Step("write the swap record");
    return Core::WriteFileAtomic(Core::WideToUtf8(SwapRecordPath(folder)), SwapRecordLine(record) + "\n");
}

void RemoveRecord(const fs::path& folder)
{
    RemoveAt("remove the swap record", SwapRecordPath(folder));
}

// The installed copy kept under its retired name before anything replaces it
// (a link or a copy: the installed copy itself stays in place).
std::string KeepInstalledCopy(const fs::path& folder, std::string_view installed)
{
    const fs::path retired = RetiredCopyPath(folder, installed);
    // A retired file of the same version may be left from an earlier swap; it goes first so that
    // the name is free for the copy made now.
    RemoveAt("remove the old retired copy", retired);
    Step("keep the installed copy as retired");
    if (const std::error_code ec = Platform::KeepCopyOf(InstalledCopyPath(folder), retired))
        return ec.message();
    return {};
}

// `source` takes the installed copy's place. The replacing rename first, so the
// folder always holds an installed copy; where the system refuses to replace
// the installed copy (a loaded module can be renamed, not replaced), the
// installed copy moves to its retired name and `source` follows; when `source`
// can't, the installed copy goes back. Empty on success, else the error text of
// `source`'s rename; `stranded` when even the way back failed.
std::string PutInPlace(const fs::path& folder, const fs::path& source, std::string_view installed, bool& stranded)
{
    stranded = false;
    const fs::path apx = InstalledCopyPath(folder);
    // The bytes should be on the device before the installed name points to them, or a power cut
    // could leave that name on an incomplete file.
    Platform::FlushFileToDevice(source);
    Step("rename into place");
    std::string error;
    if (RenameReplacing(source, apx, error))
        return {};
    // With no installed copy, or one whose version gives no retired name, there is nothing to move
    // aside, so the first rename's error is final.
    if (!Exists(apx) || RetiredFileName(installed).empty())
        return error;
    const fs::path retired = RetiredCopyPath(folder, installed);
    // KeepInstalledCopy usually left a copy under this name. The installed file itself is about to
    // move there, so the copy can go while the original is still in place.
    RemoveAt("remove the kept copy", retired);
    Step("rename the installed copy away");
    std::string awayError;
    // The installed copy has not moved, so the caller gets the reason the first rename failed and
    // not this one's.
    if (!RenameReplacing(apx, retired, awayError))
        return error;
    Step("rename into place after it");
    if (RenameReplacing(source, apx, error))
        return {};
    Step("put the installed copy back");
    std::string ignored;
    // From here no file bears the installed name if this rename fails too. Callers then leave the
    // files and the record for a later repair.
    stranded = !RenameReplacing(retired, apx, ignored);
    return error;
}

std::string StrandedNote(std::string_view installed, std::string_view other)
{
    return "; the installed copy could not be put back either: it is kept as " + RetiredFileName(installed) +
           " and the other as " + std::string(other);
}

} // namespace

std::string SwapAtQuit(const fs::path& folder, std::string_view installed, std::string_view goBack)
{
    // Equal versions are refused because KeepInstalledCopy would remove the very retired file that
    // is to be put in place.
    if (RetiredFileName(installed).empty() || RetiredFileName(goBack).empty() || installed == goBack)
        return "the versions to swap can\u2019t be read";
    const fs::path back = RetiredCopyPath(folder, goBack);
    if (!Platform::GetFileStatus(back).IsRegular())
        return "version " + std::string(goBack) + " is no longer there";
    // Written before anything moves, so that from the first change on a repair can tell which
    // versions were involved. The hash stays empty, as a Go Back is told by its retired file
    // alone.
    if (!WriteRecord(folder, {"goback", std::string(installed), std::string(goBack), ""}))
        return "the installed copy could not be renamed (the swap record could not be written)";
    if (const std::string error = KeepInstalledCopy(folder, installed); !error.empty()) {
        RemoveRecord(folder);
        return "the installed copy could not be renamed (" + error + ")";
    }
    bool stranded = false;
    const std::string error = PutInPlace(folder, back, installed, stranded);
    // Returns without removing the record, which FinishInterruptedSwap needs to put a copy back.
    if (stranded)
        return "version " + std::string(goBack) + " could not take its place (" + error + ")" +
               StrandedNote(installed, RetiredFileName(goBack));
    // The installed copy kept its place or came back to it, so a retired copy of the same version
    // would be a duplicate.
    if (!error.empty())
        RemoveAt("remove the kept copy", RetiredCopyPath(folder, installed));
    RemoveRecord(folder);
    if (error.empty())
        return {};
    return "version " + std::string(goBack) + " could not take its place (" + error + ")";
}

std::string InstallStagedCopy(const fs::path& folder, const fs::path& stagedPath, std::string_view expectedSha256,
                              std::string_view installed)
{
    const fs::path apx = InstalledCopyPath(folder);
    const fs::path newCopy = NewCopyPath(folder);
    const bool hadCopy = Exists(apx);
    if (hadCopy && RetiredFileName(installed).empty())
        return "the installed copy\u2019s version can\u2019t be read";
    RemoveAt("remove a former new copy", newCopy);
    Step("copy the new copy");
    std::error_code ec;
    // The file is first copied into the Add-Ons folder under another name, so that taking the
    // installed place is a rename within one folder and not a long write over the installed copy.
    fs::copy_file(stagedPath, newCopy, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        ec = Platform::FlushFileToDevice(newCopy);
    if (ec) {
        RemoveAt("remove the new copy", newCopy); // a partial copy of a full disk
        return "the new copy could not be written (" + ec.message() + ")";
    }
    // The hash is taken from the copy just written, not from the staged file, so an error in
    // copying is caught as well.
    if (UpdateCheck::FileSha256Hex(newCopy) != expectedSha256) {
        RemoveAt("remove the new copy", newCopy);
        return "the new copy does not match the signed manifest";
    }
    const std::string to = AddOnFileVersion(newCopy);
    // No record is written when there was no installed copy or the new one's version can't be
    // read: ReadSwapRecord refuses a record without two versions. A stopped install of that kind
    // is left to FinishUnrecorded.
    if (hadCopy && IsVersionText(to) &&
        !WriteRecord(folder, {"install", std::string(installed), to, std::string(expectedSha256)})) {
        RemoveAt("remove the new copy", newCopy);
        return "the installed copy could not be renamed (the swap record could not be written)";
    }
    if (hadCopy) {
        if (const std::string error = KeepInstalledCopy(folder, installed); !error.empty()) {
            // The new copy goes before the record, so a stop between the two still leaves a record
            // that explains the folder.
            RemoveAt("remove the new copy", newCopy);
            RemoveRecord(folder);
            return "the installed copy could not be renamed (" + error + ")";
        }
    }
    bool stranded = false;
    // Without a former copy the version is empty, which limits PutInPlace to the plain rename.
    const std::string error = PutInPlace(folder, newCopy, hadCopy ? installed : std::string_view(), stranded);
    if (stranded)
        // Neither rename goes: both files stay, so nothing is lost, and the
        // next start, swap or installer run puts the checked new copy in place.
        return "the new copy could not take its place (" + error + ")" + StrandedNote(installed, kNewName);
    if (!error.empty()) {
        RemoveAt("remove the new copy", newCopy);
        // The former copy is in its place again, so the one kept under the retired name is no
        // longer needed.
        if (hadCopy)
            RemoveAt("remove the kept copy", RetiredCopyPath(folder, installed));
    }
    RemoveRecord(folder);
    if (error.empty())
        return {};
    return "the new copy could not take its place (" + error + ")";
}

std::string SwapRepair::LogText() const
{
    return done.empty() ? problem : problem.empty() ? done : done + "; " + problem;
}

namespace {

// Finishes the interrupted swap `what` ("install of 1.3.0.0"): `source` takes
// the installed copy's place, which is kept as retired first if it is not yet.
SwapRepair FinishWith(const fs::path& folder, const fs::path& source, const SwapRecord& record, const std::string& what)
{
    SwapRepair repair;
    const bool apxThere = Platform::GetFileStatus(InstalledCopyPath(folder)).IsRegular();
    // A retired file that is already there is left alone, because KeepInstalledCopy would remove
    // it and make it anew.
    if (apxThere && !Platform::GetFileStatus(RetiredCopyPath(folder, record.from)).IsRegular()) {
        if (const std::string error = KeepInstalledCopy(folder, record.from); !error.empty()) {
            repair.problem =
                "an interrupted " + what + " is left as it is: the installed copy could not be kept (" + error + ")";
            return repair;
        }
    }
    bool stranded = false;
    // An empty version is passed when the installed copy is missing, since nothing has to be moved
    // aside then.
    const std::string error = PutInPlace(folder, source, apxThere ? record.from : std::string(), stranded);
    if (error.empty())
        repair.done = "finished the interrupted " + what;
    else
        repair.problem = "could not finish the interrupted " + what + " (" + error + ")";
    return repair;
}

// Undoes the interrupted swap `what`: the copy it replaced stays, or comes
// back from its retired name.
SwapRepair UndoIt(const fs::path& folder, const SwapRecord& record, const std::string& what)
{
    SwapRepair repair;
    const fs::path kept = RetiredCopyPath(folder, record.from);
    // A rename is needed only when the installed name is free and the replaced copy waits under
    // its retired name. If the swap stopped earlier, the old copy never left and nothing is moved.
    if (!Platform::GetFileStatus(InstalledCopyPath(folder)).IsRegular() && Platform::GetFileStatus(kept).IsRegular()) {
        bool stranded = false;
        if (const std::string error = PutInPlace(folder, kept, {}, stranded); !error.empty()) {
            repair.problem = "could not put " + record.from + " back (" + error + ")";
            return repair;
        }
    }
    repair.done = "undid the interrupted " + what + ": " + record.from + " stays";
    return repair;
}

// An interrupted swap that had ended but for its record.
bool HadEnded(const fs::path& folder, const SwapRecord& record)
{
    const fs::path apx = InstalledCopyPath(folder);
    return Platform::GetFileStatus(apx).IsRegular() && !Exists(NewCopyPath(folder)) &&
           AddOnFileVersion(apx) == record.to;
}

// The interrupted install: the checked new copy goes in, or, without it, the
// old copy stays. The interrupted Go Back: the retired copy it goes back to
// goes in, or, when that is gone, the copy it replaced stays.
SwapRepair FinishRecorded(const fs::path& folder, const SwapRecord& record)
{
    const bool install = record.kind == "install";
    const std::string what = (install ? "install of " : "Go Back to ") + record.to;
    // Asked first because a finished swap has renamed its source away; the steps below would miss
    // that source and report the swap as undone.
    if (HadEnded(folder, record))
        return {"the interrupted " + what + " had ended", ""};
    if (install) {
        const fs::path newCopy = NewCopyPath(folder);
        // The new copy is hashed again since the swap may have stopped while it was being written;
        // one that does not match is removed and the install undone.
        if (Platform::GetFileStatus(newCopy).IsRegular() && UpdateCheck::FileSha256Hex(newCopy) == record.sha256)
            return FinishWith(folder, newCopy, record, what);
        RemoveAt("remove the new copy", newCopy);
    } else if (const fs::path back = RetiredCopyPath(folder, record.to); Platform::GetFileStatus(back).IsRegular()) {
        return FinishWith(folder, back, record, what);
    }
    return UndoIt(folder, record, what);
}

// No record (a swap of another kind of writer): a folder without its
// installed copy gets the new copy, else the newest retired copy, back.
SwapRepair FinishUnrecorded(const fs::path& folder, const std::string& recordedRetired)
{
    SwapRepair repair;
    if (Exists(InstalledCopyPath(folder))) {
        // A new copy no swap speaks for was never checked: the next install
        // writes it again.
        if (Exists(NewCopyPath(folder))) {
            RemoveAt("remove the new copy", NewCopyPath(folder));
            repair.done = "removed a new copy an interrupted install left";
        }
        return repair;
    }
    fs::path source = NewCopyPath(folder);
    // `version` also tells whether a source was found: the new copy comes first, then the retired
    // copy the record names, then the other retired ones.
    std::string version = Platform::GetFileStatus(source).IsRegular() ? AddOnFileVersion(source) : std::string();
    // ReplaceInstalledCopy's record names the retired copy the installed copy
    // became: without a new copy, that one comes back.
    if (std::string recorded; version.empty() && ParseRetiredFileName(recordedRetired, &recorded) &&
                              !AddOnFileVersion(folder / recordedRetired).empty()) {
        source = folder / recordedRetired;
        version = recorded;
    }
    for (const std::string& v : InstalledCopyInfo(folder).retired) {
        if (!version.empty())
            break;
        if (!AddOnFileVersion(RetiredCopyPath(folder, v)).empty()) {
            source = RetiredCopyPath(folder, v);
            version = v;
        }
    }
    if (version.empty())
        return repair; // nothing to put in its place (the start-up line says the file is unreadable)
    bool stranded = false;
    const std::string error = PutInPlace(folder, source, {}, stranded);
    if (error.empty())
        repair.done = "the Add-Ons folder had no installed copy; " + Core::WideToUtf8(source.filename()) + " (" +
                      version + ") took its place";
    else
        repair.problem = "the Add-Ons folder has no installed copy: " + Core::WideToUtf8(source.filename()) +
                         " could not take its place (" + error + ")";
    return repair;
}

} // namespace

SwapRepair FinishInterruptedSwap(const fs::path& folder)
{
    if (folder.empty())
        return {};
    const std::optional<SwapRecord> record = ReadSwapRecord(folder);
    if (!record) {
        std::string text;
        // A record that ReadSwapRecord refuses may still be the plain file name
        // ReplaceInstalledCopy writes, so its first line is handed on.
        if (Exists(SwapRecordPath(folder)) && !Platform::ReadFileBytes(SwapRecordPath(folder), text))
            text = text.substr(0, text.find_first_of("\r\n"));
        SwapRepair repair = FinishUnrecorded(folder, text);
        if (Exists(SwapRecordPath(folder)) && Exists(InstalledCopyPath(folder)))
            RemoveRecord(folder); // the files told the rest
        return repair;
    }
    SwapRepair repair = FinishRecorded(folder, *record);
    // While the installed copy is still missing the record stays, so the next run can try again
    // with the same knowledge.
    if (Platform::GetFileStatus(InstalledCopyPath(folder)).IsRegular())
        RemoveRecord(folder);
    return repair;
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
    // The installed copy is copied, not moved, so it keeps its name until the incoming file
    // replaces it in a single rename.
    fs::copy_file(installedPath, retired, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        ec = Platform::FlushFileToDevice(retired);
    SwapStep("kept the installed copy as " + retiredName);
    std::string error;
    // The replacement is tried only if the retired copy was written and flushed completely;
    // otherwise the two renames below keep the old version by moving the file itself.
    if (!ec && RenameReplacing(incoming, installedPath, error)) {
        SwapStep("replaced the installed copy");
        return {};
    }
    // Two renames, with the record of the swap beside them.
    Remove(retired);
    // An old record has to go first, as exclusive creation fails on a name that exists.
    Remove(SwapRecordPath(folder));
    (void)Platform::CreateFileExclusive(SwapRecordPath(folder), retiredName + "\n");
    SwapStep("wrote the swap's record");
    if (!RenameReplacing(installedPath, retired, error)) {
        // Nothing has moved yet, so the record would describe a swap that never began.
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
    // On failure the record stays behind: it names the retired file from which FinishUnrecorded or
    // FindSwapLeftover can restore the installed copy.
    if (!RenameReplacing(retired, installedPath, restoreError))
        return reason + "; the installed copy could not be put back either (" + restoreError + "): it is kept as " +
               retiredName;
    Remove(SwapRecordPath(folder));
    return reason;
}

namespace {

// What a swap of InstallStagedCopy or SwapAtQuit stopped halfway left, as one
// rename into the installed copy's missing place and removals (what an
// elevated command can do too): a missing installed copy is finished from the
// checked new copy or the retired copy a Go Back goes back to, else undone
// from the copy the swap replaced; beside an installed copy the swap is undone.
SwapLeftover LeftoverOfRecordedSwap(const fs::path& folder, const SwapRecord& record)
{
    SwapLeftover left;
    left.removeRecord = true;
    const fs::path newCopy = NewCopyPath(folder);
    const bool checkedNew =
        record.kind == "install" && IsPlainFile(newCopy) && UpdateCheck::FileSha256Hex(newCopy) == record.sha256;
    if (Exists(InstalledCopyPath(folder))) {
        // The installed name is taken, so nothing is renamed; any new copy goes, even one whose
        // hash matches.
        left.removeNew = Exists(newCopy);
        return left;
    }
    const fs::path back = RetiredCopyPath(folder, record.to);
    if (checkedNew || (record.kind == "goback" && IsPlainFile(back))) {
        left.putBack = checkedNew ? std::string(kNewName) : RetiredFileName(record.to);
        left.version = record.to;
        // Going back puts a retired file in place just as undoing does, so this flag is what lets
        // SettleSwapLeftover report the swap as finished.
        left.finishes = true;
        return left;
    }
    left.removeNew = Exists(newCopy);
    // If the replaced copy is gone too, `putBack` stays empty and only removals are left to do.
    if (IsPlainFile(RetiredCopyPath(folder, record.from))) {
        left.putBack = RetiredFileName(record.from);
        left.version = record.from;
    }
    return left;
}

} // namespace

// Only looks and changes nothing in the folder; the result is a plan that SettleSwapLeftover
// carries out, so the folder should not change between the two.
SwapLeftover FindSwapLeftover(const fs::path& folder)
{
    if (const std::optional<SwapRecord> record = ReadSwapRecord(folder))
        return LeftoverOfRecordedSwap(folder, *record);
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
            // A trailing space would make the name fail ParseRetiredFileName, which wants it to
            // end in ".retired".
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
    // Only the retired copy the record names is put back here; without such a record the other
    // retired copies are left where they are.
    if (!recorded.empty() && ParseRetiredFileName(recorded, &version) && IsPlainFile(folder / recorded)) {
        left.putBack = recorded;
        left.version = version;
    }
    // A new copy is removed only when no file is put back; beside a restored retired copy it
    // stays.
    left.removeNew = Exists(NewCopyPath(folder)) && left.putBack.empty();
    return left;
}

std::string SettleSwapLeftover(const fs::path& folder, const SwapLeftover& leftover, std::string& done)
{
    done.clear();
    if (!leftover.putBack.empty()) {
        std::string error;
        // A failed rename returns before the removals, so the new copy and the record are still
        // there for another attempt.
        if (!RenameReplacing(folder / leftover.putBack, InstalledCopyPath(folder), error))
            return leftover.putBack + " could not take the missing installed copy\u2019s place (" + error + ")";
        SwapStep("settled the swap");
        done = leftover.putBack == kNewName || leftover.finishes
                   ? "finished a swap that was stopped: version " + leftover.version + " is installed"
                   : "undid a swap that was stopped: version " + leftover.version + " is installed again";
    }
    if (leftover.removeNew) {
        Remove(NewCopyPath(folder));
        // After a rename `done` already tells the more important part, so the removal is mentioned
        // only when it was all that happened.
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
        // `keep` is tested before `installed`, so the version to keep stays even when it equals
        // the installed one.
        if (v == keep || std::find(kept.begin(), kept.end(), v) != kept.end())
            continue;
        // A retired copy of the installed version is a duplicate and doesn't count towards the two
        // that stay.
        if (!installed.empty() && v == installed)
            result.push_back(v);
        else
            kept.push_back(v);
    }
    if (!keep.empty())
        kept.emplace_back(keep);
    SortVersionsNewestFirst(kept);
    // The two newest stay, and `keep` as well if it is older. With 1.5, 1.4, 1.3 and 1.2 retired,
    // 1.5 installed and 1.2 to keep, only 1.5 is removed; with nothing to keep, 1.2 goes as well.
    for (std::size_t i = 2; i < kept.size(); ++i) {
        if (kept[i] != keep)
            result.push_back(kept[i]);
    }
    return result;
}

void DeleteRetiredCopies(const fs::path& folder, const std::vector<std::string>& versions)
{
    for (const std::string& v : versions) {
        // Without this check an unreadable version would give the folder's own path to Remove.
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
    // std::unique drops only neighbours that are equal, so it has to follow the sort.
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
        // When the add-on's own file is unknown the folder stays empty, and RefreshInstalledState
        // then reports that updates can't be done by itself.
        s.addOnsFolder = own.empty() ? fs::path() : Core::Utf8ToPath(own).parent_path();
    }
    // Set here and not in the refresh: after a swap the installed version changes while the loaded
    // module remains the one that was started.
    s.running = Core::VersionText().ToUtf8();
    RefreshInstalledState();
}

void RefreshInstalledState()
{
    InstalledState& s = State();
    const InstalledCopy copy = InstalledCopyInfo(s.addOnsFolder);
    s.installed = copy.found ? copy.version : std::string();
    s.retired = copy.retired;
    // An empty folder is ruled out first, since the test file's path would then be relative and
    // land in the current directory.
    s.updatesBySelf = !s.addOnsFolder.empty() && IsFolderWritable(s.addOnsFolder);
}

std::string RunningVersion()
{
    // Before InitInstalledState has run, the version comes straight from the build.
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
    // The reference leads into the shared state, so the next refresh changes the list under a
    // caller that still holds it.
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
    // An empty function brings the system's rename back.
    RenameHook() = std::move(rename);
}

void SetSwapStepHookForTesting(std::function<void(std::string_view step)> hook)
{
    // Sets the hook called before each step of InstallStagedCopy, SwapAtQuit and the repair;
    // SetSwapStepForTesting sets the other one.
    StepHook() = std::move(hook);
}

void SetSwapStepForTesting(std::function<void(std::string_view)> step)
{
    SwapStepHook() = std::move(step);
}

void NoteSwapStep(std::string_view step)
{
    // Lets code outside this namespace's private part report a step of its own to the same hook.
    SwapStep(step);
}

void SetAddOnsFolderForTesting(fs::path folder)
{
    State().folderForTesting = std::move(folder);
}

} // namespace Updates
