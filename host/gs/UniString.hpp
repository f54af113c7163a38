#pragma once
// GS::UniString: the host's Unicode string, UTF-16 code units (char16_t).
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace GS {

class UniString {
public:
    UniString() = default;
    UniString(std::u16string units);
    UniString(const char16_t* units);
    // Decodes UTF-8; a malformed sequence becomes U+FFFD.
    static UniString FromUtf8(std::string_view utf8);

    // Encodes as UTF-8; an unpaired surrogate becomes U+FFFD.
    std::string ToUtf8() const;

    const std::u16string& Units() const { return units_; }
    const char16_t* ToUStr() const { return units_.c_str(); }
    std::size_t GetLength() const { return units_.size(); }
    bool IsEmpty() const { return units_.empty(); }
    char16_t operator[](std::size_t index) const { return units_[index]; }

    UniString& Append(const UniString& other);
    UniString& operator+=(const UniString& other) { return Append(other); }
    friend UniString operator+(UniString a, const UniString& b) { return a.Append(b); }

    friend bool operator==(const UniString&, const UniString&) = default;
    friend std::strong_ordering operator<=>(const UniString& a, const UniString& b) { return a.units_ <=> b.units_; }

private:
    std::u16string units_;
};

} // namespace GS
