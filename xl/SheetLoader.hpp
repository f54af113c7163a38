#pragma once
// The handler that reads one sheet part's cells into a Sheet.
#include "xl/Book.hpp"
#include "xl/RichTextCollector.hpp"
#include "xl/XmlReader.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace XL {

// The sheet's cells into the Sheet; strings of inline and formula-string cells
// go to the book's pool.
class SheetLoader : public XmlHandler {
public:
    SheetLoader(Book& book, Sheet& sheet, std::uint64_t& cells, std::uint64_t maxCells)
        : book_(book), sheet_(sheet), cells_(cells), maxCells_(maxCells)
    {}

    void Start(std::string_view local, const std::vector<XmlAttribute>& a) override;
    void End(std::string_view local) override;
    void Text(std::string_view text) override;

    // Back to the state before the sheet's first element.
    void Rewind();

    // The book's column choice for this sheet, made at the first cell below
    // the first row.
    std::function<std::optional<std::vector<bool>>(const Sheet&)> choose;

private:
    // A cell's t attribute; any other text reads as a number, as "n" does.
    enum class ValueType : std::uint8_t { Number, Shared, Inline, Formula, Boolean, Error, Date };
    static ValueType TypeOf(std::string_view t);
    // The text, its escapes decoded, into the book's pool; its index there.
    std::uint32_t Pool(std::string_view text);
    // The cell just closed into the sheet.
    void Finish();
    // Whether the cell at (row, col) is left out by the column choice, which
    // is made at the first cell below the first row.
    bool LeftOut(std::int32_t row, std::int32_t col);

    Book& book_;
    Sheet& sheet_;
    std::uint64_t& cells_;
    std::uint64_t maxCells_;
    bool inData_ = false;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    std::int32_t row_ = -1;
    std::int32_t col_ = -1;
    std::int32_t style_ = -1;
    ValueType type_ = ValueType::Number;
    std::string value_;
    RichTextCollector inlineText_;
    std::string decoded_;  // a text with escapes, decoded for the pool
    bool chosen_ = false;  // the column choice was made
    bool skipped_ = false; // the cell being read is left out
    std::optional<std::vector<bool>> keep_;
};

} // namespace XL
