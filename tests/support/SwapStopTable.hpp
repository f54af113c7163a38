#pragma once
// Every swap of the installed copy stopped before each of its file-changing
// steps: the Add-Ons folder after the stop, and after the next run's repair,
// as Listing texts ("apx <version> | new <version> | record <kind> |
// retired <version>"). The same rows hold on every platform: where the
// installed copy can't be replaced (a refused rename, or a loaded library on
// Windows) the swap renames it away first.
#include <string>
#include <vector>

namespace TestSupport {

struct SwapStopRow {
    bool install;       // the install at quit; else Go Back
    bool cannotReplace; // the installed copy can't be replaced, only renamed
    const char* step;   // the step the swap is stopped before
    std::string afterStop;
    std::string afterNextRun;
};

// From "apx 1.2.0.0 | retired 1.1.0.0", installing 1.3.0.0 or going back to 1.1.0.0.
inline std::vector<SwapStopRow> SwapStopRows()
{
    const std::string start = "apx 1.2.0.0 | retired 1.1.0.0";
    const std::string installed = "apx 1.3.0.0 | retired 1.1.0.0 | retired 1.2.0.0";
    const std::string wentBack = "apx 1.1.0.0 | retired 1.2.0.0";
    return {
        // The install at quit, where one rename replaces the installed copy.
        {true, false, "copy the new copy", start, start},
        {true, false, "write the swap record", "apx 1.2.0.0 | new 1.3.0.0 | retired 1.1.0.0", start},
        {true, false, "keep the installed copy as retired",
         "apx 1.2.0.0 | new 1.3.0.0 | record install | retired 1.1.0.0", installed},
        {true, false, "rename into place",
         "apx 1.2.0.0 | new 1.3.0.0 | record install | retired 1.1.0.0 | retired 1.2.0.0", installed},
        {true, false, "remove the swap record", "apx 1.3.0.0 | record install | retired 1.1.0.0 | retired 1.2.0.0",
         installed},
        // The install where the installed copy can't be replaced, only renamed.
        {true, true, "keep the installed copy as retired",
         "apx 1.2.0.0 | new 1.3.0.0 | record install | retired 1.1.0.0", installed},
        {true, true, "remove the kept copy",
         "apx 1.2.0.0 | new 1.3.0.0 | record install | retired 1.1.0.0 | retired 1.2.0.0", installed},
        {true, true, "rename the installed copy away", "apx 1.2.0.0 | new 1.3.0.0 | record install | retired 1.1.0.0",
         installed},
        {true, true, "rename into place after it", "new 1.3.0.0 | record install | retired 1.1.0.0 | retired 1.2.0.0",
         installed},
        {true, true, "remove the swap record", "apx 1.3.0.0 | record install | retired 1.1.0.0 | retired 1.2.0.0",
         installed},
        // Go Back, where one rename replaces the installed copy.
        {false, false, "write the swap record", start, start},
        {false, false, "keep the installed copy as retired", "apx 1.2.0.0 | record goback | retired 1.1.0.0", wentBack},
        {false, false, "rename into place", "apx 1.2.0.0 | record goback | retired 1.1.0.0 | retired 1.2.0.0",
         wentBack},
        {false, false, "remove the swap record", "apx 1.1.0.0 | record goback | retired 1.2.0.0", wentBack},
        // Go Back where the installed copy can't be replaced, only renamed.
        {false, true, "remove the kept copy", "apx 1.2.0.0 | record goback | retired 1.1.0.0 | retired 1.2.0.0",
         wentBack},
        {false, true, "rename the installed copy away", "apx 1.2.0.0 | record goback | retired 1.1.0.0", wentBack},
        {false, true, "rename into place after it", "record goback | retired 1.1.0.0 | retired 1.2.0.0", wentBack},
        {false, true, "remove the swap record", "apx 1.1.0.0 | record goback | retired 1.2.0.0", wentBack},
    };
}

} // namespace TestSupport
