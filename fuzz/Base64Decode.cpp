// Base64Decode on any text. Checks: a decoded text has a length that is a multiple
// of 4 and gives three bytes a group less its padding; re-encoding the bytes and
// decoding again gives the same bytes; and any bytes, encoded, decode to themselves.
#include "core/Base64.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Encode(std::string_view bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            bits = (bits << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            text.push_back(k <= n ? kAlphabet[(bits >> (18 - 6 * k)) & 63] : '=');
        }
    }
    return text;
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::string bytes;
    if (Core::Base64Decode(input, bytes)) {
        Check(size % 4 == 0);
        std::size_t padding = 0;
        while (padding < 2 && padding < size && input[size - 1 - padding] == '=') {
            ++padding;
        }
        Check(bytes.size() == size / 4 * 3 - padding);
        // Equal to the input but for unused low bits of the last group.
        const std::string again = Encode(bytes);
        Check(again.size() == size);
        Check(again.substr(0, size >= 4 ? size - 4 : 0) == input.substr(0, size >= 4 ? size - 4 : 0));
        std::string twice;
        Check(Core::Base64Decode(again, twice) && twice == bytes);
    }

    std::string back;
    Check(Core::Base64Decode(Encode(input), back) && back == input);
    return 0;
}
