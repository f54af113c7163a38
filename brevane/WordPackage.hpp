#pragma once
// A Word template or document unpacked into a temporary folder of its own,
// edited there as files and packed again by the save, which puts the result
// in place beside a dated backup of the file it replaces. Paths are UTF-8.
#include "brevane/FieldIndex.hpp"
#include "brevane/GenerateFill.hpp"
#include "brevane/PowerShellRunner.hpp"

#include <cstdint>
#include <string>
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
PackageEdits EditPackageParts(const std::string& packageFolder, PackageMode mode, const std::vector<FieldValue>& values,
                              const DocumentProperties& properties, FillStats& stats);

class DocxPackage {
public:
    DocxPackage() = default;
    ~DocxPackage();
    DocxPackage(const DocxPackage&) = delete;
    DocxPackage& operator=(const DocxPackage&) = delete;

    bool Open(const std::string& path, PackageMode mode);
    bool OpenCopyOf(const DocxPackage& other);
    void Close();
    bool IsOpen() const { return !packageFolder.empty(); }
    SaveResult Save(const std::vector<FieldValue>& values, const DocumentProperties& properties,
                    const std::string& target);

    PackageMode mode = PackageMode::Template;
    std::string sourcePath;
    std::string tempFolder;
    std::string packageFolder;
    std::string error;
    // The PowerShell runs' time limit and cancel flag.
    ChildLimits childLimits;
    PackageLimits limits;
};

// A new empty folder "talvero-brv-<16 hex digits>" in the temporary folder;
// empty with `error` set when none can be made.
std::string MakeTempFolder(std::string& error);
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
