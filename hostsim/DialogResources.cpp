/*
 * Turns the token rows of a resource into a dialog description or a vector icon, checking them as
 * it reads. For a dialog, row 0 describes the panel and each later row adds one item; for an icon,
 * each row sets the size or adds one shape. The first problem ends the reading: Fail puts the row
 * and the reason into the caller's string, if there is one, and the reader returns null, so a
 * half-read result never gets out.
 */
#include "hostsim/DialogResources.hpp"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace HostSim {

namespace {

template <typename Number>
std::optional<Number> ReadNumber(std::string_view text)
{
    Number value{};
    // Parsing "12px" stops after two characters, which the end test refuses. A value outside the
    // type, such as 40000 for int16_t, comes back as an error code. Leading spaces and a plus sign
    // are refused too.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int16_t> Coordinate(const ResourceToken& token)
{
    // Quotes make a token text, even when it holds only digits.
    if (token.quoted)
        return std::nullopt;
    return ReadNumber<std::int16_t>(token.text);
}

struct KindName {
    const char* name;
    DG::ItemKind kind;
};

// Words are matched exactly, case included. "lengthedit" gives the same kind as "realedit", so the
// finished item no longer tells which was written.
constexpr KindName kKinds[] = {
    {"button", DG::ItemKind::Button},       {"iconbutton", DG::ItemKind::IconButton},
    {"text", DG::ItemKind::StaticText},     {"user", DG::ItemKind::UserItem},
    {"popup", DG::ItemKind::PopUp},         {"listbox", DG::ItemKind::ListBox},
    {"check", DG::ItemKind::CheckBox},      {"pushcheck", DG::ItemKind::PushCheck},
    {"radio", DG::ItemKind::RadioButton},   {"pushradio", DG::ItemKind::PushRadio},
    {"edit", DG::ItemKind::TextEdit},       {"intedit", DG::ItemKind::IntEdit},
    {"realedit", DG::ItemKind::RealEdit},   {"lengthedit", DG::ItemKind::RealEdit},
    {"slider", DG::ItemKind::Slider},       {"icon", DG::ItemKind::Icon},
    {"separator", DG::ItemKind::Separator}, {"tab", DG::ItemKind::TabControl},
};

// Always answers false, so a reader can report and return in one statement. Rows are counted from
// 0 in the code and from 1 in the message: index 2 reads "row 3: ".
bool Fail(std::string* why, std::size_t row, const std::string& text)
{
    if (why != nullptr)
        *why = "row " + std::to_string(row + 1) + ": " + text;
    return false;
}

bool ReadPanelRow(const std::vector<ResourceToken>& row, DGHost::DialogResource& dialog, std::string* why)
{
    if (row.size() < 3 || row[0].quoted)
        return Fail(why, 0, "the first row is the panel: palette, modal or page, its width and height");
    if (row[0].text == "palette")
        dialog.kind = DGHost::PanelKind::Palette;
    else if (row[0].text == "modal")
        dialog.kind = DGHost::PanelKind::Modal;
    else if (row[0].text == "page")
        dialog.kind = DGHost::PanelKind::TabPage;
    else
        return Fail(why, 0, "unknown panel kind " + row[0].text);
    const auto w = Coordinate(row[1]);
    const auto h = Coordinate(row[2]);
    if (!w || !h || *w <= 0 || *h <= 0)
        return Fail(why, 0, "the panel's width and height must be positive numbers");
    dialog.width = *w;
    dialog.height = *h;
    for (std::size_t i = 3; i < row.size(); ++i) {
        const ResourceToken& token = row[i];
        // A title is taken only directly after the height, at position 3. Other tokens are
        // compared with the settings, and when grow is given twice the last one stands.
        if (token.quoted && dialog.title.empty() && i == 3) {
            dialog.title = token.text;
        } else if (token.text == "grow=none") {
            dialog.grow = DG::NoGrow;
        } else if (token.text == "grow=h") {
            dialog.grow = DG::HGrow;
        } else if (token.text == "grow=v") {
            dialog.grow = DG::VGrow;
        } else if (token.text == "grow=both") {
            dialog.grow = DG::HVGrow;
        } else {
            return Fail(why, 0, "unknown panel setting " + token.text);
        }
    }
    return true;
}

// Takes a bare word or name=value. False stands for an unknown name as well as for a bad value,
// and the caller reports both with the same message.
bool ReadFlag(const std::string& flag, DGHost::ItemResource& item)
{
    const std::size_t eq = flag.find('=');
    // Without a '=' eq is npos, and substr then gives the whole flag.
    const std::string name = flag.substr(0, eq);
    if (eq == std::string::npos) {
        if (name == "large")
            item.fontSize = DG::Font::Large;
        else if (name == "small")
            item.fontSize = DG::Font::Small;
        else if (name == "bold")
            item.fontStyle = DG::Font::Bold;
        else if (name == "center")
            item.justification = DG::Justification::Center;
        else if (name == "right")
            item.justification = DG::Justification::Right;
        else if (name == "disabled")
            item.enabled = false;
        else if (name == "hidden")
            item.visible = false;
        else if (name == "header")
            item.header = true;
        else
            return false;
        return true;
    }
    const std::string_view value = std::string_view(flag).substr(eq + 1);
    if (name == "size") {
        const auto size = ReadNumber<std::int32_t>(value);
        // Both ends are allowed: size=0 and size=4 pass, size=5 is refused.
        if (!size || *size < 0 || *size > 4)
            return false;
        item.fontSize = *size;
    } else if (name == "group" || name == "icon") {
        const auto number = ReadNumber<std::int16_t>(value);
        if (!number)
            return false;
        (name == "group" ? item.group : item.iconId) = *number;
    } else if (name == "maxlength") {
        const auto length = ReadNumber<std::int32_t>(value);
        if (!length || *length < 0)
            return false;
        item.maxLength = *length;
    } else if (name == "min" || name == "max" || name == "value") {
        const auto number = ReadNumber<double>(value);
        if (!number)
            return false;
        (name == "min" ? item.min : name == "max" ? item.max : item.value) = *number;
    } else {
        return false;
    }
    return true;
}

bool ReadItemRow(const std::vector<ResourceToken>& row, std::size_t rowIndex, DGHost::DialogResource& dialog,
                 std::string* why)
{
    DGHost::ItemResource item;
    // Items are numbered from 1 without gaps, in row order: with two items read, the next row must
    // begin with 3. An item's place in the vector is therefore its index less one.
    const std::size_t expected = dialog.items.size() + 1;
    if (row.size() < 6 || row[0].quoted || ReadNumber<std::size_t>(row[0].text) != expected)
        return Fail(why, rowIndex,
                    "an item row is the index (here " + std::to_string(expected) + "), kind, x, y, width, height");
    item.index = static_cast<std::int16_t>(expected);
    bool known = false;
    for (const KindName& kind : kKinds)
        if (!row[1].quoted && row[1].text == kind.name) {
            item.kind = kind.kind;
            known = true;
        }
    if (!known)
        return Fail(why, rowIndex, "unknown item kind " + row[1].text);
    const auto x = Coordinate(row[2]);
    const auto y = Coordinate(row[3]);
    const auto w = Coordinate(row[4]);
    const auto h = Coordinate(row[5]);
    // The values are tested for presence before they are used. The sums are made as int and cannot
    // wrap: x 32000 and width 1000 give 33000, above 32767, and the row is refused. That is what
    // makes the narrowing casts below lossless. A negative x or y is allowed.
    if (!x || !y || !w || !h || *w < 0 || *h < 0 || *x + *w > std::numeric_limits<std::int16_t>::max() ||
        *y + *h > std::numeric_limits<std::int16_t>::max())
        return Fail(why, rowIndex, "the item's x, y, width and height must be numbers, the sizes not negative");
    // Built from edges, not sizes: x 10 and width 80 become 10 and 90.
    item.rect = DG::Rect(*x, *y, static_cast<std::int16_t>(*x + *w), static_cast<std::int16_t>(*y + *h));
    // Texts and flags may be mixed; the texts keep their order. A quoted "bold" is a text, an
    // unquoted one a flag.
    for (std::size_t i = 6; i < row.size(); ++i) {
        if (row[i].quoted)
            item.texts.push_back(row[i].text);
        else if (!ReadFlag(row[i].text, item))
            return Fail(why, rowIndex, "unknown item flag " + row[i].text);
    }
    // Added only when the whole row has been read, since the number of items decides the index the
    // next row must carry.
    dialog.items.push_back(std::move(item));
    return true;
}

std::optional<Gfx::Color> ReadColor(std::string_view text)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return std::nullopt;
    // Alpha starts at 255, so a colour without it is opaque.
    std::uint8_t channels[4] = {0, 0, 0, 255};
    // Seven characters give i from 0 to 2 and leave alpha alone; nine give 0 to 3. The size test
    // above thus keeps i within the four channels.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const std::string_view pair = text.substr(1 + i * 2, 2);
        std::uint8_t value = 0;
        const auto [ptr, ec] = std::from_chars(pair.data(), pair.data() + 2, value, 16);
        // Refuses a pair such as "1G", where reading stops after one digit.
        if (ec != std::errc{} || ptr != pair.data() + 2)
            return std::nullopt;
        channels[i] = value;
    }
    return Gfx::Color(channels[0], channels[1], channels[2], channels[3]);
}

} // namespace

std::shared_ptr<DGHost::DialogResource> ReadDialogResource(const Resource& res, std::string* why)
{
    auto dialog = std::make_shared<DGHost::DialogResource>();
    dialog->id = res.id;
    if (res.rows.empty()) {
        Fail(why, 0, "a dialog needs its panel row");
        return nullptr;
    }
    if (!ReadPanelRow(res.rows[0], *dialog, why))
        return nullptr;
    // Starts after the panel row; i also serves as the row number in messages.
    for (std::size_t i = 1; i < res.rows.size(); ++i)
        if (!ReadItemRow(res.rows[i], i, *dialog, why))
            return nullptr;
    return dialog;
}

std::shared_ptr<NewDisplay::VectorImage> ReadIconResource(const Resource& res, bool dark, std::string* why)
{
    auto image = std::make_shared<NewDisplay::VectorImage>();
    for (std::size_t r = 0; r < res.rows.size(); ++r) {
        const auto& row = res.rows[r];
        std::vector<double> numbers;
        // An empty row gives an empty word, which the test of the shape names then refuses.
        const std::string shape = row.empty() ? std::string() : row[0].text;
        // Numbers follow the word in a size row, but the word and two colours in the others.
        const std::size_t firstNumber = shape == "size" ? 1 : 3;
        if (shape != "size" && shape != "fill" && shape != "stroke" && shape != "disc") {
            Fail(why, r, "an icon row is size, fill, stroke or disc");
            return nullptr;
        }
        // Also guarantees that the two colour tokens read further down exist.
        if (row.size() < firstNumber) {
            Fail(why, r, shape + " needs its colours");
            return nullptr;
        }
        for (std::size_t i = firstNumber; i < row.size(); ++i) {
            const auto value = row[i].quoted ? std::nullopt : ReadNumber<double>(row[i].text);
            if (!value) {
                Fail(why, r, "\"" + row[i].text + "\" is not a number");
                return nullptr;
            }
            numbers.push_back(*value);
        }
        if (shape == "size") {
            if (numbers.size() != 2 || numbers[0] <= 0 || numbers[1] <= 0) {
                Fail(why, r, "size is a width and a height");
                return nullptr;
            }
            // A size row adds no shape; a later one replaces the size set before.
            image->width = numbers[0];
            image->height = numbers[1];
            continue;
        }
        const std::optional<Gfx::Color> light = ReadColor(row[1].text);
        // Both colours are read whichever is wanted, so a bad dark colour is refused even when the
        // light icon is asked for. "-" repeats the light one.
        const std::optional<Gfx::Color> darkColor = row[2].text == "-" ? light : ReadColor(row[2].text);
        if (!light || !darkColor) {
            Fail(why, r, "colours are #RRGGBB or #RRGGBBAA (the dark one may be -)");
            return nullptr;
        }
        NewDisplay::VectorShape out;
        // The image holds only the colour chosen here, so the other appearance needs a reading of
        // its own.
        out.color = dark ? *darkColor : *light;
        if (shape == "disc") {
            if (numbers.size() != 3 || numbers[2] <= 0) {
                Fail(why, r, "disc is a centre and a radius");
                return nullptr;
            }
            out.kind = NewDisplay::VectorShape::Kind::Disc;
        } else if (shape == "fill") {
            // Counted in coordinates: three points are 6 numbers, and 7 would leave half a point.
            if (numbers.size() < 6 || numbers.size() % 2 != 0) {
                Fail(why, r, "fill needs three or more points");
                return nullptr;
            }
            out.kind = NewDisplay::VectorShape::Kind::Fill;
        } else {
            // The line width makes the count odd: two points need 1 + 4 = 5 numbers.
            if (numbers.size() < 5 || numbers.size() % 2 != 1 || numbers[0] <= 0) {
                Fail(why, r, "stroke is a line width and two or more points");
                return nullptr;
            }
            out.kind = NewDisplay::VectorShape::Kind::Stroke;
            out.lineWidth = numbers[0];
            // The width leaves the list so that only point pairs remain: 2 0 0 10 0 becomes line
            // width 2 and the points 0 0 10 0.
            numbers.erase(numbers.begin());
        }
        // What the list means depends on the kind: for a disc it is the centre and then the
        // radius, otherwise x and y pairs.
        out.points = std::move(numbers);
        image->shapes.push_back(std::move(out));
    }
    return image;
}

} // namespace HostSim
