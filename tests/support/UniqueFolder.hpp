#pragma once
// A new folder with a unique name under the temporary folder or another (mkdtemp's job,
// also where the C library has no mkdtemp). Header-only.
#include <filesystem>
#include <random>
#include <string>

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace TestSupport {

// <base>/<prefix>XXXXXX (the temporary folder by default), made anew; empty
// when it can't be made.
inline std::filesystem::path
MakeUniqueFolder(const std::string& prefix, const std::filesystem::path& base = std::filesystem::temp_directory_path())
{
#ifdef _WIN32
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = base / (prefix + std::to_string(random() % 1000000000));
        std::error_code ec;
        if (std::filesystem::create_directory(folder, ec))
            return folder;
    }
    return {};
#else
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
#endif
}

} // namespace TestSupport
