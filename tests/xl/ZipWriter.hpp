#pragma once
// Test helper: a zip archive of the given parts, as bytes (libzip).
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace XlTest {

using Parts = std::vector<std::pair<std::string, std::string>>;

inline std::string MakeZip(const Parts& parts, bool store = false)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("xl-test-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + ".zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : parts) {
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        const auto index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        if (store && index >= 0) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    zip_close(archive);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

constexpr const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

inline std::string Rels(const std::string& body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           body + "</Relationships>";
}

inline std::string Rel(const std::string& id, const std::string& kind, const std::string& target)
{
    return R"(<Relationship Id=")" + id +
           R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" + kind + R"(" Target=")" +
           target + R"("/>)";
}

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

// A one-sheet book with the given sheet data, shared strings and styles.
inline std::string OneSheetBook(const std::string& data, const std::string& sst = "", const std::string& styles = "")
{
    std::string rels = Rel("rId1", "worksheet", "worksheets/sheet1.xml");
    Parts parts = {{"_rels/.rels", kRootRels},
                   {"xl/workbook.xml", Workbook(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)")},
                   {"xl/worksheets/sheet1.xml", Worksheet(data)}};
    if (!sst.empty()) {
        rels += Rel("rId2", "sharedStrings", "sharedStrings.xml");
        parts.emplace_back("xl/sharedStrings.xml",
                           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sst +
                               "</sst>");
    }
    if (!styles.empty()) {
        rels += Rel("rId3", "styles", "styles.xml");
        parts.emplace_back("xl/styles.xml",
                           R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                               styles + "</styleSheet>");
    }
    parts.emplace_back("xl/_rels/workbook.xml.rels", Rels(rels));
    return MakeZip(parts);
}

} // namespace XlTest
