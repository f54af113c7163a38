/*
 * Reads what a glance needs from many Word packages with one PowerShell run instead of one run per
 * document. The paths go out as a numbered list in a temp folder, the script unpacks two parts of
 * each package into a folder named by its line number, and the C++ side reads those folders back
 * into the glances. The line number is the one link between a path and its result, so both sides
 * must count alike. The temp folder lives for the one call.
 */
#include "brevane/DocumentScan.hpp"

#include "brevane/PackageParts.hpp"
#include "brevane/ResyncRefresh.hpp"
#include "core/Text.hpp"

#include <filesystem>

namespace fs = std::filesystem;

namespace BRV {

// The line count goes up before the empty-line test, so a skipped line still uses its number. A
// package that can't be opened is caught alone and the rest go on, with exit code 0. An oversized
// custom.xml ends its package before document.xml is reached, which leaves that glance unreadable.
const std::string& DocumentScanScript()
{
    // A part larger than the package limit is passed over rather than
    // written out.
    static const std::string script =
        "$ErrorActionPreference = 'Stop'\r\n"
        "Add-Type -AssemblyName System.IO.Compression\r\n"
        "Add-Type -AssemblyName System.IO.Compression.FileSystem\r\n"
        "$parts = @('docProps/custom.xml', 'word/document.xml')\r\n"
        "$n = 0\r\n"
        "foreach ($p in [System.IO.File]::ReadAllLines($env:BRV_SCAN_LIST, [System.Text.Encoding]::UTF8)) {\r\n"
        "  $n++\r\n"
        "  if ($p.Length -eq 0) { continue }\r\n"
        "  try {\r\n"
        "    $zip = [System.IO.Compression.ZipFile]::OpenRead($p)\r\n"
        "    try {\r\n"
        "      foreach ($part in $parts) {\r\n"
        "        $entry = $zip.GetEntry($part)\r\n"
        "        if ($entry -eq $null) { continue }\r\n"
        "        if ($entry.Length -gt 268435456) { break }\r\n"
        "        $target = [System.IO.Path]::Combine($env:BRV_SCAN_OUT, [string]$n, $part.Replace('/', '\\'))\r\n"
        "        [System.IO.Directory]::CreateDirectory([System.IO.Path]::GetDirectoryName($target)) | Out-Null\r\n"
        "        [System.IO.Compression.ZipFileExtensions]::ExtractToFile($entry, $target, $true)\r\n"
        "      }\r\n"
        "    } finally { $zip.Dispose() }\r\n"
        "  } catch { }\r\n"
        "}\r\n"
        "exit 0\r\n";
    return script;
}

void ReadCustomProperties(const std::string& customXml, const std::string& documentXml, const std::string& fieldName,
                          Glance& glance)
{
    // Without custom.xml the property fields of `glance` keep what they held; with it, a property
    // that is missing becomes an empty string.
    if (!customXml.empty()) {
        const auto properties = ParseCustomPropertiesXml(customXml);
        auto value = [&properties](const char* name) {
            const auto it = properties.find(name);
            return it == properties.end() ? std::string() : it->second;
        };
        glance.projectColumn = value("BRV Project Column");
        glance.projectNumber = value("BRV Project Number");
        glance.templateName = value("BRV Template");
        glance.version = value("BRV Version");
    }
    if (!documentXml.empty())
        glance.numberBookmarkText = BookmarkTextForField(documentXml, fieldName.empty() ? "Project Number" : fieldName);
}

namespace {

// The part's text unless it is a link, can't be read or is missing.
std::string ReadExtracted(const fs::path& file)
{
    std::error_code ec;
    // symlink_status looks at the entry itself; fs::status would follow the link and report its
    // target.
    if (fs::is_symlink(fs::symlink_status(file, ec)))
        return {};
    std::string text;
    ReadWholeFile(Core::WideToUtf8(file), text);
    return text;
}

} // namespace

bool ScanDocuments(const std::vector<std::string>& paths, const std::string& fieldName, std::vector<Glance>& glances,
                   std::string& message, const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                   const ChildLimits& limits)
{
    glances.assign(paths.size(), Glance());
    message.clear();
    if (paths.empty())
        return true;
    RemoveLeftoverTempFolders();
    const std::string temp = MakeTempFolder(message);
    if (temp.empty())
        return false;
    const fs::path out = Core::Utf8ToPath(temp) / "out";
    std::error_code ec;
    fs::create_directory(out, ec);
    if (progress)
        progress(0, paths.size());
    std::string list;
    for (const std::string& path : paths) {
        if (path.find_first_of("\r\n") == std::string::npos)
            list += path;
        // The line end is written for a left-out path too: for A, a path with a line break and C,
        // the list is A, an empty line and C, and C still unpacks to folder 3.
        list += '\n';
    }
    const std::string listPath = Core::WideToUtf8(Core::Utf8ToPath(temp) / "list.txt");
    bool ran = false;
    if (WriteWholeFile(listPath, list))
        ran = RunPowerShellScript(DocumentScanScript(),
                                  {{"BRV_SCAN_LIST", listPath}, {"BRV_SCAN_OUT", Core::WideToUtf8(out)}}, limits)
                  .ok();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const fs::path folder = out / std::to_string(i + 1);
        const std::string document = ReadExtracted(folder / "word" / "document.xml");
        // Without document.xml the glance stays as assigned above, even if custom.xml came out.
        if (document.empty())
            continue;
        const std::string custom = ReadExtracted(folder / "docProps" / "custom.xml");
        Glance& glance = glances[i];
        glance.readable = true;
        ReadCustomProperties(custom, document, fieldName, glance);
        glance.bookmarkNames = BookmarkNames(document);
    }
    RemoveTempFolder(temp);
    if (ran)
        return true;
    message = "The documents couldn't be read (PowerShell didn't run).";
    return false;
}

} // namespace BRV
