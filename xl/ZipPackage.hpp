#pragma once
// The zip container of a workbook, read from a file or memory by its central directory,
// and each part read in pieces within a budget of unpacked bytes (of one part,
// and of all parts read together), counted as they arrive, its CRC checked. An
// archive that names one part twice, or whose local header names a part
// otherwise than its central record, is refused when it is opened.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct zip;
typedef struct zip zip_t;
struct zip_source;
typedef struct zip_source zip_source_t;

namespace XL {

class Inflater;

class ZipPackage {
public:
    ZipPackage();
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Opens the archive held in `bytes` (which must outlive the package).
    bool Open(const std::string& bytes, std::string& error);
    // Opens the archive file at `path`, read where the parts are, never whole.
    bool OpenFile(const std::string& path, std::string& error);
    bool Has(const std::string& name) const;
    // The uncompressed size the archive records for part `name`; 0 when unknown.
    std::uint64_t SizeOf(const std::string& name) const;
    // Reads the part `name`, handing it to `take` piece by piece as it is
    // decompressed (the last piece is empty, after the CRC was checked); false
    // with `error` when it is missing, damaged or beyond the limits, or when
    // `take` returned false to stop.
    bool ReadPieces(const std::string& name, const std::function<bool(std::string_view)>& take, std::string& error);
    // The same, decompressed straight into the reader's own memory: `space`
    // gives room for at most `want` bytes, `filled` takes the count written
    // there (0 for the end, after the CRC was checked).
    bool ReadInto(const std::string& name, const std::function<char*(std::size_t want)>& space,
                  const std::function<bool(std::size_t count)>& filled, std::string& error);
    // Checks every entry before the archive is unpacked elsewhere: a name that
    // stays inside the folder it unpacks to (relative, no "..", no "\\", no
    // drive), no link, no encryption, and the declared sizes within the
    // limits. False with `error` at the first entry that fails; `link` tells a
    // link entry.
    bool CheckEntries(std::string& error, bool& link) const;
    // Unpacks every part, keeping nothing, as far as the budget allows: false
    // with `error` at the first part that is damaged or would pass the budget.
    bool ReadEveryPart(std::string& error);
    // The unpacked bytes of the parts read so far.
    std::uint64_t BytesRead() const { return totalRead_; }

    // The budget of unpacked bytes: of one part, and of all parts read together.
    std::uint64_t maxEntryBytes = 0;
    std::uint64_t maxTotalBytes = 0;

private:
    // Whether a part of `bytes` unpacked bytes fits, after `before` bytes of others.
    bool WithinBudget(const std::string& name, std::uint64_t bytes, std::uint64_t before, std::string& error) const;
    bool OpenSource(zip_source_t* source, std::string& error);

    zip_t* archive_ = nullptr;
    std::uint64_t totalRead_ = 0;
    std::unique_ptr<Inflater> inflater_; // made for the first deflated part, kept for the others
};

} // namespace XL
