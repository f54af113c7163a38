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
