// The plain-XML scanner against expat: on every document it either makes the
// very calls expat makes, whatever the pieces it is handed, or it leaves the
// document to expat; it never takes a document expat refuses.
#include "xl/PlainXmlScanner.hpp"
#include "xl/XmlReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using State = XL::PlainXmlScanner::State;

// Every call as one line; consecutive texts joined, as the handlers join them.
class Recorder : public XL::XmlHandler {
public:
    std::vector<std::string> calls;
    std::string stopAt; // sets abort at the start of this element

    // Namespace, local name and value of each attribute go into the line in the order given, so a
    // difference in any of them, or in their order, shows when two lists are compared.
    void Start(std::string_view local, const std::vector<XL::XmlAttribute>& attributes) override
    {
        std::string line = "<" + std::string(local);
        for (const auto& a : attributes) {
            line += " " + std::string(a.ns) + "|" + std::string(a.local) + "=" + std::string(a.value);
        }
        calls.push_back(line);
        // The line is already recorded, so the element that stops the run is among the calls. An
        // empty stopAt stops nothing, as an element name has at least one character.
        if (local == stopAt) {
            abort = "stopped at " + stopAt;
        }
    }
    void End(std::string_view local) override { calls.push_back("</" + std::string(local)); }
    void Text(std::string_view text) override
    {
        // rfind from position 0 tests for the prefix only. Start and End lines begin with an angle
        // bracket, so a line with T: is a text: ab and then c become T:abc, and where the text was
        // cut does not matter.
        if (calls.empty() || calls.back().rfind("T:", 0) != 0) {
            calls.emplace_back("T:");
        }
        calls.back().append(text);
    }
};

struct Outcome {
    State state = State::Going;
    std::vector<std::string> calls;
};

// The calls are handed back whatever the state, also those made before the scanner gave up or was
// stopped.
Outcome Plain(const std::string& document, std::size_t piece, const std::string& stopAt = {})
{
    Recorder recorder;
    recorder.stopAt = stopAt;
    const State state = XL::ScanInPieces(document, piece, recorder);
    return {state, recorder.calls};
}

// calls is replaced even when the parse fails, so that the calls up to a stop can still be
// compared; the error text is dropped.
bool Expat(const std::string& document, std::vector<std::string>& calls, const std::string& stopAt = {})
{
    Recorder recorder;
    recorder.stopAt = stopAt;
    std::string error;
    const bool ok = XL::ParseXml(document, recorder, error);
    calls = recorder.calls;
    return ok;
}

// Pieces of one byte put a cut at every place of a document, even inside a UTF-8 sequence or
// between a carriage return and its newline. The last size is larger than any document tried with
// this list, so each also goes through whole.
const std::size_t kPieces[] = {1, 2, 3, 7, 64, 1u << 20};

// Documents the scanner must leave to expat in any pieces, and whether expat
// takes them.
void ExpectLeftToExpat(const std::vector<std::string>& documents, bool wellFormed)
{
    for (const std::string& document : documents) {
        std::vector<std::string> ignored;
        // Checks the list itself: a document that expat judges otherwise than its list says fails
        // here.
        EXPECT_EQ(Expat(document, ignored), wellFormed) << document;
        for (const std::size_t piece : kPieces) {
            EXPECT_EQ(Plain(document, piece).state, State::NotPlain) << document << " in pieces of " << piece;
        }
    }
}

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

TEST(PlainXmlScanner, PlainDocumentsGiveExpatsCallsInAnyPieces)
{
    const std::string sheet = std::string(kDeclaration) +
                              "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'>"
                              "<sheetData><row r=\"1\" spans=\"1:3\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                              "<c r=\"B1\" s=\"2\"><v>1.25</v></c><c r=\"C1\"/></row></sheetData></worksheet>";
    // XML turns a carriage return with its newline, or one alone, into a single newline, so one,
    // two and three in the last document are each followed by one newline, also when a cut falls
    // inside the pair. A carriage return written as &#13; stays one. The prefix x is used in its
    // tag before the attribute that declares it, so names can be resolved only once the whole tag
    // is read.
    const std::vector<std::string> documents = {
        sheet,
        "<a/>",
        "\xEF\xBB\xBF<a>x</a>",
        "<?xml version='1.0'?><a/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n<a/>\n",
        "<a   b = \"1\"\n\tc='2'  ></a  >",
        "<x:a x:b=\"1\" xmlns:x=\"u\"><x:c/></x:a>",
        "<a v='x>y' w=\"it's\" q='say \"so\"'/>",
        "<a v='caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80' w='\x7F~'/>",
        "<t>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBD\x81 end</t>",
        "<t>&lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#x1F600;&#13;&#9;</t>",
        "<t>a]b]]c]>d</t>",
        "<t>abcdefgh\tijklmnop&amp;qrstuvw\xC3\xA9xyz0123456789>ABCDEFG\r\nHIJKLMNOPQRSTUV</t>",
        "<a>\n  <b>text\twith tab</b>\n  <b/>\n</a>",
        "<si><r><t xml:space=\"preserve\"> lead</t></r><rPh><t>x</t></rPh></si>",
        "<a.b-c_d:e f.g-h_i='1'/>",
        "<a>\r\n  <b>one\r\ntwo\rthree\r</b>\r\n\r\r\n</a>\r\n",
    };
    for (const std::string& document : documents) {
        std::vector<std::string> expected;
        ASSERT_TRUE(Expat(document, expected)) << document;
        for (const std::size_t piece : kPieces) {
            const Outcome got = Plain(document, piece);
            EXPECT_EQ(got.state, State::Done) << document << " in pieces of " << piece;
            EXPECT_EQ(got.calls, expected) << document << " in pieces of " << piece;
        }
    }
}

TEST(PlainXmlScanner, WellFormedButNotPlainIsLeftToExpat)
{
    // Each of these needs something beyond plain markup: a comment, CDATA, a processing
    // instruction, another encoding or version, a name outside ASCII, or an attribute value that
    // is not its own bytes, since XML turns a literal tab or line end there into a space and &amp;
    // into one character.
    const std::vector<std::string> documents = {
        "<a><!-- note --></a>",      "<a><![CDATA[x]]></a>",
        "<a><?pi x?></a>",           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
        "<?xml version='2.0'?><a/>", "<?xml-stylesheet href='x'?><a/>",
        "<a/><!-- after -->",        "<a b='tab\there'/>",
        "<a b='line\nbreak'/>",      "<a b='carriage\rreturn'/>",
        "<a b='x&amp;y'/>",          "<caf\xC3\xA9/>",
        "<a>\xEF\xBF\xBD</a>", // U+FFFD, allowed, but beside the two that are not
    };
    ExpectLeftToExpat(documents, true);
}

TEST(PlainXmlScanner, FaultsAreLeftToExpatWhichRefusesThem)
{
    // Strings with a 0 byte are given their length, as a plain literal would end at that byte.
    // Among the byte sequences, C0 AF is an overlong form, ED A0 80 a surrogate, F4 90 80 80 lies
    // past U+10FFFF and EF BF BE is U+FFFE, none of which XML allows.
    const std::vector<std::string> documents = {
        "",
        "   ",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a/><b/>",
        "<a/>text",
        "text<a/>",
        "<a b='1' b='2'/>",
        "<a xmlns:x='1' xmlns:x='2'/>",
        "<a b='1'c='2'/>",
        "<a b/>",
        "<a b=1/>",
        "<a b='<'/>",
        "<a b='\x01'/>",
        "<a b='\xC3'/>",
        "<a b='\xED\xA0\x80'/>",
        "<a b='1/>",
        "<a/ >",
        "<1a/>",
        "< a/>",
        "</a>",
        "<a>]]></a>",
        "<a>abcdefghijklm]]>nopqrstuvwxyz</a>",
        "<a>abcdefghijklmnopqrstu\x01vwxyz</a>",
        "<a>abcdefghijklmnopqrstu\xFFvwxyz</a>",
        "<a>\x01</a>",
        std::string("<a>\0</a>", 8),
        // A 0 byte in any place of a tag, where the scan of a piece ends too.
        std::string("<a\0/>", 5),
        std::string("<a b\0='1'/>", 11),
        std::string("<a b=\0'1'/>", 11),
        std::string("<a b='x\0y'/>", 12),
        std::string("<a b='1'\0/>", 11),
        std::string("<a/\0>", 5),
        std::string("<a></a\0>", 8),
        std::string("<a><b></b\0></a>", 15),
        "<a>\xC3</a>",
        "<a>\xC0\xAF</a>",
        "<a>\xED\xA0\x80</a>",
        "<a>\xF4\x90\x80\x80</a>",
        "<a>\xEF\xBF\xBE</a>",
        "<a>&nbsp;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&#X41;</a>",
        "<a>&#;</a>",
        "<a>& b</a>",
        " <?xml version='1.0'?><a/>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
        "<?xml encoding='UTF-8'?><a/>",
        "<?xml version='1.0' standalone='maybe'?><a/>",
        "<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>",
        "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
    };
    ExpectLeftToExpat(documents, false);
}

TEST(PlainXmlScanner, AHandlerStopsItWhereExpatWouldStop)
{
    // The stop falls on an empty element, whose start and end come from one tag, so the lists also
    // have to agree on whether its end is still reported.
    const std::string document = "<a><b>1</b><c x='1'/><d/></a>";
    std::vector<std::string> expected;
    EXPECT_FALSE(Expat(document, expected, "c"));
    for (const std::size_t piece : kPieces) {
        const Outcome got = Plain(document, piece, "c");
        EXPECT_EQ(got.state, State::HandlerStop);
        EXPECT_EQ(got.calls, expected);
    }
}

TEST(PlainXmlScanner, TokensTooLongOrTooManyAttributesAreLeftToExpat)
{
    // The same text of 3 MiB is left to expat when it arrives in pieces of 256 KiB but taken when
    // one piece holds the whole document, so length alone does not decide.
    const std::string document = "<a>" + std::string(3u << 20, 'x') + "</a>";
    EXPECT_EQ(Plain(document, 256 * 1024).state, State::NotPlain);
    EXPECT_EQ(Plain(document, 8u << 20).state, State::Done);
    // The names b0 to b999 all differ, so it is the number of attributes and not a repeated one
    // that makes the scanner give up; expat takes the same tag.
    std::string many = "<a";
    for (int k = 0; k < 1000; ++k) {
        many += " b" + std::to_string(k) + "='1'";
    }
    many += "/>";
    std::vector<std::string> ignored;
    EXPECT_TRUE(Expat(many, ignored));
    EXPECT_EQ(Plain(many, 1u << 20).state, State::NotPlain);
}

} // namespace
