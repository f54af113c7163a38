// Word's names in a part: the prefix its markup uses for Word's namespace, the
// names of the elements the fill works with under that prefix, and the marks a
// quick read of the part finds.
#include "brevane/GenerateFill.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BRV {

namespace {

constexpr std::string_view WordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view StrictWordNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";

bool IsWordNamespace(std::string_view ns)
{
    return ns == WordNamespace || ns == StrictWordNamespace;
}

// Every tag read with the namespaces in force where it stands: which prefixes
// the part's names use for Word's namespace, and whether that prefix keeps
// its meaning throughout.
WordMarkup WalkWordMarkup(const XmlTagScanner& scan, WordNames& names)
{
    std::vector<std::string> used;                             // prefixes of Word names ("" for the default)
    std::string wordNs;                                        // the namespace they stand for
    std::vector<std::pair<std::string, std::string>> declared; // every prefix declared, and its namespace
    std::vector<std::string> rootDeclared;                     // the prefixes the root declares
    bool undeclared = false;
    bool twoNamespaces = false; // transitional and strict names in one part
    bool rootSeen = false;
    const auto note = [&](const NamespaceScopes& scopes, std::string_view qualified, bool attribute) {
        const std::string_view prefix = SplitQName(qualified).first;
        if (attribute && (prefix.empty() || prefix == "xml")) {
            return;
        }
        const std::string* ns = scopes.Resolve(prefix);
        if (ns == nullptr) {
            undeclared = true;
        } else if (IsWordNamespace(*ns)) {
            if (std::find(used.begin(), used.end(), prefix) == used.end()) {
                used.emplace_back(prefix);
            }
            twoNamespaces = twoNamespaces || (!wordNs.empty() && wordNs != *ns);
            wordNs = *ns;
        }
    };
    const bool read = WalkTagsInScope(
        scan, [&](std::uint64_t tag, const std::vector<XmlAttribute>& attributes, const NamespaceScopes& scopes) {
            for (const XmlAttribute& attr : attributes) {
                if (attr.name.substr(0, 6) == "xmlns:") {
                    declared.emplace_back(attr.name.substr(6), XmlUnescape(attr.value));
                    if (!rootSeen) {
                        rootDeclared.emplace_back(attr.name.substr(6));
                    }
                } else if (attr.name != "xmlns") {
                    note(scopes, attr.name, true);
                }
            }
            note(scopes, scan.NameOf(tag), false);
            rootSeen = true;
            return true;
        });
    if (!read) {
        return WordMarkup::Readable; // not XML as a parser reads it: read as written
    }
    if (undeclared) {
        return WordMarkup::Readable;
    }
    if (used.empty()) {
        return WordMarkup::NotWord;
    }
    const std::string& prefix = used.front();
    const bool boundAnew = std::any_of(declared.begin(), declared.end(),
                                       [&](const auto& d) { return d.first == prefix && d.second != wordNs; });
    if (used.size() > 1 || twoNamespaces || prefix.empty() || boundAnew ||
        std::find(rootDeclared.begin(), rootDeclared.end(), prefix) == rootDeclared.end()) {
        return WordMarkup::Unreadable;
    }
    names = WordNames(prefix);
    return WordMarkup::Readable;
}

} // namespace

WordNames::WordNames(std::string_view prefixOfWord) : prefix(prefixOfWord)
{
    const auto q = [&](std::string_view local) { return prefix + ":" + std::string(local); };
    r = q("r");
    t = q("t");
    rPr = q("rPr");
    p = q("p");
    tab = q("tab");
    br = q("br");
    cr = q("cr");
    noBreakHyphen = q("noBreakHyphen");
    softHyphen = q("softHyphen");
    lastRenderedPageBreak = q("lastRenderedPageBreak");
    proofErr = q("proofErr");
    bookmarkStart = q("bookmarkStart");
    bookmarkEnd = q("bookmarkEnd");
    commentRangeStart = q("commentRangeStart");
    commentRangeEnd = q("commentRangeEnd");
    permStart = q("permStart");
    permEnd = q("permEnd");
    tc = q("tc");
    tr = q("tr");
    tbl = q("tbl");
    hyperlink = q("hyperlink");
    ins = q("ins");
    moveTo = q("moveTo");
    smartTag = q("smartTag");
    customXml = q("customXml");
    fldSimple = q("fldSimple");
    sdtContent = q("sdtContent");
    sdt = q("sdt");
    id = q("id");
    name = q("name");
    textOpen = "<" + t + " xml:space=\"preserve\">";
    textClose = "</" + t + ">";
    runOpen = "<" + r + ">";
    runClose = "</" + r + ">";
    paragraphClose = "</" + p + ">";
    lineBreak = "<" + br + "/>";
    tabMark = "<" + tab + "/>";
}

const WordNames& StandardWordNames()
{
    static const WordNames names("w");
    return names;
}

namespace {

// Whether a namespace declaration begins at or after `from`.
bool DeclaresFrom(const std::string& part, std::size_t from, const PartMarks* marks)
{
    if (marks == nullptr) {
        return part.find("xmlns", from) != std::string::npos;
    }
    return marks->lastDeclaration != std::string::npos && marks->lastDeclaration >= from;
}

} // namespace

PartMarks ReadPartMarks(std::string_view part)
{
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    constexpr std::string_view kDeclaration = "xmlns";
    PartMarks marks;
    for (std::size_t from = 0; from < part.size(); from += kChunk) {
        // Each chunk reaches into the next by as much as a mark across the
        // seam needs; what starts there is found again with the next chunk.
        const std::string_view chunk = part.substr(from, kChunk + kDeclaration.size() - 1);
        marks.placeholders = marks.placeholders || MayHoldPlaceholder(chunk);
        for (std::size_t at = chunk.find(kDeclaration); at != std::string_view::npos && at < kChunk;
             at = chunk.find(kDeclaration, at + 1)) {
            marks.lastDeclaration = from + at;
        }
    }
    return marks;
}

WordMarkup ReadWordMarkup(const std::string& part, WordNames& names, const PartMarks* marks)
{
    names = WordNames("w");
    // Mostly every declaration sits on the root: then the root alone tells.
    // The root's tag lies near the start; the head is scanned for it, its
    // first 4 KiB (a root with its declarations fits) and, when the root's
    // tag doesn't end there, its first 64 KiB.
    std::string head;
    std::unique_ptr<XmlTagScanner> headScan;
    std::uint64_t root = NoToken;
    for (const std::size_t size : {std::size_t{1} << 12, std::size_t{1} << 16}) {
        head = part.substr(0, size);
        headScan = std::make_unique<XmlTagScanner>(head, false);
        for (std::uint64_t i = 0; i < headScan->tokens.size() && root == NoToken; ++i) {
            const XmlTokenKind kind = headScan->tokens[i].kind;
            if (kind == XmlTokenKind::StartTag || kind == XmlTokenKind::EmptyTag) {
                root = i;
            }
        }
        if (root != NoToken || head.size() == part.size()) {
            break;
        }
    }
    std::vector<XmlAttribute> attributes;
    if (root != NoToken && ReadTagAttributes(*headScan, root, attributes) &&
        !DeclaresFrom(part, headScan->End(root), marks)) {
        std::vector<std::string_view> bound; // prefixes the root binds to Word's namespace
        bool defaultIsWord = false;
        bool bindsW = false;
        for (const XmlAttribute& attr : attributes) {
            const bool isDefault = attr.name == "xmlns";
            if (!isDefault && attr.name.substr(0, 6) != "xmlns:") {
                continue;
            }
            const std::string_view prefix = isDefault ? std::string_view() : attr.name.substr(6);
            const bool word = IsWordNamespace(XmlUnescape(attr.value));
            bindsW = bindsW || prefix == "w";
            defaultIsWord = defaultIsWord || (isDefault && word);
            if (word && !isDefault) {
                bound.push_back(prefix);
            }
        }
        if (!defaultIsWord && bound.size() == 1) {
            names = WordNames(bound.front());
            return WordMarkup::Readable;
        }
        if (!defaultIsWord && bound.empty()) {
            return bindsW ? WordMarkup::NotWord : WordMarkup::Readable;
        }
    }
    return WalkWordMarkup(XmlTagScanner(part, false), names);
}

} // namespace BRV
