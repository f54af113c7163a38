/*
 * Formats in two passes, one measuring and one writing, so the string fits its text exactly.
 */
#include "shell/kit/Format.hpp"

#include <cstdarg>
#include <cstdio>

namespace UiKit {

std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up its list, so the writing pass needs its own.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // Room for the terminating null: "abc" takes 4, then shrinks to 3.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    return text;
}

} // namespace UiKit
