// powershell.exe of the stand-in system folder. It does what the system's does
// for the exact command lines the add-on sends, over zlib (ZipArchive.hpp:
// linked statically, it starts as fast as a program can), and refuses every
// other command line with exit code 1:
//
//   -NoProfile -NonInteractive -Command "Add-Type -Assembly System.IO.Compression.FileSystem;
//       [System.IO.Compression.ZipFile]::<Method>($env:BRV_ZIP_FROM, $env:BRV_ZIP_TO)"
//     ExtractToDirectory: unpacks the archive BRV_ZIP_FROM into the folder
//     BRV_ZIP_TO (created when missing); fails on an entry that would land
//     outside it ("..", an absolute or drive name), on a link entry, an
//     encrypted entry, a damaged one, and on a file that exists already.
//     CreateFromDirectory: packs the folder BRV_ZIP_FROM into the new archive
//     BRV_ZIP_TO, entry names relative with "/"; fails when it exists.
//   -NoProfile -NonInteractive -EncodedCommand <Base64 of UTF-16LE>
//     the document scan script: every line of the list BRV_SCAN_LIST (lines
//     end at CR LF, CR or LF) is a package; its docProps/custom.xml and
//     word/document.xml go to BRV_SCAN_OUT/<line number>/; a package that
//     can't be read is passed over.
//     or the pack script: the lines of the list BRV_PACK_LIST go in pairs, a
//     folder and an archive, and each folder is packed as CreateFromDirectory
//     packs it; the first pair that fails ends the run with exit code 1.
//     or the unpack script: the same with pairs of an archive and a folder,
//     each unpacked as ExtractToDirectory unpacks it.
//
// Errors go to standard error and the exit code is 1. For tests, the variable
// TALVERO_POWERSHELL_FAULT makes it misbehave: "fail" (exit 1 at once), "hang"
// (never end), "slow" (wait a fifth of a second, then work as usual),
// "disk-full" (the archive is cut short and the run fails), each
// optionally followed by ":" and the one call it applies to
// (ExtractToDirectory, CreateFromDirectory, Scan; the pack script's pairs
// are CreateFromDirectory calls, the unpack script's ExtractToDirectory ones).
#include "ZipArchive.hpp"
#include "core/Base64.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kZipCommandHead = "Add-Type -Assembly System.IO.Compression.FileSystem; "
                                        "[System.IO.Compression.ZipFile]::";
constexpr const char* kZipCommandTail = "($env:BRV_ZIP_FROM, $env:BRV_ZIP_TO)";

// Statements the scan script must hold, in this order.
const char* const kScanStatements[] = {
    "$ErrorActionPreference = 'Stop'",
    "Add-Type -AssemblyName System.IO.Compression",
    "Add-Type -AssemblyName System.IO.Compression.FileSystem",
    "$parts = @('docProps/custom.xml', 'word/document.xml')",
    "[System.IO.File]::ReadAllLines($env:BRV_SCAN_LIST, [System.Text.Encoding]::UTF8)",
    "$n++",
    "if ($p.Length -eq 0) { continue }",
    "$zip = [System.IO.Compression.ZipFile]::OpenRead($p)",
    "$entry = $zip.GetEntry($part)",
    "[System.IO.Path]::Combine($env:BRV_SCAN_OUT, [string]$n, $part.Replace('/', '\\'))",
    "[System.IO.Compression.ZipFileExtensions]::ExtractToFile($entry, $target, $true)",
    "finally { $zip.Dispose() }",
    "catch { }",
    "exit 0",
};
// Statements the pack and unpack scripts must hold, in this order; the call
// in the loop is one of the two below.
const char* const kPairsStatements[] = {
    "$ErrorActionPreference = 'Stop'",
    "Add-Type -Assembly System.IO.Compression.FileSystem",
    "$lines = [System.IO.File]::ReadAllLines($env:BRV_PACK_LIST, [System.Text.Encoding]::UTF8)",
    "for ($i = 0; $i + 1 -lt $lines.Length; $i += 2) {",
    "($lines[$i], $lines[$i + 1])",
    "exit 0",
};
constexpr const char* kPackCall = "[System.IO.Compression.ZipFile]::CreateFromDirectory($lines[$i], $lines[$i + 1])";
constexpr const char* kUnpackCall = "[System.IO.Compression.ZipFile]::ExtractToDirectory($lines[$i], $lines[$i + 1])";
// The scan passes over a part larger than this (the script's own test).
constexpr std::uint64_t kScanPartLimit = 256ull * 1024 * 1024;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Applies TALVERO_POWERSHELL_FAULT to `call`; returns the fault's mode or "".
std::string FaultFor(const std::string& call)
{
    const std::string fault = Env("TALVERO_POWERSHELL_FAULT");
    if (fault.empty())
        return {};
    const std::size_t colon = fault.find(':');
    if (colon != std::string::npos && fault.substr(colon + 1) != call)
        return {};
    const std::string mode = fault.substr(0, colon);
    if (mode == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    if (mode == "slow") {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return {};
    }
    return mode;
}

// The entry's place under `root`, or false when it would land outside it.
bool EntryTarget(const fs::path& root, std::string name, fs::path& out)
{
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    if (name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':'))
        return false;
    fs::path relative = fs::path(name).lexically_normal();
    if (relative.empty() || relative.is_absolute())
        return false;
    const auto first = *relative.begin();
    if (first == "..")
        return false;
    out = root / relative;
    return true;
}

// Files through the system calls alone: the program stays free of the C++
// streams and the locale set-up they bring.
bool WriteFile(const fs::path& path, const std::string& data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == data.size();
}

bool ReadFile(const fs::path& path, std::string& data)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    bool ok = true;
    for (;;) {
        if (done == data.size())
            data.resize(done + 4096); // a file that grew since
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    ::close(fd);
    return ok;
}

bool OpenArchive(ZipArchive::Reader& archive, const std::string& path, std::string& error)
{
    if (archive.Open(path, error))
        return true;
    error = "Exception calling \"OpenRead\": " + error;
    return false;
}

int ExtractToDirectory(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return Fail("Exception calling \"ExtractToDirectory\": the path is empty.");
    std::string error;
    ZipArchive::Reader archive;
    if (!OpenArchive(archive, from, error))
        return Fail(error);
    std::error_code ec;
    const fs::path root = fs::absolute(fs::path(to), ec).lexically_normal();
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root))
        return Fail("Could not create the folder " + to);
    for (const ZipArchive::Entry& entry : archive.Entries()) {
        const std::string& name = entry.name;
        fs::path target;
        if (!EntryTarget(root, name, target))
            return Fail("Extracting Zip entry would have resulted in a file outside the specified destination "
                        "directory: " +
                        name);
        if (entry.IsLink())
            return Fail("The entry is a link: " + name);
        if (entry.Encrypted())
            return Fail("The entry is encrypted: " + name);
        if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
            fs::create_directories(target, ec);
            continue;
        }
        if (fs::exists(fs::symlink_status(target, ec)))
            return Fail("The file '" + target.string() + "' already exists.");
        fs::create_directories(target.parent_path(), ec);
        std::string data;
        if (!archive.Read(entry, data))
            return Fail("The archive entry was compressed using an unsupported compression method or is damaged: " +
                        name);
        if (!WriteFile(target, data))
            return Fail("Could not write " + target.string());
    }
    return 0;
}

int CreateFromDirectory(const std::string& from, const std::string& to)
{
    const std::string fault = FaultFor("CreateFromDirectory");
    if (fault == "fail")
        return Fail("Exception calling \"CreateFromDirectory\": the operation failed.");
    std::error_code ec;
    if (from.empty() || to.empty() || !fs::is_directory(from, ec))
        return Fail("Exception calling \"CreateFromDirectory\": Could not find a part of the path.");
    if (fs::exists(fs::symlink_status(to, ec)))
        return Fail("The file '" + to + "' already exists.");
    if (fault == "disk-full") {
        // What a full disk leaves: the start of an archive, then the error.
        WriteFile(to, std::string("PK\x03\x04", 4) + std::string(100, '\0'));
        return Fail("There is not enough space on the disk.");
    }
    ZipArchive::Writer archive;
    if (!archive.Create(to))
        return Fail("Could not create " + to);
    const fs::path root = fs::path(from);
    std::vector<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        return archive.Discard(), Fail("Could not read the folder " + from);
    for (const fs::path& path : entries) {
        const std::string name = path.lexically_relative(root).generic_string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return archive.Discard(), Fail("Could not add " + name);
        if (S_ISDIR(st.st_mode)) {
            if (fs::is_empty(path, ec) && !archive.AddFolder(name, st.st_mtime))
                return archive.Discard(), Fail("Could not add " + name);
            continue;
        }
        std::string data;
        if (!ReadFile(path, data) || !archive.AddFile(name, data, st.st_mtime))
            return archive.Discard(), Fail("Could not add " + name);
    }
    std::string why;
    if (!archive.Finish(why))
        return Fail("Could not write " + to + ": " + why);
    return 0;
}

// The list's lines as .NET's ReadAllLines gives them: a UTF-8 byte-order mark
// dropped, lines ending at CR LF, CR or LF.
std::vector<std::string> ReadAllLines(const std::string& path, bool& ok)
{
    std::string text;
    ok = ReadFile(path, text);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void ScanOne(const std::string& package, const fs::path& folder)
{
    std::string error;
    ZipArchive::Reader archive;
    if (!OpenArchive(archive, package, error))
        return;
    for (const char* part : {"docProps/custom.xml", "word/document.xml"}) {
        const ZipArchive::Entry* found = archive.Find(part);
        if (found == nullptr)
            continue;
        if (found->size > kScanPartLimit)
            break;
        std::string data;
        if (!archive.Read(*found, data))
            break; // the script's catch: the rest of this package is passed over
        const fs::path target = folder / fs::path(part);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        WriteFile(target, data);
    }
}

// Whether the script holds every statement, in order.
template <std::size_t N>
bool HoldsInOrder(const std::string& script, const char* const (&statements)[N], std::string& missing)
{
    std::size_t at = 0;
    for (const char* statement : statements) {
        const std::size_t found = script.find(statement, at);
        if (found == std::string::npos) {
            missing = statement;
            return false;
        }
        at = found;
    }
    return true;
}

// The pack or unpack script: a CreateFromDirectory or ExtractToDirectory
// call for each pair of lines of the list, up to the first that fails.
int RunPairsScript(bool unpack)
{
    bool ok = false;
    const std::vector<std::string> lines = ReadAllLines(Env("BRV_PACK_LIST"), ok);
    if (!ok)
        return Fail("Exception calling \"ReadAllLines\": Could not find file.");
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (unpack && FaultFor("ExtractToDirectory") == "fail")
            return Fail("Exception calling \"ExtractToDirectory\": the operation failed.");
        const int code =
            unpack ? ExtractToDirectory(lines[i], lines[i + 1]) : CreateFromDirectory(lines[i], lines[i + 1]);
        if (code != 0)
            return code;
    }
    return 0;
}

int RunScript(const std::string& encoded)
{
    std::string bytes;
    if (!Core::Base64Decode(encoded, bytes) || bytes.size() % 2 != 0)
        return Fail("Cannot process the command because the value specified with -EncodedCommand is not properly "
                    "encoded.");
    std::string script;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i + 1] != 0 || static_cast<unsigned char>(bytes[i]) >= 0x80)
            return Fail("The script is not one this program runs.");
        script += bytes[i];
    }
    std::string missing;
    if (HoldsInOrder(script, kPairsStatements, missing)) {
        if (script.find(kPackCall) != std::string::npos)
            return RunPairsScript(false);
        if (script.find(kUnpackCall) != std::string::npos)
            return RunPairsScript(true);
    }
    if (!HoldsInOrder(script, kScanStatements, missing))
        return Fail("The script is not the document scan (no " + missing + ").");
    const std::string fault = FaultFor("Scan");
    if (fault == "fail")
        return Fail("The scan failed.");
    bool ok = false;
    const std::vector<std::string> lines = ReadAllLines(Env("BRV_SCAN_LIST"), ok);
    if (!ok)
        return Fail("Exception calling \"ReadAllLines\": Could not find file.");
    const fs::path out = Env("BRV_SCAN_OUT");
    int n = 0;
    for (const std::string& line : lines) {
        ++n;
        if (line.empty())
            continue;
        ScanOne(line, out / std::to_string(n));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A short run: the heap grows in large steps, holds the large blocks too
    // and is never handed back (each change of the mapping costs as much here
    // as packing a part).
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 4 || args[0] != "-NoProfile" || args[1] != "-NonInteractive")
        return Fail("The command line is not one this program runs.");
    if (args[2] == "-EncodedCommand")
        return RunScript(args[3]);
    if (args[2] != "-Command")
        return Fail("The command line is not one this program runs.");
    const std::string& command = args[3];
    const std::string head = kZipCommandHead;
    const std::string tail = kZipCommandTail;
    if (command.size() <= head.size() + tail.size() || command.compare(0, head.size(), head) != 0 ||
        command.compare(command.size() - tail.size(), tail.size(), tail) != 0)
        return Fail("The command is not a zip call this program runs.");
    const std::string method = command.substr(head.size(), command.size() - head.size() - tail.size());
    if (FaultFor(method) == "fail")
        return Fail("Exception calling \"" + method + "\": the operation failed.");
    if (method == "ExtractToDirectory")
        return ExtractToDirectory(Env("BRV_ZIP_FROM"), Env("BRV_ZIP_TO"));
    if (method == "CreateFromDirectory")
        return CreateFromDirectory(Env("BRV_ZIP_FROM"), Env("BRV_ZIP_TO"));
    return Fail("Method invocation failed: [System.IO.Compression.ZipFile] has no method " + method + ".");
}
