#pragma once
// Fills a Book from the parts of an .xlsx package: relationships, workbook,
// styles, shared strings and the sheets.
#include "xl/Book.hpp"
#include "xl/ZipPackage.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace XL {

// The part a relationship target names, seen from the part `source`: absolute
// targets start at the package root; "." and ".." steps are resolved.
std::string ResolvePartTarget(std::string_view source, std::string_view target);

// The serial (1900 or 1904 system) of an ISO 8601 date or date-time text; false
// when the text is not one.
bool IsoDateToSerial(std::string_view text, bool date1904, double& serial);

// A cell reference such as "AB12" as zero-based row and column; false when it is
// not one or lies outside the sheet's 1048576 rows and 16384 columns. A
// reference of letters only gives the column and leaves the row.
bool ParseCellReference(std::string_view ref, std::int32_t& row, std::int32_t& col);

class BookLoader {
public:
    BookLoader(Book& book, ZipPackage& package) : book_(book), package_(package) {}
    bool Run();

private:
    // Parses a part into `handler`. With `rewind`, the plain-XML scanner reads
    // it first; when the part is not plain, `rewind` undoes what the handler
    // built and expat reads the part again.
    bool ParsePart(const std::string& name, class XmlHandler& handler, const std::function<void()>& rewind = {});
    bool LoadSheet(Sheet& sheet, const std::string& part, std::int32_t index, const std::vector<std::string>& names);

    Book& book_;
    ZipPackage& package_;
    std::uint64_t cells_ = 0;
};

} // namespace XL
