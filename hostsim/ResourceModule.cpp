/*
 * Parses resource text into typed, numbered blocks of token rows and answers lookups on them.
 * AddText goes line by line: Tokenize turns a body line into tokens, CheckKnownType vets a block
 * when it closes, and the block waits in a local map until the whole text has been read, when that
 * map is merged into resources_. AddFolder feeds files through AddText one after another. The
 * typed lookups go through Find and then index the rows without testing their shape, which they
 * may do because CheckKnownType has refused blocks of the wrong shape.
 */
#include "hostsim/ResourceModule.hpp"

#include "hostsim/DialogResources.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace HostSim {

namespace {

// '\n' is absent because AddText has already cut the text at line feeds; '\r' is there so that the
// end of a CRLF line doesn't stick to a bare word.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits one body line into tokens; false with a reason on a malformed text.
bool Tokenize(std::string_view line, std::vector<ResourceToken>& out, std::string& why)
{
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsSpace(line[i])) {
            ++i;
            continue;
        }
        // A closing quote ends the token by itself, so "a"b gives a quoted token and a bare one.
        // Inside a bare word a quote is an ordinary character: a"b is one token.
        ResourceToken token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    token.text.push_back(c);
                    continue;
                }
                if (i >= line.size()) {
                    why = "a backslash ends the line";
                    return false;
                }
                const char e = line[i++];
                switch (e) {
                case '"': token.text.push_back('"'); break;
                case '\\': token.text.push_back('\\'); break;
                case 'n': token.text.push_back('\n'); break;
                case 't': token.text.push_back('\t'); break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (i + 4 > line.size() ||
                        std::from_chars(line.data() + i, line.data() + i + 4, cp, 16).ptr != line.data() + i + 4) {
                        why = "\\u needs four hexadecimal digits";
                        return false;
                    }
                    if (cp >= 0xD800 && cp <= 0xDFFF) {
                        why = "\\u names a surrogate";
                        return false;
                    }
                    i += 4;
                    Core::AppendUtf8(token.text, cp);
                    break;
                }
                default: why = std::string("unknown escape \\") + e; return false;
                }
            }
            if (!closed) {
                why = "a quoted text is not closed";
                return false;
            }
        } else {
            while (i < line.size() && !IsSpace(line[i]))
                token.text.push_back(line[i++]);
        }
        out.push_back(std::move(token));
    }
    return true;
}

// The whole text must be one number that fits Int. For a 16-bit Int, "0x7D00" gives 32000, while
// "32768", "12x" and an empty text fail.
template <typename Int>
bool ParseNumber(std::string_view text, Int& out)
{
    int base = 10;
    // from_chars doesn't take a 0x prefix itself, so it is cut off here and the base set to match.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty())
        return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

// Checks the rows of the types the host reads itself.
bool CheckKnownType(const Resource& res, std::string& why)
{
    // A list without rows passes. StringList and IndString call front() on a row unasked, which
    // rests on this check.
    if (res.type == "STR#") {
        for (const auto& row : res.rows)
            if (row.size() != 1 || !row.front().quoted) {
                why = "a string list row must be one quoted text";
                return false;
            }
    } else if (res.type == "MDID") {
        // The two values only prove that the texts are numbers in range; ModuleId parses them
        // again when asked.
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        if (res.rows.size() != 1 || res.rows[0].size() != 2 || res.rows[0][0].quoted || res.rows[0][1].quoted ||
            !ParseNumber(res.rows[0][0].text, a) || !ParseNumber(res.rows[0][1].text, b)) {
            why = "a module id is one row of two unsigned 32-bit numbers";
            return false;
        }
    } else if (res.type == "DIALOG") {
        // The dialog is read in full just to find mistakes and the result is dropped, so an error
        // shows up while the text is added, with the line of its block.
        return ReadDialogResource(res, &why) != nullptr;
    } else if (res.type == "ICON") {
        return ReadIconResource(res, false, &why) != nullptr;
    }
    return true;
}

} // namespace

bool ResourceModule::AddText(std::string_view text, const std::string& origin, std::string* error)
{
    std::map<std::pair<std::string, std::int16_t>, Resource> added;
    std::optional<Resource> open;
    int lineNo = 0;
    int openedAt = 0;
    // Returns false so that a caller can write "return fail(...)"; the message reads like
    // "tools.rtxt:12: a quoted text is not closed".
    auto fail = [&](int at, const std::string& why) {
        if (error != nullptr)
            *error = origin + ":" + std::to_string(at) + ": " + why;
        return false;
    };
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // A last line without a line feed sets pos past the end, which ends the loop. A text that
        // ends in a line feed yields one more, empty line, which is skipped.
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        const std::string_view line = Core::TrimSpaceView(raw);
        // Comment lines are skipped inside a block too. A row whose text begins with # isn't
        // affected, since its line begins with the quote.
        if (line.empty() || line.front() == '#')
            continue;
        // Outside a block each line must be a header, so a stray "end" is taken for a type without
        // a number and refused.
        if (!open) {
            const std::size_t sp = line.find_first_of(" \t");
            const std::string_view type = line.substr(0, sp);
            const std::string_view idText = sp == std::string_view::npos ? "" : Core::TrimSpaceView(line.substr(sp));
            Resource res;
            res.type = std::string(type);
            if (type.empty() || type.size() > 8 || !ParseNumber(idText, res.id))
                return fail(lineNo, "expected a resource type and number");
            // resources_ holds what earlier texts brought and added what this one has so far.
            // Testing both means the merge below finds no key already taken, so it leaves nothing
            // behind.
            if (Find(res.type, res.id) != nullptr || added.count({res.type, res.id}) != 0)
                return fail(lineNo, "resource " + res.type + " " + std::to_string(res.id) + " is defined twice");
            open = std::move(res);
            openedAt = lineNo;
            continue;
        }
        // Only the bare word closes the block; a row holding that text is written "end" with its
        // quotes and doesn't match.
        if (line == "end") {
            std::string why;
            if (!CheckKnownType(*open, why))
                return fail(openedAt, why);
            // The key copies the type before the resource is moved from, as the move may leave the
            // type empty.
            const auto key = std::make_pair(open->type, open->id);
            added.emplace(key, std::move(*open));
            open.reset();
            continue;
        }
        std::vector<ResourceToken> row;
        std::string why;
        if (!Tokenize(line, row, why))
            return fail(lineNo, why);
        open->rows.push_back(std::move(row));
    }
    if (open)
        return fail(openedAt, "resource " + open->type + " " + std::to_string(open->id) + " has no \"end\"");
    // Reached only when every block was closed and passed. merge relinks the map's nodes, so
    // pointers handed out by Find stay valid.
    resources_.merge(added);
    return true;
}

// All or nothing holds for one file, not for the folder: when a file fails, the resources of the
// files before it stay.
bool ResourceModule::AddFolder(const std::filesystem::path& folder, std::string* error)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // Subfolders aren't entered. If the folder can't be opened the loop has nothing to visit, and
    // ec tells why after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".rtxt")
            files.push_back(entry.path());
    if (ec) {
        if (error != nullptr)
            *error = folder.string() + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the same folder report the same first error
    // each time.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that couldn't be opened has failed here. An empty file leaves the stream good and
        // adds nothing.
        if (!in.good() && !in.eof()) {
            if (error != nullptr)
                *error = file.string() + ": can't be read";
            return false;
        }
        if (!AddText(text.str(), file.string(), error))
            return false;
    }
    return true;
}

// Pointers obtained from Find dangle after this.
void ResourceModule::Clear()
{
    resources_.clear();
}

// The result points into the map and stays valid while the resource is held, even when more text
// is added.
const Resource* ResourceModule::Find(std::string_view type, std::int16_t id) const
{
    const auto it = resources_.find({std::string(type), id});
    return it == resources_.end() ? nullptr : &it->second;
}

std::optional<GS::UniString> ResourceModule::IndString(std::int16_t id, std::int16_t index) const
{
    const Resource* res = Find("STR#", id);
    // Index 1 is row 0. The test for values below 1 must stay: 0 would pass the size test and wrap
    // around in the subtraction below.
    if (res == nullptr || index < 1 || static_cast<std::size_t>(index) > res->rows.size())
        return std::nullopt;
    return GS::UniString::FromUtf8(res->rows[static_cast<std::size_t>(index) - 1].front().text);
}

std::optional<std::vector<std::string>> ResourceModule::StringList(std::int16_t id) const
{
    const Resource* res = Find("STR#", id);
    // No such list gives nullopt; a list without rows gives an empty vector.
    if (res == nullptr)
        return std::nullopt;
    std::vector<std::string> items;
    for (const auto& row : res->rows)
        items.push_back(row.front().text);
    return items;
}

std::optional<API_ModulID> ResourceModule::ModuleId(std::int16_t id) const
{
    const Resource* res = Find("MDID", id);
    if (res == nullptr)
        return std::nullopt;
    API_ModulID mdid;
    // The results of ParseNumber can be ignored because CheckKnownType has already parsed both
    // texts as unsigned 32-bit numbers.
    ParseNumber(res->rows[0][0].text, mdid.developerID);
    ParseNumber(res->rows[0][1].text, mdid.localID);
    return mdid;
}

} // namespace HostSim
