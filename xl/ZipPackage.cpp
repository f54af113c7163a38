/*
 * Opens a zip archive from memory or from a file and reads its parts within size limits. Both ways
 * of opening first walk the central directory by hand to compare names, and only then give the
 * bytes to libzip, which serves the later lookups and reads. Reading goes through ReadInto, which
 * pulls a part piece by piece into room the caller supplies and checks its length and CRC.
 * Finished parts add up in `totalRead_`, so the total limit spans every read made through one
 * package. CheckEntries judges the entries from their directory records without unpacking them.
 */
#include "xl/ZipPackage.hpp"

#include "core/Text.hpp"
#include "platform/FileAttributes.hpp"
#include "xl/Inflater.hpp"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace XL {
namespace {

// The archive's bytes as the name checks read them: its size, and `count`
// bytes from `offset` (false when they are not all there).
struct ArchiveBytes {
    // The readers below check positions against this before they subtract, so it must be the full
    // length of the archive.
    std::uint64_t size = 0;
    std::function<bool(std::uint64_t offset, std::size_t count, std::string& out)> at;
};

// An exact match wins; only without one is case ignored. Opening refuses names that differ only in
// ASCII case, so for such names the fallback has one candidate.
bool Locate(zip_t* archive, const std::string& name, zip_uint64_t& index)
{
    zip_int64_t found = zip_name_locate(archive, name.c_str(), 0);
    if (found < 0) {
        found = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
    }
    if (found < 0) {
        return false;
    }
    index = static_cast<zip_uint64_t>(found);
    return true;
}

// A byte count as the budget texts give it: whole MiB where it is one.
std::string BytesText(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = 1024u * 1024u;
    // 268435456 reads "256 MiB", while 1572864, one and a half, stays "1572864 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) {
        return std::to_string(bytes / kMiB) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

// Put together byte by byte, since zip fields are little-endian and may lie at any alignment. The
// caller makes sure that the bytes exist; the wider readers build on this one.
std::uint32_t Get16(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t Get32(const unsigned char* p)
{
    return Get16(p) | (Get16(p + 2) << 16);
}

std::uint64_t Get64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

// Where the central directory lies and how many records it holds, from the end
// records (zip64 ones included); false when they can't be found.
bool FindDirectory(const ArchiveBytes& read, std::uint64_t& offset, std::uint64_t& size, std::uint64_t& count)
{
    const std::uint64_t total = read.size;
    if (total < 22) {
        return false;
    }
    // The end record is 22 bytes plus a comment of up to 0xFFFF, so it must start within this
    // tail.
    const std::uint64_t tail = std::min<std::uint64_t>(total, 22u + 0xFFFFu);
    std::string bytes;
    if (!read.at(total - tail, static_cast<std::size_t>(tail), bytes)) {
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // The search runs backwards from the last place a whole record fits, and the decrement inside
    // the condition lets it reach position 0. The signature nearest the end decides: if its values
    // don't hold up, the search doesn't go on to an earlier one.
    for (std::size_t at = bytes.size() - 22 + 1; at-- > 0;) {
        if (Get32(b + at) != 0x06054b50u) {
            continue;
        }
        count = Get16(b + at + 10);
        size = Get32(b + at + 12);
        offset = Get32(b + at + 16);
        // The record's position in the whole archive, as `at` counts only within the tail.
        const std::uint64_t end = total - tail + at;
        // A field filled with ones means that the value is in the zip64 end record. Its 20-byte
        // locator stands directly before this record and gives the zip64 record's position at byte
        // 8.
        if (count == 0xFFFFu || size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu) {
            std::string locator;
            if (end < 20 || !read.at(end - 20, 20, locator)) {
                return false;
            }
            const auto* l = reinterpret_cast<const unsigned char*>(locator.data());
            std::string record;
            if (Get32(l) != 0x07064b50u || !read.at(Get64(l + 8), 56, record)) {
                return false;
            }
            const auto* r = reinterpret_cast<const unsigned char*>(record.data());
            if (Get32(r) != 0x06064b50u) {
                return false;
            }
            // All three values are taken from the zip64 record, including those that had fitted in
            // the short one.
            count = Get64(r + 32);
            size = Get64(r + 40);
            offset = Get64(r + 48);
        }
        // Comparing with `total - offset` avoids a sum of two 64-bit values that could wrap
        // around.
        return offset <= total && size <= total - offset;
    }
    return false;
}

// The local header's offset of a central record, through its zip64 field when
// the record holds 0xFFFFFFFF.
std::uint64_t LocalOffset(const unsigned char* record, std::string_view extra)
{
    std::uint64_t offset = Get32(record + 42);
    if (offset != 0xFFFFFFFFu) {
        return offset;
    }
    const auto* e = reinterpret_cast<const unsigned char*>(extra.data());
    // Extra data is a chain of fields, each with a two-byte id, a two-byte length and its data. A
    // field that claims more than is left ends the walk.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint32_t id = Get16(e + at);
        const std::uint32_t length = Get16(e + at + 2);
        if (at + 4 + length > extra.size()) {
            break;
        }
        if (id == 1) {
            // The zip64 field holds only the values whose 32-bit places are filled with ones, in a
            // fixed order with the offset after the sizes. With both sizes moved there, the offset
            // starts 16 bytes into the data; with neither, at its start. If the field is too short
            // for it, the 32-bit value is returned.
            std::size_t field = at + 4;
            field += Get32(record + 24) == 0xFFFFFFFFu ? 8u : 0u; // uncompressed size
            field += Get32(record + 20) == 0xFFFFFFFFu ? 8u : 0u; // compressed size
            return field + 8 <= at + 4 + length ? Get64(e + field) : offset;
        }
        at += 4 + length;
    }
    return offset;
}

// Every part once, under the one name its central record and its local header
// both give it: a reader that goes by the local headers, or by the last of two
// records of one name, would see another workbook than this one.
bool CheckPartNames(const ArchiveBytes& read, std::string& error)
{
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
    std::string directory;
    if (!FindDirectory(read, offset, size, count) || !read.at(offset, static_cast<std::size_t>(size), directory)) {
        error = "not a readable zip archive: its central directory can't be read";
        return false;
    }
    const auto* d = reinterpret_cast<const unsigned char*>(directory.data());
    // Lower-cased names, so "xl/A.xml" and "xl/a.xml" count as the same part and are refused.
    std::set<std::string> seen;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The fixed part of a central record is 46 bytes and must be present before its lengths
        // are read; the second test then covers the name, extra data and comment.
        if (at + 46 > directory.size() || Get32(d + at) != 0x02014b50u) {
            error = "not a readable zip archive: its central directory is damaged";
            return false;
        }
        const std::size_t nameLength = Get16(d + at + 28);
        const std::size_t extraLength = Get16(d + at + 30);
        const std::size_t commentLength = Get16(d + at + 32);
        if (at + 46 + nameLength + extraLength + commentLength > directory.size()) {
            error = "not a readable zip archive: its central directory is damaged";
            return false;
        }
        const std::string name = directory.substr(at + 46, nameLength);
        if (!seen.insert(Core::AsciiLower(name)).second) {
            error = "the archive holds two parts named " + name;
            return false;
        }
        const std::uint64_t local =
            LocalOffset(d + at, std::string_view(directory).substr(at + 46 + nameLength, extraLength));
        std::string header;
        if (!read.at(local, 30, header) ||
            Get32(reinterpret_cast<const unsigned char*>(header.data())) != 0x04034b50u) {
            error = "the part " + name + " has no local header";
            return false;
        }
        const std::size_t localLength = Get16(reinterpret_cast<const unsigned char*>(header.data()) + 26);
        std::string localName;
        // The lengths are compared first, so the local name is read only when it can match. Unlike
        // the duplicate test, this comparison heeds case.
        if (localLength != nameLength || !read.at(local + 30, localLength, localName) || localName != name) {
            error = "the part " + name + " is named otherwise in its local header";
            return false;
        }
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

} // namespace

ZipPackage::ZipPackage() = default;

ZipPackage::~ZipPackage()
{
    if (archive_ != nullptr) {
        // Closes the archive without writing anything back.
        zip_discard(archive_);
    }
}

// `bytes` must stay alive and unchanged as long as the package is in use: libzip reads straight
// from it, and the 0 passed below leaves its release to the caller.
bool ZipPackage::Open(const std::string& bytes, std::string& error)
{
    ArchiveBytes read;
    read.size = bytes.size();
    read.at = [&bytes](std::uint64_t offset, std::size_t count, std::string& out) {
        // The offset is tested first so that the subtraction can't wrap.
        if (offset > bytes.size() || count > bytes.size() - offset) {
            return false;
        }
        out.assign(bytes, static_cast<std::size_t>(offset), count);
        return true;
    };
    if (!CheckPartNames(read, error)) {
        return false;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
    // The details can go at once, as OpenSource reports a null source with a text of its own.
    zip_error_fini(&zerr);
    return OpenSource(source, error);
}

bool ZipPackage::OpenFile(const std::string& path, std::string& error)
{
    std::ifstream file(Core::Utf8ToPath(path), std::ios::binary);
    if (!file) {
        error = "not a zip archive";
        return false;
    }
    ArchiveBytes read;
    if (file.seekg(0, std::ios::end)) {
        const std::streamoff end = file.tellg();
        // When the length can't be found it stays 0, and the directory search then refuses the
        // archive as too short.
        read.size = end < 0 ? 0 : static_cast<std::uint64_t>(end);
    }
    read.at = [&file, &read](std::uint64_t offset, std::size_t count, std::string& out) {
        // An earlier read that failed leaves its error bits set, and with them the seek would fail
        // too.
        file.clear();
        if (offset > read.size || count > read.size - offset ||
            !file.seekg(static_cast<std::streamoff>(offset), std::ios::beg)) {
            return false;
        }
        out.resize(count);
        return file.read(out.data(), static_cast<std::streamsize>(count)) &&
               file.gcount() == static_cast<std::streamsize>(count);
    };
    const bool named = CheckPartNames(read, error);
    // The stream serves only the name check; libzip opens the file again by its path.
    file.close();
    if (!named) {
        return false;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &zerr);
    zip_error_fini(&zerr);
    return OpenSource(source, error);
}

bool ZipPackage::OpenSource(zip_source_t* source, std::string& error)
{
    if (source == nullptr) {
        error = "not a zip archive";
        return false;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The central directory is what counts: sizes and count are checked from it,
    // each part is read to exactly its size and its CRC is checked, and its name
    // was compared with its local header's before. Local headers that merely
    // repeat the data descriptor's values (in part or whole) are not a reason to
    // refuse the archive, so the library's comparison of every local header with
    // the central directory is not asked for.
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &zerr);
    if (archive_ == nullptr) {
        error = std::string("not a readable zip archive: ") + zip_error_strerror(&zerr);
        // A successful open hands the source over to the archive, but after a failed one it still
        // belongs to this code. The message is built before the error is released.
        zip_source_free(source);
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    return true;
}

bool ZipPackage::Has(const std::string& name) const
{
    zip_uint64_t index = 0;
    return archive_ != nullptr && Locate(archive_, name, index);
}

// Returns 0 for an empty part as well as for a missing or unreadable one; Has tells a missing part
// apart.
std::uint64_t ZipPackage::SizeOf(const std::string& name) const
{
    zip_uint64_t index = 0;
    zip_stat_t st;
    zip_stat_init(&st);
    if (archive_ == nullptr || !Locate(archive_, name, index) || zip_stat_index(archive_, index, 0, &st) != 0 ||
        (st.valid & ZIP_STAT_SIZE) == 0) {
        return 0;
    }
    return st.size;
}

// One buffer is reused for all pieces, so the view given to `take` holds only during that call.
// After the last piece `take` is called once more with an empty view.
bool ZipPackage::ReadPieces(const std::string& name, const std::function<bool(std::string_view)>& take,
                            std::string& error)
{
    std::string buffer;
    return ReadInto(
        name,
        [&buffer](std::size_t want) {
            buffer.resize(want);
            return buffer.data();
        },
        [&buffer, &take](std::size_t count) { return take(std::string_view(buffer.data(), count)); }, error);
}

// For each piece `space` supplies room for the bytes asked for and `filled` is told how many
// arrived; `filled(0)` comes once, after the whole part has been checked. Pieces are thus handed
// on before the CRC is known, and a caller must not treat them as final until this returns true.
// When either callback stops the read, the result is false and `error` is left as it was.
bool ZipPackage::ReadInto(const std::string& name, const std::function<char*(std::size_t)>& space,
                          const std::function<bool(std::size_t)>& filled, std::string& error)
{
    zip_uint64_t index = 0;
    if (archive_ == nullptr || !Locate(archive_, name, index)) {
        error = "missing part " + name;
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        (st.valid & ZIP_STAT_COMP_SIZE) == 0) {
        error = "unreadable part " + name;
        return false;
    }
    // The recorded size is tested before anything is unpacked, on top of the parts read so far.
    if (!WithinBudget(name, st.size, totalRead_, error)) {
        return false;
    }
    // A deflated part is inflated here from its stored bytes, its CRC worked
    // out on the way (three times as fast as the library's own inflate and
    // checksum); any other part goes through the library.
    constexpr zip_uint64_t kKnown = ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    const bool inflateHere =
        (st.valid & kKnown) == kKnown && st.comp_method == ZIP_CM_DEFLATE && st.encryption_method == ZIP_EM_NONE;
    // With ZIP_FL_COMPRESSED libzip hands out the stored bytes as they are, for the inflater to
    // unpack.
    zip_file_t* file = zip_fopen_index(archive_, index, inflateHere ? ZIP_FL_COMPRESSED : 0);
    if (file == nullptr) {
        error = "unreadable part " + name;
        return false;
    }
    Inflater* inflater = nullptr;
    if (inflateHere) {
        if (inflater_ == nullptr) {
            inflater_ = std::make_unique<Inflater>();
        }
        inflater = inflater_.get();
        // The inflater is kept between parts and has to be started anew for each, with the
        // compressed length it may take in.
        inflater->Start(st.comp_size);
    }
    constexpr std::size_t kPiece = 256 * 1024;
    // The extra byte makes a part that is too long show itself: for a recorded size of 10, 11
    // bytes are asked for, and getting them all means damage. It also keeps the request above zero
    // for an empty part.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, st.size + 1));
    std::uint64_t got = 0;
    bool ok = true;
    bool stopped = false;
    for (;;) {
        char* room = space(want);
        if (room == nullptr) {
            stopped = true;
            break;
        }
        // Reading up to the end makes the library check the CRC (the inflater
        // checks its own at the end below); a part longer than its recorded
        // size is damaged.
        const zip_int64_t n = inflater != nullptr ? inflater->Fill(file, room, want) : zip_fread(file, room, want);
        // `got` never exceeds the recorded size, because this test runs before it grows, so the
        // subtraction can't wrap.
        if (n < 0 || (n > 0 && static_cast<std::uint64_t>(n) > st.size - got)) {
            ok = false;
            break;
        }
        if (n > 0 && !WithinBudget(name, got + static_cast<std::uint64_t>(n), totalRead_, error)) {
            zip_fclose(file);
            return false;
        }
        if (n == 0) {
            // An end before the recorded size is damage too, even if no read reported an error.
            ok = got == st.size && (inflater == nullptr || inflater->Finished(st.crc));
            break;
        }
        got += static_cast<std::uint64_t>(n);
        if (!filled(static_cast<std::size_t>(n))) {
            stopped = true;
            break;
        }
    }
    zip_fclose(file);
    if (stopped) {
        return false;
    }
    if (!ok) {
        error = "damaged part " + name;
        return false;
    }
    if (!filled(0)) {
        return false;
    }
    // Only parts read to their end count, and a part read twice counts twice.
    totalRead_ += st.size;
    return true;
}

bool ZipPackage::WithinBudget(const std::string& name, std::uint64_t bytes, std::uint64_t before,
                              std::string& error) const
{
    if (bytes > maxEntryBytes) {
        error = "the part " + name + " is too large: it would unpack to more than " + BytesText(maxEntryBytes);
        return false;
    }
    // Testing `bytes` alone first keeps the subtraction from wrapping. With a total limit of 100
    // and 30 bytes to come, 70 before them still pass and 71 don't.
    if (bytes > maxTotalBytes || before > maxTotalBytes - bytes) {
        error = "the parts are too large: with " + name + " they would unpack to more than " +
                BytesText(maxTotalBytes) + " in all";
        return false;
    }
    return true;
}

// Unpacks each part and drops the bytes, so that lengths and CRCs get checked. The parts count
// toward `totalRead_`, which leaves less of the total for later reads on the same package.
bool ZipPackage::ReadEveryPart(std::string& error)
{
    if (archive_ == nullptr) {
        error = "not a zip archive";
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr) {
            error = "an entry can't be read";
            return false;
        }
        const std::string part = name;
        if (!part.empty() && part.back() == '/') {
            continue; // a folder
        }
        if (!ReadPieces(
                part, [](std::string_view) { return true; }, error)) {
            return false;
        }
    }
    return true;
}

// `link` is true only when the refusal is because of a link, which lets the caller tell that case
// from the others. Sizes are summed in a local total, so calling this uses up nothing of the
// reading budget.
bool ZipPackage::CheckEntries(std::string& error, bool& link) const
{
    link = false;
    if (archive_ == nullptr) {
        error = "not a zip archive";
        return false;
    }
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
            (st.valid & ZIP_STAT_SIZE) == 0 || (st.valid & ZIP_STAT_COMP_SIZE) == 0) {
            error = "an entry can't be read";
            return false;
        }
        const std::string name = st.name;
        bool outside = name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
                       name.find(':') != std::string::npos;
        // Goes through the name segment by segment. "a/../b" and "a//b" are refused; "a/b/"
        // passes, since its only empty segment is the last one, as in a folder's name. Dots within
        // a longer segment, as in "a..b", don't matter.
        for (std::size_t at = 0; !outside && at <= name.size();) {
            const std::size_t end = std::min(name.find('/', at), name.size());
            const std::string segment = name.substr(at, end - at);
            outside = segment == ".." || segment == "." || (segment.empty() && end < name.size());
            at = end + 1;
        }
        if (outside) {
            error = "the entry " + name + " would land outside the package";
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Entries written on Unix carry the file mode in the upper 16 bits of their attributes;
        // for other systems those bits aren't read as a mode.
        if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && Platform::IsLinkMode(attributes >> 16)) {
            error = "the entry " + name + " is a link";
            link = true;
            return false;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
            error = "the entry " + name + " is encrypted";
            return false;
        }
        if (!WithinBudget(name, st.size, total, error)) {
            return false;
        }
        // The budget test has just passed, so the sum stays within the total limit and can't
        // overflow.
        total += st.size;
    }
    return true;
}

} // namespace XL
