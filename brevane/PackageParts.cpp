#include "brevane/PackageParts.hpp"

#include "brevane/GenerateFill.hpp"
#include "brevane/XmlPartCheck.hpp"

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
constexpr std::string_view UserDefinedFmtid = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The root element of a custom properties text: "Properties", or a prefixed
// "p:Properties"; the property elements carry the same prefix.
struct PropertiesNames {
    std::string root = "Properties";
    std::string property = "property";
};

PropertiesNames NamesOf(const XmlTagScanner& scan) {
    PropertiesNames names;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        const XmlTokenKind k = scan.tokens[i].kind;
        if (k != XmlTokenKind::StartTag && k != XmlTokenKind::EmptyTag) {
            continue;
        }
        const std::string_view name = scan.NameOf(i);
        const std::size_t colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == "Properties") {
            names.root = std::string(name);
            names.property = std::string(name.substr(0, colon)) + ":property";
        }
        break;
    }
    return names;
}

std::string NewPropertiesText() {
    return "<?xml version=" + Quoted("1.0") + " encoding=" + Quoted("UTF-8") + " standalone=" + Quoted("yes") +
           "?>\r\n<Properties xmlns=" + Quoted(CustomPropertiesNamespace) + " xmlns:vt=" +
           Quoted(VariantTypesNamespace) + "></Properties>";
}

std::int64_t PidOf(const std::string& text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        text.size() > 12) {
        return 0;
    }
    return std::stoll(text);
}

} // namespace

bool IsPlainPartName(const std::string& name) {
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

std::vector<std::string> ListWordParts(const std::string& contentTypes) {
    static constexpr std::array<std::string_view, 8> Suffixes = {
        "wordprocessingml.document.main+xml",     "wordprocessingml.template.main+xml",
        "document.macroEnabled.main+xml",         "template.macroEnabledTemplate.main+xml",
        "wordprocessingml.header+xml",            "wordprocessingml.footer+xml",
        "wordprocessingml.footnotes+xml",         "wordprocessingml.endnotes+xml"};
    const XmlTagScanner scan(contentTypes, false);
    std::vector<std::string> main;
    std::vector<std::string> other;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (!IsTagNamed(scan, i, "Override")) {
            continue;
        }
        const std::string partName = scan.TagAttribute(i, "PartName");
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

std::string EnsureContentTypeOverride(const std::string& contentTypes, const std::string& partName,
                                      const std::string& contentType) {
    const XmlTagScanner scan(contentTypes, false);
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (IsTagNamed(scan, i, "Override") && scan.TagAttribute(i, "PartName") == partName) {
            return contentTypes;
        }
    }
    const std::size_t at = contentTypes.rfind("</Types>");
    if (at == std::string::npos) {
        return contentTypes;
    }
    std::string out = contentTypes;
    out.insert(at, "<Override PartName=" + Quoted(XmlEscape(partName)) + " ContentType=" +
                       Quoted(XmlEscape(contentType)) + "/>");
    return out;
}

std::string EnsureRelationship(const std::string& relationships, const std::string& type,
                               const std::string& target) {
    const XmlTagScanner scan(relationships, false);
    std::set<std::string> ids;
    for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
        if (!IsTagNamed(scan, i, "Relationship")) {
            continue;
        }
        if (scan.TagAttribute(i, "Type") == type) {
            return relationships;
        }
        ids.insert(scan.TagAttribute(i, "Id"));
    }
    const std::size_t at = relationships.rfind("</Relationships>");
    if (at == std::string::npos) {
        return relationships;
    }
    std::string id;
    for (std::size_t n = 1;; ++n) {
        id = "rId" + std::to_string(n);
        if (ids.count(id) == 0) {
            break;
        }
    }
    std::string out = relationships;
    out.insert(at, "<Relationship Id=" + Quoted(id) + " Type=" + Quoted(XmlEscape(type)) + " Target=" +
                       Quoted(XmlEscape(target)) + "/>");
    return out;
}

std::map<std::string, std::string> ParseCustomPropertiesXml(const std::string& text) {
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
                                  const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out = text;
    PropertiesNames names;
    {
        const XmlTagScanner scan(out, true);
        names = NamesOf(scan);
        if (out.empty() || !scan.ok || out.find("</" + names.root + ">") == std::string::npos) {
            out = NewPropertiesText();
            names = PropertiesNames{};
        }
    }
    const std::string rootClose = "</" + names.root + ">";
    std::string prefix = "vt";
    std::size_t g = out.find("=\"" + std::string(VariantTypesNamespace) + "\"");
    if (g == std::string::npos) {
        g = out.find("='" + std::string(VariantTypesNamespace) + "'");
    }
    if (g != std::string::npos) {
        const std::size_t x = out.rfind("xmlns:", g);
        if (x != std::string::npos) {
            prefix = out.substr(x + 6, g - x - 6);
        }
    } else if (const std::size_t root = out.find("<" + names.root); root != std::string::npos) {
        out.insert(root + 1 + names.root.size(), " xmlns:vt=" + Quoted(VariantTypesNamespace));
    }
    for (const auto& [name, value] : pairs) {
        const std::string valueElement = "<" + prefix + ":lpwstr>" + XmlEscapeText(XmlAllowedText(value)) +
                                         "</" + prefix + ":lpwstr>";
        const XmlTagScanner scan(out, true);
        std::int64_t maxPid = 1;
        std::uint64_t existing = NoToken;
        for (std::uint64_t i = 0; i < scan.tokens.size(); ++i) {
            if (!IsTagNamed(scan, i, names.property)) {
                continue;
            }
            maxPid = std::max(maxPid, PidOf(scan.TagAttribute(i, "pid")));
            if (existing == NoToken && scan.TagAttribute(i, "name") == name) {
                existing = i;
            }
        }
        const std::string propertyClose = "</" + names.property + ">";
        if (existing != NoToken) {
            const XmlToken& tok = scan.tokens[existing];
            std::string startTag(TokenText(scan, existing));
            std::size_t to = tok.end;
            if (tok.kind == XmlTokenKind::EmptyTag) {
                startTag.resize(startTag.size() - 2);
                startTag += ">";
            } else {
                to = scan.tokens[scan.match[existing]].end;
            }
            out.replace(tok.start, to - tok.start, startTag + valueElement + propertyClose);
            continue;
        }
        const std::size_t at = out.rfind(rootClose);
        out.insert(at, "<" + names.property + " fmtid=" + Quoted(UserDefinedFmtid) + " pid=" +
                           Quoted(std::to_string(maxPid + 1)) + " name=" + Quoted(XmlEscape(name)) + ">" +
                           valueElement + propertyClose);
    }
    return out;
}

} // namespace BRV
