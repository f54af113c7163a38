#pragma once
// The zip container of a workbook, read from memory with the container's
// consistency checks, and each part read whole under size and ratio limits.
#include <cstdint>
#include <string>

struct zip;
typedef struct zip zip_t;

namespace XL {

class ZipPackage {
public:
    ZipPackage() = default;
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Opens the archive held in `bytes` (which must outlive the package).
    bool Open(const std::string& bytes, std::string& error);
    bool Has(const std::string& name) const;
    // Reads the part `name` whole; false with `error` when it is missing, damaged
    // or beyond the limits.
    bool Read(const std::string& name, std::string& out, std::string& error);
    // Checks every entry before the archive is unpacked elsewhere: a name that
    // stays inside the folder it unpacks to (relative, no "..", no "\\", no
    // drive), no link, no encryption, and the declared sizes within the
    // limits. False with `error` at the first entry that fails; `link` tells a
    // link entry.
    bool CheckEntries(std::string& error, bool& link) const;

    std::uint64_t maxEntryBytes = 0;
    std::uint64_t maxTotalBytes = 0;
    std::uint64_t maxRatio = 0;

private:
    zip_t* archive_ = nullptr;
    std::uint64_t totalRead_ = 0;
};

} // namespace XL
