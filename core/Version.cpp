#include "core/Version.hpp"

namespace Core {

namespace {

constexpr std::size_t kMostDigits = 4;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool ParseVersion(std::string_view text, VersionNumbers& out)
{
    std::size_t pos = 0;
    for (std::size_t part = 0; part < out.size(); ++part) {
        std::int32_t value = 0;
        std::size_t digits = 0;
        // One digit more than allowed is read, to tell "1234" from "12345".
        while (digits <= kMostDigits && pos < text.size() && IsDigit(text[pos])) {
            value = value * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
        }
        // Five digits mean the part is too long, none that it is missing, as in "1..2.3". Since
        // reading stops at five, value stays below 100000 and can't overflow. Leading zeros pass:
        // "01" reads as 1.
        if (digits < 1 || digits > kMostDigits) {
            return false;
        }
        out[part] = value;
        if (part + 1 < out.size()) {
            if (pos >= text.size() || text[pos] != '.') {
                return false;
            }
            ++pos;
        }
    }
    // Refuses leftovers such as the ".5" of "1.2.3.4.5".
    return pos == text.size();
}

int CompareVersions(std::string_view a, std::string_view b)
{
    VersionNumbers va{};
    VersionNumbers vb{};
    const bool okA = ParseVersion(a, va);
    const bool okB = ParseVersion(b, vb);
    if (okA && okB) {
        for (std::size_t i = 0; i < va.size(); ++i) {
            if (va[i] != vb[i]) {
                return va[i] < vb[i] ? -1 : 1;
            }
        }
        return 0;
    }
    if (okA)
        return 1;
    if (okB)
        return -1;
    return 0;
}

bool IsAcceptableSequence(std::int64_t highestSeen, std::int64_t candidate)
{
    // An equal number is accepted, so the same feed can be read again; zero and negatives are
    // refused even when highestSeen is lower.
    return candidate > 0 && candidate >= highestSeen;
}

} // namespace Core
