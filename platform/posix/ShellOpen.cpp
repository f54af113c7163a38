/*
 * Records the target instead of opening it; the UTF-16 overload converts its text and passes it to
 * the UTF-8 one.
 */
#include "platform/ShellOpen.hpp"

#include "platform/common/RequestRecorder.hpp"

#include <unicode/ustring.h>

#include <cstdint>
#include <string>

namespace Platform {

void ShellOpen(std::string_view utf8Target)
{
    const std::string target(utf8Target);
    Common::ShellOpenRecorder().Record(target, target);
}
void ShellOpen(const std::u16string& target)
{
    // UTF-16 to UTF-8, an unpaired surrogate as U+FFFD.
    std::string utf8(target.size() * 3, '\0');
    // Three bytes per unit are enough: a surrogate pair takes four bytes for two units. A failed
    // conversion is recorded as an empty target.
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(utf8.data(), static_cast<std::int32_t>(utf8.size()), &length, target.data(),
                       static_cast<std::int32_t>(target.size()), 0xFFFD, nullptr, &status);
    utf8.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    ShellOpen(std::string_view(utf8));
}

} // namespace Platform
