#pragma once
// A Word template or document unpacked into a temporary folder of its own,
// edited there as files and packed again by the save, which puts the result
// in place beside a dated backup of the file it replaces. Paths are UTF-8.
#include "brevane/FieldIndex.hpp"
#include "brevane/GenerateFill.hpp"
#include "brevane/PowerShellRunner.hpp"
#include "platform/Crypto.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace BRV {

enum class PackageMode : std::int32_t {
    Template = 0, // Generate: filled into a new document
    Document = 1, // Re-sync: a document made earlier, refreshed
};

struct DocumentProperties {
    std::string projectColumn;
    std::string projectNumber;
    std::string templateName;
    std::string version;
};

struct SaveResult {
    bool ok = false;
    bool written = false;
    std::string error;
    std::string backupPath;
    FillStats stats;
};

// What the batch scan reads of one document.
struct Glance {
    bool readable = false;
    std::string projectColumn;
    std::string projectNumber;
    std::string templateName;
    std::string version;
    std::string numberBookmarkText;
    std::vector<std::string> bookmarkNames;
};

// The budget of what a package may unpack to (one part, all parts together):
// the workbook reader's.
struct PackageLimits {
    std::uint64_t maxEntryBytes = 256u * 1024u * 1024u;
    std::uint64_t maxTotalBytes = 512u * 1024u * 1024u;
};

// What a save changes in an unpacked tree before anything is written: the
// filled Word parts, the custom properties with their Override and
// relationship, the content types; (part name, new text) in that order.
struct PackageEdits {
    bool ok = false;
    std::string error;
    bool wordPartChanged = false;
    std::vector<std::pair<std::string, std::string>> changed;
};

// What a batch keeps from one document's fill to the next, for one list of
// fields whose values change and whose names stay: the index made on the
// list, and each template part prepared with it. Reset when the names change.
struct FillMemo {
    std::optional<FieldIndex> index;
    PreparedParts parts;
    void Reset()
    {
        parts.clear();
        index.reset();
    }
};
PackageEdits EditPackageParts(const std::string& packageFolder, PackageMode mode, const std::vector<FieldValue>& values,
                              const DocumentProperties& properties, FillStats& stats, FillMemo& memo);

// The parts of an unpacked tree that a save reads, read once: a batch fills
// many documents from one template's texts without reading its tree again.
struct PackageTexts {
    bool ok = false; // [Content_Types].xml was read
    std::string contentTypes;
    std::vector<std::pair<std::string, std::string>> wordTexts;  // "word/<name>.xml", sorted by name
    std::vector<std::pair<std::string, std::string>> otherParts; // listed Word parts elsewhere
    std::string custom;                                          // docProps/custom.xml, "" when missing
    std::string rels;                                            // _rels/.rels, "" when missing
    // What every fill of these texts starts from, noted once when they are
    // read: the w:id values the Word parts use, and the highest bookmark
    // suffix or element id among them.
    std::unordered_set<std::string> usedIds;
    std::int64_t highestId = 0;
    const std::string* Find(const std::string& part) const;
};
PackageTexts ReadPackageTexts(const std::string& packageFolder);
PackageEdits EditPackageTexts(const PackageTexts& texts, PackageMode mode, const std::vector<FieldValue>& values,
                              const DocumentProperties& properties, FillStats& stats);
// The same with `memo` kept by the caller, made on `values` and on `texts`
// as they are (a template's parts are prepared once).
PackageEdits EditPackageTexts(const PackageTexts& texts, PackageMode mode, const std::vector<FieldValue>& values,
                              const DocumentProperties& properties, FillStats& stats, FillMemo& memo);

// The steps of a save after its edits, in order; each says in `result` why
// it failed. CheckEdits: every changed part well formed. WriteEdits: the
// changed parts written into the tree. CheckPacked: the pack run ended well
// and left a zip. CopyBesideTarget: the packed file copied beside the target
// under its temporary name, its size checked. FlushBesideTarget: that copy
// flushed to the device. PutInPlace: the old target kept as a backup, the
// copy renamed over it; sets `ok` and `written`.
bool CheckEdits(const PackageEdits& edits, SaveResult& result);
bool WriteEdits(const std::string& packageFolder, const PackageEdits& edits, SaveResult& result);
bool CheckPacked(const RunReport& run, const ChildLimits& limits, const std::string& packed, const std::string& target,
                 SaveResult& result);
bool CopyBesideTarget(const std::string& packed, const std::string& target, SaveResult& result);
bool FlushBesideTarget(const std::string& target, SaveResult& result);
bool PutInPlace(const std::string& target, SaveResult& result);

// The last three steps for a group of packed documents: every one copied
// beside its target, then all the copies flushed (the first flush writes out
// what the others still hold), then each put in place. A document that
// fails a step goes no further; `placed` tells which were put in place.
struct Placing {
    std::string packed;
    std::string target;
    SaveResult* save = nullptr;
    bool placed = false;
};
void PlaceGroup(std::vector<Placing>& group);

class DocxPackage {
public:
    DocxPackage() = default;
    ~DocxPackage();
    DocxPackage(const DocxPackage&) = delete;
    DocxPackage& operator=(const DocxPackage&) = delete;

    bool Open(const std::string& path, PackageMode mode);
    // Open in its steps, for a batch that unpacks several packages in one
    // PowerShell run: BeginOpen checks the file and makes the temporary
    // folder, `path` is then unpacked into `packageFolder` by `run`, and
    // FinishOpen checks what the run left there. False, with `error` set
    // and the package closed, when a step fails.
    bool BeginOpen(const std::string& path, PackageMode mode);
    bool FinishOpen(const std::string& path, const RunReport& run);
    // Whether the file at `path` still holds the bytes BeginOpen checked: a
    // batch that checks a document some time before its run unpacks it asks
    // just before the run, and checks the file again when not.
    bool StillAsChecked(const std::string& path) const;
    bool OpenCopyOf(const DocxPackage& other);
    void Close();
    bool IsOpen() const { return !packageFolder.empty(); }
    SaveResult Save(const std::vector<FieldValue>& values, const DocumentProperties& properties,
                    const std::string& target);
    // The steps of Save before its zip: the parts edited (with `memo`, as
    // EditPackageTexts takes it), checked and written into the tree. True
    // when the tree is then to be packed into PackedPath() and put in place;
    // false when the save ends here, with `result.ok` set when there was
    // nothing to write, else with its error.
    bool WriteChanges(const std::vector<FieldValue>& values, const DocumentProperties& properties,
                      const std::string& target, SaveResult& result, FillMemo& memo);
    std::string PackedPath() const;

    PackageMode mode = PackageMode::Template;
    std::string sourcePath;
    std::string tempFolder;
    std::string packageFolder;
    std::string error;
    // What the package's parts unpack to, as its check before the unpack counted them.
    std::uint64_t unpackedBytes = 0;
    // The SHA-256 of the file as BeginOpen checked it.
    Platform::Sha256Digest checkedDigest{};
    // The PowerShell runs' time limit and cancel flag.
    ChildLimits childLimits;
    PackageLimits limits;
};

// A new empty folder "talvero-brv-<16 hex digits>" in the temporary folder;
// empty with `error` set when none can be made. While it is in use this
// process holds the lock file "<folder>.lock" beside it, so that another run
// tells it from one a stopped run left.
std::string MakeTempFolder(std::string& error);
// Removes a folder MakeTempFolder made, with everything in it, and lets its
// lock go (failures ignored).
void RemoveTempFolder(const std::string& folder);
// What stopped runs left, removed by their own names only: the folders
// "talvero-brv-<16 hex digits>" in the temporary folder whose lock no process
// holds (with their lock files), ...
void RemoveLeftoverTempFolders();
// ... and the temporary copies ("<name>.docx.brv-tmp", "<name>.dotx.brv-tmp")
// of saves into `folder`, there and in the dated folders of its "BRV Backups".
void RemoveLeftoverCopies(const std::string& folder);
// The temporary name a file is written under before it is renamed into place.
std::filesystem::path TemporaryNameOf(const std::filesystem::path& file);

// Called after each step of a save's file work with the step's name and the
// file concerned ("packed", "copied beside the target", "backup copied",
// "backup kept", "replaced"); for tests that stop a save there.
using SaveStepHook = void (*)(const char* step, const std::string& file);
void SetSaveStepHook(SaveStepHook hook);
// Replaces the file with `bytes`; false when it can't be written whole.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& out);
// Today's local date, "%Y-%m-%d".
std::string BackupDateText();
// Whether Word's owner file ("~$" and the name, less up to two leading
// characters) lies beside the document.
bool IsOpenInWord(const std::string& path);
// True when both name the same existing file, else when they are equal after
// lexical normalisation.
bool SamePathText(const std::string& a, const std::string& b);
// The system's text for an error code.
std::string SystemMessage(const std::error_code& ec);

} // namespace BRV
