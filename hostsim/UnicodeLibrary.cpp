// The host keeps the Unicode library loaded for its whole run, as the real
// host's foundation libraries do: the add-on uses the same library, and when
// the add-on is unloaded, the library and the caches it filled for the add-on
// stay with the host instead of going with the add-on's file.
#include "hostsim/Host.hpp"

#include <unicode/unum.h>
#include <unicode/uversion.h>

namespace HostSim {

void HoldUnicodeLibrary()
{
    UVersionInfo version;
    u_getVersion(version);
    (void)unum_countAvailable();
}

} // namespace HostSim
