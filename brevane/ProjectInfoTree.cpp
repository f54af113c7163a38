/*
 * Takes a snapshot of the project's groups and fields, then decides which field or group a
 * workbook text means and which names get special treatment. Names are compared as written, then
 * case-folded, then by an approximate key that also ignores diacritics and the amount of white
 * space. Both field matchers try these in that order and stop at the first that finds anything.
 * The keys passed to them must run parallel to the field list, one per field at the same index.
 * The fixed name sets and standard group keys are built once, on first use.
 */
#include "brevane/ProjectInfoTree.hpp"

#include "brevane/WorkbookReader.hpp"
#include "core/Text.hpp"
#include "host/api/AddOnApi.hpp"
#include "platform/Locale.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>

namespace BRV {
namespace {

struct Fold {
    char32_t cp;
    char letter;
};

// Grouped by letter and not sorted by code point, so it has to be searched from end to end.
// Lower-case letters are enough because keys are folded after lower-casing: É (0xC9) arrives as é
// (0xE9) and becomes e.
constexpr Fold kFolds[] = {
    {0xE0, 'a'},  {0xE1, 'a'},  {0xE2, 'a'},  {0xE3, 'a'},  {0xE4, 'a'},  {0xE5, 'a'},  {0x103, 'a'}, {0xE7, 'c'},
    {0x107, 'c'}, {0x10D, 'c'}, {0x111, 'd'}, {0xE8, 'e'},  {0xE9, 'e'},  {0xEA, 'e'},  {0xEB, 'e'},  {0x11B, 'e'},
    {0xEC, 'i'},  {0xED, 'i'},  {0xEE, 'i'},  {0xEF, 'i'},  {0x142, 'l'}, {0xF1, 'n'},  {0x144, 'n'}, {0xF2, 'o'},
    {0xF3, 'o'},  {0xF4, 'o'},  {0xF5, 'o'},  {0xF6, 'o'},  {0xF8, 'o'},  {0x151, 'o'}, {0x159, 'r'}, {0xDF, 's'},
    {0x15B, 's'}, {0x15F, 's'}, {0x161, 's'}, {0x219, 's'}, {0x163, 't'}, {0x21B, 't'}, {0xF9, 'u'},  {0xFA, 'u'},
    {0xFB, 'u'},  {0xFC, 'u'},  {0x16F, 'u'}, {0x171, 'u'}, {0xFD, 'y'},  {0x17A, 'z'}, {0x17C, 'z'}, {0x17E, 'z'},
};
static_assert(std::size(kFolds) == 48);

bool IsAscii(const std::string& text)
{
    // Without the cast, a signed char from 0x80 up would be negative and pass as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The library's lower-casing and case folding give what ASCII lower-casing
// gives for ASCII text, the usual case, which is done here without the
// round trip through the library.
std::string LowerCased(const std::string& text)
{
    return IsAscii(text) ? Core::AsciiLower(text) : Platform::Utf8LowerCase(text);
}

std::string CaseFolded(const std::string& text)
{
    return IsAscii(text) ? Core::AsciiLower(text) : Platform::Utf8CaseFold(text);
}

// Returns 0 when there is nothing to fold, which tells ApproximateFieldKey to copy the original
// bytes.
char FoldedLetter(char32_t cp)
{
    if (cp < 0x80) {
        return 0;
    }
    for (const Fold& fold : kFolds) {
        if (fold.cp == cp) {
            return fold.letter;
        }
    }
    return 0;
}

struct StandardGroup {
    const char* name;
    const char* guid;
};

// The guid lets MatchGroup find a standard group that carries another name in this project.
constexpr StandardGroup kStandardGroups[] = {
    {"Project Details", "5063BA69-BE4B-4AA3-A3E9-AA6703BF0667"},
    {"Site Details", "443E5C0B-F6C2-4140-883C-7B64D5212CB1"},
    {"Building Details", "CA065647-E4F1-41F6-B17A-BE1BE01CB37D"},
    {"Contact Details", "8423F49E-8C17-4039-BF01-59B00506FD12"},
    {"Client Details", "2677D262-95E5-41DE-AE41-707693E7F741"},
};

constexpr const char* kConcatenated[] = {"Site Full Address",        "Contact Full Name", "Contact Full Address",
                                         "CAD Technician Full Name", "Client Full Name",  "Client Full Address"};

// The prefixes end in a blank because they are joined directly to a part: "Contact " and "Given
// Name" make "Contact Given Name".
constexpr const char* kPersonPrefixes[] = {"Contact ", "CAD Technician ", "Client "};
constexpr const char* kPersonParts[] = {"Prefix Title", "Given Name",   "Middle Name",
                                        "Family Name",  "Suffix Title", "Name Order"};
constexpr const char* kAddressPrefixes[] = {"Site ", "Contact ", "Client "};
constexpr const char* kAddressParts[] = {"Address1", "Address2", "Address3", "Postal Box",
                                         "City",     "State",    "Postcode", "Country"};

// These codes are compared exactly, letter case included, unlike the display phrases that stand
// for them.
constexpr const char* kFamilyFirst = "p-f-g-m-s";
constexpr const char* kGivenFirst = "p-g-m-f-s";

} // namespace

// Only a failure to list the groups sets the error, and the tree is then empty. Smaller failures
// are absorbed: a group keeps an empty name or no fields, and a field that can't be read is left
// out. An error of 0 therefore doesn't promise a complete tree.
ProjectInfoTree ReadProjectInfoTree()
{
    ProjectInfoTree tree;
    std::vector<GS::Guid> groups;
    tree.error = ACAPI_ProjectInfo_GetGroups(&groups);
    if (tree.error != NoError) {
        return tree;
    }
    for (const GS::Guid& guid : groups) {
        TreeGroup group;
        group.guid = guid;
        GS::UniString name;
        if (ACAPI_ProjectInfo_GetGroupName(guid, &name) == NoError) {
            group.name = name.ToUtf8();
        }
        std::vector<GS::Guid> fields;
        if (ACAPI_ProjectInfo_GetGroupFields(guid, &fields) != NoError) {
            fields.clear();
        }
        for (const GS::Guid& fieldGuid : fields) {
            GS::UniString fieldName;
            GS::UniString value;
            if (ACAPI_ProjectInfo_GetField(fieldGuid, &fieldName, &value) != NoError) {
                continue;
            }
            // Both sizes are taken before the push, so they are the indexes the field and its
            // group are about to get. The group joins the tree only after its fields; pushing it
            // earlier would make each groupIndex one too high.
            group.fieldIndexes.push_back(tree.fields.size());
            tree.fields.push_back(TreeField{fieldGuid, fieldName.ToUtf8(), value.ToUtf8(), tree.groups.size()});
        }
        tree.groups.push_back(std::move(group));
    }
    return tree;
}

// Works in one pass over the lower-cased text. For example, "  Straße <tab> Nr " gives "strase
// nr": ß becomes a single s, and the blanks and tab in the middle become one blank.
std::string ApproximateFieldKey(const std::string& text)
{
    const std::string lower = LowerCased(text);
    std::string key;
    key.reserve(lower.size());
    bool pendingSpace = false;
    std::size_t i = 0;
    while (i < lower.size()) {
        // The lower-cased text is well-formed UTF-8: every sequence decodes.
        const Core::Utf8Sequence sequence = Core::DecodeUtf8(lower, i);
        const std::size_t length = sequence.length;
        const char32_t cp = sequence.valid ? sequence.cp : static_cast<unsigned char>(lower[i]);
        if (cp == 0x09 || cp == 0x0A || cp == 0x0D || cp == 0x20 || cp == 0xA0) {
            // Leading white space leaves this false because the key is still empty. Trailing white
            // space sets it, but no character follows to write the blank.
            pendingSpace = !key.empty();
        } else {
            if (pendingSpace) {
                key.push_back(' ');
                pendingSpace = false;
            }
            const char folded = sequence.valid && length <= 3 ? FoldedLetter(cp) : 0;
            if (folded != 0) {
                key.push_back(folded);
            } else {
                key.append(lower, i, length);
            }
        }
        i += length;
    }
    return key;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a == b || CaseFolded(a) == CaseFolded(b);
}

// An exact name wins at once, even if several fields carry it; the first is taken. The looser
// comparisons need a single hit. With fields "Site ID" and "SITE ID", the name "SITE ID" is exact
// at index 1, while "site id" fits both by case and is ambiguous.
SyncMatch MatchExcelField(const std::vector<TreeField>& fields, const std::vector<std::string>& keys,
                          const std::string& name)
{
    SyncMatch match;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name) {
            return {MatchKind::Exact, i};
        }
    }
    const auto pick = [&](auto equal, MatchKind kind) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (equal(i)) {
                if (count++ == 0) {
                    match = {kind, i};
                }
            }
        }
        if (count > 1) {
            match = {MatchKind::Ambiguous, 0};
        }
        // Also true for an ambiguous result, which ends the search there instead of trying a
        // looser comparison.
        return count > 0;
    };
    const std::string folded = CaseFolded(name);
    if (pick([&](std::size_t i) { return CaseFolded(fields[i].name) == folded; }, MatchKind::CaseDiffers)) {
        return match;
    }
    const std::string key = ApproximateFieldKey(name);
    if (pick([&](std::size_t i) { return keys[i] == key; }, MatchKind::Approximate)) {
        return match;
    }
    return {};
}

// Copies the texts but stores only positions for the fields, so the results go stale if the field
// list is reordered or shortened afterwards. The keys must be at least as many as the fields.
FieldMatcher::FieldMatcher(const std::vector<TreeField>& fields, const std::vector<std::string>& keys)
{
    exact_.reserve(fields.size());
    folded_.reserve(fields.size());
    keys_.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Add(exact_, fields[i].name, i);
        Add(folded_, CaseFolded(fields[i].name), i);
        Add(keys_, keys[i], i);
    }
}

void FieldMatcher::Add(Index& index, std::string text, std::size_t field)
{
    // Fields are added in tree order, so the first one a text meets stays.
    Found& found = index.try_emplace(std::move(text), Found{field, 0}).first->second;
    // A new entry goes in with count 0, so a text met once ends at 1 and a repeated one at 2 or
    // more.
    ++found.count;
}

// The pointer leads into the index itself; nothing is added after construction, so it stays valid
// as long as the matcher does.
const FieldMatcher::Found* FieldMatcher::Find(const Index& index, const std::string& text)
{
    const auto it = index.find(text);
    return it == index.end() ? nullptr : &it->second;
}

// Has to give the same answers as MatchExcelField. The count is ignored for an exact name, where
// the first field wins, and checked for the two looser ones.
SyncMatch FieldMatcher::Match(const std::string& name) const
{
    if (const Found* found = Find(exact_, name)) {
        return {MatchKind::Exact, found->first};
    }
    if (const Found* found = Find(folded_, CaseFolded(name))) {
        return found->count == 1 ? SyncMatch{MatchKind::CaseDiffers, found->first} : SyncMatch{MatchKind::Ambiguous, 0};
    }
    if (const Found* found = Find(keys_, ApproximateFieldKey(name))) {
        return found->count == 1 ? SyncMatch{MatchKind::Approximate, found->first} : SyncMatch{MatchKind::Ambiguous, 0};
    }
    return {};
}

// Unlike fields, groups are never ambiguous: the first that fits is taken. The guid step comes
// before the approximate one, so if the project's standard site group is now called "Plot", the
// category "Site Details" still finds it, ahead of a group that is merely spelled alike.
GroupMatch MatchGroup(const std::vector<TreeGroup>& groups, const std::string& category)
{
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (EqualsIgnoringCase(groups[i].name, category)) {
            return {i, true};
        }
    }
    GS::Guid standard;
    if (StandardGroupGuid(category, standard)) {
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].guid == standard) {
                return {i, true};
            }
        }
    }
    const std::string key = ApproximateFieldKey(category);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (ApproximateFieldKey(groups[i].name) == key) {
            return {i, true};
        }
    }
    return {};
}

// Leaves guid untouched when the text is no standard group's name.
bool StandardGroupGuid(const std::string& text, GS::Guid& guid)
{
    // Parallel to kStandardGroups: the index of a key found here also selects the guid.
    static const std::array<std::string, std::size(kStandardGroups)> keys = [] {
        std::array<std::string, std::size(kStandardGroups)> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = ApproximateFieldKey(kStandardGroups[i].name);
        }
        return out;
    }();
    const std::string key = ApproximateFieldKey(text);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            // The parse result is used unchecked, so each guid text in the table must be well
            // formed.
            guid = *GS::Guid::FromString(kStandardGroups[i].guid);
            return true;
        }
    }
    return false;
}

namespace {

// Case-folded names, for a lookup that ignores letter case.
std::unordered_set<std::string> FoldedSet(std::initializer_list<std::string> names)
{
    std::unordered_set<std::string> folded;
    for (const std::string& name : names) {
        folded.insert(Platform::Utf8CaseFold(name));
    }
    return folded;
}

// The sets are folded by the library while the name goes through CaseFolded. Both must keep giving
// the same form, or names in the set would no longer be found.
bool InFoldedSet(const std::unordered_set<std::string>& set, const std::string& name)
{
    return set.count(CaseFolded(name)) != 0;
}

} // namespace

// Ignores letter case only: "site full address" is found, but a second blank between two words
// makes it a different name.
bool IsConcatenatedField(const std::string& name)
{
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> folded;
        for (const char* n : kConcatenated) {
            folded.insert(Platform::Utf8CaseFold(n));
        }
        return folded;
    }();
    return InFoldedSet(names, name);
}

// Covers 3 x 6 person names and 3 x 8 address names, 42 in all. "Site" has only address parts and
// "CAD Technician" only person parts.
bool IsFixedPersonOrAddressField(const std::string& name)
{
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> folded;
        for (const char* prefix : kPersonPrefixes) {
            for (const char* part : kPersonParts) {
                folded.insert(Platform::Utf8CaseFold(std::string(prefix) + part));
            }
        }
        for (const char* prefix : kAddressPrefixes) {
            for (const char* part : kAddressParts) {
                folded.insert(Platform::Utf8CaseFold(std::string(prefix) + part));
            }
        }
        return folded;
    }();
    return InFoldedSet(names, name);
}

// IsFixedPersonOrAddressField is true for these three names as well, so the order in which a
// caller asks the two matters.
bool IsNameOrderField(const std::string& name)
{
    static const std::unordered_set<std::string> names =
        FoldedSet({"Contact Name Order", "CAD Technician Name Order", "Client Name Order"});
    return InFoldedSet(names, name);
}

// An empty code reads as given name first, and an unknown code is shown as it is.
std::string NameOrderDisplay(const std::string& code)
{
    if (code == kFamilyFirst) {
        return "Family Name First";
    }
    if (code.empty() || code == kGivenFirst) {
        return "Given Name First";
    }
    return code;
}

// Accepts the display phrase in any letter case or the code itself, trimmed. Empty or other text
// returns false and leaves code unchanged, although NameOrderDisplay does give a phrase for an
// empty code.
bool NameOrderCode(const std::string& text, std::string& code)
{
    const std::string t = TrimText(text);
    if (EqualsIgnoringCase(t, "Family Name First") || t == kFamilyFirst) {
        code = kFamilyFirst;
        return true;
    }
    if (EqualsIgnoringCase(t, "Given Name First") || t == kGivenFirst) {
        code = kGivenFirst;
        return true;
    }
    return false;
}

} // namespace BRV
