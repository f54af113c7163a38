#include "brevane/WordPackage.hpp"

#include "brevane/BatchReport.hpp"
#include "core/FileIO.hpp"
#include "core/Text.hpp"
#include "platform/KnownFolders.hpp"
#include "xl/ZipPackage.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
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
bool CheckArchive(const std::string& path, const PackageLimits& limits, std::string& error)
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
    return true;
}

} // namespace

std::string SystemMessage(const std::error_code& ec)
{
    return ec.message();
}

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
        if (fs::create_directory(folder, ec))
            return folder.string();
        if (!ec && fs::is_directory(folder))
            continue; // taken: the next name
        error = "Couldn't create a temporary folder in " + temp.string() + " (" +
                SystemMessage(ec ? ec : std::make_error_code(std::errc::file_exists)) + ").";
        return {};
    }
    error = "Couldn't create a temporary folder in " + temp.string() + ".";
    return {};
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
    const fs::path p(path);
    const std::string name = p.filename().string();
    const fs::path folder = p.parent_path();
    std::size_t at = 0;
    for (int k = 0; k < 3 && at < name.size(); ++k) {
        std::error_code ec;
        if (fs::exists(folder / ("~$" + name.substr(at)), ec))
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
    const bool same = fs::equivalent(a, b, ec);
    if (!ec)
        return same;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

DocxPackage::~DocxPackage()
{
    Close();
}

void DocxPackage::Close()
{
    if (!tempFolder.empty()) {
        std::error_code ec;
        fs::remove_all(tempFolder, ec);
    }
    tempFolder.clear();
    packageFolder.clear();
    sourcePath.clear();
}

bool DocxPackage::Open(const std::string& path, PackageMode openMode)
{
    Close();
    error.clear();
    mode = openMode;
    if (!CheckArchive(path, limits, error))
        return false;
    tempFolder = MakeTempFolder(error);
    if (tempFolder.empty())
        return false;
    packageFolder = (fs::path(tempFolder) / "pkg").string();
    const RunReport run = ZipWithPowerShell("ExtractToDirectory", path, packageFolder, childLimits);
    std::error_code ec;
    if (!run.ok() || !fs::is_regular_file(fs::path(packageFolder) / "[Content_Types].xml", ec)) {
        error = OpenFailure(path, RunFailureDetail(run, childLimits));
        Close();
        return false;
    }
    // A walk that can't be finished leaves the package unchecked: it fails.
    fs::recursive_directory_iterator it(packageFolder, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) {
            error = QuoteFileName(path) + " contains file links, which Word documents don't have; BRV doesn't open it.";
            Close();
            return false;
        }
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
    if (!other.IsOpen()) {
        error = "The template isn't open.";
        return false;
    }
    tempFolder = MakeTempFolder(error);
    if (tempFolder.empty())
        return false;
    packageFolder = (fs::path(tempFolder) / "pkg").string();
    std::error_code ec;
    fs::copy(other.packageFolder, packageFolder, fs::copy_options::recursive, ec);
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
