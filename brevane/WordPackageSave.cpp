// DocxPackage::Save: fill the Word parts, record the custom properties, check
// every changed part, pack, and only then touch the target: the packed file
// goes beside it under a temporary name, the old target into the day's backup
// folder, and the temporary file is renamed over the target.
#include "brevane/PackageParts.hpp"
#include "brevane/ResyncRefresh.hpp"
#include "brevane/WordPackage.hpp"
#include "brevane/XmlPartCheck.hpp"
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

std::string ReadPart(const fs::path& folder, const std::string& name)
{
    std::string text;
    ReadWholeFile((folder / fs::path(name)).string(), text);
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool StartsWithZipHeader(const fs::path& file)
{
    char head[4] = {};
    std::ifstream in(file, std::ios::binary);
    return in.read(head, sizeof head) && std::string_view(head, sizeof head) == std::string_view("PK\x03\x04", 4);
}

// The first free name in the backup folder: the file name, then "stem (n)ext".
fs::path BackupName(const fs::path& folder, const fs::path& target)
{
    std::error_code ec;
    fs::path candidate = folder / target.filename();
    for (int n = 2; n < 999 && fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = folder / (target.stem().string() + " (" + std::to_string(n) + ")" + target.extension().string());
    if (fs::exists(fs::symlink_status(candidate, ec)))
        candidate = folder / (target.stem().string() + " (999)" + target.extension().string());
    return candidate;
}

SaveStepHook& StepHook()
{
    static SaveStepHook hook = nullptr;
    return hook;
}

void StepDone(const char* step, const fs::path& file)
{
    if (StepHook() != nullptr)
        StepHook()(step, file.string());
}

// The copy of the target kept under `backup`: copied under a temporary name,
// flushed, then renamed; a file already there is never replaced.
std::error_code KeepBackup(const fs::path& target, const fs::path& backup)
{
    const fs::path temporary = TemporaryNameOf(backup);
    std::error_code ec;
    if (Platform::EntryExists(backup))
        return std::make_error_code(std::errc::file_exists);
    if (!fs::copy_file(target, temporary, fs::copy_options::overwrite_existing, ec) && !ec)
        ec = std::make_error_code(std::errc::io_error);
    StepDone("backup copied", temporary);
    if (!ec)
        ec = Platform::FlushFileToDevice(temporary);
    if (!ec && Platform::EntryExists(backup))
        ec = std::make_error_code(std::errc::file_exists);
    if (!ec)
        fs::rename(temporary, backup, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return ec;
    }
    StepDone("backup kept", backup);
    return {};
}

} // namespace

void SetSaveStepHook(SaveStepHook hook)
{
    StepHook() = hook;
}

PackageEdits EditPackageParts(const std::string& packageFolder, PackageMode mode, const std::vector<FieldValue>& values,
                              const DocumentProperties& properties, FillStats& stats)
{
    PackageEdits edits;
    const fs::path root(packageFolder);
    std::string contentTypes;
    if (!ReadWholeFile((root / "[Content_Types].xml").string(), contentTypes)) {
        edits.error = "The document has no [Content_Types].xml.";
        return edits;
    }
    const std::string contentTypesAsRead = contentTypes;
    std::vector<std::string> parts = ListWordParts(contentTypes);
    if (parts.empty())
        parts.push_back("word/document.xml");

    // The first bookmark id, and every id the document already uses. The
    // texts read here are kept for the fill, so that no part is read twice.
    std::int64_t highest = 0;
    std::map<std::string, std::string> wordTexts; // by part name
    std::error_code ec;
    for (fs::directory_iterator it(root / "word", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".xml" || !it->is_regular_file(ec))
            continue;
        std::string text;
        if (!ReadWholeFile(it->path().string(), text))
            continue;
        highest = std::max({highest, MaxBookmarkSuffix(text), MaxWordElementId(text)});
        NoteWordIds(text, stats);
        wordTexts.emplace("word/" + it->path().filename().string(), std::move(text));
    }
    std::int32_t counter = static_cast<std::int32_t>(std::min<std::int64_t>(highest, INT32_MAX - 1) + 1);

    auto& changed = edits.changed;
    std::optional<FieldIndex> index; // made once for all the parts
    for (const std::string& part : parts) {
        std::string text;
        if (!IsPlainPartName(part))
            continue;
        if (const auto read = wordTexts.find(part); read != wordTexts.end())
            text = std::move(read->second);
        else if (!ReadWholeFile((root / fs::path(part)).string(), text))
            continue;
        std::string filled = mode == PackageMode::Template
                                 ? FillTemplatePartWithIndex(text, values, index, counter, stats)
                                 : FillDocumentPartWithIndex(text, values, index, counter, stats);
        if (filled != text) {
            changed.emplace_back(part, std::move(filled));
            edits.wordPartChanged = true;
        }
    }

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
        const std::string oldCustom = ReadPart(root, kCustomPart);
        const std::string newCustom = pairs.empty() ? oldCustom : WriteCustomProperties(oldCustom, pairs);
        if (newCustom != oldCustom) {
            changed.emplace_back(kCustomPart, newCustom);
            contentTypes = EnsureContentTypeOverride(contentTypes, std::string("/") + kCustomPart, kCustomContentType);
            const std::string oldRels = ReadPart(root, "_rels/.rels");
            const std::string newRels = EnsureRelationship(oldRels, kCustomRelationship, kCustomPart);
            if (newRels != oldRels)
                changed.emplace_back("_rels/.rels", newRels);
        }
    }
    if (mode == PackageMode::Template)
        ReplaceAll(contentTypes, "wordprocessingml.template.main+xml", "wordprocessingml.document.main+xml");
    if (contentTypes != contentTypesAsRead)
        changed.emplace_back("[Content_Types].xml", contentTypes);

    edits.ok = true;
    return edits;
}

SaveResult DocxPackage::Save(const std::vector<FieldValue>& values, const DocumentProperties& properties,
                             const std::string& target)
{
    SaveResult result;
    if (!IsOpen()) {
        result.error = "No document is open.";
        return result;
    }
    const fs::path root(packageFolder);
    std::error_code ec;
    const PackageEdits edits = EditPackageParts(packageFolder, mode, values, properties, result.stats);
    if (!edits.ok) {
        result.error = edits.error;
        return result;
    }
    const bool wordPartChanged = edits.wordPartChanged;
    const auto& changed = edits.changed;

    if (mode == PackageMode::Document && !wordPartChanged && SamePathText(sourcePath, target)) {
        result.ok = true;
        return result;
    }

    for (const auto& [name, text] : changed) {
        if (!IsWellFormedPart(text)) {
            result.error = "Updating " + name + " would have damaged the document, so nothing was saved.";
            return result;
        }
    }
    for (const auto& [name, text] : changed) {
        const fs::path file = root / fs::path(name);
        fs::create_directories(file.parent_path(), ec);
        if (!WriteWholeFile(file.string(), text)) {
            result.error = "Couldn't write the temporary copy of " + name + ".";
            return result;
        }
    }

    const fs::path packed = fs::path(tempFolder) / "out.docx";
    fs::remove(packed, ec);
    const RunReport run = ZipWithPowerShell("CreateFromDirectory", packageFolder, packed.string(), childLimits);
    StepDone("packed", packed);
    if (!run.ok() || !StartsWithZipHeader(packed)) {
        // One parenthesis: the run's own reason follows the words "zip failed".
        std::string why = RunFailureDetail(run, childLimits);
        if (why.size() > 3)
            why = ": " + why.substr(2, why.size() - 3);
        result.error =
            "Couldn't pack the document (zip failed" + why + "). " + QuoteFileName(target) + " was not changed.";
        return result;
    }

    // Every file the save puts in place is written under a temporary name
    // first, flushed, and only then renamed: a save stopped at any point leaves
    // the target and every backup whole, and at most a ".brv-tmp" file, which
    // the next run removes.
    const fs::path targetPath(target);
    const fs::path temporary = TemporaryNameOf(targetPath);
    const bool replacing = fs::exists(fs::symlink_status(targetPath, ec));
    std::error_code copyError;
    fs::copy_file(packed, temporary, fs::copy_options::overwrite_existing, copyError);
    StepDone("copied beside the target", temporary);
    std::error_code sizeError;
    const auto packedSize = fs::file_size(packed, sizeError);
    const auto copiedSize = copyError ? 0 : fs::file_size(temporary, sizeError);
    if (!copyError && !sizeError && packedSize == copiedSize)
        copyError = Platform::FlushFileToDevice(temporary);
    if (copyError || sizeError || packedSize != copiedSize) {
        fs::remove(temporary, ec);
        result.error = "Couldn't write into the folder of " + QuoteFileName(target) +
                       (copyError ? " (" + SystemMessage(copyError) + ")." : std::string("."));
        return result;
    }

    if (replacing) {
        const fs::path folder = targetPath.parent_path() / "BRV Backups" / BackupDateText();
        std::error_code backupError;
        fs::create_directories(folder, backupError);
        if (!backupError) {
            const fs::path backup = BackupName(folder, targetPath);
            backupError = KeepBackup(targetPath, backup);
            if (!backupError)
                result.backupPath = backup.string();
        }
        if (backupError) {
            fs::remove(temporary, ec);
            result.error = "Couldn't keep a backup of " + QuoteFileName(target) + " (" + SystemMessage(backupError) +
                           "), so it was not changed.";
            return result;
        }
    }

    std::error_code renameError;
    fs::rename(temporary, targetPath, renameError);
    if (renameError) {
        fs::remove(temporary, ec);
        result.error = "Couldn't replace " + QuoteFileName(target) + " (" + SystemMessage(renameError) +
                       "). If it is open in Word, close it and try again.";
        return result;
    }
    StepDone("replaced", targetPath);
    result.ok = true;
    result.written = true;
    return result;
}

} // namespace BRV
