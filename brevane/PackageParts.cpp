/*
 * Reads and edits the XML parts of an Office package as plain text: content types, relationships
 * and custom properties. The editing functions take a part's whole text, find their place with an
 * XmlTagScanner and splice new markup in at a token's offset, so the text around it stays as it
 * was. Offsets hold only for the text that was scanned, which is why a text edited several times
 * is scanned again before the next edit. Nothing is kept between calls, and the caller stores the
 * returned text.
 */
#include "brevane/PackageParts.hpp"

#include "brevane/GenerateFill.hpp"
#include "brevane/XmlPartCheck.hpp"
#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace BRV {

namespace {

constexpr std::string_view CustomPropertiesNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
constexpr std::string_view VariantTypesNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
// The same two in the strict form of the standard.
constexpr std::string_view StrictCustomPropertiesNamespace =
    "http://purl.oclc.org/ooxml/officeDocument/customProperties";
constexpr std::string_view StrictVariantTypesNamespace = "http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes";
// Written only on newly added property elements; a property that exists keeps its start tag, and
// with it its own fmtid.
constexpr std::string_view UserDefinedFmtid = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

// Relationship types that name one relationship in the transitional and the
// strict form of the standard: a package holds one or the other.
constexpr std::array<std::array<std::string_view, 2>, 1> SameRelationshipTypes = {{
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
     "http://purl.oclc.org/ooxml/officeDocument/relationships/customProperties"},
}};

// Types outside the table match only when equal. Within a row either form matches the other, which
// keeps EnsureRelationship from adding a second custom properties relationship to a strict
// package.
bool SameRelationshipType(std::string_view a, std::string_view b)
{
    return a == b || std::any_of(SameRelationshipTypes.begin(), SameRelationshipTypes.end(), [&](const auto& pair) {
               return (a == pair[0] || a == pair[1]) && (b == pair[0] || b == pair[1]);
           });
}

// The last end tag of that name: where a root element's new children go. A
// text search would also find one inside a comment or a CDATA section.
std::uint64_t LastEndTag(const XmlTagScanner& scan, std::string_view name)
{
    // The test comes before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index is not used after it wraps.
    for (std::uint64_t i = scan.tokens.size(); i-- > 0;) {
        if (scan.tokens[i].kind == XmlTokenKind::EndTag && scan.NameIs(i, name)) {
            return i;
        }
    }
    return NoToken;
}

// `at` may equal the text's length, which appends; beyond it `append` throws.
std::string InsertAt(const std::string& text, std::size_t at, const std::string& what)
{
    std::string out;
    out.reserve(text.size() + what.size());
    out.append(text, 0, at);
    out += what;
    out.append(text, at, std::string::npos);
    return out;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The length is tested first, since the subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The root element of a custom properties text: "Properties", or a prefixed
// "p:Properties"; the property elements carry the same prefix.
struct PropertiesNames {
    std::string root = "Properties";
    std::string property = "property";
};

// "p:Properties" gives "p:property"; a root without a colon gives "property".
std::string PropertyNameUnder(std::string_view root)
{
    const std::size_t colon = root.find(':');
    return colon == std::string_view::npos ? "property" : std::string(root.substr(0, colon)) + ":property";
}

PropertiesNames NamesOf(const XmlTagScanner& scan)
{
    PropertiesNames names;
    // Only the first start or empty tag counts, as that is the root; declarations and comments
    // before it are skipped. A root that is not a prefixed Properties leaves the default names.
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        const XmlTokenKind k = scan.tokens[i].kind;
        if (k != XmlTokenKind::StartTag && k != XmlTokenKind::EmptyTag) {
            continue;
        }
        const std::string_view name = scan.NameOf(i);
        const std::size_t colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == "Properties") {
            names.root = std::string(name);
            names.property = PropertyNameUnder(name);
        }
        break;
    }
    return names;
}

// The start tag of a linked text's root element when it is a Properties
// element with an end tag, else NoToken.
std::uint64_t PropertiesRootOf(const XmlTagScanner& scan)
{
    // A scan that is not ok skips the loop and gives NoToken. An empty root such as <Properties/>
    // is turned down too, because new properties are inserted before an end tag.
    for (std::uint64_t i = 0; scan.ok && i < scan.tokens.size(); ++i) {
        const XmlTokenKind k = scan.tokens[i].kind;
        if (k == XmlTokenKind::StartTag) {
            return SplitQName(scan.NameOf(i)).second == "Properties" ? i : NoToken;
        }
        if (k == XmlTokenKind::EmptyTag) {
            return NoToken;
        }
    }
    return NoToken;
}

// The root is written as a start and an end tag, not as an empty tag, since PropertiesRootOf must
// accept this text.
std::string NewPropertiesText()
{
    return "<?xml version=" + Core::DoubleQuoted("1.0") + " encoding=" + Core::DoubleQuoted("UTF-8") +
           " standalone=" + Core::DoubleQuoted("yes") +
           "?>\r\n<Properties xmlns=" + Core::DoubleQuoted(CustomPropertiesNamespace) +
           " xmlns:vt=" + Core::DoubleQuoted(VariantTypesNamespace) + "></Properties>";
}

// Anything but plain digits counts as 0 and so cannot raise the highest pid. The limit of 12
// digits keeps `stoll` from throwing on overflow.
std::int64_t PidOf(const std::string& text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        text.size() > 12) {
        return 0;
    }
    return std::stoll(text);
}

} // namespace

// Accepts a relative path with forward slashes, such as "word/document.xml". "/word/a.xml" and
// "word/" fail on an empty segment, and "word/../a.xml" on its "..".
bool IsPlainPartName(const std::string& name)
{
    if (name.empty() || name.find_first_of("\\:") != std::string::npos) {
        return false;
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t slash = name.find('/', from);
        const std::string_view segment =
            std::string_view(name).substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        from = slash + 1;
    }
}

std::vector<std::string> ListWordParts(const std::string& contentTypes)
{
    // The order matters: the first four are main documents and templates, which the index test
    // below puts at the front of the result.
    static constexpr std::array<std::string_view, 8> Suffixes = {
        "wordprocessingml.document.main+xml", "wordprocessingml.template.main+xml",
        "document.macroEnabled.main+xml",     "template.macroEnabledTemplate.main+xml",
        "wordprocessingml.header+xml",        "wordprocessingml.footer+xml",
        "wordprocessingml.footnotes+xml",     "wordprocessingml.endnotes+xml"};
    const XmlTagScanner scan(contentTypes, false);
    std::vector<std::string> main;
    std::vector<std::string> other;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (!IsTagNamed(scan, i, "Override")) {
            continue;
        }
        const std::string partName = scan.TagAttribute(i, "PartName");
        // Part names are absolute in the content types, but the result holds them without the
        // slash: "/word/document.xml" becomes "word/document.xml". The length test drops a lone
        // "/".
        if (partName.size() < 2 || partName[0] != '/' || !IsPlainPartName(partName.substr(1))) {
            continue;
        }
        const std::string contentType = scan.TagAttribute(i, "ContentType");
        for (std::size_t s = 0; s < Suffixes.size(); ++s) {
            if (EndsWith(contentType, Suffixes[s])) {
                (s < 4 ? main : other).push_back(partName.substr(1));
                break;
            }
        }
    }
    main.insert(main.end(), other.begin(), other.end());
    return main;
}

// `partName` is compared with the attribute as it stands, so it needs its leading slash. An
// Override already there is kept even when its content type differs, and a text without a Types
// end tag comes back unchanged.
std::string EnsureContentTypeOverride(const std::string& contentTypes, const std::string& partName,
                                      const std::string& contentType)
{
    const XmlTagScanner scan(contentTypes, false);
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (IsTagNamed(scan, i, "Override") && scan.TagAttribute(i, "PartName") == partName) {
            return contentTypes;
        }
    }
    const std::uint64_t close = LastEndTag(scan, "Types");
    if (close == NoToken) {
        return contentTypes;
    }
    return InsertAt(contentTypes, scan.tokens[close].start,
                    "<Override PartName=" + Core::DoubleQuoted(XmlEscape(partName)) +
                        " ContentType=" + Core::DoubleQuoted(XmlEscape(contentType)) + "/>");
}

// The type alone decides: when a relationship of that type exists, the text is returned unchanged,
// even if its target is another one.
std::string EnsureRelationship(const std::string& relationships, const std::string& type, const std::string& target)
{
    const XmlTagScanner scan(relationships, false);
    std::set<std::string> ids;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (!IsTagNamed(scan, i, "Relationship")) {
            continue;
        }
        if (SameRelationshipType(scan.TagAttribute(i, "Type"), type)) {
            return relationships;
        }
        ids.insert(scan.TagAttribute(i, "Id"));
    }
    const std::uint64_t close = LastEndTag(scan, "Relationships");
    if (close == NoToken) {
        return relationships;
    }
    std::string id;
    // Takes the lowest free number: with rId1 and rId3 in use the new id is rId2. The loop ends
    // because `ids` is finite.
    for (std::size_t n = 1;; ++n) {
        id = "rId" + std::to_string(n);
        if (ids.count(id) == 0) {
            break;
        }
    }
    return InsertAt(relationships, scan.tokens[close].start,
                    "<Relationship Id=" + Core::DoubleQuoted(id) + " Type=" + Core::DoubleQuoted(XmlEscape(type)) +
                        " Target=" + Core::DoubleQuoted(XmlEscape(target)) + "/>");
}

// A text the scanner does not accept gives an empty map. When a name occurs twice, the later
// element's value stays.
std::map<std::string, std::string> ParseCustomPropertiesXml(const std::string& text)
{
    std::map<std::string, std::string> properties;
    const XmlTagScanner scan(text, true);
    if (!scan.ok) {
        return properties;
    }
    const PropertiesNames names = NamesOf(scan);
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (!IsTagNamed(scan, i, names.property)) {
            continue;
        }
        std::string value;
        if (scan.tokens[i].kind == XmlTokenKind::StartTag) {
            // The first start tag inside the property is its value element, whatever its type. A
            // value written as an empty tag is not a start tag, so the property gets an empty
            // string.
            for (std::uint64_t k = i + 1; k < scan.match[i]; ++k) {
                if (scan.tokens[k].kind == XmlTokenKind::StartTag) {
                    value = XmlUnescape(ElementContent(scan, k));
                    break;
                }
            }
        }
        properties[scan.TagAttribute(i, "name")] = std::move(value);
    }
    return properties;
}

std::string WriteCustomProperties(const std::string& text,
                                  const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string out = text;
    // A text that cannot be extended is replaced by a new, empty one, not repaired.
    if (out.empty() || !IsWellFormedPart(out) || PropertiesRootOf(XmlTagScanner(out, true)) == NoToken) {
        out = NewPropertiesText();
    }
    // The prefix of the variant types, as the root binds it; a prefix of our
    // own, declared on the root, when it binds none.
    std::string prefix;
    std::string typesNamespace;
    {
        const XmlTagScanner scan(out, true);
        const std::uint64_t root = PropertiesRootOf(scan);
        std::vector<XmlAttribute> attributes;
        ReadTagAttributes(scan, root, attributes);
        NamespaceScopes scopes;
        scopes.Enter(attributes);
        const std::string* rootNamespace = scopes.Resolve(SplitQName(scan.NameOf(root)).first);
        // The value elements must match the form the root uses: a strict root gets the strict
        // variant types, any other root the transitional ones.
        typesNamespace = rootNamespace != nullptr && *rootNamespace == StrictCustomPropertiesNamespace
                             ? StrictVariantTypesNamespace
                             : VariantTypesNamespace;
        for (const XmlAttribute& attr : attributes) {
            // For "xmlns:vt" the prefix is "vt". A default namespace does not qualify, because the
            // value elements are written with a prefix.
            if (attr.name.substr(0, 6) == "xmlns:" && XmlUnescape(attr.value) == typesNamespace) {
                prefix = std::string(attr.name.substr(6));
                break;
            }
        }
        if (prefix.empty()) {
            prefix = "vt";
            // "vt" may be bound to something else on the root; then vt1, vt2 and so on are tried,
            // as declaring a prefix twice on one tag would break the XML.
            for (int n = 1; scopes.DeclaredHere(prefix); ++n) {
                prefix = "vt" + std::to_string(n);
            }
            out = InsertAt(out, scan.NameEnd(root), " xmlns:" + prefix + "=" + Core::DoubleQuoted(typesNamespace));
        }
    }
    const std::string valueName = prefix + ":lpwstr";
    for (const auto& pair : pairs) {
        const std::string& name = pair.first; // a plain reference: lambdas below capture it
        const std::string valueText = XmlEscapeText(XmlAllowedText(pair.second));
        // Scanned anew for each pair, since the previous one shifted the offsets. A name that
        // comes twice in `pairs` is thus found the second time and its value replaced.
        const XmlTagScanner scan(out, true);
        const std::uint64_t root = PropertiesRootOf(scan);
        const std::string property = PropertyNameUnder(scan.NameOf(root));
        // The pids, the existing property, and whether the prefix still
        // names the variant types there (an element on the way may bind it
        // anew).
        std::int64_t maxPid = 1;
        std::uint64_t existing = NoToken;
        bool prefixHolds = true;
        WalkTagsInScope(scan, [&](std::uint64_t i, const std::vector<XmlAttribute>&, const NamespaceScopes& scopes) {
            if (IsTagNamed(scan, i, property)) {
                // `maxPid` starts at 1, so the first property in an empty text gets pid 2, the
                // lowest the format allows for one. With pids 2 and 7 present the next is 8.
                maxPid = std::max(maxPid, PidOf(scan.TagAttribute(i, "pid")));
                if (existing == NoToken && scan.TagAttribute(i, "name") == name) {
                    existing = i;
                    const std::string* bound = scopes.Resolve(prefix);
                    prefixHolds = bound != nullptr && *bound == typesNamespace;
                }
            }
            return true;
        });
        // When the prefix means something else at the existing property, the value element
        // declares it again for itself.
        const std::string declaration =
            prefixHolds ? "" : " xmlns:" + prefix + "=" + Core::DoubleQuoted(typesNamespace);
        const std::string valueElement = "<" + valueName + declaration + ">" + valueText + "</" + valueName + ">";
        const std::string propertyClose = "</" + property + ">";
        if (existing != NoToken) {
            const XmlToken& tok = scan.tokens[existing];
            // The start tag is copied with its attributes, so an existing property keeps its pid
            // and name, and only what it contains is replaced.
            std::string startTag(TokenText(scan, existing));
            std::size_t to = scan.End(existing);
            if (tok.kind == XmlTokenKind::EmptyTag) {
                // An empty tag ends in "/>"; those two characters give way to ">" so that the tag
                // can hold a value.
                startTag.resize(startTag.size() - 2);
                startTag += ">";
            } else {
                // Reaches past the matching end tag, so the old value goes as a whole, of whatever
                // type it was.
                to = scan.End(scan.match[existing]);
            }
            out.replace(tok.start, to - tok.start, startTag + valueElement + propertyClose);
            continue;
        }
        // Goes right before the root's end tag, so new properties stand after the existing ones,
        // in the order of `pairs`.
        out = InsertAt(out, scan.tokens[scan.match[root]].start,
                       "<" + property + " fmtid=" + Core::DoubleQuoted(UserDefinedFmtid) +
                           " pid=" + Core::DoubleQuoted(std::to_string(maxPid + 1)) +
                           " name=" + Core::DoubleQuoted(XmlEscape(name)) + ">" + valueElement + propertyClose);
    }
    return out;
}

} // namespace BRV
