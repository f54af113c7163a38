/*
 * Turns the element and text events of a worksheet into cells of sheet_. Start fixes the position,
 * value type and style at each cell's opening, Text gathers its characters, and the closing tag
 * runs Finish, which converts and places the cell. Position is carried from event to event in row_
 * and col_, zero-based, so rows and cells without a reference follow on from the one before. A
 * failure shows as a message in abort. When choose is set, it is asked about the columns once the
 * first row is over, and cells it turns down are counted but not stored.
 */
#include "xl/SheetLoader.hpp"

#include "core/Text.hpp"
#include "xl/CellValues.hpp"

#include <algorithm>

namespace XL {

void SheetLoader::Start(std::string_view local, const std::vector<XmlAttribute>& a)
{
    if (local == "sheetData") {
        inData_ = true;
        return;
    }
    if (!inData_) {
        return;
    }
    if (local == "row") {
        std::int64_t r = 0;
        const auto* ref = FindAttribute(a, "r");
        if (ref != nullptr && ParseInt(*ref, r)) {
            if (r < 1 || r > kMaxRows) {
                abort = "row number out of range";
                return;
            }
            // Zero-based from here on: r="5" gives row_ 4, and a next row without a number gets 5.
            row_ = static_cast<std::int32_t>(r - 1);
        } else {
            ++row_;
        }
        // One before the first column, so a cell without a reference lands in column 0.
        col_ = -1;
    } else if (local == "c") {
        inCell_ = true;
        value_.clear();
        inlineText_.Clear();
        inValue_ = inInline_ = false;
        type_ = ValueType::Number;
        style_ = -1;
        if (row_ < 0) {
            row_ = 0;
        }
        // The first r, t and s (of any prefix), in one pass over the few attributes.
        const std::string_view* ref = nullptr;
        const std::string_view* t = nullptr;
        const std::string_view* s = nullptr;
        for (const XmlAttribute& attribute : a) {
            if (attribute.local.size() != 1) {
                continue;
            }
            const std::string_view** slot = attribute.local[0] == 'r'   ? &ref
                                            : attribute.local[0] == 't' ? &t
                                            : attribute.local[0] == 's' ? &s
                                                                        : nullptr;
            if (slot != nullptr && *slot == nullptr) {
                *slot = &attribute.value;
            }
        }
        // Where the cell goes without a reference: after a cell in column 2, column 3 of the same
        // row. A reference decides the row too, whatever the enclosing row element said.
        std::int32_t cellRow = row_;
        std::int32_t cellCol = col_ + 1;
        if (ref != nullptr) {
            if (!ParseCellReference(*ref, cellRow, cellCol)) {
                abort = "bad cell reference";
                return;
            }
        }
        if (cellCol >= kMaxCols) {
            abort = "column out of range";
            return;
        }
        row_ = cellRow;
        col_ = cellCol;
        // Needs row_ and col_ set first, since Finish widens the sheet's extent from them even for
        // a cell left out. While skipped_ is set, Text drops the cell's characters.
        skipped_ = LeftOut(cellRow, cellCol);
        if (skipped_) {
            return; // its kind and format don't matter
        }
        if (t != nullptr) {
            type_ = TypeOf(*t);
        }
        if (s != nullptr) {
            std::int64_t v = 0;
            // A style that is negative, too large or not a number leaves -1 in place.
            if (ParseInt(*s, v) && v >= 0 && v < 0x7FFFFFFF) {
                style_ = static_cast<std::int32_t>(v);
            }
        }
    } else if (inCell_ && local == "v") {
        inValue_ = true;
    } else if (inCell_ && local == "is") {
        inInline_ = true;
    } else if (inInline_) {
        inlineText_.Start(local);
    }
}

void SheetLoader::End(std::string_view local)
{
    if (local == "sheetData") {
        inData_ = false;
    } else if (local == "c" && inCell_) {
        inCell_ = false;
        Finish();
    } else if (local == "v") {
        inValue_ = false;
    } else if (local == "is") {
        inInline_ = false;
    } else if (inInline_) {
        inlineText_.End(local);
    }
}

void SheetLoader::Text(std::string_view text)
{
    if (skipped_) {
        return;
    } else if (inValue_) {
        // Appended, as one value may come in several calls: PlainXmlScanner hands over "a&amp;b"
        // as "a", "&" and "b".
        value_.append(text);
    } else if (inInline_) {
        inlineText_.Text(text);
    }
}

void SheetLoader::Rewind()
{
    abort.clear();
    chosen_ = skipped_ = false;
    keep_.reset();
    sheet_.columnsLeftOut_ = sheet_.choiceMissed_ = false;
    inData_ = inCell_ = inValue_ = inInline_ = false;
    row_ = col_ = style_ = -1;
    type_ = ValueType::Number;
    value_.clear();
    inlineText_ = RichTextCollector{};
}

// Row 0 is kept whole. The first cell of a later row triggers the choice, made at most once until
// Rewind, and keep_ then answers for the cells that follow. Without a keep_ nothing is left out.
bool SheetLoader::LeftOut(std::int32_t row, std::int32_t col)
{
    if (!choose) {
        return false;
    }
    if (row == 0) {
        // chosen_ stays set, so choose is not asked again, and cells already left out stay out.
        if (chosen_ && keep_) {
            sheet_.choiceMissed_ = true; // the first row came late: keep the rest whole
            keep_.reset();
        }
        return false;
    }
    if (!chosen_) {
        chosen_ = true;
        // The first row's cells, indexed as a finished sheet's, for the choice.
        const bool firstRowOnly = !sheet_.unordered_ && sheet_.rowStart_.size() == 1;
        if (firstRowOnly) {
            // A closing entry marks where the first row's cells end, 3 after three cells. It goes
            // again after the call, because the sheet is still being filled.
            sheet_.rowStart_.push_back(static_cast<std::uint32_t>(sheet_.cells_.size()));
            keep_ = choose(sheet_);
            sheet_.rowStart_.pop_back();
        }
    }
    // Columns past the end of keep_ are out as well: with {true, false}, column 0 stays and
    // columns 1, 2 and on go.
    const bool out =
        keep_ && (static_cast<std::size_t>(col) >= keep_->size() || !(*keep_)[static_cast<std::size_t>(col)]);
    sheet_.columnsLeftOut_ = sheet_.columnsLeftOut_ || out;
    return out;
}

SheetLoader::ValueType SheetLoader::TypeOf(std::string_view t)
{
    if (t == "s") {
        return ValueType::Shared;
    }
    if (t == "inlineStr") {
        return ValueType::Inline;
    }
    if (t == "str") {
        return ValueType::Formula;
    }
    if (t == "b") {
        return ValueType::Boolean;
    }
    if (t == "e") {
        return ValueType::Error;
    }
    // An absent or unknown type reads as a number.
    return t == "d" ? ValueType::Date : ValueType::Number;
}

// On failure it sets abort and still returns an index, which Finish stores without a check of its
// own.
std::uint32_t SheetLoader::Pool(std::string_view text)
{
    std::uint32_t index = 0;
    if (!book_.strings_.Add(DecodeEscapes(text, decoded_), book_.limits_.maxStrings, book_.limits_.maxStringBytes,
                            index)) {
        abort = "too many strings, or too much text in them";
    }
    return index;
}

void SheetLoader::Finish()
{
    // Counted before the skipped_ test, so cells left out use up the limit too. With a limit of
    // 100, the 101st aborts.
    if (++cells_ > maxCells_) {
        abort = "too many cells";
        return;
    }
    if (skipped_) {
        skipped_ = false;
        // One past the zero-based position: a cell at row_ 4, col_ 2 makes these at least 5 and 3.
        sheet_.lastRow_ = std::max(sheet_.lastRow_, row_ + 1);
        sheet_.lastCol_ = std::max(sheet_.lastCol_, col_ + 1);
        return;
    }
    Cell cell;
    cell.style = style_;
    const bool hasValue = !value_.empty();
    if (type_ == ValueType::Shared) {
        std::int64_t index = 0;
        // With 10 shared strings, index 9 is taken and 10 becomes an Error cell; no value at all
        // gives a Blank.
        if (hasValue && ParseInt(value_, index) && index >= 0 &&
            static_cast<std::uint64_t>(index) < book_.sharedCount_) {
            cell.type = CellType::String;
            cell.text = static_cast<std::uint32_t>(index);
        } else {
            cell.type = hasValue ? CellType::Error : CellType::Blank;
        }
    } else if (type_ == ValueType::Inline) {
        cell.type = CellType::String;
        cell.text = Pool(inlineText_.text);
    } else if (type_ == ValueType::Formula) {
        // An empty result stays a String cell, where the shared, boolean, date and number types
        // give a Blank.
        cell.type = CellType::String;
        cell.text = Pool(value_);
    } else if (type_ == ValueType::Boolean) {
        const auto v = Core::TrimSpaceView(value_);
        if (v == "1" || v == "true") {
            cell.type = CellType::Boolean;
            cell.number = 1.0;
        } else if (v == "0" || v == "false") {
            cell.type = CellType::Boolean;
        } else {
            // hasValue looks at the untrimmed text, so a value of spaces alone is an Error, not a
            // Blank.
            cell.type = hasValue ? CellType::Error : CellType::Blank;
        }
    } else if (type_ == ValueType::Error) {
        cell.type = CellType::Error;
    } else if (type_ == ValueType::Date) {
        if (!hasValue) {
            cell.type = CellType::Blank;
        } else if (IsoDateToSerial(Core::TrimSpaceView(value_), book_.date1904_, cell.number)) {
            cell.type = CellType::Number;
        } else {
            cell.type = CellType::Error;
        }
    } else {
        if (!hasValue) {
            cell.type = CellType::Blank;
        } else if (ParseDouble(value_, cell.number)) {
            cell.type = CellType::Number;
        } else {
            cell.type = CellType::Error;
        }
    }
    cell.col = static_cast<std::uint16_t>(col_);
    sheet_.PlaceCell(row_, cell);
    sheet_.lastRow_ = std::max(sheet_.lastRow_, row_ + 1);
    sheet_.lastCol_ = std::max(sheet_.lastCol_, col_ + 1);
}

} // namespace XL
