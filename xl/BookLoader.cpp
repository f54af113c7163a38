#include "xl/BookLoader.hpp"

#include "core/Text.hpp"
#include "xl/PlainXmlScanner.hpp"
#include "xl/XmlReader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

namespace XL {
namespace {

constexpr std::int32_t kMaxRows = 1048576;
constexpr std::int32_t kMaxCols = 16384;

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool ParseInt(std::string_view text, std::int64_t& out)
{
    text = Core::TrimSpaceView(text);
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// The power of ten of a decimal number's first significant digit (1 for "12.5",
// -400 for "1e-400"); false when the text has no significant digit.
bool DecimalMagnitude(std::string_view text, std::int64_t& magnitude)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    std::int64_t integerDigits = 0; // digits before the point
    std::int64_t firstNonZero = -1; // index among the integer digits
    std::int64_t fractionPlace = 0; // place of the current fraction digit: -1, -2...
    bool afterPoint = false;
    bool found = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        if (afterPoint) {
            --fractionPlace;
            if (c != '0' && !found) {
                found = true;
                magnitude = fractionPlace;
            }
        } else {
            if (c != '0' && firstNonZero < 0) {
                firstNonZero = integerDigits;
            }
            ++integerDigits;
        }
    }
    if (firstNonZero >= 0) {
        magnitude = integerDigits - 1 - firstNonZero;
        found = true;
    }
    if (!found) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::string_view rest = text.substr(i + 1);
        if (!rest.empty() && rest.front() == '+') {
            rest.remove_prefix(1);
        }
        std::int64_t exponent = 0;
        const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
        if (r.ec == std::errc::result_out_of_range) {
            exponent = !rest.empty() && rest.front() == '-' ? -100000 : 100000;
        }
        magnitude += exponent;
    }
    return true;
}

bool ParseDouble(std::string_view text, double& out)
{
    text = Core::TrimSpaceView(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    if (result.ec == std::errc::result_out_of_range && result.ptr == end) {
        // Too small to be held ("1e-400"), it reads as 0, as a spreadsheet shows it;
        // too large stays unreadable.
        std::int64_t magnitude = 0;
        if (DecimalMagnitude(text, magnitude) && magnitude < 0) {
            out = 0.0;
            return true;
        }
        return false;
    }
    return result.ec == std::errc() && result.ptr == end && !text.empty() && std::isfinite(out);
}

bool IsTrue(std::string_view value)
{
    value = Core::TrimSpaceView(value);
    return value == "1" || value == "true";
}

// The rels part of `part`: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelsPartOf(std::string_view part)
{
    const auto slash = part.rfind('/');
    if (slash == std::string_view::npos) {
        return "_rels/" + std::string(part) + ".rels";
    }
    return std::string(part.substr(0, slash + 1)) + "_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

struct Relationship {
    std::string type;
    std::string target;
    bool external = false;
};

class RelsHandler : public XmlHandler {
public:
    std::map<std::string, Relationship> byId;
    std::vector<Relationship> inOrder;
    void Start(std::string_view local, const std::vector<XmlAttribute>& a) override
    {
        if (local != "Relationship") {
            return;
        }
        Relationship rel;
        const auto* id = FindAttribute(a, "Id");
        const auto* type = FindAttribute(a, "Type");
        const auto* target = FindAttribute(a, "Target");
        const auto* mode = FindAttribute(a, "TargetMode");
        if (type == nullptr || target == nullptr) {
            return;
        }
        rel.type = std::string(*type);
        rel.target = std::string(*target);
        rel.external = mode != nullptr && *mode == "External";
        if (id != nullptr) {
            byId.emplace(std::string(*id), rel);
        }
        inOrder.push_back(rel);
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}
};

struct SheetEntry {
    std::string name;
    std::string relId;
};

class WorkbookHandler : public XmlHandler {
public:
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    void Start(std::string_view local, const std::vector<XmlAttribute>& a) override
    {
        if (local == "workbookPr") {
            if (const auto* v = FindAttribute(a, "date1904")) {
                date1904 = IsTrue(*v);
            }
        } else if (local == "sheet") {
            SheetEntry entry;
            if (const auto* name = FindAttribute(a, "name")) {
                entry.name = std::string(*name);
            }
            if (const auto* id = FindAttribute(a, "id", true)) {
                entry.relId = std::string(*id);
            }
            sheets.push_back(std::move(entry));
        }
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}
};

// numFmts directly under the style sheet, and the number-format id of each xf in
// cellXfs; numFmt elements inside dxfs and the xfs of cellStyleXfs are not the
// cells' formats.
class StylesHandler : public XmlHandler {
public:
    std::vector<std::pair<std::int32_t, std::string>> numFmts;
    std::vector<std::int32_t> xfNumFmt;
    void Start(std::string_view local, const std::vector<XmlAttribute>& a) override
    {
        path_.emplace_back(local);
        if (path_.size() == 3 && local == "numFmt" && path_[1] == "numFmts") {
            const auto* id = FindAttribute(a, "numFmtId");
            const auto* code = FindAttribute(a, "formatCode");
            std::int64_t value = 0;
            if (id != nullptr && code != nullptr && ParseInt(*id, value) && value >= 0 && value < 0x7FFFFFFF) {
                numFmts.emplace_back(static_cast<std::int32_t>(value), std::string(*code));
            }
        } else if (path_.size() == 3 && local == "xf" && path_[1] == "cellXfs") {
            std::int64_t value = 0;
            const auto* id = FindAttribute(a, "numFmtId");
            if (id == nullptr || !ParseInt(*id, value) || value < 0 || value >= 0x7FFFFFFF) {
                value = 0;
            }
            xfNumFmt.push_back(static_cast<std::int32_t>(value));
        }
    }
    void End(std::string_view) override
    {
        if (!path_.empty()) {
            path_.pop_back();
        }
    }
    void Text(std::string_view) override {}

private:
    std::vector<std::string> path_;
};

// Text of <t> elements of one string item (<si> or <is>), phonetic runs skipped.
struct RichTextCollector {
    std::int32_t phonetic = 0; // depth inside rPh
    bool inT = false;
    std::string text;
    void Start(std::string_view local)
    {
        if (local == "rPh") {
            ++phonetic;
        } else if (local == "t" && phonetic == 0) {
            inT = true;
        }
    }
    void End(std::string_view local)
    {
        if (local == "rPh" && phonetic > 0) {
            --phonetic;
        } else if (local == "t") {
            inT = false;
        }
    }
    void Text(std::string_view piece)
    {
        if (inT) {
            text.append(piece);
        }
    }
};

class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(StringPool& pool, const Limits& limits) : pool_(pool), limits_(limits) {}
    void Start(std::string_view local, const std::vector<XmlAttribute>&) override
    {
        if (local == "si") {
            inItem_ = true;
            item_ = RichTextCollector{};
        } else if (inItem_) {
            item_.Start(local);
        }
    }
    void End(std::string_view local) override
    {
        if (local == "si" && inItem_) {
            std::uint32_t index = 0;
            if (!pool_.Add(DecodeEscapes(item_.text), limits_.maxStrings, limits_.maxStringBytes, index)) {
                abort = "too many shared strings, or too much text in them";
            }
            inItem_ = false;
        } else if (inItem_) {
            item_.End(local);
        }
    }
    void Text(std::string_view text) override
    {
        if (inItem_) {
            item_.Text(text);
        }
    }

    void Rewind()
    {
        abort.clear();
        inItem_ = false;
        item_ = RichTextCollector{};
    }

private:
    StringPool& pool_;
    const Limits& limits_;
    bool inItem_ = false;
    RichTextCollector item_;
};

} // namespace

// The sheet's cells into the Sheet; strings of inline and formula-string cells
// go to the book's pool.
class SheetLoader : public XmlHandler {
public:
    SheetLoader(Book& book, Sheet& sheet, std::uint64_t& cells, std::uint64_t maxCells)
        : book_(book), sheet_(sheet), cells_(cells), maxCells_(maxCells)
    {}

    // The book's column choice for this sheet, made at the first cell below
    // the first row.
    std::function<std::optional<std::vector<bool>>(const Sheet&)> choose;

    void Start(std::string_view local, const std::vector<XmlAttribute>& a) override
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
                row_ = static_cast<std::int32_t>(r - 1);
            } else {
                ++row_;
            }
            col_ = -1;
        } else if (local == "c") {
            inCell_ = true;
            value_.clear();
            inlineText_.phonetic = 0;
            inlineText_.inT = false;
            inlineText_.text.clear();
            inValue_ = inInline_ = false;
            type_ = ValueType::Number;
            style_ = -1;
            if (row_ < 0) {
                row_ = 0;
            }
            std::int32_t cellRow = row_;
            std::int32_t cellCol = col_ + 1;
            if (const auto* ref = FindAttribute(a, "r")) {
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
            skipped_ = LeftOut(cellRow, cellCol);
            if (skipped_) {
                return; // its kind and format don't matter
            }
            if (const auto* t = FindAttribute(a, "t")) {
                type_ = TypeOf(*t);
            }
            if (const auto* s = FindAttribute(a, "s")) {
                std::int64_t v = 0;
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

    void End(std::string_view local) override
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

    void Text(std::string_view text) override
    {
        if (skipped_) {
            return;
        } else if (inValue_) {
            value_.append(text);
        } else if (inInline_) {
            inlineText_.Text(text);
        }
    }

    // Back to the state before the sheet's first element.
    void Rewind()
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

private:
    // A cell's t attribute; any other text reads as a number, as "n" does.
    enum class ValueType : std::uint8_t { Number, Shared, Inline, Formula, Boolean, Error, Date };
    static ValueType TypeOf(std::string_view t)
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
        return t == "d" ? ValueType::Date : ValueType::Number;
    }

    // Whether the cell at (row, col) is left out by the column choice, which
    // is made at the first cell below the first row.
    bool LeftOut(std::int32_t row, std::int32_t col)
    {
        if (!choose) {
            return false;
        }
        if (row == 0) {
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
                sheet_.rowStart_.push_back(static_cast<std::uint32_t>(sheet_.cells_.size()));
                keep_ = choose(sheet_);
                sheet_.rowStart_.pop_back();
            }
        }
        const bool out = keep_ && (static_cast<std::size_t>(col) >= keep_->size() || !(*keep_)[col]);
        sheet_.columnsLeftOut_ = sheet_.columnsLeftOut_ || out;
        return out;
    }

    std::uint32_t Pool(const std::string& text)
    {
        std::uint32_t index = 0;
        if (!book_.strings_.Add(text, book_.limits_.maxStrings, book_.limits_.maxStringBytes, index)) {
            abort = "too many strings, or too much text in them";
        }
        return index;
    }

    void Finish()
    {
        if (++cells_ > maxCells_) {
            abort = "too many cells";
            return;
        }
        if (skipped_) {
            skipped_ = false;
            sheet_.lastRow_ = std::max(sheet_.lastRow_, row_ + 1);
            sheet_.lastCol_ = std::max(sheet_.lastCol_, col_ + 1);
            return;
        }
        Cell cell;
        cell.style = style_;
        const bool hasValue = !value_.empty();
        if (type_ == ValueType::Shared) {
            std::int64_t index = 0;
            if (hasValue && ParseInt(value_, index) && index >= 0 &&
                static_cast<std::uint64_t>(index) < book_.sharedCount_) {
                cell.type = CellType::String;
                cell.text = static_cast<std::uint32_t>(index);
            } else {
                cell.type = hasValue ? CellType::Error : CellType::Blank;
            }
        } else if (type_ == ValueType::Inline) {
            cell.type = CellType::String;
            cell.text = Pool(DecodeEscapes(inlineText_.text));
        } else if (type_ == ValueType::Formula) {
            cell.type = CellType::String;
            cell.text = Pool(DecodeEscapes(value_));
        } else if (type_ == ValueType::Boolean) {
            const auto v = Core::TrimSpaceView(value_);
            if (v == "1" || v == "true") {
                cell.type = CellType::Boolean;
                cell.number = 1.0;
            } else if (v == "0" || v == "false") {
                cell.type = CellType::Boolean;
            } else {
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
    bool chosen_ = false;  // the column choice was made
    bool skipped_ = false; // the cell being read is left out
    std::optional<std::vector<bool>> keep_;
};

bool ParseCellReference(std::string_view ref, std::int32_t& row, std::int32_t& col)
{
    ref = Core::TrimSpaceView(ref);
    std::size_t i = 0;
    std::int64_t c = 0;
    while (i < ref.size() && ref[i] == '$') {
        ++i;
    }
    const std::size_t lettersStart = i;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        const char upper = static_cast<char>(ref[i] & ~0x20);
        c = c * 26 + (upper - 'A' + 1);
        if (c > kMaxCols) {
            return false;
        }
        ++i;
    }
    if (i == lettersStart) {
        return false;
    }
    if (i < ref.size() && ref[i] == '$') {
        ++i;
    }
    if (i == ref.size()) {
        col = static_cast<std::int32_t>(c - 1);
        return true;
    }
    std::int64_t r = 0;
    if (!ParseInt(ref.substr(i), r) || r < 1 || r > kMaxRows || ref[i] == '-' || ref[i] == '+') {
        return false;
    }
    row = static_cast<std::int32_t>(r - 1);
    col = static_cast<std::int32_t>(c - 1);
    return true;
}

bool BookLoader::ParsePart(const std::string& name, XmlHandler& handler, const std::function<void()>& rewind)
{
    // The part is parsed as it is decompressed: no more than a piece of it is
    // held at a time.
    std::string error;
    if (rewind) {
        PlainXmlScanner plain(handler);
        const bool read = package_.ReadInto(
            name, [&plain](std::size_t want) { return plain.Space(want); },
            [&plain](std::size_t count) { return plain.Parse(count, count == 0); }, error);
        switch (plain.GetState()) {
        case PlainXmlScanner::State::Done: return true;
        case PlainXmlScanner::State::HandlerStop: book_.error_ = name + ": " + handler.abort; return false;
        case PlainXmlScanner::State::NotPlain: rewind(); break;
        case PlainXmlScanner::State::Going:
            if (!read) {
                book_.error_ = error; // the zip's fault
                return false;
            }
            rewind();
            break;
        }
    }
    XmlParser parser(handler);
    const bool read = package_.ReadInto(
        name, [&parser](std::size_t want) { return parser.Space(want); },
        [&parser](std::size_t count) { return parser.Parse(count, count == 0); }, error);
    if (!parser.Error().empty()) {
        book_.error_ = name + ": " + parser.Error();
        return false;
    }
    if (!read) {
        book_.error_ = error;
        return false;
    }
    return true;
}

bool BookLoader::LoadSheet(Sheet& sheet, const std::string& part, std::int32_t index,
                           const std::vector<std::string>& names)
{
    SheetLoader loader(book_, sheet, cells_, book_.limits_.maxCells);
    if (book_.columnChoice_) {
        loader.choose = [&](const Sheet& firstRow) { return book_.columnChoice_(index, names, firstRow); };
    }
    // Room for the cells the part can hold at most as written by the usual
    // programs (a number cell takes some 20 bytes), so that they are not moved
    // as they arrive; room not filled is never touched.
    const std::uint64_t room = std::min<std::uint64_t>(
        package_.SizeOf(part) / 16, book_.limits_.maxCells - std::min(cells_, book_.limits_.maxCells));
    sheet.cells_.reserve(static_cast<std::size_t>(room));
    const std::uint64_t cellsBefore = cells_;
    const std::size_t stringsBefore = book_.strings_.Count();
    const auto rewind = [&] {
        cells_ = cellsBefore;
        book_.strings_.Truncate(stringsBefore);
        sheet.ClearCells();
        loader.Rewind();
    };
    if (!ParsePart(part, loader, rewind)) {
        return false;
    }
    sheet.IndexCells();
    return true;
}

bool BookLoader::Run()
{
    std::string workbookPart = "xl/workbook.xml";
    if (package_.Has("_rels/.rels")) {
        RelsHandler root;
        if (!ParsePart("_rels/.rels", root)) {
            return false;
        }
        for (const auto& rel : root.inOrder) {
            if (!rel.external && EndsWith(rel.type, "/officeDocument")) {
                workbookPart = ResolvePartTarget("", rel.target);
                break;
            }
        }
    }
    WorkbookHandler workbook;
    if (!ParsePart(workbookPart, workbook)) {
        return false;
    }
    book_.date1904_ = workbook.date1904;

    // A workbook part without relationships has none: no sheet part, no styles,
    // no shared strings (a sheet it lists is then a sheet without a part).
    RelsHandler rels;
    const std::string relsPart = RelsPartOf(workbookPart);
    if (package_.Has(relsPart) && !ParsePart(relsPart, rels)) {
        return false;
    }
    for (const auto& rel : rels.inOrder) {
        if (rel.external) {
            continue;
        }
        const std::string part = ResolvePartTarget(workbookPart, rel.target);
        if (EndsWith(rel.type, "/styles") && package_.Has(part)) {
            StylesHandler styles;
            if (!ParsePart(part, styles)) {
                return false;
            }
            book_.numFmts_ = std::move(styles.numFmts);
            book_.xfNumFmt_ = std::move(styles.xfNumFmt);
        } else if (EndsWith(rel.type, "/sharedStrings") && package_.Has(part)) {
            book_.strings_.Reserve(package_.SizeOf(part), book_.limits_.maxStringBytes);
            SharedStringsHandler strings(book_.strings_, book_.limits_);
            const std::size_t before = book_.strings_.Count();
            const auto rewind = [&] {
                book_.strings_.Truncate(before);
                strings.Rewind();
            };
            if (!ParsePart(part, strings, rewind)) {
                return false;
            }
        }
    }
    book_.sharedCount_ = book_.strings_.Count();

    std::vector<std::string> names;
    for (const auto& entry : workbook.sheets) {
        names.push_back(entry.name);
    }
    for (const auto& entry : workbook.sheets) {
        const auto rel = rels.byId.find(entry.relId);
        if (rel == rels.byId.end() || rel->second.external) {
            book_.error_ = "sheet without a part: " + entry.name;
            return false;
        }
        auto sheet = std::make_unique<Sheet>();
        sheet->book_ = &book_;
        const std::string part = ResolvePartTarget(workbookPart, rel->second.target);
        if (EndsWith(rel->second.type, "/chartsheet")) {
            sheet->chart_ = true;
        } else if (!LoadSheet(*sheet, part, static_cast<std::int32_t>(book_.sheets_.size()), names)) {
            return false;
        }
        book_.names_.push_back(entry.name);
        book_.sheets_.push_back(std::move(sheet));
    }
    return true;
}

} // namespace XL
