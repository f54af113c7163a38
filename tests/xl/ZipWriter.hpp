/*
 * Builds xlsx-shaped zip archives as byte strings for tests. The small XML helpers wrap caller
 * text in the fixed package markup, OneSheetBookParts puts their results together as a part list,
 * and OneSheetBook hands that list to MakeZip. MakeZip lets libzip write a temporary file and
 * reads it back, while MakeZipWithDescriptors lays out each byte itself so that the local headers
 * can take forms chosen by the caller. The XML helpers paste text in without escaping, so callers
 * pass finished markup.
 */
#pragma once
// Test helper: a zip archive of the given parts, as bytes (libzip).
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace XlTest {

using Parts = std::vector<std::pair<std::string, std::string>>;

// libzip writes to a path here, so the archive goes through a temporary file that is read back
// whole and then removed. With `store` set the entries are kept uncompressed; otherwise libzip
// picks its default method.
inline std::string MakeZip(const Parts& parts, bool store = false)
{
    // The process id keeps test programs running side by side apart, and the random number
    // separates calls within one process.
    const auto path = std::filesystem::temp_directory_path() /
                      ("xl-test-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + ".zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : parts) {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it only in
        // zip_close, so `parts` must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        // With the overwrite flag a repeated name replaces the earlier entry, so the last text
        // given for a name wins. The result is negative on failure, which is why it is checked
        // before the cast below.
        const auto index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        if (store && index >= 0) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    // Adding entries only queues them; the file is written here, so reading it back has to come
    // after this call.
    zip_close(archive);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

// What the local header of an entry with a data descriptor holds.
enum class LocalFields {
    Zeros, // the usual form: everything is in the descriptor
    All,   // sizes and CRC again
    Sizes, // both sizes, CRC 0 (the CRC is known only after the data)
    // The compressed size alone; the uncompressed size and the CRC are 0.
    CompressedSize,
};

// A zip archive of stored parts written the way packagers that stream write it:
// each entry has a data descriptor after its data, and its local header holds
// what `local` says.
inline std::string MakeZipWithDescriptors(const Parts& parts, LocalFields local)
{
    // The CRC-32 that zip uses, worked out bit by bit: it starts from all ones and ends with the
    // complement. Empty data gives 0, and "123456789" gives 0xCBF43926.
    auto crc32 = [](const std::string& data) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (char byte : data) {
            // Without the cast a byte such as 0xE9 could be sign-extended and flip the upper 24
            // bits too.
            crc ^= static_cast<unsigned char>(byte);
            for (int k = 0; k < 8; ++k) {
                // 0 - 1 wraps to all ones and 0 - 0 stays 0, so the polynomial is mixed in only
                // when the bit shifted out was set.
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        return ~crc;
    };
    // Zip numbers are little-endian whatever the host is: 0x1234 becomes the bytes 34 12.
    auto put16 = [](std::string& out, std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::string& out, std::uint32_t v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    };
    std::string out;
    // The central directory follows the last entry, so its records are gathered here while the
    // entries go to `out`.
    std::string central;
    for (const auto& [name, text] : parts) {
        const std::uint32_t crc = crc32(text);
        const auto size = static_cast<std::uint32_t>(text.size());
        // Taken before the header is written, because the central record must point at the
        // header's first byte. Offsets and sizes are 32 bits wide and the entry count 16, so the
        // archive has to stay within those limits.
        const auto offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);     // version needed
        put16(out, 0x0008); // sizes in a data descriptor
        put16(out, 0);      // stored
        put16(out, 0);
        put16(out, 0x21); // time and date
        // For a text of 5 bytes the three fields (CRC, compressed size, uncompressed size) are 0,
        // 0, 0 for Zeros; crc, 5, 5 for All; 0, 5, 5 for Sizes; and 0, 5, 0 for CompressedSize.
        put32(out, local == LocalFields::All ? crc : 0);
        put32(out, local != LocalFields::Zeros ? size : 0);
        put32(out, local == LocalFields::All || local == LocalFields::Sizes ? size : 0);
        put16(out, static_cast<std::uint32_t>(name.size()));
        put16(out, 0);
        out += name;
        out += text;
        // The data descriptor with its signature. Both sizes are the same because the data is
        // stored.
        put32(out, 0x08074b50);
        put32(out, crc);
        put32(out, size);
        put32(out, size);

        // The central record holds the true CRC and sizes whatever `local` says, so a reader that
        // goes by the directory sees the same entry in each form.
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0008);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += name;
    }
    // Must be read before `central` is appended. One part "a" with text "hi" takes 30 + 1 + 2 + 16
    // = 49 bytes, so the directory starts at 49; its record is 47 bytes and the end record 22, 118
    // in all.
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice: entries on this disk and entries in total, equal in an archive
    // of one piece.
    put16(out, static_cast<std::uint32_t>(parts.size()));
    put16(out, static_cast<std::uint32_t>(parts.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// The package's entry point: it leads a reader to xl/workbook.xml, so the workbook part must have
// that name.
constexpr const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

inline std::string Rels(const std::string& body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           body + "</Relationships>";
}

// `kind` is the last segment of the relationship type, such as "worksheet" or "styles". In the
// workbook's relationships `target` is relative to xl/.
inline std::string Rel(const std::string& id, const std::string& kind, const std::string& target)
{
    return R"(<Relationship Id=")" + id +
           R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" + kind + R"(" Target=")" +
           target + R"("/>)";
}

// `pr` goes in front of the sheets element, where the workbook's properties belong in the schema's
// order.
inline std::string Workbook(const std::string& sheets, const std::string& pr = "")
{
    return R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
           pr + "<sheets>" + sheets + "</sheets></workbook>";
}

inline std::string Worksheet(const std::string& data)
{
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + data +
           "</sheetData></worksheet>";
}

// The parts of a one-sheet book with the given sheet data, shared strings and styles.
inline Parts OneSheetBookParts(const std::string& data, const std::string& sst = "", const std::string& styles = "")
{
    // The id has to match the r:id of the sheet in the workbook part below, which is how the
    // sheet's file is found.
    std::string rels = Rel("rId1", "worksheet", "worksheets/sheet1.xml");
    Parts parts = {{"_rels/.rels", kRootRels},
                   {"xl/workbook.xml", Workbook(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)")},
                   {"xl/worksheets/sheet1.xml", Worksheet(data)}};
    // An empty string leaves out both the part and its relationship, so a book without shared
    // strings can be made too.
    if (!sst.empty()) {
        rels += Rel("rId2", "sharedStrings", "sharedStrings.xml");
        parts.emplace_back("xl/sharedStrings.xml",
                           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sst +
                               "</sst>");
    }
    if (!styles.empty()) {
        // The id stays rId3 even when there is no rId2; ids need only be unique, not consecutive.
        rels += Rel("rId3", "styles", "styles.xml");
        parts.emplace_back("xl/styles.xml",
                           R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                               styles + "</styleSheet>");
    }
    // Added last because `rels` grows with each optional part above.
    parts.emplace_back("xl/_rels/workbook.xml.rels", Rels(rels));
    return parts;
}

// A one-sheet book with the given sheet data, shared strings and styles.
inline std::string OneSheetBook(const std::string& data, const std::string& sst = "", const std::string& styles = "")
{
    return MakeZip(OneSheetBookParts(data, sst, styles));
}

} // namespace XlTest
