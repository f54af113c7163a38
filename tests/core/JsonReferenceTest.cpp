// The JSON reader against Python's json module on a generated corpus
// (data/json_corpus.py makes the documents and judges them). Every disagreement
// must be one of the known differences below; any other fails the test.
#include "core/Json.hpp"
#include "tests/core/JsonTestSupport.hpp"
#include "tests/support/ExternalTools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace JsonTest;
using Core::ParseJson;

const std::string kScript = std::string(TALVERO_TEST_DATA) + "/json_corpus.py";

// ---------------------------------------------------------------------------
// The script's output: per line the document in hex, "accept" or "refuse", and
// the value's canonical form (see the script).

struct Judgement {
    std::string document;
    bool accepted = false;
    JsonValue value;
};

bool FromHex(std::string_view hex, std::string& out)
{
    if (hex.size() % 2 != 0) {
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned byte = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) {
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}

std::string ToHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

class CanonicalReader {
public:
    explicit CanonicalReader(std::string_view text) : text_(text) {}

    bool ReadAll(JsonValue& out) { return Read(out) && pos_ == text_.size(); }

private:
    // The text up to the next ';', which is stepped over.
    bool Field(std::string_view& field)
    {
        const std::size_t end = text_.find(';', pos_);
        if (end == std::string_view::npos) {
            return false;
        }
        field = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return true;
    }

    bool Read(JsonValue& out)
    {
        if (pos_ >= text_.size()) {
            return false;
        }
        const char tag = text_[pos_++];
        std::string_view field;
        switch (tag) {
        case 'n': out = Null(); return true;
        case 't': out = Bool(true); return true;
        case 'f': out = Bool(false); return true;
        case 'd': {
            // Python's repr of a float reads back to the same double.
            double x = 0;
            if (!Field(field)) {
                return false;
            }
            const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), x);
            out = Num(x);
            return ec == std::errc() && end == field.data() + field.size();
        }
        case 's': out = Str(""); return Field(field) && FromHex(field, out.text);
        case '[':
            out = Arr({});
            while (pos_ < text_.size() && text_[pos_] != ']') {
                JsonValue item;
                if (!Read(item)) {
                    return false;
                }
                out.items.push_back(std::move(item));
            }
            return pos_++ < text_.size();
        case '{':
            out = Obj({});
            while (pos_ < text_.size() && text_[pos_] != '}') {
                JsonValue key;
                JsonValue value;
                if (!Read(key) || key.kind != JsonKind::String || !Read(value)) {
                    return false;
                }
                out.members[key.text] = std::move(value);
            }
            return pos_++ < text_.size();
        default: return false;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Runs the script with `arguments` and reads its judgements.
std::vector<Judgement> RunReference(const std::string& arguments)
{
    const TestSupport::CommandResult run = TestSupport::RunCommand("python3 '" + kScript + "' " + arguments);
    EXPECT_EQ(run.exitCode, 0) << "json_corpus.py " << arguments << " failed";
    std::vector<Judgement> judgements;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        Judgement j;
        bool ok = tab1 != std::string::npos && tab2 != std::string::npos &&
                  FromHex(std::string_view(line).substr(0, tab1), j.document);
        if (ok) {
            const std::string verdict = line.substr(tab1 + 1, tab2 - tab1 - 1);
            const std::string_view form = std::string_view(line).substr(tab2 + 1);
            j.accepted = verdict == "accept";
            ok = j.accepted ? CanonicalReader(form).ReadAll(j.value) : verdict == "refuse" && form == "-";
        }
        if (!ok) {
            ADD_FAILURE() << "unreadable line " << judgements.size() + 1 << " of json_corpus.py: " << line;
            return {};
        }
        judgements.push_back(std::move(j));
    }
    return judgements;
}

// ---------------------------------------------------------------------------
// Looking into documents

bool IsNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The documents looked into here were accepted by the reader or by Python, so
// their strings are closed and their literals whole.

// The position of the quotation mark that closes the string opened at `open`.
std::size_t StringEnd(std::string_view doc, std::size_t open)
{
    std::size_t i = open + 1;
    for (; doc[i] != '"'; ++i) {
        i += doc[i] == '\\' ? 1u : 0u;
    }
    return i;
}

// The number runs of a document, in document order: outside strings and the
// literals, every run of number bytes is one number.
std::vector<std::string_view> NumberRuns(std::string_view doc)
{
    std::vector<std::string_view> runs;
    std::size_t i = 0;
    while (i < doc.size()) {
        const char c = doc[i];
        if (c == '"') {
            i = StringEnd(doc, i) + 1;
        } else if (c == 't' || c == 'n') {
            i += 4;
        } else if (c == 'f') {
            i += 5;
        } else if (IsNumberByte(c)) {
            const std::size_t start = i;
            while (i < doc.size() && IsNumberByte(doc[i])) {
                ++i;
            }
            runs.push_back(doc.substr(start, i - start));
        } else {
            ++i;
        }
    }
    return runs;
}

// The parts of a number run that the reader took: sign, digits before and after the
// point, the point itself, the exponent with its letter.
struct NumberParts {
    std::string_view sign, whole, fraction, exponent;
    bool point = false;
};

NumberParts SplitNumber(std::string_view run)
{
    NumberParts p;
    if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
        p.sign = run.substr(0, 1);
        run.remove_prefix(1);
    }
    const std::size_t e = run.find_first_of("eE");
    if (e != std::string_view::npos) {
        p.exponent = run.substr(e);
        run = run.substr(0, e);
    }
    const std::size_t point = run.find('.');
    p.point = point != std::string_view::npos;
    p.whole = run.substr(0, point);
    p.fraction = p.point ? run.substr(point + 1) : std::string_view();
    return p;
}

// The same number in strict JSON's grammar.
std::string StrictNumber(std::string_view run)
{
    const NumberParts p = SplitNumber(run);
    std::string_view whole = p.whole;
    while (whole.size() > 1 && whole[0] == '0') {
        whole.remove_prefix(1);
    }
    std::string out = p.sign == "-" ? "-" : "";
    out += whole.empty() ? "0" : std::string(whole);
    if (!p.fraction.empty()) {
        out += "." + std::string(p.fraction);
    }
    return out + std::string(p.exponent);
}

// The document with every number run written as strict JSON.
std::string WithStrictNumbers(std::string_view doc)
{
    std::string out;
    std::size_t done = 0;
    for (const std::string_view run : NumberRuns(doc)) {
        const auto start = static_cast<std::size_t>(run.data() - doc.data());
        out += doc.substr(done, start - done);
        out += StrictNumber(run);
        done = start + run.size();
    }
    return out + std::string(doc.substr(done));
}

bool AnyNumberRun(std::string_view doc, bool (*form)(const NumberParts&))
{
    for (const std::string_view run : NumberRuns(doc)) {
        if (form(SplitNumber(run))) {
            return true;
        }
    }
    return false;
}

int HexValue(char c)
{
    int v = -1;
    std::from_chars(&c, &c + 1, v, 16);
    return v;
}

// A \u escape of a surrogate that is not half of an adjacent high-low pair.
bool HasLoneSurrogateEscape(std::string_view doc)
{
    const auto unitAt = [&](std::size_t i) -> int { // the unit of "\uXXXX" at i, or -1
        if (i + 6 > doc.size() || doc[i] != '\\' || doc[i + 1] != 'u') {
            return -1;
        }
        int unit = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            unit = unit * 16 + HexValue(doc[k]);
        }
        return unit;
    };
    bool inString = false;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (doc[i] == '"') {
            inString = !inString;
        } else if (inString && doc[i] == '\\') {
            const int unit = unitAt(i);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const int next = unitAt(i + 6);
                if (next < 0xDC00 || next > 0xDFFF) {
                    return true;
                }
                i += 6;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return true;
            }
            ++i; // the escaped byte
        }
    }
    return false;
}

// The greatest depth of a value in a document: the number of containers open where
// the value begins (a key counts like its member's value).
int MaxDocumentDepth(std::string_view doc)
{
    int open = 0;
    int deepest = 0;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const char c = doc[i];
        if (c == ']' || c == '}') {
            --open;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ',' && c != ':') {
            deepest = std::max(deepest, open);
            open += c == '[' || c == '{' ? 1 : 0;
            if (c == '"') {
                i = StringEnd(doc, i);
            }
        }
    }
    return deepest;
}

// A number beyond the double range in a document that Python accepted (its numbers
// are strict JSON, and each is one number run).
bool HasNumberBeyondDoubles(std::string_view doc)
{
    for (const std::string_view run : NumberRuns(doc)) {
        if (std::isinf(std::strtod(std::string(run).c_str(), nullptr))) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The known differences

enum class Side { OnlyWeAccept, OnlyPythonAccepts };

struct KnownDifference {
    const char* name;
    Side side;
    // Whether it explains the disagreement on a document.
    bool (*holds)(std::string_view doc);
};

// Where only we accept, the document must also read as Python reads it once its
// numbers are written in strict JSON. Where only Python accepts, each entry is a
// reason the reader must refuse, whatever else the document holds. Repeated keys
// are no difference: both keep the last value.
const KnownDifference kKnownDifferences[] = {
    {"a number with a leading plus sign", Side::OnlyWeAccept,
     [](std::string_view doc) { return AnyNumberRun(doc, [](const NumberParts& p) { return p.sign == "+"; }); }},
    {"a number with no digit before its decimal point", Side::OnlyWeAccept,
     [](std::string_view doc) {
         return AnyNumberRun(doc, [](const NumberParts& p) { return p.point && p.whole.empty(); });
     }},
    {"a number with no digit after its decimal point", Side::OnlyWeAccept,
     [](std::string_view doc) {
         return AnyNumberRun(doc, [](const NumberParts& p) { return p.point && p.fraction.empty(); });
     }},
    {"a number with leading zeros", Side::OnlyWeAccept,
     [](std::string_view doc) {
         return AnyNumberRun(doc, [](const NumberParts& p) { return p.whole.size() > 1 && p.whole[0] == '0'; });
     }},
    {"a value nested deeper than 32", Side::OnlyPythonAccepts,
     [](std::string_view doc) { return MaxDocumentDepth(doc) > 32; }},
    {"a number beyond the double range, which Python reads as infinity", Side::OnlyPythonAccepts,
     [](std::string_view doc) { return HasNumberBeyondDoubles(doc); }},
    {"a lone surrogate escape, which Python keeps in the string", Side::OnlyPythonAccepts,
     [](std::string_view doc) { return HasLoneSurrogateEscape(doc); }},
};

struct Comparison {
    std::map<std::string, int> seen; // known difference -> documents it explained
    std::vector<std::string> failures;
    int agreedAccepted = 0;
    int agreedRefused = 0;

    void Fail(const std::string& what, std::string_view doc) { failures.push_back(what + ": " + Printable(doc)); }

    // The names of the known differences on `side` that hold for the document.
    std::vector<const char*> Explain(Side side, std::string_view doc) const
    {
        std::vector<const char*> names;
        for (const KnownDifference& d : kKnownDifferences) {
            if (d.side == side && d.holds(doc)) {
                names.push_back(d.name);
            }
        }
        return names;
    }

    void Count(const std::vector<const char*>& names)
    {
        for (const char* name : names) {
            ++seen[name];
        }
    }
};

TEST(ParseJsonReference, AgreesWithPythonsJsonModuleButForTheKnownDifferences)
{
    TALVERO_REQUIRE_PROGRAM("python3");
    const std::vector<Judgement> corpus = RunReference("");
    ASSERT_GT(corpus.size(), 2000u);

    Comparison cmp;
    std::vector<std::pair<const Judgement*, JsonValue>> onlyOurs; // documents only we accept, our value
    for (const Judgement& j : corpus) {
        JsonValue ours;
        const bool accepted = ParseJson(j.document, ours);
        if (accepted && MaxDepth(ours) > 32) {
            cmp.Fail("accepted beyond the reader's limits", j.document);
        }
        if (accepted && j.accepted) {
            ++cmp.agreedAccepted;
            if (!SameJson(ours, j.value)) {
                cmp.Fail("values differ: ours " + Describe(ours) + ", Python's " + Describe(j.value), j.document);
            }
        } else if (!accepted && !j.accepted) {
            ++cmp.agreedRefused;
        } else if (j.accepted) {
            const auto names = cmp.Explain(Side::OnlyPythonAccepts, j.document);
            if (names.empty()) {
                cmp.Fail("refused, Python accepts " + Describe(j.value), j.document);
            }
            cmp.Count(names);
        } else {
            if (cmp.Explain(Side::OnlyWeAccept, j.document).empty()) {
                cmp.Fail("accepted as " + Describe(ours) + ", Python refuses", j.document);
            } else {
                onlyOurs.emplace_back(&j, std::move(ours));
            }
        }
    }

    // Only we accept: with strict numbers Python must read the same value.
    if (!onlyOurs.empty()) {
        TestSupport::TempDir temp;
        std::string list;
        for (const auto& [j, ours] : onlyOurs) {
            list += ToHex(WithStrictNumbers(j->document)) + "\n";
        }
        ASSERT_TRUE(TestSupport::WriteBinaryFile(temp.Path() / "strict.txt", list));
        const std::vector<Judgement> strict = RunReference("--judge '" + temp.File("strict.txt") + "'");
        ASSERT_EQ(strict.size(), onlyOurs.size());
        for (std::size_t i = 0; i < strict.size(); ++i) {
            const auto& [j, ours] = onlyOurs[i];
            if (!strict[i].accepted || !SameJson(ours, strict[i].value)) {
                cmp.Fail("accepted as " + Describe(ours) + "; with strict numbers Python reads " +
                             (strict[i].accepted ? Describe(strict[i].value) : "nothing"),
                         j->document);
            } else {
                cmp.Count(cmp.Explain(Side::OnlyWeAccept, j->document));
            }
        }
    }

    for (std::size_t i = 0; i < cmp.failures.size() && i < 25; ++i) {
        ADD_FAILURE() << cmp.failures[i];
    }
    EXPECT_EQ(cmp.failures.size(), 0u) << "disagreements that no known difference explains";

    // The corpus must show every known difference and agree widely both ways.
    for (const KnownDifference& d : kKnownDifferences) {
        EXPECT_GT(cmp.seen[d.name], 0) << "the corpus never shows: " << d.name;
    }
    EXPECT_GT(cmp.agreedAccepted, 500);
    EXPECT_GT(cmp.agreedRefused, 500);
}

} // namespace
