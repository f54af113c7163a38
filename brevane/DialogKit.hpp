#pragma once
// What the Generate and Re-sync dialogs share: tick icons of list rows and
// headers, list headers laid out from a small table, folder pop-ups filled
// from the remembered folders with command entries, the file and folder
// choosers, path texts, the conversions between the host's Unicode strings
// and UTF-8, and the painting of the dialogs' section bars and message boxes.
// Main thread only; nothing here keeps state.
#include "brevane/PageDrawing.hpp"
#include "core/TextConvert.hpp"
#include "host/dg/DG.hpp"
#include "host/draw/NativeContext.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace BRV {

// Icons of the dialogs (the add-on's icon resources).
inline constexpr std::int16_t kAddIcon = 29105;
inline constexpr std::int16_t kRemoveIcon = 29106;
inline constexpr std::int16_t kThisProjectIcon = 29107;
inline constexpr std::int16_t kSelectAllIcon = 29108;
inline constexpr std::int16_t kDocumentIcon = 29121;
inline constexpr std::int16_t kOpenProjectIcon = 29122;
inline constexpr std::int16_t kFolderIcon = 29123;
inline constexpr std::int16_t kTickedIcon = 29130;
inline constexpr std::int16_t kSomeTickedIcon = 29131;
inline constexpr std::int16_t kUntickedIcon = 29132;
inline constexpr std::int16_t kNoTickIcon = 29133;
inline constexpr std::int16_t kWillUpdateIcon = 29140;
inline constexpr std::int16_t kAttentionIcon = 29141;
inline constexpr std::int16_t kNotFromBrvIcon = 29142;
inline constexpr std::int16_t kOpenInWordIcon = 29143;
inline constexpr std::int16_t kOnlineOnlyIcon = 29144;
inline constexpr std::int16_t kCantBeReadIcon = 29145;

// The host's alignment of an icon beside a button's text.
inline constexpr std::int16_t kIconBesideText = 1;

// One column of a list header: a width of 0 or less takes the rest.
struct ListColumn {
    std::int16_t width = 0;
    std::string title;
};

// Folder pop-up map entries besides folder indexes (0 and up): "No folder"
// and separators, the lead entry, and the j-th command at kFirstCommand + j.
inline constexpr std::int32_t kNoFolderEntry = -1;
inline constexpr std::int32_t kLeadEntry = -2;
inline constexpr std::int32_t kFirstCommand = -100;

std::int16_t TickIconId(bool ticked, bool canTick);
void SetTickHeaderIcon(DG::ListBox& list, std::size_t ticked, std::size_t total);
void SetListHeader(DG::ListBox& list, const std::vector<ListColumn>& columns);

std::vector<std::int32_t> FillFolderPopUp(DG::PopUp& popUp, const std::vector<GS::UniString>& folders,
                                          const GS::UniString& current, const std::vector<GS::UniString>& commands,
                                          const GS::UniString& lead);
std::int32_t SelectedFolderIndex(const DG::PopUp& popUp, const std::vector<std::int32_t>& map);

GS::UniString CopyUniString(const GS::UniString& text);
using Core::UniStringFromUtf8;
using Core::Utf8FromUniString;
// Shorthands of the two for the dialogs' own texts.
inline GS::UniString Uni(const char* text)
{
    return UniStringFromUtf8(text);
}
inline GS::UniString Uni(const std::string& text)
{
    return UniStringFromUtf8(text);
}
std::vector<GS::UniString> UniStrings(const std::vector<std::string>& texts);

// Path texts: '\' and '/' both separate names.
GS::UniString LastPathComponent(const GS::UniString& path);
GS::UniString ParentFolder(const GS::UniString& path);
bool PathExists(const GS::UniString& path);
// The text between curly double quotes.
GS::UniString QuoteUniString(const GS::UniString& text);
// A folder's key for comparing: UTF-8, '/' for '\', ASCII lower case, no
// trailing '/' (except a lone one).
std::string NormalizedPathKey(const GS::UniString& path);

// The open-file dialog for several Word files (with templates, .dotx too);
// every chosen path, none when cancelled.
std::vector<GS::UniString> ChooseWordFiles(bool allowTemplates, const GS::UniString& title,
                                           const GS::UniString& startFolder);
// The folder browser; empty when cancelled.
GS::UniString ChooseFolder(const GS::UniString& title, const GS::UniString& startFolder);

// Message types of the message box, as the dialogs keep them.
inline constexpr std::int32_t kInformation = static_cast<std::int32_t>(MessageType::Information);
inline constexpr std::int32_t kSuccess = static_cast<std::int32_t>(MessageType::Success);
inline constexpr std::int32_t kWarning = static_cast<std::int32_t>(MessageType::Warning);
inline constexpr std::int32_t kError = static_cast<std::int32_t>(MessageType::Error);

// Paints one user item of a dialog on its update event, in the colours of
// the appearance in force.
class DialogPainter {
public:
    explicit DialogPainter(const DG::UserItemUpdateEvent& ev);
    const DG::UserItem* Item() const { return item_; }
    void SectionBar(const std::string& title, const std::string& summary);
    void MessageBox(std::int32_t type, const std::string& text);

private:
    NewDisplay::UserItemUpdateNativeContext context_;
    const DG::UserItem* item_;
    double width_;
    double height_;
    BrvColors colors_;
};

// "%u " and the noun, its plural when n is not 1.
std::string CountOf(std::size_t n, const char* one, const char* many);

} // namespace BRV
