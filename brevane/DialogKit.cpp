#include "brevane/DialogKit.hpp"

#include "brevane/FileChecks.hpp"
#include "host/api/AddOnApi.hpp"
#include "shell/kit/Painters.hpp"

#include <algorithm>

namespace BRV {

DG::Icon AddOnIcon(std::int16_t id)
{
    return DG::Icon(ACAPI_GetOwnResModule(), id);
}

std::int16_t TickIconId(bool ticked, bool canTick)
{
    if (!canTick)
        return kNoTickIcon;
    return ticked ? kTickedIcon : kUntickedIcon;
}

void SetTickHeaderIcon(DG::ListBox& list, std::size_t ticked, std::size_t total)
{
    std::int16_t id = kUntickedIcon;
    if (total != 0 && ticked != 0)
        id = ticked == total ? kTickedIcon : kSomeTickedIcon;
    list.SetHeaderItemIcon(1, AddOnIcon(id));
}

void SetListHeader(DG::ListBox& list, const std::vector<ListColumn>& columns)
{
    // The rows' width: the list's own less its scroll bar.
    std::int32_t width = list.GetWidth() - 16;
    if (width <= 0)
        width = 560;
    const auto n = static_cast<std::int16_t>(columns.size());
    list.SetTabFieldCount(n);
    list.SetHeaderSynchron(false);
    if (list.GetHeaderItemCount() != n)
        list.SetHeaderItemCount(n);
    std::int32_t pos = 0;
    for (std::int16_t i = 1; i <= n; ++i) {
        const ListColumn& column = columns[static_cast<std::size_t>(i) - 1];
        const std::int32_t w = column.width > 0 && i < n ? column.width : width - pos;
        list.SetTabFieldProperties(i, static_cast<std::int16_t>(pos), static_cast<std::int16_t>(pos + w),
                                   i == 1 ? DG::Justification::Center : DG::Justification::Left, DG::Truncation::End,
                                   false);
        list.SetHeaderItemSize(i, static_cast<std::int16_t>(w));
        list.SetHeaderItemText(i, UniStringFromUtf8String(column.title));
        pos += w;
    }
    if (n >= 1)
        list.SetHeaderItemStyle(1, DG::Justification::Center, DG::Truncation::None);
    list.SetHeaderPushableButtons(true);
}

std::vector<std::int32_t> FillFolderPopUp(DG::PopUp& popUp, const std::vector<GS::UniString>& folders,
                                          const GS::UniString& current, const std::vector<GS::UniString>& commands,
                                          const GS::UniString& lead)
{
    std::vector<std::int32_t> map;
    popUp.DisableDraw();
    popUp.DeleteAllItems();
    std::int16_t selected = 0;
    const auto append = [&](const GS::UniString& text, std::int16_t iconId) {
        popUp.AppendItem(text);
        if (iconId != 0)
            popUp.SetItemIcon(popUp.GetItemCount(), AddOnIcon(iconId));
    };
    if (!lead.IsEmpty()) {
        append(lead, kDocumentIcon);
        map.push_back(kLeadEntry);
        selected = 1;
    } else if (folders.empty()) {
        append(UniStringFromUtf8("No folder"), 0);
        map.push_back(kNoFolderEntry);
        selected = 1;
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        append(LastPathComponent(folders[i]), kFolderIcon);
        map.push_back(static_cast<std::int32_t>(i));
        if (selected == 0 && folders[i] == current)
            selected = popUp.GetItemCount();
    }
    if (!map.empty() && !commands.empty()) {
        popUp.AppendSeparator();
        map.push_back(kNoFolderEntry);
    }
    for (std::size_t j = 0; j < commands.size(); ++j) {
        append(commands[j], 0);
        map.push_back(kFirstCommand + static_cast<std::int32_t>(j));
    }
    popUp.SelectItem(selected > 0 ? selected : 1);
    popUp.EnableDraw();
    return map;
}

std::int32_t SelectedFolderIndex(const DG::PopUp& popUp, const std::vector<std::int32_t>& map)
{
    const std::int16_t s = popUp.GetSelectedItem();
    if (s < 1 || static_cast<std::size_t>(s) > map.size())
        return kNoFolderEntry;
    return map[static_cast<std::size_t>(s) - 1];
}

GS::UniString CopyUniString(const GS::UniString& text)
{
    return GS::UniString(text.Units());
}

std::string Utf8FromUniString(const GS::UniString& text)
{
    std::string utf8 = text.ToUtf8();
    const std::size_t nul = utf8.find('\0');
    if (nul != std::string::npos)
        utf8.resize(nul);
    return utf8;
}

GS::UniString UniStringFromUtf8String(const std::string& text)
{
    return GS::UniString::FromUtf8(text);
}

GS::UniString UniStringFromUtf8(const char* text)
{
    return GS::UniString::FromUtf8(text == nullptr ? "" : text);
}

std::vector<GS::UniString> UniStrings(const std::vector<std::string>& texts)
{
    std::vector<GS::UniString> out;
    out.reserve(texts.size());
    for (const std::string& t : texts)
        out.push_back(UniStringFromUtf8String(t));
    return out;
}

namespace {

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

} // namespace

GS::UniString LastPathComponent(const GS::UniString& path)
{
    const std::u16string& units = path.Units();
    const std::size_t cut = units.find_last_of(u"/\\");
    if (cut == std::u16string::npos)
        return path;
    const std::u16string name = units.substr(cut + 1);
    return name.empty() ? path : GS::UniString(name);
}

GS::UniString ParentFolder(const GS::UniString& path)
{
    const std::u16string& units = path.Units();
    const std::size_t cut = units.find_last_of(u"/\\");
    if (cut == std::u16string::npos)
        return {};
    // The root keeps its separator: the parent of "/a" is "/".
    if (cut == 0 && IsSeparator(units[0]))
        return GS::UniString(units.substr(0, 1));
    return GS::UniString(units.substr(0, cut));
}

bool PathExists(const GS::UniString& path)
{
    return PathExists(Utf8FromUniString(path));
}

GS::UniString QuoteUniString(const GS::UniString& text)
{
    return UniStringFromUtf8("\xE2\x80\x9C") + text + UniStringFromUtf8("\xE2\x80\x9D");
}

std::string NormalizedPathKey(const GS::UniString& path)
{
    std::string key = Utf8FromUniString(path);
    for (char& c : key) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

std::vector<GS::UniString> ChooseWordFiles(bool allowTemplates, const GS::UniString& title,
                                           const GS::UniString& startFolder)
{
    DG::FileDialog chooser(DG::FileDialog::Type::OpenFile);
    chooser.EnableMultiSelection();
    chooser.SetTitle(title);
    if (allowTemplates)
        chooser.AddFilter(UniStringFromUtf8("Word Templates and Documents (.dotx, .docx)"),
                          UniStringFromUtf8("*.dotx;*.docx"));
    else
        chooser.AddFilter(UniStringFromUtf8("Word Documents (.docx)"), UniStringFromUtf8("*.docx"));
    if (!startFolder.IsEmpty() && PathExists(startFolder))
        chooser.SetFolder(IO::Location(startFolder));
    std::vector<GS::UniString> paths;
    if (!chooser.Invoke())
        return paths;
    for (const IO::Location& location : chooser.GetSelectedFiles()) {
        GS::UniString path;
        if (location.ToPath(&path) == 0 && !path.IsEmpty())
            paths.push_back(path);
    }
    return paths;
}

GS::UniString ChooseFolder(const GS::UniString& title, const GS::UniString& startFolder)
{
    DG::FileDialog chooser(DG::FileDialog::Type::OpenFolder);
    chooser.SetTitle(title);
    if (!startFolder.IsEmpty() && PathExists(startFolder))
        chooser.SetFolder(IO::Location(startFolder));
    GS::UniString path;
    if (!chooser.Invoke() || chooser.GetSelectedFile().ToPath(&path) != 0)
        return {};
    return path;
}

DialogColors DialogColorsFor(bool dark)
{
    const auto rgb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Gfx::Color(r, g, b, 255); };
    DialogColors c;
    c.dark = dark;
    if (dark) {
        c.barFill = rgb(58, 58, 58);
        c.barText = rgb(237, 237, 237);
        c.barSummaryText = rgb(160, 160, 160);
        c.infoFill = rgb(56, 56, 56);
        c.warningFill = rgb(74, 52, 32);
        c.errorFill = rgb(77, 37, 35);
        c.bodyText = rgb(230, 230, 230);
        c.secondaryText = rgb(160, 160, 160);
        c.infoIconColour = rgb(160, 160, 160);
        c.successColour = rgb(76, 195, 138);
        c.warningColour = rgb(240, 144, 79);
        c.errorColour = rgb(255, 107, 87);
    } else {
        c.barFill = rgb(222, 222, 222);
        c.barText = rgb(38, 38, 38);
        c.barSummaryText = rgb(110, 110, 110);
        c.infoFill = rgb(226, 226, 226);
        c.warningFill = rgb(252, 235, 215);
        c.errorFill = rgb(251, 225, 222);
        c.bodyText = rgb(38, 38, 38);
        c.secondaryText = rgb(110, 110, 110);
        c.infoIconColour = rgb(110, 110, 110);
        c.successColour = rgb(46, 139, 79);
        c.warningColour = rgb(210, 105, 30);
        c.errorColour = rgb(214, 58, 39);
    }
    return c;
}

DialogColors CurrentDialogColors()
{
    return DialogColorsFor(Shell::ThemePalette().isDark);
}

namespace {

TE::Font FontOf(std::int32_t size, std::int32_t style, double points = 0.0)
{
    TE::Font font = DG::GetFont(size, style);
    if (points > 0.0)
        font.SetSize(points);
    return font;
}

void Text(NewDisplay::NativeContext& context, const std::string& text, const TE::Font& font, double x, double baseline,
          const Gfx::Color& color)
{
    context.SetForeColor(color);
    context.DrawPlainText(GS::UniString::FromUtf8(text), font, x, baseline);
}

void Polyline(NewDisplay::NativeContext& context, std::initializer_list<Shell::Point> points, const Gfx::Color& color,
              double lineWidth)
{
    context.SetForeColor(color);
    context.SetLineWidth(lineWidth);
    const Shell::Point* previous = nullptr;
    for (const Shell::Point& p : points) {
        if (previous == nullptr)
            context.MoveTo(p.first, p.second);
        else
            context.LineTo(p.first, p.second);
        previous = &p;
    }
}

void DrawMessageIcon(NewDisplay::NativeContext& context, double cx, double cy, std::int32_t type, const DialogColors& c)
{
    switch (type) {
    case kInformation:
        context.SetForeColor(c.infoIconColour);
        context.SetLineWidth(1.4);
        Shell::DrawCirclePolygon(context, cx, cy, 6.5, 24);
        Polyline(context, {{cx, cy - 0.5}, {cx, cy + 3.5}}, c.infoIconColour, 1.4);
        Shell::FillCircle(context, cx, cy - 3.2, 0.9, c.infoIconColour);
        break;
    case kSuccess:
        context.SetForeColor(c.successColour);
        context.SetLineWidth(1.4);
        Shell::DrawCirclePolygon(context, cx, cy, 6.5, 24);
        Polyline(context, {{cx - 3, cy + 0.25}, {cx - 0.9, cy + 2.3}, {cx + 3, cy - 2}}, c.successColour, 1.6);
        break;
    case kWarning:
        Polyline(context, {{cx, cy - 6}, {cx + 6.5, cy + 5.5}, {cx - 6.5, cy + 5.5}, {cx, cy - 6}}, c.warningColour,
                 1.4);
        Polyline(context, {{cx, cy - 1.75}, {cx, cy + 1.75}}, c.warningColour, 1.6);
        Shell::FillCircle(context, cx, cy + 3.6, 0.9, c.warningColour);
        break;
    case kError: {
        Shell::FillCircle(context, cx, cy, 6.5, c.errorColour);
        const Gfx::Color white(255, 255, 255, 255);
        Polyline(context, {{cx - 2.25, cy - 2.25}, {cx + 2.25, cy + 2.25}}, white, 1.6);
        Polyline(context, {{cx + 2.25, cy - 2.25}, {cx - 2.25, cy + 2.25}}, white, 1.6);
        break;
    }
    default: break;
    }
}

} // namespace

void DrawDialogSectionBar(NewDisplay::NativeContext& context, double width, double height, const DialogColors& colors,
                          const std::string& title, const std::string& summary)
{
    constexpr double left = 10.0;
    Shell::FillRoundRect(context, 0, 0, width, height, 6, colors.barFill);
    const TE::Font titleFont = FontOf(0, 16);
    const TE::Font summaryFont = FontOf(0, 0);
    const double baseline = (titleFont.GetFontFamily().GetCapISize(titleFont.GetSize()) + height) * 0.5;
    if (!summary.empty()) {
        const double right = width - 8;
        const double room = right - (Shell::TextWidth(title, titleFont) + left + 12);
        if (room > 24) {
            const std::string shown = Shell::EllipsizeText(summary, summaryFont, room);
            Text(context, shown, summaryFont, right - Shell::TextWidth(shown, summaryFont), baseline,
                 colors.barSummaryText);
        }
    }
    Text(context, Shell::EllipsizeText(title, titleFont, width - left - 8), titleFont, left, baseline, colors.barText);
}

void DrawDialogMessageBox(NewDisplay::NativeContext& context, double width, double height, const DialogColors& colors,
                          std::int32_t type, const std::string& text)
{
    const Gfx::Color& fill = type == kWarning ? colors.warningFill
                             : type == kError ? colors.errorFill
                                              : colors.infoFill;
    Shell::FillRoundRect(context, 0, 0, width, height, 6, fill);
    DrawMessageIcon(context, 17, height * 0.5, type, colors);
    const TE::Font font = FontOf(4, 0, 12);
    const std::vector<std::string> lines = Shell::WrapText(text, font, width - 32 - 8, 2);
    if (lines.size() == 1) {
        Text(context, lines[0], font, 32, (font.GetFontFamily().GetCapISize(font.GetSize()) + height) * 0.5,
             colors.bodyText);
    } else if (lines.size() >= 2) {
        Text(context, lines[0], font, 32, height * 0.5 - 2, colors.bodyText);
        Text(context, lines[1], font, 32, height * 0.5 - 2 + 13, colors.bodyText);
    }
}

DialogPainter::DialogPainter(const DG::UserItemUpdateEvent& ev)
    : context_(ev), item_(ev.GetSource()), width_(item_->GetClientWidth()), height_(item_->GetClientHeight()),
      colors_(CurrentDialogColors())
{}

void DialogPainter::SectionBar(const std::string& title, const std::string& summary)
{
    DrawDialogSectionBar(context_, width_, height_, colors_, title, summary);
}

void DialogPainter::MessageBox(std::int32_t type, const std::string& text)
{
    DrawDialogMessageBox(context_, width_, height_, colors_, type, text);
}

std::string CountOf(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace BRV
