/*
 * Produces the digits of a 64-bit integer from last to first, reverses them and puts the sign in
 * front; the count and host-string forms wrap that one UTF-8 text.
 */
#include "terranel/IntegerText.hpp"

#include <algorithm>

namespace TRN {

std::string IntegerTextUtf8(std::int64_t n)
{
    // The magnitude in unsigned arithmetic, so that the smallest int64 has one too.
    std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string reversed;
    int digits = 0;
    do {
        // Runs before the 4th, 7th and later digits: 1234 is built as "432,1".
        if (digits > 0 && digits % 3 == 0)
            reversed.push_back(',');
        reversed.push_back(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    std::reverse(reversed.begin(), reversed.end());
    // The sign goes on after the reversal, which would scramble its three UTF-8 bytes.
    return n < 0 ? "\xE2\x88\x92" + reversed : reversed;
}

std::string CountTextUtf8(std::int64_t n, const char* one, const char* many)
{
    return IntegerTextUtf8(n) + (n == 1 ? one : many);
}

GS::UniString IntegerText(std::int64_t n)
{
    return GS::UniString::FromUtf8(IntegerTextUtf8(n));
}

} // namespace TRN
