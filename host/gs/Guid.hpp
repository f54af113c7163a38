#pragma once
// GS::Guid: 16 bytes laid out as the host lays them out: a 32-bit, two 16-bit
// little-endian fields, then eight bytes. Text form: 8-4-4-4-12 upper-case hex.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace GS {

class Guid {
public:
    Guid() = default; // the null GUID
    static std::optional<Guid> FromString(std::string_view text);
    static Guid FromBytes(const std::array<std::uint8_t, 16>& bytes);

    std::string ToString() const;
    const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }
    // The four 32-bit words of the binary layout, each read little-endian.
    std::array<std::uint32_t, 4> Words() const;
    bool IsNull() const;

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

extern const Guid NULLGuid;

// A hash of the guid's bytes, for unordered containers of guids.
struct GuidHash {
    std::size_t operator()(const Guid& guid) const noexcept
    {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::memcpy(&low, guid.Bytes().data(), sizeof low);
        std::memcpy(&high, guid.Bytes().data() + sizeof low, sizeof high);
        constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
        const std::uint64_t h = (low * kMix ^ high) * kMix;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

} // namespace GS
