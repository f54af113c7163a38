// The check of a Word part before saving, held to libxml2: a table of texts
// each side must judge alike, and a sweep of mutated parts through the fill,
// the refresh and the package-part writers in which every text the check
// accepts must parse without error.
#include "brevane/XmlPartCheck.hpp"
#include "brevane/PackageParts.hpp"
#include "brevane/ResyncRefresh.hpp"

#include "platform/Files.hpp"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace BRV {
namespace {

namespace fs = std::filesystem;

// Holds IsWellFormedPart to the verdict of libxml2, first on a fixed table of texts and then on
// thousands of randomly damaged parts. Seeds supplies the starting texts and Mutate damages them
// with entries of Pieces and random bytes. The results go through the fill, the refresh or the
// package-part writers, and a text the check accepts must also pass ParserAccepts. The reverse is
// not asked of the sweeps, because the check may be stricter. The random generators have fixed
// seeds, and minimum counts keep a sweep from passing with hardly any accepted text.
const std::string Main = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Begins with a space so that it can follow an element name directly, as in "<w:p" + W + ">". It
// is built from Main, which has to stay defined above it: constants of one file are initialised in
// the order they are written.
const std::string W = " xmlns:w=\"" + Main + "\"";

// libxml2 reads the text without an error, namespace errors included (its
// warnings do not count). Its resource limits are lifted: they are not rules
// of XML.
bool ParserAccepts(const std::string& text)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    // NOERROR and NOWARNING only silence the printed reports. The verdict is still recorded in the
    // context, where the next line reads it.
    const xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), "part.xml", nullptr,
                                            XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Namespace faults are recorded apart from the others: "<p:a/>" with an undeclared prefix
    // still yields a document and leaves wellFormed set, and only nsWellFormed shows the error.
    const bool ok = doc != nullptr && ctxt->wellFormed != 0 && ctxt->nsWellFormed != 0;
    // The document does not belong to the context, so each is freed on its own. xmlFreeDoc accepts
    // the null left by a failed read.
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return ok;
}

TEST(XmlPartCheck, JudgesAsTheParserDoes)
{
    // One verdict serves for both judges. A text on which they rightly differ does not belong in
    // this table but in the loop after it.
    struct Case {
        std::string text;
        bool accepted;
    };
    // Two attributes clash by namespace and local name, not by spelling: p:x and q:x are the same
    // attribute when both prefixes stand for urn:x, whereas p:x and a plain x are not. Byte
    // escapes take in every hex digit that follows, which is why one name ends in \x61 instead of
    // the letter a.
    const Case cases[] = {
        {"<a/>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document" + W + "><w:body/></w:document>",
         true},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a/>", true},
        {"<!-- before --><?pi data?>\n<a x='1' y = \"2\"\n/>\n<!-- after -->", true},
        {"<a xmlns:p=\"urn:x\" p:x=\"1\" x=\"2\"/>", true},
        {"<a xmlns=\"urn:d\"><b xmlns=\"\"/><xml:c xml:space=\"preserve\"/></a>", true},
        {"<a><![CDATA[<b>&]]>&amp;&#65;&#x20AC;&lt;\xEF\xBF\xBD></a>", true},
        {"<?xml-stylesheet href=\"x\"?><a></a  >", true},
        // no root, more than one, text or CDATA outside it
        {"", false},
        {" \n", false},
        {"<a/><b/>", false},
        {"text<a/>", false},
        {"<a/>text", false},
        {"<![CDATA[x]]><a/>", false},
        // attributes
        {"<a x=\"1\" x=\"2\"/>", false},
        {"<a xmlns:p=\"urn:x\" xmlns:q=\"urn:x\" p:x=\"1\" q:x=\"2\"/>", false},
        {"<a x=\"1\"y=\"2\"/>", false},
        {"<a x=1/>", false},
        {"<a x/>", false},
        {"<a x=\"<\"/>", false},
        {"<a x=\"&bogus;\"/>", false},
        {"<a></a x>", false},
        // names and namespaces
        {"<p:a/>", false},
        {"<a p:x=\"1\"/>", false},
        {"<a:b:c xmlns:a=\"urn:x\"/>", false},
        {"<1a/>", false},
        {"<a xmlns:p=\"\"/>", false},
        {"<a xmlns:xml=\"urn:x\"/>", false},
        {"<a xmlns:xmlns=\"urn:x\"/>", false},
        {"<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>", false},
        {"<a><p:b xmlns:p=\"urn:x\"/><p:c/></a>", false},
        // characters and references
        {"<a>\xEF\xBF\xBE</a>", false},
        {"<a>\xEF\xBF\xBF</a>", false},
        {"<a>\xED\xA0\x80</a>", false},
        {"<a>\xC0\x80</a>", false},
        {"<a>\xFF</a>", false},
        {"<a>\x01</a>", false},
        {"<a x=\"\x0B\"/>", false},
        {"<a>&#xFFFE;</a>", false},
        {"<a>&#0;</a>", false},
        {"<a>&#X41;</a>", false},
        {"<a>&nbsp;</a>", false},
        {"<a>&amp</a>", false},
        {"<a>]]></a>", false},
        // comments, processing instructions, the declaration
        {"<!-- a -- b --><a/>", false},
        {"<!-- a ---><a/>", false},
        {" <?xml version=\"1.0\"?><a/>", false},
        {"<a/><?xml version=\"1.0\"?>", false},
        {"<?xml encoding=\"UTF-8\"?><a/>", false},
        {"<?xml version=\"1.0\" standalone=\"maybe\"?><a/>", false},
        {"<?XML version=\"1.0\"?><a/>", false},
        {"<?a:b?><a/>", false},
        {"<?a?b?><a/>", false},
        // Names: ASCII bytes by their class, others as characters.
        {"<a-b.c_1 x-1.y_='1'/>", true},
        {"<_a/>", true},
        {"<\xC3\xA9t\xC3\xA9 x\xC2\xB7y=\"1\"/>", true},
        {"<a\xCC\x81/>", true},
        {"<-a/>", false},
        {"<.a/>", false},
        {"<a x*y=\"1\"/>", false},
        {"<a\xCC/>", false},
        {"<\xCC\x81\x61/>", false},
        {"<a 1x=\"1\"/>", false},
        {"<:a/>", false},
        {"<a: xmlns:a=\"urn:x\"/>", false},
        {"<a xmlns:p=\"urn:x\" p:=\"1\"/>", false},
        {"<a xmlns:p=\"urn:x\" p:x-1=\"1\"/>", true},
        // Long runs of text, a fault anywhere in them.
        {"<a>" + std::string(40, 'x') + "\x7F" + std::string(13, 'y') + "</a>", true},
        {"<a>" + std::string(21, 'x') + "\x01" + std::string(30, 'y') + "</a>", false},
        {"<a>" + std::string(23, 'x') + "\xFF" + std::string(30, 'y') + "</a>", false},
        {"<a>" + std::string(16, 'x') + "\x1F</a>", false},
        {"<a>" + std::string(17, 'x') + "\t\r\n" + std::string(9, 'z') + "\xE2\x82\xAC" + std::string(9, 'z') + "</a>",
         true},
    };
    // Both judges are checked on each text, so a failure shows whether the check or the
    // expectation about libxml2 is wrong.
    for (const Case& c : cases) {
        EXPECT_EQ(IsWellFormedPart(c.text), c.accepted) << c.text;
        EXPECT_EQ(ParserAccepts(c.text), c.accepted) << "libxml2: " << c.text;
    }
    // Stricter than a parser on purpose: Word parts have no document type and
    // are XML 1.0 in UTF-8.
    for (const std::string text : {"<!DOCTYPE a><a/>", "<?xml version=\"1.1\"?><a/>"}) {
        EXPECT_FALSE(IsWellFormedPart(text)) << text;
        EXPECT_TRUE(ParserAccepts(text)) << text;
    }
}

TEST(XmlPartCheck, ValuesKeepOnlyWhatXmlHolds)
{
    // U+FFFE and U+FFFF (the workbook's _xFFFE_ escapes), a surrogate, an
    // overlong form, a stray byte and a control character go; tab, line breaks
    // and every other character stay.
    const std::string raw = "a\xEF\xBF\xBE"
                            "b\xEF\xBF\xBF"
                            "c\xED\xA0\x80"
                            "d\xC0\x80"
                            "e\xFF"
                            "f\x01\t\r\n\xE2\x82\xAC\xF0\x9F\x98\x80";
    // The characters on either side of a dropped one close up and nothing is put in its place. The
    // literal above is cut after the escapes because a following letter such as b would be read as
    // another hex digit.
    EXPECT_EQ(XmlAllowedText(raw), "abcdef\t\r\n\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(ValueRunContent("x\xEF\xBF\xBEy"), "<w:t xml:space=\"preserve\">xy</w:t>");
    // The line-break step drops the same characters as well as turning \r\n into \n, so both ways
    // of preparing a value agree on what is left.
    EXPECT_EQ(NormalizeLineBreaks("x\xEF\xBF\xBEy\r\n"), "xy\n");

    // U+FFFF and the surrogate U+DFFF, each in its UTF-8 byte pattern. Neither may reach the part,
    // so the run below has to read AB.
    const std::vector<FieldValue> fields = {{"Client Name", "A\xEF\xBF\xBF"
                                                            "B\xED\xBF\xBF"}};
    std::int32_t counter = 1;
    FillStats stats;
    const std::string part = "<w:p" + W + "><w:r><w:t>{{Client Name}}</w:t></w:r></w:p>";
    const std::string filled = FillTemplatePart(part, fields, counter, stats);
    EXPECT_NE(filled.find(">AB</w:t>"), std::string::npos);
    EXPECT_TRUE(IsWellFormedPart(filled));
    FillStats again;
    // A refresh with unchanged fields must return the part byte for byte. If the raw value were
    // compared with the cleaned text in the document, the two would never be equal and the field
    // would look changed at every refresh.
    EXPECT_EQ(FillDocumentPart(filled, fields, counter, again), filled) << "the cleaned value reads back equal";

    // An empty existing part is valid input: the writer then creates the whole properties part.
    // Its values are cleaned like those of the fill.
    const std::string props = WriteCustomProperties("", {{"BRV Project Column", "N\xEF\xBF\xBEorth\x01"}});
    EXPECT_NE(props.find("<vt:lpwstr>North</vt:lpwstr>"), std::string::npos);
    EXPECT_TRUE(IsWellFormedPart(props));
}

// ---- the sweep ---------------------------------------------------------------

const std::vector<std::string> Pieces = {"{{",
                                         "}}",
                                         "{{Client Name}}",
                                         "{{A}}",
                                         "{{Client",
                                         " Name}}",
                                         "<w:r>",
                                         "</w:r>",
                                         "<w:t>",
                                         "</w:t>",
                                         "<w:t xml:space=\"preserve\">",
                                         "<w:rPr><w:b/></w:rPr>",
                                         "<w:proofErr w:type=\"spellStart\"/>",
                                         "<w:p>",
                                         "</w:p>",
                                         "<w:bookmarkStart w:id=\"1\" w:name=\"A__1\"/>",
                                         "<w:bookmarkEnd w:id=\"1\"/>",
                                         "<w:bookmarkStart w:id=\"7\" w:name=\"Client_Name__7\"/>",
                                         "<w:bookmarkEnd w:id=\"7\"/>",
                                         "<w:tab/>",
                                         "<w:br/>",
                                         "<![CDATA[",
                                         "]]>",
                                         "<!--",
                                         "-->",
                                         "<?pi x?>",
                                         "<!DOCTYPE x>",
                                         "<?xml version=\"1.0\"?>",
                                         "&amp;",
                                         "&#65;",
                                         "&#xFFFE;",
                                         "&#0;",
                                         "&bogus;",
                                         "&",
                                         "\xEF\xBF\xBE",
                                         "\xED\xA0\x80",
                                         "\xC0\x80",
                                         "\xFF",
                                         "\x01",
                                         "\"",
                                         "'",
                                         "<",
                                         ">",
                                         "/",
                                         " ",
                                         "\n    ",
                                         " x=\"1\"",
                                         " w:id=\"2\"",
                                         " w:id=\"2\" w:id=\"3\"",
                                         W,
                                         " xmlns:w=\"urn:other\"",
                                         " xmlns:v=\"urn:v\"",
                                         " xmlns=\"urn:d\"",
                                         " xmlns:p=\"\"",
                                         "<v:x/>",
                                         "<p:x/>",
                                         "<w:hyperlink>",
                                         "</w:hyperlink>",
                                         "<w:r><w:t>{{Client Name}}</w:t></w:r>",
                                         "\xC3\xA9",
                                         "<w:t>a</w:t></w:r><w:r><w:t>"};

// Takes its own copy of the text, so the seed stays intact for later rounds, but the generator by
// reference, so that each call carries the random sequence on. Edits work on bytes and may cut
// through a tag or a UTF-8 sequence.
std::string Mutate(std::string text, std::mt19937& random)
{
    // Gives 0 to n - 1. n must be at least 1, because n - 1 would wrap round for an unsigned 0;
    // callers that pass a text's size add 1, which also covers a text that has become empty.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::size_t edits = 1 + pick(3);
    for (std::size_t e = 0; e < edits; ++e) {
        // May equal the size, meaning the end of the text. insert, erase and substr accept that
        // position and throw only beyond it.
        const std::size_t at = pick(text.size() + 1);
        // The cases set the weights: of eight draws, four insert a piece, one erases, one
        // overwrites a byte and two copy a stretch of the text to another place.
        switch (pick(8)) {
        case 0:
        case 1:
        case 2:
        case 3: text.insert(at, Pieces[pick(Pieces.size())]); break;
        // Removes 0 to 11 bytes, fewer when the end of the text comes first.
        case 4: text.erase(at, pick(12)); break;
        case 5:
            // The end position has no byte to overwrite, so that draw leaves the text as it is.
            if (at < text.size()) {
                text[at] = static_cast<char>(pick(256));
            }
            break;
        default: {
            const std::size_t from = pick(text.size() + 1);
            // substr makes a separate copy of at most 39 bytes before the insert, so the source
            // may overlap the place it goes to.
            text.insert(at, text.substr(from, pick(40)));
            break;
        }
        }
    }
    return text;
}

std::vector<std::string> Seeds()
{
    // The shapes differ on purpose: a placeholder within one run, one split over two runs, a split
    // one with indentation between the runs, bookmarks with and without content, the Word
    // namespace under the prefix ns0, and a paragraph nested in a text box inside another run.
    std::vector<std::string> seeds = {
        "<w:p" + W + "><w:r><w:rPr><w:b/></w:rPr><w:t>Dear {{Client Name}}, {{A}}</w:t></w:r></w:p>",
        "<w:p" + W +
            "><w:r><w:rPr><w:b/></w:rPr><w:t>{{Client</w:t></w:r><w:proofErr/><w:r><w:t> Name}} more</w:t>"
            "</w:r></w:p>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" + W +
            "><w:body>\n  <w:p>\n    <w:r>\n      <w:t>{{Client</w:t>\n    </w:r>\n    <w:r>\n      <w:t>Name}}</w:t>\n"
            "    </w:r>\n  </w:p>\n</w:body></w:document>",
        "<w:body" + W +
            "><w:p><w:bookmarkStart w:id=\"1\" w:name=\"A__1\"/><w:r><w:t>old</w:t></w:r>"
            "<w:bookmarkEnd w:id=\"1\"/></w:p><w:p><w:bookmarkStart w:id=\"7\" w:name=\"Client_Name__7\"/>"
            "<w:bookmarkEnd w:id=\"7\"/></w:p></w:body>",
        "<ns0:document xmlns:ns0=\"" + Main +
            "\"><ns0:body><ns0:p><ns0:r><ns0:t>{{A}}</ns0:t></ns0:r></ns0:p>"
            "</ns0:body></ns0:document>",
        "<w:p" + W +
            "><w:r><w:pict><w:txbxContent><w:p><w:r><w:t>{{A}}</w:t></w:r></w:p></w:txbxContent></w:pict>"
            "<w:t>{{Client Name}}</w:t></w:r></w:p>",
    };
    // The corpus files join the seeds, so the folder has to exist: the iterator throws when it
    // does not. Its order is unspecified, so the seed a given round works on can differ between
    // machines.
    for (const auto& entry :
         fs::directory_iterator(fs::path(TALVERO_SOURCE_DIR) / "fuzz" / "corpus" / "GenerateFill")) {
        std::string text;
        Platform::ReadFileBytes(entry.path(), text);
        seeds.push_back(text);
    }
    return seeds;
}

// Every text the check accepts, libxml2 accepts: the mutated parts themselves
// and what the fill and the refresh make of them; a part the check accepts
// stays accepted through both.
TEST(XmlPartCheck, WhatTheCheckAcceptsTheParserAccepts)
{
    // The first value mixes characters that must be dropped, markup that must be escaped and a
    // line break, so a filled part stays well-formed only if each of these is handled.
    const std::vector<FieldValue> fields = {
        {"Client Name", "a\xEF\xBF\xBE&<b>\x01\xED\xA0\x80\r\nz"}, {"Client-Name", "x"}, {"A", "a&<b>"}};
    const std::vector<std::string> seeds = Seeds();
    // A fixed seed repeats the same draws on each run. How the distribution maps them to a range
    // is left to the standard library, so another library can give other mutations and other
    // counts.
    std::mt19937 random(20250307);
    std::size_t accepted = 0;
    std::size_t changedAndAccepted = 0;
    // Asks libxml2 only about texts the check accepts. A rejected text proves nothing here, since
    // a document type, for one, is refused although the parser takes it.
    const auto judge = [&](const std::string& text, const char* what) {
        const bool ours = IsWellFormedPart(text);
        if (ours) {
            ++accepted;
            EXPECT_TRUE(ParserAccepts(text)) << what << ": " << text;
        }
        return ours;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string& seed = seeds[static_cast<std::size_t>(round) % seeds.size()];
        // The first rounds use each seed unchanged, which puts the undamaged parts through the
        // fill too. With 10 seeds, round 10 would be the first to mutate, starting again at seed
        // 0.
        const std::string part = round < static_cast<int>(seeds.size()) ? seed : Mutate(seed, random);
        const bool wellFormed = judge(part, "input");
        std::int32_t counter = 1;
        FillStats stats;
        const std::string filled = FillTemplatePart(part, fields, counter, stats);
        FillStats again;
        const std::string refreshed = FillDocumentPart(filled, fields, counter, again);
        // A text that did not change keeps its earlier verdict. This saves a parse and keeps the
        // same text from being counted twice in accepted.
        const bool filledOk = filled == part ? wellFormed : judge(filled, "filled");
        const bool refreshedOk = refreshed == filled ? filledOk : judge(refreshed, "refreshed");
        // Only an accepted input carries the promise that both results stay accepted. For a
        // rejected one the results may be either, though judge has still held those that were
        // accepted to the parser.
        if (wellFormed) {
            EXPECT_TRUE(filledOk && refreshedOk) << part;
            // Compares with the original part, so a round counts only if the fill and the refresh
            // together left a different text.
            changedAndAccepted += refreshed != part ? 1u : 0u;
        }
    }
    // The sweep is worth something only when many texts pass.
    EXPECT_GT(accepted, 1500u);
    // Without this bound the sweep could pass on parts that the fill never altered, which would
    // say nothing about the text it writes.
    EXPECT_GT(changedAndAccepted, 300u);
}

TEST(XmlPartCheck, PackagePartWritersOnMutatedParts)
{
    const std::string cp = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
    const std::string vt = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
    // The second seed uses other prefixes and declares the value's namespace on the value itself.
    // The third has "</Types>" once more in a comment after the root, so a writer that took the
    // last such text for the closing tag would insert in the wrong place.
    const std::vector<std::string> seeds = {
        "<?xml version=\"1.0\"?>\n<Properties xmlns=\"" + cp + "\" xmlns:vt=\"" + vt +
            "\"><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"BRV Version\">"
            "<vt:lpwstr>1</vt:lpwstr></property></Properties>",
        "<op:Properties xmlns:op=\"" + cp + "\"><op:property pid=\"3\" name=\"X\"><v:i4 xmlns:v=\"" + vt +
            "\">3</v:i4></op:property></op:Properties>",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/></Types><!-- </Types> -->",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"t\" Target=\"x\"/></Relationships>",
    };
    std::mt19937 random(7);
    std::size_t accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string& seed = seeds[static_cast<std::size_t>(round) % seeds.size()];
        // The 4 is the number of seeds above and has to change with it, or some seeds would not be
        // tried undamaged.
        const std::string part = round < 4 ? seed : Mutate(seed, random);
        // Each part goes through all three writers whatever its root element is, so a writer also
        // meets parts of a foreign kind.
        for (const std::string& out :
             {WriteCustomProperties(part, {{"BRV Version", "1.2\xEF\xBF\xBE"}, {"BRV Template", "a&\"b"}}),
              EnsureContentTypeOverride(part, "/docProps/custom.xml", "application/x&y"),
              EnsureRelationship(part, "urn:type", "docProps/custom.xml")}) {
            if (IsWellFormedPart(out)) {
                ++accepted;
                EXPECT_TRUE(ParserAccepts(out)) << out;
            }
        }
    }
    // 3000 rounds with three writers give 9000 results, of which more than 2000 have to be
    // well-formed for the comparison to count.
    EXPECT_GT(accepted, 2000u);
}

} // namespace
} // namespace BRV
