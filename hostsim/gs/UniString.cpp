#include "host/gs/UniString.hpp"

#include "core/Text.hpp"

namespace GS {

namespace {

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

UniString::UniString(std::u16string units) : units_(std::move(units)) {}

UniString::UniString(const char16_t* units) : units_(units != nullptr ? units : u"") {}

UniString UniString::FromUtf8(std::string_view utf8)
{
    // ASCII, mostly every byte of a name or value, goes straight across up to
    // the first other byte; a unit for each byte is all the room it can need.
    std::u16string out(utf8.size(), u'\0');
    std::size_t i = 0;
    for (; i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80; ++i) {
        out[i] = static_cast<char16_t>(utf8[i]);
    }
    out.resize(i);
    // A malformed sequence is one U+FFFD over its maximal invalid prefix.
    while (i < utf8.size()) {
        if (const auto byte = static_cast<unsigned char>(utf8[i]); byte < 0x80) {
            out.push_back(static_cast<char16_t>(byte));
            ++i;
            continue;
        }
        const Core::Utf8Sequence sequence = Core::DecodeUtf8(utf8, i);
        AppendUtf16(out, sequence.cp);
        i += sequence.length;
    }
    return UniString(std::move(out));
}

std::string UniString::ToUtf8() const
{
    std::string out(units_.size(), '\0');
    std::size_t i = 0;
    for (; i < units_.size() && units_[i] < 0x80; ++i) {
        out[i] = static_cast<char>(units_[i]);
    }
    out.resize(i);
    for (; i < units_.size(); ++i) {
        char32_t cp = units_[i];
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units_.size() && units_[i + 1] >= 0xDC00 &&
            units_[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units_[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = Core::kReplacementCharacter;
        }
        Core::AppendUtf8(out, cp);
    }
    return out;
}

UniString& UniString::Append(const UniString& other)
{
    units_ += other.units_;
    return *this;
}

} // namespace GS
