/*
 * Builds small Office Open XML packages in memory as lists of zip entries, writes them with
 * libzip, and adds helpers to read archives, walk folders and run shell commands. TemplateEntries
 * only returns the parts of a Word file, so a caller can alter or extend them before passing them
 * to WriteZip, while WriteWorkbook builds its parts and writes them in one call. The parts of a
 * package refer to each other by part name and relationship id, so a rename in one string has to
 * be carried through the others. An archive that cannot be opened shows up as false or an empty
 * map, not as an exception.
 */
#pragma once
// Word packages and workbooks made for the tests and the benchmarks (with
// libzip, hostile ones too), and small helpers for outside readers.
#include <zip.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace DocTest {

namespace fs = std::filesystem;

// One archive member. The field order matters: the package builders fill entries as {name, data}
// and leave both flags at false.
struct Entry {
    std::string name;
    std::string data;
    bool link = false; // a Unix symbolic link entry whose target is `data`
    // WriteZip tests this first and then ignores `data`.
    bool directory = false;
};

// Returns true only once the archive has been written out. A path that already exists is replaced,
// not added to, because of ZIP_TRUNCATE.
inline bool WriteZip(const fs::path& path, const std::vector<Entry>& entries)
{
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (z == nullptr)
        return false;
    for (const Entry& e : entries) {
        zip_int64_t index = -1;
        if (e.directory) {
            index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The source points into e.data without copying it, and the final 0 tells libzip not
            // to free it. libzip reads the bytes during zip_close, so `entries` must stay alive
            // and unchanged until then; the reference to the caller's vector ensures that.
            zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
            // With ZIP_FL_OVERWRITE a repeated file name replaces the earlier entry instead of
            // failing, so the last data wins. The directory branch has no such flag.
            index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        // Discarding drops all pending changes, so one rejected entry means nothing is written and
        // a file already at `path` keeps its contents.
        if (index < 0)
            return zip_discard(z), false;
        // For Unix entries the file mode sits in the upper 16 bits of the external attributes:
        // S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000. The cast comes before the shift because
        // that value does not fit a signed 32-bit int.
        if (e.link)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // The adds above only queue work; the compression and the file output happen here, so write
    // errors such as a full disk surface in this result.
    return zip_close(z) == 0;
}

// The entries of an archive: name -> bytes.
inline std::map<std::string, std::string> ReadZip(const fs::path& path)
{
    // Stays empty when the archive cannot be opened, which a caller cannot tell from an archive
    // without entries.
    std::map<std::string, std::string> out;
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (z == nullptr)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f != nullptr) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        // Keyed by the stored name, so of two entries with the same name the one with the higher
        // index remains.
        out[st.name] = data;
    }
    // The archive was opened read-only, so there is nothing to write back and discarding is enough
    // to release it.
    zip_discard(z);
    return out;
}

// Must match the namespace of the w: prefix used in Paragraphs and TemplateEntries, which binds it
// on each root element.
inline const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Each text becomes one paragraph with a single run. Texts go in as raw markup, so the caller must
// already have escaped & and <. xml:space="preserve" keeps leading and trailing blanks.
inline std::string Paragraphs(const std::vector<std::string>& texts)
{
    std::string body;
    for (const std::string& t : texts)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r></w:p>";
    return body;
}

// A template (main content type "template" when `dotx`) with the paragraphs
// in its body and one paragraph each in a header and a footer.
inline std::vector<Entry> TemplateEntries(const std::vector<std::string>& body, const std::string& header,
                                          const std::string& footer, bool dotx = true)
{
    // Only the declared content type changes, to wordprocessingml.template.main+xml or
    // wordprocessingml.document.main+xml; the part is called word/document.xml either way.
    const std::string main = dotx ? "template" : "document";
    // Begins with a blank because it is appended directly to the element name, as in "<w:document"
    // + ns.
    const std::string ns = std::string(" xmlns:w=\"") + kW +
                           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // A reader goes from _rels/.rels to word/document.xml, whose sectPr names rId1 and rId2;
    // word/_rels/document.xml.rels resolves these to header1.xml and footer1.xml, relative to
    // word/.
    return {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." +
             main +
             ".main+xml\"/><Override PartName=\"/word/header1.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/><Override "
             "PartName=\"/word/footer1.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>"},
        {"word/_rels/document.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
         "Target=\"header1.xml\"/><Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
         "Target=\"footer1.xml\"/></Relationships>"},
        {"word/document.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document" + ns + "><w:body>" +
             Paragraphs(body) +
             "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
             "<w:footerReference w:type=\"default\" r:id=\"rId2\"/></w:sectPr></w:body></w:document>"},
        {"word/header1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:hdr" + ns + ">" +
                                 Paragraphs({header}) + "</w:hdr>"},
        {"word/footer1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:ftr" + ns + ">" +
                                 Paragraphs({footer}) + "</w:ftr>"},
    };
}

// Every file under `folder`, relative names.
inline std::vector<std::string> FilesUnder(const fs::path& folder)
{
    // Subfolders are listed along with the files in them, in whatever order the file system
    // yields.
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads keep a missing folder from throwing: the list is then empty, and an
    // error midway ends the walk with the names gathered so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        files.push_back(it->path().lexically_relative(folder).string());
    return files;
}

// Relies on the shell's `command -v`, which exits with 0 only if the name resolves. The name is
// inserted unquoted, so pass a plain program name.
inline bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns the raw status of std::system, not the exit code: on Linux an exit code of 1 comes back
// as 256. Compare with 0 only.
inline int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// Makes one shell word of any string. Nothing can be escaped inside single quotes, so each '
// closes the quotes, adds an escaped one and reopens them: a'b becomes 'a'\''b', and an empty
// string becomes ''.
inline std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace DocTest

namespace DocTest {

// A workbook whose "Project Info" sheet has the field names in column A and
// one column per project: rows[0] is the header row ("Field Name", titles...).
inline bool WriteWorkbook(const fs::path& path, const std::vector<std::vector<std::string>>& rows)
{
    // & and < are the characters that would be read as markup in element text; a > can stand as it
    // is.
    auto escape = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else
                out += c;
        }
        return out;
    };
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    // Sheet rows count from 1, hence r + 1. Rows may differ in length, and an empty string still
    // gets a cell.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            std::string letters;
            // Column letters have no zero digit, so 1 is subtracted before each division, and the
            // last letter is found first, hence the insert at the front. c = 25 gives Z; c = 26
            // starts with n = 27, yields A, goes on with n = 1 and yields A again: AA.
            for (std::size_t n = c + 1; n > 0; n = (n - 1) / 26)
                letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
            const std::string ref = letters + std::to_string(r + 1);
            // Inline strings keep the text in the cell itself, so the package needs no shared
            // strings part. Numbers are stored as text too.
            sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + escape(rows[r][c]) + "</t></is></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // The sheet is found through rId1 in xl/workbook.xml, which the workbook's relationships
    // resolve to worksheets/sheet1.xml, relative to xl/.
    return WriteZip(
        path, {{"[Content_Types].xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
                "PartName=\"/xl/worksheets/sheet1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
               {"_rels/.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                "Target=\"xl/workbook.xml\"/></Relationships>"},
               {"xl/workbook.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
                "name=\"Project Info\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
               {"xl/_rels/workbook.xml.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
               {"xl/worksheets/sheet1.xml", sheet}});
}

} // namespace DocTest
