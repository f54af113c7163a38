#pragma once
// What the fuzz targets share: the check that ends a run on a broken rule, and a
// folder for the files a target writes for each input, memory-backed where the
// system has one, so that the disk does not set the pace.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace FuzzSupport {

// Ends the run as a finding when a rule the target checks does not hold.
inline void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// A new folder of this process's own, named after `what`, removed when the
// process exits.
inline std::filesystem::path ScratchFolder(const std::string& what)
{
    struct Remover {
        std::filesystem::path folder;
        ~Remover()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    };
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error)) {
        base = std::filesystem::temp_directory_path();
    }
    const auto folder = base / (what + "-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, error);
    static Remover remover{folder};
    return folder;
}

} // namespace FuzzSupport
