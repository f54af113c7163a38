/*
 * Converts a GUID between its text and its 16-byte binary layout, and reads it as four 32-bit
 * words. Parsing and printing share kTextToByte, so the one undoes the other, apart from braces
 * and letter case.
 */
#include "host/gs/Guid.hpp"
#include "core/Text.hpp"

#include <cstdio>

namespace GS {

const Guid NULLGuid{};

namespace {

// Byte order of the text's 16 hex pairs within the binary layout: the first
// three groups are little-endian numbers, the last two plain bytes.
constexpr int kTextToByte[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace

std::optional<Guid> Guid::FromString(std::string_view text)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    Guid g;
    int pair = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Hyphens stand only at these offsets. The groups between them have even lengths (8, 4, 4,
        // 4, 12), so text[i + 1] stays within the 36 characters.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = Core::HexDigitValue(text[i]);
        const int lo = Core::HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For text starting "01020304", the first pair goes to byte 3 and the fourth to byte 0,
        // which stores 04 03 02 01.
        g.bytes_[static_cast<std::size_t>(kTextToByte[pair++])] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return g;
}

Guid Guid::FromBytes(const std::array<std::uint8_t, 16>& bytes)
{
    Guid g;
    g.bytes_ = bytes;
    return g;
}

std::string Guid::ToString() const
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (int pair = 0; pair < 16; ++pair) {
        if (pair == 4 || pair == 6 || pair == 8 || pair == 10)
            out.push_back('-');
        const std::uint8_t b = bytes_[static_cast<std::size_t>(kTextToByte[pair])];
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return out;
}

std::array<std::uint32_t, 4> Guid::Words() const
{
    std::array<std::uint32_t, 4> words{};
    // The lowest byte comes first, so stored bytes 04 03 02 01 give 0x01020304, the text's first
    // group read as a number.
    for (std::size_t w = 0; w < 4; ++w)
        for (std::size_t k = 0; k < 4; ++k)
            words[w] |= static_cast<std::uint32_t>(bytes_[w * 4 + k]) << (8 * k);
    return words;
}

bool Guid::IsNull() const
{
    return *this == NULLGuid;
}

} // namespace GS
