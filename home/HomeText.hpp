#pragma once
// The texts of Home's Updates section, built from a HomeStatus alone: no
// action, no log, nothing stored.
#include "home/HomeStatus.hpp"

#include <ctime>
#include <string>

namespace Home {

// The section's text: the version line, the last swap, one state sentence,
// the installer's outcome and the other Archicads.
std::string UpdatesText(const HomeStatus& status);
// The section header's status: "checking…", "checked 09:05", "checked 3 Mar",
// "can’t check" or "not checked"; `now` is the current time.
std::string UpdateCheckLine(const HomeStatus& status, std::time_t now);
// The sentences about the other Archicad versions: empty, or each starting
// with a line feed.
std::string InstallElsewhereText(const HomeStatus& status);

// What Home's state buttons show.
struct HomeButtons {
    bool installNow = false; // the install choice is the administrator's Install Now
    bool showDownload = false;
    bool showInstallChoice = false;
    bool showGoBack = false;
    bool showInstallOthers = false;
    std::string downloadText;
    std::string installChoiceText;
    std::string goBackText;
    std::string installOthersText;
};
HomeButtons DecideHomeButtons(const HomeStatus& status);

} // namespace Home
