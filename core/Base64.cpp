/*
 * Turns text into bytes and back, four characters standing for three bytes. The decoder maps each
 * character through SextetOf and gathers a group of four into 24 bits; the encoder cuts 24 bits
 * into four alphabet indexes. Neither keeps state between calls.
 */
#include "core/Base64.hpp"

#include <cstdint>

namespace Core {

namespace {

// One above the largest sextet, 63, so it can't be mistaken for a value.
constexpr int kPadding = 64;
constexpr int kInvalid = -1;

// The 6-bit value of a character of the standard alphabet, kPadding for "=",
// kInvalid for everything else.
int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return kPadding;
    return kInvalid;
}

} // namespace

bool Base64Decode(std::string_view text, std::string& out)
{
    out.clear();
    if (text.size() % 4 != 0) {
        return false;
    }
    out.reserve(text.size() / 4 * 3);
    for (std::size_t group = 0; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        std::uint32_t bits = 0;
        int padding = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int v = SextetOf(text[group + i]);
            if (v == kInvalid) {
                return false;
            }
            if (v == kPadding) {
                // The first two characters of a group carry its first byte, so "=" can't stand
                // there, nor in any group but the last.
                if (!last || i < 2) {
                    return false;
                }
                ++padding;
            } else if (padding > 0) {
                return false; // only padding may follow padding
            }
            bits = (bits << 6) | static_cast<std::uint32_t>(v == kPadding ? 0 : v);
        }
        // "TWE=" gives the sextets 19, 22, 4 and 0, so bits is 0x4D6100; one padding leaves two
        // bytes, "Ma".
        const char bytes[3] = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8), static_cast<char>(bits)};
        out.append(bytes, static_cast<std::size_t>(3 - padding));
    }
    return true;
}

std::string Base64Encode(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The step through uint8_t keeps a byte of 0x80 or more from being sign-extended into the
        // bits of its neighbours.
        const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                                (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2)
            v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // One byte left over gives two characters and "==", two bytes give three and "=".
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace Core
