#pragma once
// What a Word part must satisfy before it is saved: well-formed XML 1.0 with
// namespaces, as an XML parser reads it (the scanner alone only pairs tags).
// Also the reading of attributes and namespace declarations that the check
// rests on and that the editors use to learn the prefixes a part binds, and
// the cleaning of values down to the characters XML can hold.
#include "brevane/XmlTagScanner.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BRV {

inline constexpr std::string_view XmlNamespace = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view XmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// One attribute as written: its qualified name and its raw value (between the
// quotes, references not resolved).
struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

// The attributes of a start or empty-element tag, read the way XML spells
// them: a blank before each, the name, "=" with optional blanks around it, a
// quoted value. False (and `out` incomplete) when the bytes between the tag's
// name and its end are anything else; names are not checked here.
bool ReadTagAttributes(const XmlTagScanner& scan, std::uint64_t tag, std::vector<XmlAttribute>& out);

// The namespace bindings in force while walking a part's tags in order: enter
// each start or empty-element tag with its attributes, leave it at its end
// (an empty-element tag at once).
class NamespaceScopes {
public:
    void Enter(const std::vector<XmlAttribute>& attributes);
    void Leave();
    // The namespace a prefix stands for ("" for the default namespace); null
    // when the prefix is not bound. "xml" is always bound; an unbound default
    // namespace is no namespace, "".
    const std::string* Resolve(std::string_view prefix) const;
    // True when the declarations of the innermost element bind `prefix`.
    bool DeclaredHere(std::string_view prefix) const;

private:
    std::vector<std::pair<std::string, std::string>> bindings_; // prefix, namespace
    std::vector<std::size_t> marks_;                            // bindings_ size at each Enter
    std::string none_;
    std::string xml_{XmlNamespace};
};

// Walks the start and empty-element tags of a scan in text order with the
// namespaces in force at each: visit(tag, attributes, scopes) sees the tag's
// attributes, its own declarations already entered. Stops and returns false
// when a tag's attributes can't be read or visit returns false.
template <typename Visit>
bool WalkTagsInScope(const XmlTagScanner& scan, Visit&& visit)
{
    NamespaceScopes scopes;
    std::vector<XmlAttribute> attributes;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        const XmlTokenKind kind = scan.tokens[i].kind;
        if (kind == XmlTokenKind::EndTag) {
            scopes.Leave();
            continue;
        }
        if (kind != XmlTokenKind::StartTag && kind != XmlTokenKind::EmptyTag) {
            continue;
        }
        attributes.clear();
        if (!ReadTagAttributes(scan, i, attributes)) {
            return false;
        }
        scopes.Enter(attributes);
        if (!visit(i, attributes, static_cast<const NamespaceScopes&>(scopes))) {
            return false;
        }
        if (kind == XmlTokenKind::EmptyTag) {
            scopes.Leave();
        }
    }
    return true;
}

// The prefix of a qualified name ("" when it has none) and its local part.
std::pair<std::string_view, std::string_view> SplitQName(std::string_view name);

// True when `text` is a well-formed XML document with well-formed namespaces:
// valid UTF-8 of characters XML allows, at most an XML declaration of version
// 1.0 in UTF-8 first, one root element, only blanks, comments and processing
// instructions outside it, names that are XML names with at most one colon,
// attributes written as XML writes them and never repeated (also not through
// two prefixes of one namespace), every prefix declared to a namespace name
// that is a URI reference, the five predefined
// entities and character references of allowed characters only, comments
// without "--", CDATA only inside the root, and no document type declaration.
bool IsWellFormedPart(const std::string& text);

// `text` without what XML can't hold: control characters but tab, line feed
// and carriage return, U+FFFE, U+FFFF, surrogates, and bytes that are not
// UTF-8.
std::string XmlAllowedText(std::string_view text);

} // namespace BRV
