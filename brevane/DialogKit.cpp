/*
 * Gives the two document dialogs their common list, pop-up, path and painting routines. The pop-up
 * routines work as a pair: filling returns a map with one entry for each item, and the caller
 * keeps that map to turn a selection back into a folder index or a command. The path routines work
 * on the text alone, except for the existence check, which the choosers use before they preset a
 * start folder. Choosers report a cancelled dialog as an empty result, so callers need no separate
 * flag.
 */
#include "brevane/DialogKit.hpp"

#include "brevane/FileChecks.hpp"
#include "host/api/AddOnApi.hpp"
#include "shell/kit/OwnIcon.hpp"
#include "shell/kit/Painters.hpp"

#include <algorithm>

namespace BRV {

std::int16_t TickIconId(bool ticked, bool canTick)
{
    // Tested first, so a row that can't be ticked shows its own icon even if ticked is true.
    if (!canTick)
        return kNoTickIcon;
    return ticked ? kTickedIcon : kUntickedIcon;
}

void SetTickHeaderIcon(DG::ListBox& list, std::size_t ticked, std::size_t total)
{
    std::int16_t id = kUntickedIcon;
    // An empty list shows the unticked icon, although 0 of 0 would also pass as all ticked. With 5
    // rows, 0 ticked gives unticked, 3 some ticked and 5 ticked.
    if (total != 0 && ticked != 0)
        id = ticked == total ? kTickedIcon : kSomeTickedIcon;
    list.SetHeaderItemIcon(1, UiKit::OwnIcon(id));
}

// Lays the columns side by side over the row width. A list 616 wide with columns of 30, 200 and 0
// has 600 for its rows: the tabs run 0 to 30, 30 to 230 and 230 to 600, and the last header item
// is 370 + 16 = 386 wide.
void SetListHeader(DG::ListBox& list, const std::vector<ListColumn>& columns)
{
    // The rows' width: the list's own less its scroll bar.
    std::int32_t width = list.GetWidth() - 16;
    // A list too narrow to leave any row width gets a fixed one, so the last column isn't given a
    // negative size.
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
        // The last column takes the rest whatever its own width says. A width of 0 further left
        // would take the rest too and leave nothing for the columns after it.
        const std::int32_t w = column.width > 0 && i < n ? column.width : width - pos;
        list.SetTabFieldProperties(i, static_cast<std::int16_t>(pos), static_cast<std::int16_t>(pos + w),
                                   i == 1 ? DG::Justification::Center : DG::Justification::Left, DG::Truncation::End,
                                   false);
        // The last header item also covers the strip above the scroll bar, so
        // that the header shows no empty column after it.
        const std::int32_t strip = i == n ? std::max<std::int32_t>(0, list.GetWidth() - width) : 0;
        list.SetHeaderItemSize(i, static_cast<std::int16_t>(w + strip));
        list.SetHeaderItemText(i, UniStringFromUtf8(column.title));
        pos += w;
    }
    if (n >= 1)
        list.SetHeaderItemStyle(1, DG::Justification::Center, DG::Truncation::None);
    list.SetHeaderPushableButtons(true);
}

// Each item appended gets one map entry, the separator included, so item s belongs to map[s - 1].
// Folders A and B with two commands and no lead give 0, 1, -1, -100, -99.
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
            popUp.SetItemIcon(popUp.GetItemCount(), UiKit::OwnIcon(iconId));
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
        // Only the first equal folder is selected, and a lead entry keeps the selection even if
        // the current folder is listed. The item count is the number of the item just appended.
        if (selected == 0 && folders[i] == current)
            selected = popUp.GetItemCount();
    }
    if (!map.empty() && !commands.empty()) {
        popUp.AppendSeparator();
        map.push_back(kNoFolderEntry);
    }
    for (std::size_t j = 0; j < commands.size(); ++j) {
        append(commands[j], 0);
        // Commands count upwards from -100, so a caller finds j by subtracting kFirstCommand.
        // Beyond 98 commands the values would run into kLeadEntry.
        map.push_back(kFirstCommand + static_cast<std::int32_t>(j));
    }
    // If the current folder isn't in the list, the first item is selected, so the caller should
    // read the selection back instead of assuming its own folder.
    popUp.SelectItem(selected > 0 ? selected : 1);
    popUp.EnableDraw();
    return map;
}

std::int32_t SelectedFolderIndex(const DG::PopUp& popUp, const std::vector<std::int32_t>& map)
{
    const std::int16_t s = popUp.GetSelectedItem();
    // Item numbers start at 1; no selection, or a map that doesn't cover the item, reads as no
    // folder.
    if (s < 1 || static_cast<std::size_t>(s) > map.size())
        return kNoFolderEntry;
    return map[static_cast<std::size_t>(s) - 1];
}

GS::UniString CopyUniString(const GS::UniString& text)
{
    return GS::UniString(text.Units());
}

std::vector<GS::UniString> UniStrings(const std::vector<std::string>& texts)
{
    std::vector<GS::UniString> out;
    out.reserve(texts.size());
    for (const std::string& t : texts)
        out.push_back(UniStringFromUtf8(t));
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
    // A path ending in a separator has no last name and comes back whole, so "C:\" still gives a
    // text to show.
    return name.empty() ? path : GS::UniString(name);
}

// Cuts at the last separator: "C:\Docs\a.docx" gives "C:\Docs", and a bare name gives an empty
// text. A trailing separator isn't skipped, so "/a/b/" gives "/a/b".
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
    // Spelled as UTF-8 bytes, the quotes don't depend on the encoding the compiler assumes for the
    // source.
    return UniStringFromUtf8("\xE2\x80\x9C") + text + UniStringFromUtf8("\xE2\x80\x9D");
}

// "C:\Docs\Out\" becomes "c:/docs/out". The bytes of non-ASCII letters lie outside A to Z and pass
// unchanged. The key is for comparing, not for opening a folder.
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
    // The types as the add-on registers them with the host.
    FTM::FileTypeManager types(UniStringFromUtf8("TALVERO Brevane"));
    const FTM::GroupID word = types.AddGroup(UniStringFromUtf8("BRV Word"));
    types.AddType({UniStringFromUtf8("Word document"), UniStringFromUtf8("docx")}, word);
    if (allowTemplates)
        types.AddType({UniStringFromUtf8("Word template"), UniStringFromUtf8("dotx")}, word);
    chooser.AddFilter(
        types, word,
        UniStringFromUtf8(allowTemplates ? "Word Templates and Documents (.dotx, .docx)" : "Word Documents (.docx)"));
    // A remembered folder may have been moved or deleted, so it is preset only if it still exists.
    if (!startFolder.IsEmpty() && PathExists(startFolder))
        chooser.SetFolder(IO::Location(startFolder));
    std::vector<GS::UniString> paths;
    if (!chooser.Invoke())
        return paths;
    for (const IO::Location& location : chooser.GetSelectedFiles()) {
        GS::UniString path;
        // A chosen file that has no usable path is left out, so the result can be shorter than the
        // selection, or empty.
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
    // The order matters: the selected file is asked for only after the dialog was confirmed.
    if (!chooser.Invoke() || chooser.GetSelectedFile().ToPath(&path) != 0)
        return {};
    return path;
}

// The members are set up in the order the class declares them, so item_ has to stay declared
// before width_ and height_, which read from it.
DialogPainter::DialogPainter(const DG::UserItemUpdateEvent& ev)
    : context_(ev), item_(ev.GetSource()), width_(item_->GetClientWidth()), height_(item_->GetClientHeight()),
      colors_(CurrentBrvColors())
{}

void DialogPainter::SectionBar(const std::string& title, const std::string& summary)
{
    DrawPlainSectionBar(context_, width_, height_, colors_, title, summary);
}

void DialogPainter::MessageBox(std::int32_t type, const std::string& text)
{
    // The dialogs keep the type as an integer made from MessageType, so type must be one of those
    // values.
    DrawMessageBox(context_, width_, height_, colors_, static_cast<MessageType>(type), text, true);
}

std::string CountOf(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace BRV
