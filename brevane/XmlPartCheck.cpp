#include "brevane/XmlPartCheck.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace BRV {

namespace {

bool AllBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return Core::IsXmlSpace(c); });
}

// The code point of valid UTF-8 at `at` (shortest form, no surrogate, at most
// U+10FFFF) and its length; false for anything else.
bool NextCodePoint(std::string_view text, std::size_t at, std::uint32_t& cp, std::size_t& length)
{
    const Core::Utf8Sequence sequence = Core::DecodeUtf8(text, at);
    cp = static_cast<std::uint32_t>(sequence.cp);
    length = sequence.length;
    return sequence.valid;
}

// Eight bytes at once, all printable ASCII (0x20 to 0x7F): no byte has its
// top bit set and none is below 0x20.
bool AllPrintableAscii(const char* at)
{
    std::uint64_t v = 0;
    std::memcpy(&v, at, sizeof v);
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t tops = 0x8080808080808080u;
    return ((v | (v - 0x20 * ones)) & tops) == 0;
}

// Every byte of the text is valid UTF-8 of a character XML allows.
bool AllXmlChars(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (text.size() - i >= 8 && AllPrintableAscii(text.data() + i)) {
            i += 8;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t length = 0;
        if (!NextCodePoint(text, i, cp, length) || !Core::IsXmlChar(cp)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool IsNameStartChar(std::uint32_t cp)
{
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || cp == ':' ||
           (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x2FF) ||
           (cp >= 0x370 && cp <= 0x37D) || (cp >= 0x37F && cp <= 0x1FFF) || (cp >= 0x200C && cp <= 0x200D) ||
           (cp >= 0x2070 && cp <= 0x218F) || (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) ||
           (cp >= 0xF900 && cp <= 0xFDCF) || (cp >= 0xFDF0 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0xEFFFF);
}

bool IsNameChar(std::uint32_t cp)
{
    return IsNameStartChar(cp) || cp == '-' || cp == '.' || (cp >= '0' && cp <= '9') || cp == 0xB7 ||
           (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x203F && cp <= 0x2040);
}

// What an ASCII byte may be in a name without a colon: Starts (and Follows)
// for letters and "_", Follows for digits, "-" and "."; nothing else.
constexpr std::uint8_t Starts = 1;
constexpr std::uint8_t Follows = 2;

constexpr std::array<std::uint8_t, 128> AsciiNameBytes = [] {
    std::array<std::uint8_t, 128> table{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
            table[static_cast<std::size_t>(c)] = Starts | Follows;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            table[static_cast<std::size_t>(c)] = Follows;
        }
    }
    return table;
}();

// "local" or "prefix:local", each part an XML name without a colon, in one
// pass. Tag and attribute names are ASCII almost always: those bytes are
// judged by the table, others decoded.
bool IsQName(std::string_view name)
{
    std::size_t part = 0; // where the present part starts
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == ':') {
            if (part != 0 || i == 0) {
                return false;
            }
            part = ++i;
            continue;
        }
        if (c < 0x80) {
            if ((AsciiNameBytes[c] & (i == part ? Starts : Follows)) == 0) {
                return false;
            }
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t length = 0;
        if (!NextCodePoint(name, i, cp, length) || !(i == part ? IsNameStartChar(cp) : IsNameChar(cp))) {
            return false;
        }
        i += length;
    }
    return name.size() > part;
}

// An XML name without a colon.
bool IsNCName(std::string_view name)
{
    return name.find(':') == std::string_view::npos && IsQName(name);
}

bool IsDigit(char c, bool hex)
{
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Every "&" of the text begins one of the five predefined entity references or
// a character reference of a character XML allows.
bool ReferencesAreSound(std::string_view text)
{
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        const std::size_t semi = text.find(';', at + 1);
        if (semi == std::string_view::npos) {
            return false;
        }
        const std::string_view ref = text.substr(at + 1, semi - at - 1);
        if (ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos") {
            continue;
        }
        if (ref.size() < 2 || ref[0] != '#') {
            return false;
        }
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8 ||
            !std::all_of(digits.begin(), digits.end(), [&](char c) { return IsDigit(c, hex); })) {
            return false;
        }
        std::uint32_t cp = 0;
        for (const char c : digits) {
            const std::uint32_t d =
                c <= '9' ? static_cast<std::uint32_t>(c - '0') : static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
            cp = cp * (hex ? 16u : 10u) + d;
        }
        if (!Core::IsXmlChar(cp)) {
            return false;
        }
    }
    return true;
}

// XML's white space, and what else ends an attribute's name.
constexpr std::uint8_t Blank = 1;
constexpr std::uint8_t EndsAttributeName = 2;

constexpr std::array<std::uint8_t, 256> AttributeBytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (const char c : {' ', '\t', '\n', '\r'}) {
        table[static_cast<unsigned char>(c)] = Blank | EndsAttributeName;
    }
    table['='] = EndsAttributeName;
    return table;
}();

bool IsBlank(char c)
{
    return (AttributeBytes[static_cast<unsigned char>(c)] & Blank) != 0;
}

// `Name S? = S? quoted` pairs, each after at least one blank.
bool ReadAttributeList(std::string_view list, std::vector<XmlAttribute>& out)
{
    std::size_t p = 0;
    while (true) {
        const std::size_t blanks = p;
        while (p < list.size() && IsBlank(list[p])) {
            ++p;
        }
        if (p == list.size()) {
            return true;
        }
        if (p == blanks) {
            return false;
        }
        const std::size_t nameStart = p;
        while (p < list.size() && (AttributeBytes[static_cast<unsigned char>(list[p])] & EndsAttributeName) == 0) {
            ++p;
        }
        const std::string_view name = list.substr(nameStart, p - nameStart);
        while (p < list.size() && IsBlank(list[p])) {
            ++p;
        }
        if (name.empty() || p == list.size() || list[p] != '=') {
            return false;
        }
        ++p;
        while (p < list.size() && IsBlank(list[p])) {
            ++p;
        }
        if (p == list.size() || (list[p] != '"' && list[p] != '\'')) {
            return false;
        }
        const std::size_t close = list.find(list[p], p + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        out.push_back({name, list.substr(p + 1, close - p - 1)});
        p = close + 1;
    }
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Characters a URI may hold as they stand (RFC 3986's unreserved, sub-delims
// and the separators), "%" with two hexadecimal digits, nothing else.
bool UriCharactersAreSound(std::string_view uri)
{
    static constexpr std::string_view Marks = "-._~!$&'()*+,;=:/?#@";
    for (std::size_t i = 0; i < uri.size(); ++i) {
        const char c = uri[i];
        if (c == '%') {
            if (i + 2 >= uri.size() || !IsDigit(uri[i + 1], true) || !IsDigit(uri[i + 2], true)) {
                return false;
            }
            i += 2;
        } else if (!IsAsciiLetter(c) && !IsDigit(c, false) && Marks.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// A namespace name an XML parser takes for a URI reference: a scheme and what
// follows it, or a relative reference without a colon in its first segment;
// an authority after "//" is a plain host name with an optional port. Stricter
// than RFC 3986 (no user information, no IP literal, ASCII only), never looser.
bool IsSoundNamespaceName(std::string_view uri)
{
    if (!UriCharactersAreSound(uri) || std::count(uri.begin(), uri.end(), '#') > 1) {
        return false;
    }
    std::size_t p = 0;
    const std::size_t first = uri.find_first_of(":/?#");
    if (first != std::string_view::npos && uri[first] == ':') {
        const std::string_view scheme = uri.substr(0, first);
        if (scheme.empty() || !IsAsciiLetter(scheme[0]) || !std::all_of(scheme.begin(), scheme.end(), [](char c) {
                return IsAsciiLetter(c) || IsDigit(c, false) || c == '+' || c == '-' || c == '.';
            })) {
            return false;
        }
        p = first + 1;
    }
    if (uri.substr(p, 2) == "//") {
        std::size_t end = uri.find_first_of("/?#", p + 2);
        end = end == std::string_view::npos ? uri.size() : end;
        const std::string_view authority = uri.substr(p + 2, end - p - 2);
        const std::size_t colon = authority.find(':');
        const std::string_view host = authority.substr(0, colon);
        const std::string_view port = colon == std::string_view::npos ? "0" : authority.substr(colon + 1);
        return std::all_of(host.begin(), host.end(),
                           [](char c) { return IsAsciiLetter(c) || IsDigit(c, false) || c == '-' || c == '.'; }) &&
               !port.empty() && std::all_of(port.begin(), port.end(), [](char c) { return IsDigit(c, false); });
    }
    return true;
}

bool IsDeclaration(std::string_view name)
{
    return name == "xmlns" || name.substr(0, 6) == "xmlns:";
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, encoding and
// standalone optional, in that order.
bool IsSoundXmlDeclaration(std::string_view decl)
{
    std::vector<XmlAttribute> pseudo;
    if (!ReadAttributeList(decl.substr(5, decl.size() - 7), pseudo) || pseudo.empty()) {
        return false;
    }
    std::size_t k = 0;
    if (pseudo[k].name != "version" || pseudo[k].value != "1.0") {
        return false;
    }
    ++k;
    if (k < pseudo.size() && pseudo[k].name == "encoding") {
        if (!Core::AsciiEqualIgnoringCase(pseudo[k].value, "UTF-8")) {
            return false;
        }
        ++k;
    }
    if (k < pseudo.size() && pseudo[k].name == "standalone") {
        if (pseudo[k].value != "yes" && pseudo[k].value != "no") {
            return false;
        }
        ++k;
    }
    return k == pseudo.size();
}

// <?target?> or <?target blank anything?>, the target a name without a colon
// other than any spelling of "xml".
bool IsSoundProcessingInstruction(std::string_view pi)
{
    const std::string_view body = pi.substr(2, pi.size() - 4);
    std::size_t end = 0;
    while (end < body.size() && !Core::IsXmlSpace(body[end])) {
        ++end;
    }
    const std::string_view target = body.substr(0, end);
    return IsNCName(target) && !Core::AsciiEqualIgnoringCase(target, "xml");
}

// The checks of one start or empty-element tag; enters its scope.
class TagChecker {
public:
    bool Check(const XmlTagScanner& scan, std::uint64_t i, NamespaceScopes& scopes)
    {
        attributes_.clear();
        const std::string_view name = scan.NameOf(i);
        if (!IsQName(name) || !ReadTagAttributes(scan, i, attributes_)) {
            return false;
        }
        for (std::size_t a = 0; a < attributes_.size(); ++a) {
            const XmlAttribute& attr = attributes_[a];
            if (!IsQName(attr.name) || attr.value.find('<') != std::string_view::npos ||
                !ReferencesAreSound(attr.value)) {
                return false;
            }
            for (std::size_t b = 0; b < a; ++b) {
                if (attributes_[b].name == attr.name) {
                    return false;
                }
            }
            if (IsDeclaration(attr.name) && !IsSoundDeclaration(attr)) {
                return false;
            }
        }
        scopes.Enter(attributes_);
        if (!IsBound(scopes, SplitQName(name).first)) {
            return false;
        }
        // Prefixed attributes must be declared, and no two may share both
        // namespace and local name.
        expanded_.clear();
        for (const XmlAttribute& attr : attributes_) {
            const auto [prefix, local] = SplitQName(attr.name);
            if (prefix.empty() || IsDeclaration(attr.name)) {
                continue;
            }
            // Not "xmlns" (a declaration): bound when it resolves.
            const std::string* ns = scopes.Resolve(prefix);
            if (ns == nullptr) {
                return false;
            }
            for (const auto& [seenNs, seenLocal] : expanded_) {
                if (*seenNs == *ns && seenLocal == local) {
                    return false;
                }
            }
            expanded_.emplace_back(ns, local);
        }
        return true;
    }

private:
    static bool IsBound(const NamespaceScopes& scopes, std::string_view prefix)
    {
        return prefix.empty() || (prefix != "xmlns" && scopes.Resolve(prefix) != nullptr);
    }

    static bool IsSoundDeclaration(const XmlAttribute& attr)
    {
        const std::string ns = XmlUnescape(attr.value);
        if (!IsSoundNamespaceName(ns)) {
            return false;
        }
        if (attr.name == "xmlns") {
            return ns != XmlNamespace && ns != XmlnsNamespace;
        }
        const std::string_view prefix = attr.name.substr(6);
        if (prefix == "xml") {
            return ns == XmlNamespace;
        }
        return prefix != "xmlns" && !ns.empty() && ns != XmlNamespace && ns != XmlnsNamespace;
    }

    std::vector<XmlAttribute> attributes_;
    std::vector<std::pair<const std::string*, std::string_view>> expanded_;
};

} // namespace

std::pair<std::string_view, std::string_view> SplitQName(std::string_view name)
{
    // Names are short: a loop of their own, where a search of the bytes
    // would cost a call.
    for (std::size_t colon = 0; colon < name.size(); ++colon) {
        if (name[colon] == ':') {
            return {name.substr(0, colon), name.substr(colon + 1)};
        }
    }
    return {{}, name};
}

bool ReadTagAttributes(const XmlTagScanner& scan, std::uint64_t tag, std::vector<XmlAttribute>& out)
{
    const XmlToken& t = scan.tokens[tag];
    const std::size_t close = t.kind == XmlTokenKind::EmptyTag ? 2 : 1;
    if (scan.End(tag) - scan.NameEnd(tag) < close) {
        return false;
    }
    return ReadAttributeList(
        std::string_view(scan.text).substr(scan.NameEnd(tag), scan.End(tag) - close - scan.NameEnd(tag)), out);
}

void NamespaceScopes::Enter(const std::vector<XmlAttribute>& attributes)
{
    marks_.push_back(bindings_.size());
    for (const XmlAttribute& attr : attributes) {
        if (attr.name == "xmlns") {
            bindings_.emplace_back(std::string(), XmlUnescape(attr.value));
        } else if (attr.name.substr(0, 6) == "xmlns:") {
            bindings_.emplace_back(std::string(attr.name.substr(6)), XmlUnescape(attr.value));
        }
    }
}

void NamespaceScopes::Leave()
{
    if (!marks_.empty()) {
        bindings_.resize(marks_.back());
        marks_.pop_back();
    }
}

const std::string* NamespaceScopes::Resolve(std::string_view prefix) const
{
    // Prefixes are a few bytes: their size and first byte tell most apart
    // before the bytes are compared.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        const std::string& bound = it->first;
        if (bound.size() == prefix.size() && (prefix.empty() || bound[0] == prefix[0]) &&
            bound.compare(0, bound.size(), prefix) == 0) {
            return &it->second;
        }
    }
    if (prefix == "xml") {
        return &xml_;
    }
    return prefix.empty() ? &none_ : nullptr;
}

bool NamespaceScopes::DeclaredHere(std::string_view prefix) const
{
    const std::size_t from = marks_.empty() ? 0 : marks_.back();
    return std::any_of(bindings_.begin() + static_cast<std::ptrdiff_t>(from), bindings_.end(),
                       [&](const auto& binding) { return binding.first == prefix; });
}

bool IsWellFormedPart(const std::string& text)
{
    const XmlTagScanner scan(text, true);
    if (!scan.ok || !AllXmlChars(text)) {
        return false;
    }
    const std::string_view t = text;
    // A byte order mark may open the text; the XML declaration comes right after it.
    const std::uint64_t first = t.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    NamespaceScopes scopes;
    TagChecker tags;
    std::size_t depth = 0;
    bool rootSeen = false;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        const XmlToken& tok = scan.tokens[i];
        const std::string_view body = t.substr(tok.start, scan.End(i) - tok.start);
        switch (tok.kind) {
        case XmlTokenKind::Text:
            if (depth == 0 ? !AllBlank(i == 0 ? body.substr(first) : body)
                           : body.find("]]>") != std::string_view::npos || !ReferencesAreSound(body)) {
                return false;
            }
            break;
        case XmlTokenKind::Other:
            if (body.substr(0, 4) == "<!--") {
                const std::string_view inside = body.substr(4, body.size() - 7); // the scanner's comments end in "-->"
                if (inside.find("--") != std::string_view::npos || (!inside.empty() && inside.back() == '-')) {
                    return false;
                }
            } else if (body.substr(0, 9) == "<![CDATA[") {
                if (depth == 0) {
                    return false;
                }
            } else if (body.substr(0, 2) == "<?") {
                const bool declaration =
                    body.size() >= 7 && body.substr(0, 5) == "<?xml" && (body.size() == 7 || Core::IsXmlSpace(body[5]));
                if (declaration ? tok.start != first || !IsSoundXmlDeclaration(body)
                                : !IsSoundProcessingInstruction(body)) {
                    return false;
                }
            } else {
                return false; // a document type declaration or other markup declaration
            }
            break;
        case XmlTokenKind::StartTag:
        case XmlTokenKind::EmptyTag:
            if (depth == 0 && rootSeen) {
                return false;
            }
            rootSeen = true;
            if (!tags.Check(scan, i, scopes)) {
                return false;
            }
            if (tok.kind == XmlTokenKind::EmptyTag) {
                scopes.Leave();
            } else {
                ++depth;
            }
            break;
        case XmlTokenKind::EndTag:
            if (!AllBlank(t.substr(scan.NameEnd(i), scan.End(i) - 1 - scan.NameEnd(i)))) {
                return false;
            }
            scopes.Leave();
            --depth;
            break;
        }
    }
    return rootSeen;
}

std::string XmlAllowedText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) { // ASCII: a control character other than tab, line feed and carriage return goes
            if (Core::IsXmlChar(c)) {
                out.push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t length = 0;
        if (!NextCodePoint(text, i, cp, length)) {
            ++i;
            continue;
        }
        if (Core::IsXmlChar(cp)) {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

} // namespace BRV
