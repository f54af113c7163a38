// The plain-XML scanner against expat on arbitrary bytes, handed over in
// pieces of a size the first byte picks: when the scanner finishes a document,
// expat takes it too and made the very same calls; a document expat refuses
// the scanner never finishes.
#include "FuzzSupport.hpp"
#include "xl/PlainXmlScanner.hpp"
#include "xl/XmlReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Trace : public XL::XmlHandler {
public:
    std::string calls;
    bool inText = false;
    void Start(std::string_view local, const std::vector<XL::XmlAttribute>& attributes) override
    {
        Add('<', local);
        for (const auto& a : attributes) {
            Add(' ', a.ns);
            Add('|', a.local);
            Add('=', a.value);
        }
    }
    void End(std::string_view local) override { Add('/', local); }
    void Text(std::string_view text) override
    {
        if (!inText) {
            calls += '\x01';
        }
        calls.append(text); // pieces of one text joined, as the handlers join them
        inText = true;
    }

private:
    void Add(char what, std::string_view text)
    {
        inText = false;
        calls += '\0';
        calls += what;
        calls += std::to_string(text.size());
        calls.append(text);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 32;
    const std::string document(reinterpret_cast<const char*>(data) + 1, size - 1);

    Trace plain;
    const auto state = XL::ScanInPieces(document, piece, plain);
    FuzzSupport::Check(state != XL::PlainXmlScanner::State::Going && state != XL::PlainXmlScanner::State::HandlerStop);

    Trace expat;
    std::string error;
    const bool wellFormed = XL::ParseXml(document, expat, error);
    if (state == XL::PlainXmlScanner::State::Done) {
        FuzzSupport::Check(wellFormed && plain.calls == expat.calls);
    }
    return 0;
}
