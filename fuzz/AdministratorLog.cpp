// The reader of the elevated install step's log on any bytes: at most 200
// lines reach the job log, each with its prefix, none empty, none ending in a
// carriage return or a blank.
#include "fuzz/FuzzSupport.hpp"
#include "updates/InstallerJob.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using FuzzSupport::Check;
    Updates::Installer::InstallJob job;
    Updates::Installer::AppendAdministratorLog(job, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string prefix = "Installer: as administrator: ";
    int lines = 0;
    std::size_t at = 0;
    while (!job.log.empty() && at <= job.log.size()) {
        const std::size_t end = std::min(job.log.find('\n', at), job.log.size());
        const std::string_view line(job.log.data() + at, end - at);
        Check(line.rfind(prefix, 0) == 0);
        Check(line.size() > prefix.size());
        Check(line.back() != '\r' && line.back() != ' ');
        ++lines;
        at = end + 1;
    }
    Check(lines <= 200);
    return 0;
}
