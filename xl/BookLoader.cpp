/*
 * Builds a Book from a zip package by streaming one XML part after another into small handlers.
 * Run goes from the root relationships to the workbook part, then through that part's
 * relationships to styles and shared strings, and last to the sheets in workbook order. The order
 * matters: the shared strings must fill the pool before a sheet can add to it, and cells_ carries
 * on from sheet to sheet so that the limit counts the whole book. A step that fails puts its
 * reason in book_.error_ and ends the load.
 */
#include "xl/BookLoader.hpp"

#include "core/Text.hpp"
#include "xl/CellValues.hpp"
#include "xl/PlainXmlScanner.hpp"
#include "xl/RichTextCollector.hpp"
#include "xl/SheetLoader.hpp"
#include "xl/XmlReader.hpp"

#include <algorithm>
#include <map>
#include <vector>

namespace XL {
namespace {

bool EndsWith(std::string_view text, std::string_view tail)
{
    // The length test comes first because the subtraction would wrap for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool IsTrue(std::string_view value)
{
    // The comparison minds case, so " 1 " and "true" count as true, while "TRUE" or an empty value
    // counts as false.
    value = Core::TrimSpaceView(value);
    return value == "1" || value == "true";
}

// The rels part of `part`: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelsPartOf(std::string_view part)
{
    const auto slash = part.rfind('/');
    // A part at the package root has no folder to keep: "workbook.xml" gives
    // "_rels/workbook.xml.rels".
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

// Holds the relationships in two forms, because Run asks in two ways: a sheet is looked up by its
// id, while styles, shared strings and the workbook part are found by walking the list and
// comparing types.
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
        // Without a type or a target an entry is of no use to either lookup and is dropped. One
        // that lacks only its Id still goes into the ordered list.
        if (type == nullptr || target == nullptr) {
            return;
        }
        rel.type = std::string(*type);
        rel.target = std::string(*target);
        rel.external = mode != nullptr && *mode == "External";
        if (id != nullptr) {
            // With a repeated Id, emplace keeps the first relationship; the ordered list receives
            // both.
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
            // The entry is added even when an attribute is absent, so the list keeps the
            // workbook's sheet order and count. An absent id leaves relId empty, and Run then
            // looks that up like any other id.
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
        // Every element is pushed, whether it matters or not, because End pops one step for each
        // closing tag. A size of 3 therefore means root, container, element, as in styleSheet,
        // numFmts, numFmt.
        path_.emplace_back(local);
        if (path_.size() == 3 && local == "numFmt" && path_[1] == "numFmts") {
            const auto* id = FindAttribute(a, "numFmtId");
            const auto* code = FindAttribute(a, "formatCode");
            std::int64_t value = 0;
            // A format needs both a readable id and a code, or it is left out. The range test
            // guards the cast to 32 bits below.
            if (id != nullptr && code != nullptr && ParseInt(*id, value) && value >= 0 && value < 0x7FFFFFFF) {
                numFmts.emplace_back(static_cast<std::int32_t>(value), std::string(*code));
            }
        } else if (path_.size() == 3 && local == "xf" && path_[1] == "cellXfs") {
            std::int64_t value = 0;
            const auto* id = FindAttribute(a, "numFmtId");
            // An xf without a usable id gets format 0 instead of being skipped: cells refer to an
            // xf by its position in cellXfs, so leaving one out would shift the formats of all
            // that follow.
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

// Turns each si element into one pool string. The si tags themselves stay here, and only what lies
// between them is passed to the collector, which is reused from item to item.
class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(StringPool& pool, const Limits& limits) : pool_(pool), limits_(limits) {}
    void Start(std::string_view local, const std::vector<XmlAttribute>&) override
    {
        if (local == "si") {
            inItem_ = true;
            item_.Clear();
        } else if (inItem_) {
            item_.Start(local);
        }
    }
    void End(std::string_view local) override
    {
        if (local == "si" && inItem_) {
            std::uint32_t index = 0;
            // A refused string sets abort, and ParsePart reports that text after the part's name.
            if (!pool_.Add(DecodeEscapes(item_.text, decoded_), limits_.maxStrings, limits_.maxStringBytes, index)) {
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

    // Readies the handler for a second reading. The first may have stopped inside an item, and its
    // half-read text would otherwise run into the new one. The strings already in the pool are
    // taken back by the caller's rewind in Run.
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
    std::string decoded_; // an item with escapes, decoded for the pool
};

} // namespace

// Works on a stack of path steps. From "xl/workbook.xml", the target "../media/./a.png" is joined
// to "xl/../media/./a.png"; ".." removes "xl", "." is dropped, and "media/a.png" comes out.
std::string ResolvePartTarget(std::string_view source, std::string_view target)
{
    std::string joined;
    // An absolute target ignores the source's folder. Its leading slash only makes an empty step,
    // so the result has no slash in front.
    if (!target.empty() && (target.front() == '/' || target.front() == '\\')) {
        joined = std::string(target);
    } else {
        const auto slash = source.rfind('/');
        joined = (slash == std::string_view::npos ? std::string() : std::string(source.substr(0, slash + 1))) +
                 std::string(target);
    }
    std::replace(joined.begin(), joined.end(), '\\', '/');
    std::vector<std::string> steps;
    std::size_t start = 0;
    // The bound includes the size itself, so an empty text or one ending in a slash gives a last
    // empty step, which is dropped. After the last step, start lies past the size and the loop
    // ends.
    while (start <= joined.size()) {
        auto end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string step = joined.substr(start, end - start);
        if (step == "..") {
            // A ".." at the root is ignored, so the result can't climb out of the package.
            if (!steps.empty()) {
                steps.pop_back();
            }
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& step : steps) {
        if (!out.empty()) {
            out.push_back('/');
        }
        out += step;
    }
    return out;
}

bool BookLoader::ParsePart(const std::string& name, XmlHandler& handler, const std::function<void()>& rewind)
{
    // The part is parsed as it is decompressed: no more than a piece of it is
    // held at a time.
    std::string error;
    // The scanner is used only when the caller can undo a partial reading; otherwise a second
    // parse would add to what the first had built.
    if (rewind) {
        PlainXmlScanner plain(handler);
        const bool read = package_.ReadInto(
            name, [&plain](std::size_t want) { return plain.Space(want); },
            [&plain](std::size_t count) { return plain.Parse(count, count == 0); }, error);
        // The scanner's state is looked at before the result of the read, so a stop by the handler
        // or a part that is not plain is not reported as a zip error.
        switch (plain.GetState()) {
        case PlainXmlScanner::State::Done: return true;
        case PlainXmlScanner::State::HandlerStop: book_.error_ = name + ": " + handler.abort; return false;
        case PlainXmlScanner::State::NotPlain: rewind(); break;
        case PlainXmlScanner::State::Going:
            if (!read) {
                book_.error_ = error; // the zip's fault
                return false;
            }
            // All the bytes arrived, yet the scanner reached no end. The full parser reads the
            // part again and decides whether it is well formed.
            rewind();
            break;
        }
    }
    XmlParser parser(handler);
    const bool read = package_.ReadInto(
        name, [&parser](std::size_t want) { return parser.Space(want); },
        [&parser](std::size_t count) { return parser.Parse(count, count == 0); }, error);
    // A parser error takes precedence over a failed read, since it says more exactly what was
    // wrong.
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
    // A size of 1,600,000 reserves 100,000 cells, unless fewer are left under the limit. The inner
    // min makes that remainder 0, not a wrapped huge number, should cells_ exceed the limit.
    sheet.cells_.reserve(static_cast<std::size_t>(room));
    // Both counts are taken before parsing, so a rewind removes only what this sheet added and
    // leaves the shared strings and earlier sheets alone.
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
        // The first internal relationship of this type wins, and without one the usual path above
        // stands. Comparing only the tail of the type accepts both the transitional and the strict
        // namespace.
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
            // A second styles part would replace these formats, whereas a second shared strings
            // part adds to the pool.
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
    // Marks where the shared strings end in the pool, so it must be taken before the first sheet
    // is loaded.
    book_.sharedCount_ = book_.strings_.Count();

    // The names are gathered in advance so that the column choice sees the full list even for the
    // first sheet.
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
        // A chart sheet is not parsed, but it keeps its place so that later sheets keep their
        // index.
        if (EndsWith(rel->second.type, "/chartsheet")) {
            sheet->chart_ = true;
        } else if (!LoadSheet(*sheet, part, static_cast<std::int32_t>(book_.sheets_.size()), names)) {
            return false;
        }
        // Both lists grow together, and only once the sheet is loaded, so one index serves for
        // both.
        book_.names_.push_back(entry.name);
        book_.sheets_.push_back(std::move(sheet));
    }
    return true;
}

} // namespace XL
