#pragma once
// The administrator step: every change the installer must make in Add-Ons
// folders the user can't write (install or update the add-on, or go back to a
// retired copy) done in one elevated run of cmd.exe, so that one administrator
// prompt covers every Archicad concerned. The plan, the checks that refuse it,
// the exact command text (a fixed format: its echo markers in the log are what
// the installer reads back), and the elevated start and wait. No state; the
// installer's worker calls it.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace Updates {

// What a swap stopped halfway left in a folder, settled first by the folder's
// commands.
struct AdminLeftover {
    std::string putBack;       // the file to take a missing installed copy's place
                               // ("TALVERO-One.new" or a retired name); empty: none
    bool removeRecord = false; // the swap's record is to go
    bool removeNew = false;    // a new copy beside the installed one is to go
    bool settleOnly = false;   // an install entry that only settles (no build)
};

struct AdminInstallFolder {
    std::string label;  // the Archicad major version in decimal; tags the folder's log lines
    std::string folder; // its Add-Ons folder (UTF-8)
    std::string buildPath;
    std::string binarySha256;
    std::string installedRetiredName; // the retired name of the copy installed now; empty when none
    std::vector<std::string> retiredNamesToDelete;
    AdminLeftover leftover;
};

struct AdminGoBackFolder {
    std::string label;
    std::string folder;
    std::string currentRetiredName; // the name the current copy gets
    std::string backRetiredName;    // the retired copy to put back
    AdminLeftover leftover;
};

struct AdministratorPlan {
    std::string systemFolder;
    std::string logPath;
    std::vector<AdminInstallFolder> installFolders;
    std::vector<AdminGoBackFolder> goBackFolders;
};

// Empty when the step can run, else the reason.
std::string PlanAdministratorStep(const AdministratorPlan& plan);
// The parameters of cmd.exe; empty when PlanAdministratorStep refuses the plan.
std::string BuildAdministratorCommand(const AdministratorPlan& plan);
// Starts sys\cmd.exe elevated with `parameters` and waits up to `timeout`.
// Empty when it started and ended in time, else the reason.
std::string RunAdministratorStep(const std::string& parameters, std::chrono::milliseconds timeout);
// The system folder as UTF-8 (its plain form), or empty.
std::string AdministratorSystemFolder();

// The pieces of the command.
bool IsCmdSafePath(std::string_view text);
std::string CheckAdminFolder(std::string_view label, std::string_view folder);
std::string DeleteIfExistsCommand(std::string_view name);
std::string SwapCommands(std::string_view retiredName, std::string_view newName);
std::string InstallFolderCommands(const AdminInstallFolder& entry, std::string_view systemFolder);
std::string GoBackFolderCommands(const AdminGoBackFolder& entry);
std::string LeftoverCommands(const AdminLeftover& leftover, std::string_view tag);
std::string WrapFolderCommands(std::string_view label, std::string_view folder, std::string_view commands,
                               std::string_view logPath);

} // namespace Updates
