// talvero-host: loads an add-on library as the host does, plays a session
// script against it, and leaves what happened in an output folder.
#include "hostsim/AddOnLibrary.hpp"
#include "hostsim/DialogSteps.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/InfoSteps.hpp"
#include "hostsim/MeshObj.hpp"
#include "hostsim/SessionScript.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Printed to stdout by --help, with the script formats after it, and to stderr by Usage after the
// reason. The defaults it names are set in main, so a change there needs one here.
const char* const kUsage = R"(Usage: talvero-host [options] <add-on file> <session script>

Loads the add-on (its resource module from the file's .rsrc section, then the
library with dlopen: SetImportedFuncAddrs, GetExportedFuncAddrs), starts it
(CheckEnvironment, RegisterInterface, and Initialize unless RegisterInterface
failed), plays the session script, and unloads it: FreeData, whenever
RegisterInterface was called (so also after a failed Initialize), then dlclose.

Options:
  --out <folder>       where the outputs go (default: talvero-host-out)
  --appdata <folder>   APPDATA for the add-on (default: <out>/AppData)
  --keep-appdata       keep the caller's APPDATA
  --system-root <folder>
                       SystemRoot for the add-on, the folder whose System32 holds the
                       system programs it starts (default: the caller's SystemRoot, else
                       the build's stand-in system folder)
  --own-location <file>
                       what GetOwnLocation answers: the file the add-on was installed as,
                       in its Add-Ons folder (default: the add-on file loaded). The library
                       built here carries no Windows version resource; a session of the
                       self-update road loads it and has the host name a PE copy with the
                       version block of the running version as the installed file
  --echo-debug         also write the add-on's debug output to stderr
  --help               this text

Outputs in the output folder:
  transcript.txt   every step of the session and what came back
  host-calls.txt   every call the add-on made into the host, in order
  debug.txt        the add-on's debug output (DBPrintf)
  report.txt       the report window's text
  project.json     the project model at the end
  project.obj      the project's Meshes as triangulated surfaces (Wavefront OBJ), when
                   the project holds one
  event-log.txt    the path of the add-on's event log
  <name>-palette.png, <name>-dialog.png
                   the snapshots the script asked for (snapshot <name>)

Exit status: 0 when the session played and every expectation held, 1 when not,
2 for a bad command line or script.
)";

// Binary mode keeps the text byte for byte, and truncation replaces the output of an earlier run
// in the same folder. A file that could not be opened also gives false, because writing to a
// failed stream leaves it failed.
bool WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Ends each line with a newline, the last one too, so an empty list gives an empty file rather
// than one blank line.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Returns the exit status for a bad command line or script, so that main can leave with "return
// Usage(...)".
int Usage(const std::string& why)
{
    std::cerr << "talvero-host: " << why << "\n\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path outDir = "talvero-host-out";
    std::optional<fs::path> appData;
    std::optional<std::string> systemRoot;
    std::optional<fs::path> ownLocation;
    bool keepAppData = false;
    bool echoDebug = false;
    std::vector<std::string> positional;
    // An option that takes a value consumes the next argument through ++i. When it stands last,
    // the i + 1 < argc test fails and it falls through to the branch for a leading "-": a final
    // "--out" is reported as an unknown option. For the same reason a file whose name starts with
    // "-" has to be given as "./-name".
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "\n"
                      << HostSim::kSessionScriptFormat << "\n\n"
                      << HostSim::kDialogStepsFormat << "\n"
                      << HostSim::kInfoStepsFormat << "\n";
            return 0;
        }
        // Only the chosen side of the conditional is evaluated, so emplace() runs for --appdata
        // alone and appData stays unset after --out. The check against --keep-appdata and the
        // default folder both rely on that.
        if ((arg == "--out" || arg == "--appdata") && i + 1 < argc) {
            (arg == "--out" ? outDir : appData.emplace()) = argv[++i];
        } else if (arg == "--own-location" && i + 1 < argc) {
            ownLocation = fs::absolute(argv[++i]);
        } else if (arg == "--system-root" && i + 1 < argc) {
            systemRoot = argv[++i];
        } else if (arg == "--keep-appdata") {
            keepAppData = true;
        } else if (arg == "--echo-debug") {
            echoDebug = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return Usage("needs an add-on file and a session script");
    if (keepAppData && appData)
        return Usage("--appdata and --keep-appdata exclude each other");
    const fs::path addOnFile = positional[0];
    const fs::path scriptFile = positional[1];

    // The script is read and parsed before a folder is made or the add-on is loaded, so a script
    // error ends with status 2 and leaves no outputs behind.
    std::ifstream scriptIn(scriptFile, std::ios::binary);
    if (!scriptIn)
        return Usage("can't read " + scriptFile.string());
    std::ostringstream scriptText;
    scriptText << scriptIn.rdbuf();
    std::string error;
    const std::optional<HostSim::SessionScript> script = HostSim::SessionScript::Parse(scriptText.str(), &error);
    if (!script)
        return Usage(scriptFile.string() + ": " + error);

    // A folder that already exists is no error here. The path is made absolute afterwards, so that
    // the later writes don't depend on the working folder staying the same while the add-on runs.
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec)
        return Usage("can't make " + outDir.string() + ": " + ec.message());
    outDir = fs::absolute(outDir);
    // The environment has to be set before the library is loaded, since the add-on runs in this
    // process and may read it from its first call on.
    if (!keepAppData) {
        const fs::path folder = fs::absolute(appData.value_or(outDir / "AppData"));
        fs::create_directories(folder, ec);
        if (ec)
            return Usage("can't make " + folder.string() + ": " + ec.message());
        setenv("APPDATA", folder.c_str(), 1);
    }
    // The last argument of setenv decides who wins: 1 replaces the caller's SystemRoot with the
    // option's folder, 0 sets the built-in default only when the caller has none.
    if (systemRoot)
        setenv("SystemRoot", fs::absolute(*systemRoot).c_str(), 1);
    else
        setenv("SystemRoot", TALVERO_DEFAULT_SYSTEM_ROOT, 0);
    // Read back after the setenv above, so it is the folder just chosen, or the caller's own with
    // --keep-appdata. Unset or empty gives an empty path, which the summary at the end reports as
    // such.
    const char* appDataNow = std::getenv("APPDATA");
    const fs::path eventLog = appDataNow == nullptr || *appDataNow == '\0'
                                  ? fs::path()
                                  : fs::path(appDataNow) / "TALVERO" / "TALVERO One" / "events.log";

    HostSim::Host& host = HostSim::TheHost();
    host.echoDebug = echoDebug;
    std::unique_ptr<HostSim::AddOnLibrary> library = HostSim::AddOnLibrary::Load(addOnFile, &error);
    // Status 1 rather than 2: the command line and the script were fine, but the session could not
    // be played. No output file has been written at this point.
    if (!library) {
        std::cerr << "talvero-host: " << error << "\n";
        return 1;
    }
    // Changes only what the host reports; the library itself was already loaded from the add-on
    // file.
    if (ownLocation)
        host.addOnFile = *ownLocation;

    // The player works with the entries of the loaded library, so the library must stay loaded
    // until Play has returned.
    HostSim::SessionPlayer player(library->Entries(), eventLog);
    player.SetOutputFolder(outDir);
    player.SetScriptFolder(fs::absolute(scriptFile).parent_path());
    const bool played = player.Play(*script);

    std::vector<std::string> calls;
    for (const HostSim::HostCall& call : host.record.Calls())
        calls.push_back(call.Text());
    // Each WriteText call stands left of "&& written", so the remaining files are still written
    // after one has failed. With the operands swapped, the first failure would skip the rest.
    bool written = WriteText(outDir / "transcript.txt", Lines(player.Transcript()));
    written = WriteText(outDir / "host-calls.txt", Lines(calls)) && written;
    written = WriteText(outDir / "debug.txt", host.DebugText()) && written;
    written = WriteText(outDir / "report.txt", host.ReportText()) && written;
    written = WriteText(outDir / "project.json", host.project.ToJson()) && written;
    if (!host.project.meshes.empty())
        written = WriteText(outDir / "project.obj", HostSim::MeshesObj(host.project)) && written;
    written = WriteText(outDir / "event-log.txt", eventLog.string() + "\n") && written;
    // Unloads the add-on after the outputs were written, so they hold nothing from this step. What
    // follows uses only the host's project and the player's recorded failures.
    library.reset();

    std::cout << "talvero-host: played " << scriptFile.string() << " with " << addOnFile.string() << "\n"
              << "  outputs:   " << outDir.string() << " (transcript.txt, host-calls.txt, debug.txt, report.txt, "
              << "project.json" << (host.project.meshes.empty() ? "" : ", project.obj") << ")\n"
              << "  event log: " << (eventLog.empty() ? "(APPDATA is not set)" : eventLog.string()) << "\n";
    for (const std::string& failure : player.Failures())
        std::cout << "  FAILED " << failure << "\n";
    // A missing output fails the run even when every expectation held, because whoever reads the
    // folder could otherwise take an incomplete result for a good one.
    if (!written) {
        std::cerr << "talvero-host: some outputs could not be written to " << outDir.string() << "\n";
        return 1;
    }
    return played ? 0 : 1;
}
