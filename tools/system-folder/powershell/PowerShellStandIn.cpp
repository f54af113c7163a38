// powershell.exe of the stand-in system folder. It does what the system's does
// for the exact command lines the add-on sends, over libzip, and refuses every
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
//
// Errors go to standard error and the exit code is 1. For tests, the variable
// TALVERO_POWERSHELL_FAULT makes it misbehave: "fail" (exit 1 at once), "hang"
// (never end), "disk-full" (the archive is cut short and the run fails), each
// optionally followed by ":" and the one call it applies to
// (ExtractToDirectory, CreateFromDirectory, Scan).
#include "core/Base64.hpp"

#include <zip.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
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
// The scan passes over a part larger than this (the script's own test).
constexpr std::uint64_t kScanPartLimit = 256ull * 1024 * 1024;

int Fail(const std::string& message)
{
    std::cerr << message << "\n";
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
    return mode;
}

bool IsLinkEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    return S_ISLNK(mode);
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

bool ReadEntry(zip_t* archive, zip_uint64_t index, std::uint64_t size, std::string& data)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr)
        return false;
    data.assign(static_cast<std::size_t>(size), '\0');
    std::uint64_t got = 0;
    bool ok = true;
    while (got < size) {
        const zip_int64_t n = zip_fread(file, data.data() + got, size - got);
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<std::uint64_t>(n);
    }
    char probe = 0;
    if (ok)
        ok = zip_fread(file, &probe, 1) == 0; // past the end: the CRC is checked
    zip_fclose(file);
    return ok;
}

bool WriteFile(const fs::path& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return static_cast<bool>(out);
}

zip_t* OpenArchive(const std::string& path, std::string& error)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = std::string("Exception calling \"OpenRead\": ") + zip_error_strerror(&e);
        zip_error_fini(&e);
    }
    return archive;
}

int ExtractToDirectory(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return Fail("Exception calling \"ExtractToDirectory\": the path is empty.");
    std::string error;
    zip_t* archive = OpenArchive(from, error);
    if (archive == nullptr)
        return Fail(error);
    std::error_code ec;
    const fs::path root = fs::absolute(fs::path(to), ec).lexically_normal();
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root))
        return zip_discard(archive), Fail("Could not create the folder " + to);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0)
            return zip_discard(archive), Fail("A zip entry can't be read.");
        const std::string name = st.name;
        fs::path target;
        if (!EntryTarget(root, name, target))
            return zip_discard(archive),
                   Fail("Extracting Zip entry would have resulted in a file outside the specified destination "
                        "directory: " +
                        name);
        if (IsLinkEntry(archive, index))
            return zip_discard(archive), Fail("The entry is a link: " + name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE)
            return zip_discard(archive), Fail("The entry is encrypted: " + name);
        if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
            fs::create_directories(target, ec);
            continue;
        }
        if (fs::exists(fs::symlink_status(target, ec)))
            return zip_discard(archive), Fail("The file '" + target.string() + "' already exists.");
        fs::create_directories(target.parent_path(), ec);
        std::string data;
        if ((st.valid & ZIP_STAT_SIZE) == 0 || !ReadEntry(archive, index, st.size, data))
            return zip_discard(archive), Fail("The archive entry was compressed using an unsupported compression "
                                              "method or is damaged: " +
                                              name);
        if (!WriteFile(target, data))
            return zip_discard(archive), Fail("Could not write " + target.string());
    }
    zip_discard(archive);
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
    int code = 0;
    zip_t* archive = zip_open(to.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (archive == nullptr)
        return Fail("Could not create " + to);
    const fs::path root = fs::path(from);
    std::vector<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        return zip_discard(archive), Fail("Could not read the folder " + from);
    for (const fs::path& path : entries) {
        const std::string name = path.lexically_relative(root).generic_string();
        if (fs::is_directory(fs::symlink_status(path, ec))) {
            if (fs::is_empty(path, ec) && zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                return zip_discard(archive), Fail("Could not add " + name);
            continue;
        }
        zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source != nullptr)
                zip_source_free(source);
            return zip_discard(archive), Fail("Could not add " + name);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        fs::remove(to, ec);
        return Fail("Could not write " + to + ": " + why);
    }
    return 0;
}

// The list's lines as .NET's ReadAllLines gives them: a UTF-8 byte-order mark
// dropped, lines ending at CR LF, CR or LF.
std::vector<std::string> ReadAllLines(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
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
    zip_t* archive = OpenArchive(package, error);
    if (archive == nullptr)
        return;
    for (const char* part : {"docProps/custom.xml", "word/document.xml"}) {
        const zip_int64_t found = zip_name_locate(archive, part, ZIP_FL_ENC_RAW);
        if (found < 0)
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(found), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
            st.size > kScanPartLimit)
            break;
        std::string data;
        if (!ReadEntry(archive, static_cast<zip_uint64_t>(found), st.size, data))
            break; // the script's catch: the rest of this package is passed over
        const fs::path target = folder / fs::path(part);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        WriteFile(target, data);
    }
    zip_discard(archive);
}

int RunScanScript(const std::string& encoded)
{
    std::string bytes;
    if (!Core::Base64Decode(encoded, bytes) || bytes.size() % 2 != 0)
        return Fail("Cannot process the command because the value specified with -EncodedCommand is not properly "
                    "encoded.");
    std::string script;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i + 1] != 0 || static_cast<unsigned char>(bytes[i]) >= 0x80)
            return Fail("The script is not the document scan.");
        script += bytes[i];
    }
    std::size_t at = 0;
    for (const char* statement : kScanStatements) {
        const std::size_t found = script.find(statement, at);
        if (found == std::string::npos)
            return Fail(std::string("The script is not the document scan (no ") + statement + ").");
        at = found;
    }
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
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 4 || args[0] != "-NoProfile" || args[1] != "-NonInteractive")
        return Fail("The command line is not one this program runs.");
    if (args[2] == "-EncodedCommand")
        return RunScanScript(args[3]);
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
