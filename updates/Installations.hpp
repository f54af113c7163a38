#pragma once
// The Archicad installations on this computer, with and without the add-on:
// the Archicad folders under the program files folders (two levels deep), and
// whether each one's Add-Ons folder holds the add-on. Main thread only.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Updates::Installer {

struct ArchicadInstallation {
    int major = 0;
    std::string folder; // without the add-on: the Archicad folder; with it: its Add-Ons folder
    std::string detail; // without: the Add-Ons folder; with: the add-on's version text (empty: unreadable)
};

// Scans again, replaces both lists and logs each that changed.
void RefreshInstallations();
// The majors of the installations without the add-on, ascending.
std::vector<int> ArchicadsWithoutAddOn();
const std::vector<ArchicadInstallation>& InstallationsWithoutAddOn();
const std::vector<ArchicadInstallation>& InstallationsWithAddOn();

// Looks through `folder` (and, while depth > 0, its sub-folders) for Archicad
// folders other than the host's, adding each to one list.
void ScanForArchicads(const std::filesystem::path& folder, int depth, const std::string& hostFolder,
                      std::vector<ArchicadInstallation>& without, std::vector<ArchicadInstallation>& with);
// The major a folder name such as "Archicad 28" stands for, else 0.
int ParseArchicadFolderName(std::string_view name);
// The folder of the running host's program file (UTF-8), or empty.
std::string HostFolder();
// ProgramW6432 and ProgramFiles, each once.
std::vector<std::filesystem::path> ProgramFilesRoots();

} // namespace Updates::Installer
