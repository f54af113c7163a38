/*
 * Hashes a file piece by piece through Sha256Stream, whose reader can stop the work with -1.
 */
#include "platform/Crypto.hpp"

#include <fstream>

namespace Platform {

bool FileSha256(const std::filesystem::path& path, Sha256Digest& out, const std::atomic<bool>* cancel)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    return Sha256Stream(
        [&file, cancel](char* buffer, std::size_t capacity) -> long long {
            if (cancel != nullptr && cancel->load())
                return -1;
            file.read(buffer, static_cast<std::streamsize>(capacity));
            if (file.bad())
                return -1;
            // The short last read sets eof and fail but not bad, so its bytes still count; the
            // next call gives 0.
            return static_cast<long long>(file.gcount());
        },
        out);
}

} // namespace Platform
