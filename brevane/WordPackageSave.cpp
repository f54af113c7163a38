// DocxPackage::Save: fill the Word parts, record the custom properties, check
// every changed part, pack, and only then touch the target: the packed file
// goes beside it under a temporary name, the old target into the day's backup
// folder, and the temporary file is renamed over the target.
#include "brevane/PackageParts.hpp"
#include "brevane/ResyncRefresh.hpp"
#include "brevane/WordPackage.hpp"
#include "brevane/XmlPartCheck.hpp"
#include "core/Text.hpp"
#include "platform/Files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace BRV {

namespace {

constexpr const char* kCustomPart = "docProps/custom.xml";
constexpr const char* kCustomContentType = "application/vnd.openxmlformats-officedocument.custom-properties+xml";
constexpr const char* kCustomRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";

// Returns only the text, not whether the read worked, so it suits parts that a package may lack.
std::string ReadPart(const fs::path& folder, const std::string& name)
{
    std::string text;
    ReadWholeFile(Core::WideToUtf8(folder / Core::Utf8ToPath(name)), text);
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on after the inserted text, so a replacement that itself contains `from` is
    // not matched again. `from` must not be empty, since an empty string is found at every
    // position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool StartsWithZipHeader(const fs::path& file)
{
    char head[4] = {};
    std::ifstream in(file, std::ios::binary);
    // Both tests are needed: four bytes must be there, and they must be the signature of a zip
    // entry. An archive without entries starts with another signature and is refused too.
    return in.read(head, sizeof head) && std::string_view(head, sizeof head) == std::string_view("PK\x03\x04", 4);
}

// The first free name in the backup folder: the file name, then "stem (n)ext".
fs::path BackupName(const fs::path& folder, const fs::path& target)
{
    // For "Plan.docx" and n = 2 this gives "Plan (2).docx" in the backup folder.
    const auto numbered = [&](int n) {
        fs::path name = target.stem();
        name += " (" + std::to_string(n) + ")";
        name += target.extension();
        return folder / name;
    };
    std::error_code ec;
    fs::path candidate = folder / target.filename();
    // symlink_status looks at the link itself, so a link to nothing still counts as a taken name.
    // The loop tries the plain name and then 2 to 998.
    for (int n = 2; n < 999 && fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = numbered(n);
    // When 998 is taken as well, 999 is returned without a look at whether it is free. KeepBackup
    // then refuses it with file_exists if it is not.
    if (fs::exists(fs::symlink_status(candidate, ec)))
        candidate = numbered(999);
    return candidate;
}

// One hook for the whole process, null until it is set. It is handed out by reference so that
// SetSaveStepHook can assign it.
SaveStepHook& StepHook()
{
    static SaveStepHook hook = nullptr;
    return hook;
}

// Some callers report a step before they look at its error, so a hook may be given a file that was
// not fully written.
void StepDone(const char* step, const fs::path& file)
{
    if (StepHook() != nullptr)
        StepHook()(step, Core::WideToUtf8(file));
}

// The copy of the target kept under `backup`: copied under a temporary name,
// flushed, then renamed; a file already there is never replaced.
std::error_code KeepBackup(const fs::path& target, const fs::path& backup)
{
    const fs::path temporary = TemporaryNameOf(backup);
    std::error_code ec;
    if (Platform::EntryExists(backup))
        return std::make_error_code(std::errc::file_exists);
    // Overwriting lets a temporary file left by a stopped run be replaced. A copy that returns
    // false without an error is turned into io_error, so it cannot pass for a success.
    if (!fs::copy_file(target, temporary, fs::copy_options::overwrite_existing, ec) && !ec)
        ec = std::make_error_code(std::errc::io_error);
    StepDone("backup copied", temporary);
    if (!ec)
        ec = Platform::FlushFileToDevice(temporary);
    // Looked at a second time because the copy and the flush take a while, and the rename below
    // would replace a file that appeared meanwhile.
    if (!ec && Platform::EntryExists(backup))
        ec = std::make_error_code(std::errc::file_exists);
    if (!ec)
        fs::rename(temporary, backup, ec);
    // Each step above runs only while ec is clear, so this one place cleans up after any of them.
    // The removal has its own error code, which keeps the first failure as the reason returned.
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return ec;
    }
    StepDone("backup kept", backup);
    return {};
}

} // namespace

// Passing nullptr turns the reporting off again.
void SetSaveStepHook(SaveStepHook hook)
{
    StepHook() = hook;
}

// The content types come first because the rest depends on them: without that file the result has
// ok == false and no other text.
PackageTexts ReadPackageTexts(const std::string& packageFolder)
{
    PackageTexts texts;
    const fs::path root = Core::Utf8ToPath(packageFolder);
    if (!ReadWholeFile(Core::WideToUtf8(root / "[Content_Types].xml"), texts.contentTypes))
        return texts;
    texts.ok = true;
    std::error_code ec;
    // Takes only the files directly in the word folder whose extension is exactly ".xml". An
    // absent folder sets ec at once and leaves the list empty.
    for (fs::directory_iterator it(root / "word", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".xml" || !it->is_regular_file(ec))
            continue;
        std::string text;
        if (ReadWholeFile(Core::WideToUtf8(it->path()), text))
            texts.wordTexts.emplace_back("word/" + Core::WideToUtf8(it->path().filename()), std::move(text));
    }
    // Directory order is unspecified, and Find does a binary search over this list, so it must be
    // sorted before the loop below calls Find.
    std::sort(texts.wordTexts.begin(), texts.wordTexts.end());
    for (const std::string& part : ListWordParts(texts.contentTypes)) {
        std::string text;
        // Picks up listed parts that the pass over the word folder did not, such as one in a
        // subfolder. Find also searches otherParts, so a part listed twice is read once. The name
        // is checked before it is joined to the root.
        if (IsPlainPartName(part) && texts.Find(part) == nullptr &&
            ReadWholeFile(Core::WideToUtf8(root / Core::Utf8ToPath(part)), text))
            texts.otherParts.emplace_back(part, std::move(text));
    }
    texts.custom = ReadPart(root, kCustomPart);
    texts.rels = ReadPart(root, "_rels/.rels");
    // Shared by all the calls below, so that the ids noted in the separate texts end up in one
    // set.
    FillStats noted;
    for (const auto& [name, text] : texts.wordTexts) {
        texts.highestId =
            std::max({texts.highestId, NoteWordIdsAndBookmarkSuffix(text, noted), MaxWordElementId(text)});
    }
    texts.usedIds = std::move(noted.usedIds);
    return texts;
}

// Binary search in wordTexts, then a plain walk through otherParts. The pointer leads into this
// object and holds only while its lists are unchanged; null means the part was not read.
const std::string* PackageTexts::Find(const std::string& part) const
{
    const auto byName = [](const std::pair<std::string, std::string>& entry, const std::string& name) {
        return entry.first < name;
    };
    const auto word = std::lower_bound(wordTexts.begin(), wordTexts.end(), part, byName);
    if (word != wordTexts.end() && word->first == part)
        return &word->second;
    for (const auto& [name, text] : otherParts) {
        if (name == part)
            return &text;
    }
    return nullptr;
}

// The memo lasts for this one call. A caller that wants to carry it over to further calls passes
// its own to the overload below.
PackageEdits EditPackageTexts(const PackageTexts& texts, PackageMode mode, const std::vector<FieldValue>& values,
                              const DocumentProperties& properties, FillStats& stats)
{
    FillMemo memo; // the index made once for all the parts
    return EditPackageTexts(texts, mode, values, properties, stats, memo);
}

// Works on the texts in memory and writes nothing to disk. The result lists only the parts whose
// text differs, the Word parts first and the content types last.
PackageEdits EditPackageTexts(const PackageTexts& texts, PackageMode mode, const std::vector<FieldValue>& values,
                              const DocumentProperties& properties, FillStats& stats, FillMemo& memo)
{
    PackageEdits edits;
    if (!texts.ok) {
        edits.error = "The document has no [Content_Types].xml.";
        return edits;
    }
    std::string contentTypes = texts.contentTypes;
    std::vector<std::string> parts = ListWordParts(contentTypes);
    // Without a listed Word part the usual main part is tried; if it was not read either, the loop
    // below skips it.
    if (parts.empty())
        parts.push_back("word/document.xml");

    // The first bookmark id, and every id the document already uses.
    if (stats.usedIds.empty())
        stats.usedIds = texts.usedIds;
    else
        stats.usedIds.insert(texts.usedIds.begin(), texts.usedIds.end());
    // The highest id is held in 64 bits and the counter in 32, so it is capped before the
    // addition. A highest id of 41 gives 42; INT32_MAX or more gives INT32_MAX rather than an
    // overflow.
    std::int32_t counter = static_cast<std::int32_t>(std::min<std::int64_t>(texts.highestId, INT32_MAX - 1) + 1);

    auto& changed = edits.changed;
    for (const std::string& part : parts) {
        const std::string* text = IsPlainPartName(part) ? texts.Find(part) : nullptr;
        if (text == nullptr)
            continue;
        std::string filled = mode == PackageMode::Template
                                 ? FillTemplatePartWithIndex(*text, values, memo.index, counter, stats, &memo.parts)
                                 : FillDocumentPartWithIndex(*text, values, memo.index, counter, stats);
        // The comparison keeps untouched parts out of the result, and wordPartChanged later lets
        // WriteChanges skip a save that would change nothing.
        if (filled != *text) {
            changed.emplace_back(part, std::move(filled));
            edits.wordPartChanged = true;
        }
    }

    // In Document mode the properties are recorded only along with a changed Word part, so a new
    // version number alone does not cause a rewrite.
    if (mode == PackageMode::Template || edits.wordPartChanged) {
        std::vector<std::pair<std::string, std::string>> pairs;
        if (!properties.projectColumn.empty())
            pairs.emplace_back("BRV Project Column", properties.projectColumn);
        if (!properties.projectNumber.empty())
            pairs.emplace_back("BRV Project Number", properties.projectNumber);
        if (mode == PackageMode::Template && !properties.templateName.empty())
            pairs.emplace_back("BRV Template", properties.templateName);
        if (!properties.version.empty())
            pairs.emplace_back("BRV Version", properties.version);
        const std::string& oldCustom = texts.custom;
        // With no pairs the old text is kept as it is, and the block below is skipped.
        const std::string newCustom = pairs.empty() ? oldCustom : WriteCustomProperties(oldCustom, pairs);
        if (newCustom != oldCustom) {
            changed.emplace_back(kCustomPart, newCustom);
            // A custom part is found through its relationship and typed by the content types, so
            // both must name it. The content types want a leading slash on the part name; the
            // relationship target is given without one.
            contentTypes = EnsureContentTypeOverride(contentTypes, std::string("/") + kCustomPart, kCustomContentType);
            const std::string newRels = EnsureRelationship(texts.rels, kCustomRelationship, kCustomPart);
            if (newRels != texts.rels)
                changed.emplace_back("_rels/.rels", newRels);
        }
    }
    // A template's main part carries the template content type. Word refuses a .docx that still
    // declares it, so it is changed to the document type.
    if (mode == PackageMode::Template)
        ReplaceAll(contentTypes, "wordprocessingml.template.main+xml", "wordprocessingml.document.main+xml");
    // Compared last, after both the override and the template change, so the content types enter
    // the list at most once and with both changes.
    if (contentTypes != texts.contentTypes)
        changed.emplace_back("[Content_Types].xml", contentTypes);

    // An empty list of changes is a success too.
    edits.ok = true;
    return edits;
}

// Reads the folder anew on each call, so what an earlier save wrote into it is where the next one
// starts.
PackageEdits EditPackageParts(const std::string& packageFolder, PackageMode mode, const std::vector<FieldValue>& values,
                              const DocumentProperties& properties, FillStats& stats, FillMemo& memo)
{
    return EditPackageTexts(ReadPackageTexts(packageFolder), mode, values, properties, stats, memo);
}

// Runs before WriteEdits, so a single malformed part stops the save while the unpacked folder is
// still as it was. The message names the first such part.
bool CheckEdits(const PackageEdits& edits, SaveResult& result)
{
    for (const auto& [name, text] : edits.changed) {
        if (!IsWellFormedPart(text)) {
            result.error = "Updating " + name + " would have damaged the document, so nothing was saved.";
            return false;
        }
    }
    return true;
}

// Writes into the unpacked folder only; the target is not touched here.
bool WriteEdits(const std::string& packageFolder, const PackageEdits& edits, SaveResult& result)
{
    std::error_code ec;
    for (const auto& [name, text] : edits.changed) {
        const fs::path file = Core::Utf8ToPath(packageFolder) / Core::Utf8ToPath(name);
        // The errors of this call and of the removal below are not looked at: if either matters,
        // the write that follows fails and is reported.
        fs::create_directories(file.parent_path(), ec);
        // A new file rather than the old one cut short: the file system then
        // has no old blocks to free and no cut-short file to write out at once.
        fs::remove(file, ec);
        if (!WriteWholeFile(Core::WideToUtf8(file), text)) {
            result.error = "Couldn't write the temporary copy of " + name + ".";
            return false;
        }
    }
    return true;
}

// A run that reports success is not enough: the packed file must also begin like a zip, which
// catches an absent or empty output.
bool CheckPacked(const RunReport& run, const ChildLimits& limits, const std::string& packed, const std::string& target,
                 SaveResult& result)
{
    const fs::path packedPath = Core::Utf8ToPath(packed);
    StepDone("packed", packedPath);
    if (run.ok() && StartsWithZipHeader(packedPath))
        return true;
    // One parenthesis: the run's own reason follows the words "zip failed".
    std::string why = RunFailureDetail(run, limits);
    // Drops the first two characters and the last, so a detail such as " (timed out)" becomes ":
    // timed out" and the message reads "(zip failed: timed out)". Three characters or fewer hold
    // no reason to take out.
    if (why.size() > 3)
        why = ": " + why.substr(2, why.size() - 3);
    result.error = "Couldn't pack the document (zip failed" + why + "). " + QuoteFileName(target) + " was not changed.";
    return false;
}

bool CopyBesideTarget(const std::string& packed, const std::string& target, SaveResult& result)
{
    const fs::path packedPath = Core::Utf8ToPath(packed);
    const fs::path temporary = TemporaryNameOf(Core::Utf8ToPath(target));
    std::error_code copyError;
    fs::copy_file(packedPath, temporary, fs::copy_options::overwrite_existing, copyError);
    StepDone("copied beside the target", temporary);
    std::error_code sizeError;
    // A failed file_size returns the largest possible value. Even if the second call clears the
    // first one's error, the sizes differ and the copy is refused.
    const auto packedSize = fs::file_size(packedPath, sizeError);
    const auto copiedSize = copyError ? 0 : fs::file_size(temporary, sizeError);
    if (!copyError && !sizeError && packedSize == copiedSize)
        return true;
    std::error_code ec;
    fs::remove(temporary, ec);
    // The system's reason is added only when the copy itself failed; for a size mismatch there is
    // none to show.
    result.error = "Couldn't write into the folder of " + QuoteFileName(target) +
                   (copyError ? " (" + SystemMessage(copyError) + ")." : std::string("."));
    return false;
}

bool FlushBesideTarget(const std::string& target, SaveResult& result)
{
    // The steps pass no path to each other: each works out the same temporary name from the
    // target. CopyBesideTarget must therefore have succeeded for this target first.
    const fs::path temporary = TemporaryNameOf(Core::Utf8ToPath(target));
    const std::error_code flushError = Platform::FlushFileToDevice(temporary);
    if (!flushError)
        return true;
    std::error_code ec;
    fs::remove(temporary, ec);
    result.error =
        "Couldn't write into the folder of " + QuoteFileName(target) + " (" + SystemMessage(flushError) + ").";
    return false;
}

// Expects the temporary file to be copied and flushed already. It is renamed into place on success
// and removed on failure.
bool PutInPlace(const std::string& target, SaveResult& result)
{
    const fs::path targetPath = Core::Utf8ToPath(target);
    const fs::path temporary = TemporaryNameOf(targetPath);
    std::error_code ec;
    // A target that does not exist yet needs no backup, and backupPath is then left unset here.
    if (fs::exists(fs::symlink_status(targetPath, ec))) {
        const fs::path folder = targetPath.parent_path() / "BRV Backups" / Core::Utf8ToPath(BackupDateText());
        std::error_code backupError;
        fs::create_directories(folder, backupError);
        if (!backupError) {
            const fs::path backup = BackupName(folder, targetPath);
            backupError = KeepBackup(targetPath, backup);
            if (!backupError)
                result.backupPath = Core::WideToUtf8(backup);
        }
        // No backup means no replacement: the new file is dropped and the old target stays as it
        // was.
        if (backupError) {
            fs::remove(temporary, ec);
            result.error = "Couldn't keep a backup of " + QuoteFileName(target) + " (" + SystemMessage(backupError) +
                           "), so it was not changed.";
            return false;
        }
    }
    std::error_code renameError;
    fs::rename(temporary, targetPath, renameError);
    // The backup made above stays, and backupPath still names it, even when the rename fails.
    if (renameError) {
        fs::remove(temporary, ec);
        result.error = "Couldn't replace " + QuoteFileName(target) + " (" + SystemMessage(renameError) +
                       "). If it is open in Word, close it and try again.";
        return false;
    }
    StepDone("replaced", targetPath);
    result.ok = true;
    result.written = true;
    return true;
}

// Goes through the group in three passes: copy all, flush all, then rename, so no target is
// replaced before every copy has been tried and flushed. Each entry has its own SaveResult, so one
// failure does not hold up the others. `going` points into the group, which must not be resized
// meanwhile.
void PlaceGroup(std::vector<Placing>& group)
{
    std::vector<Placing*> going;
    for (Placing& p : group) {
        if (CopyBesideTarget(p.packed, p.target, *p.save))
            going.push_back(&p);
    }
    // The predicate does the flushing itself; entries whose flush fails drop out, with the reason
    // already in their result.
    std::erase_if(going, [](const Placing* p) { return !FlushBesideTarget(p->target, *p->save); });
    for (Placing* p : going)
        p->placed = PutInPlace(p->target, *p->save);
}

// False means there is nothing to pack, either after an error or because nothing changed;
// result.ok tells the two apart. True means the unpacked folder is ready to be packed.
bool DocxPackage::WriteChanges(const std::vector<FieldValue>& values, const DocumentProperties& properties,
                               const std::string& target, SaveResult& result, FillMemo& memo)
{
    if (!IsOpen()) {
        result.error = "No document is open.";
        return false;
    }
    const PackageEdits edits = EditPackageParts(packageFolder, mode, values, properties, result.stats, memo);
    if (!edits.ok) {
        result.error = edits.error;
        return false;
    }
    // Skips the save only when the target is the source itself. Under another path an unchanged
    // document is still packed, since a file is wanted there. Here ok is set and written is not.
    if (mode == PackageMode::Document && !edits.wordPartChanged && SamePathText(sourcePath, target)) {
        result.ok = true;
        return false;
    }
    return CheckEdits(edits, result) && WriteEdits(packageFolder, edits, result);
}

std::string DocxPackage::PackedPath() const
{
    return Core::WideToUtf8(Core::Utf8ToPath(tempFolder) / "out.docx");
}

SaveResult DocxPackage::Save(const std::vector<FieldValue>& values, const DocumentProperties& properties,
                             const std::string& target)
{
    SaveResult result;
    FillMemo memo;
    if (!WriteChanges(values, properties, target, result, memo))
        return result;

    const std::string packed = PackedPath();
    std::error_code ec;
    // The packed file has the same name each time. CreateFromDirectory refuses an existing file,
    // and an old one could pass the zip check after a run that wrote nothing.
    fs::remove(Core::Utf8ToPath(packed), ec);
    const RunReport run = ZipWithPowerShell("CreateFromDirectory", packageFolder, packed, childLimits);
    if (!CheckPacked(run, childLimits, packed, target, result))
        return result;
    // Every file the save puts in place is written under a temporary name
    // first, flushed, and only then renamed: a save stopped at any point leaves
    // the target and every backup whole, and at most a ".brv-tmp" file, which
    // the next run removes.
    if (CopyBesideTarget(packed, target, result) && FlushBesideTarget(target, result))
        PutInPlace(target, result);
    return result;
}

} // namespace BRV
