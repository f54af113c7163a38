/*
 * Checks a file-name pattern, expands it and cleans the result into a Windows file name.
 * Validation and expansion walk the same trimmed pattern from left to right with matching token
 * rules, so a change to one usually needs the same change in the other. Validation stops at the
 * first fault, while expansion copies what it can't read as a token and passes the finished text
 * through SanitizeFileName. Both compare field names loosely, ignoring outer spaces, ASCII case
 * and diacritics.
 */
#include "brevane/FileNamePattern.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <cstddef>

namespace BRV {

namespace {

bool IsForbidden(char c)
{
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there
    // and pass for control characters.
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view word)
{
    return word == "project" || word == "template" || word == "date";
}

const std::string ForbiddenMessage = "File names can't contain / \\ : * ? \" < > |";

} // namespace

std::string QuoteName(std::string_view text)
{
    return "\xE2\x80\x9C" + std::string(text) + "\xE2\x80\x9D";
}

bool NamesEqualLoose(std::string_view a, std::string_view b)
{
    return Core::AsciiLower(Core::TrimSpaceView(a)) == Core::AsciiLower(Core::TrimSpaceView(b));
}

bool FieldNameMatches(std::string_view fieldName, std::string_view wanted)
{
    return NamesEqualLoose(fieldName, wanted) || NamesEqualLoose(FoldDiacritics(fieldName), FoldDiacritics(wanted));
}

bool HasDocxExtension(std::string_view name)
{
    // The size test comes first, because size() - 5 would wrap around for a shorter name and
    // substr would throw.
    return name.size() >= 5 && Core::AsciiLower(name.substr(name.size() - 5)) == ".docx";
}

std::string StripDocxExtension(std::string_view pattern)
{
    std::string p = Core::TrimSpace(pattern);
    // One extension goes, with the space before it: " Report .DOCX " gives "Report", but
    // "a.docx.docx" keeps "a.docx".
    if (HasDocxExtension(p)) {
        p = Core::TrimSpace(std::string_view(p).substr(0, p.size() - 5));
    }
    return p;
}

void TrimDotsAndSpaces(std::string& text)
{
    // Dots go from the end only: " .a. " becomes ".a". Text made of nothing but dots and spaces
    // ends up empty.
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
        text.pop_back();
    }
    const std::size_t first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
}

std::string FileStemOf(std::string_view path)
{
    std::size_t from = 0;
    // Without this, "C:report.docx" would be cut at the drive's colon below and give "C"; with it
    // the stem is "report".
    if (path.size() >= 2 && path[1] == ':') {
        from = 2; // drive
    }
    if (const std::size_t slash = path.find_last_of("\\/"); slash != std::string_view::npos && slash >= from) {
        from = slash + 1;
    }
    std::string_view component = path.substr(from);
    if (const std::size_t colon = component.find(':'); colon != std::string_view::npos) {
        component = component.substr(0, colon);
    }
    if (component == "." || component == "..") {
        return std::string(component);
    }
    const std::size_t dot = component.rfind('.');
    // A dot in first place doesn't start an extension, so ".docx" stays whole, while
    // "Offer.v2.dotx" gives "Offer.v2".
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(component);
    }
    return std::string(component.substr(0, dot));
}

std::string ValidateFileNamePattern(std::string_view pattern, const std::vector<std::string>& fieldNames)
{
    const std::string p = StripDocxExtension(pattern);
    if (p.empty()) {
        return "Enter a pattern for the file names, for example {project} - {template}.";
    }
    std::size_t i = 0;
    while (i < p.size()) {
        // Double braces are tested before single ones, since "{{" also starts with "{". The
        // characters inside a token don't go through IsForbidden, so a field named "A/B" can be
        // used.
        if (p.compare(i, 2, "{{") == 0) {
            const std::size_t close = p.size() - i >= 4 ? p.find("}}", i + 2) : std::string::npos;
            if (close == std::string::npos) {
                return "Close the {{Field Name}} token with }}.";
            }
            const std::string name = Core::TrimSpace(std::string_view(p).substr(i + 2, close - i - 2));
            if (name.empty()) {
                return "Write the Field Name between {{ and }}.";
            }
            const bool known = std::any_of(fieldNames.begin(), fieldNames.end(),
                                           [&](const std::string& f) { return FieldNameMatches(f, name); });
            if (!known) {
                return "The workbook has no field " + QuoteName(name) + ".";
            }
            i = close + 2;
        } else if (p[i] == '{') {
            const std::size_t close = p.find('}', i + 1);
            if (close == std::string::npos) {
                return "Close the token with }.";
            }
            const std::string word =
                Core::AsciiLower(Core::TrimSpace(std::string_view(p).substr(i + 1, close - i - 1)));
            if (!IsToken(word)) {
                return QuoteName(std::string_view(p).substr(i, close - i + 1)) +
                       " isn't a token. Use {project}, {template}, {date} or {{Field Name}}.";
            }
            i = close + 1;
        } else if (IsForbidden(p[i])) {
            return ForbiddenMessage;
        } else {
            ++i;
        }
    }
    return {};
}

std::string ExpandFileNamePattern(std::string_view pattern, const PatternValues& values)
{
    const std::string p = StripDocxExtension(pattern);
    std::string out;
    std::size_t i = 0;
    while (i < p.size()) {
        if (p.compare(i, 2, "{{") == 0 && p.size() - i >= 4) {
            if (const std::size_t close = p.find("}}", i + 2); close != std::string::npos) {
                const std::string name = Core::TrimSpace(std::string_view(p).substr(i + 2, close - i - 2));
                if (values.fields != nullptr) {
                    // The first matching field wins; with no match the token adds nothing.
                    for (const FieldValue& f : *values.fields) {
                        if (FieldNameMatches(f.name, name)) {
                            out += Core::TrimSpace(f.value);
                            break;
                        }
                    }
                }
                // The scan goes on after the token and not in the inserted value, so braces in a
                // value stay plain text.
                i = close + 2;
                continue;
            }
        }
        // An unclosed "{{" also lands here. In "{{date}" the first brace is copied, as "{date" is
        // no token, and the next pass expands "{date}".
        if (p[i] == '{') {
            if (const std::size_t close = p.find('}', i + 1); close != std::string::npos) {
                const std::string word =
                    Core::AsciiLower(Core::TrimSpace(std::string_view(p).substr(i + 1, close - i - 1)));
                if (IsToken(word)) {
                    out += word == "project" ? values.project : word == "template" ? values.templateName : values.date;
                    i = close + 1;
                    continue;
                }
            }
        }
        out.push_back(p[i]);
        ++i;
    }
    // Cleaning follows expansion so that it covers the values too: a "/" from a field becomes "-".
    // The extension is added last and comes on top of the 120 code points.
    return SanitizeFileName(out, "Document") + ".docx";
}

namespace {

// Trims dots and spaces from both ends, keeps at most `most` code points (a
// cut just before the next UTF-8 lead byte), and trims again.
void KeepCodePoints(std::string& text, std::size_t most)
{
    TrimDotsAndSpaces(text);
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes don't count. With most = 3, the five bytes of "abéd" are cut at index
        // 4, which leaves "abé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++codePoints == most + 1) {
            text.resize(i);
            break;
        }
    }
    TrimDotsAndSpaces(text);
}

} // namespace

std::string SanitizeFileName(std::string_view text, std::string_view fallback)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // These three come before the IsForbidden test, which would make them dashes as control
        // characters.
        if (c == '\n' || c == '\r' || c == '\t') {
            out.push_back(' ');
        } else if (IsForbidden(c)) {
            out.push_back('-');
        } else {
            out.push_back(c);
        }
    }
    constexpr std::size_t kMostCodePoints = 120;
    KeepCodePoints(out, kMostCodePoints);
    if (out.empty()) {
        return std::string(fallback);
    }
    // Windows reserves device names with an extension too, so the part before the first dot
    // decides: "CON.a" becomes "_CON.a".
    const std::string base = Core::AsciiLower(out.substr(0, out.find('.')));
    const bool reserved = base == "con" || base == "prn" || base == "aux" || base == "nul" ||
                          (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
                           base[3] >= '1' && base[3] <= '9');
    if (!reserved) {
        return out;
    }
    // The mark counts toward the limit, so that a cleaned name is one that
    // cleaning leaves as it is. The cut lies past the base, which stays.
    KeepCodePoints(out, kMostCodePoints - 1);
    return "_" + out;
}

} // namespace BRV
