#pragma once
// printf-style formatting into a std::string, for the palette's log lines.
#include <string>

namespace UiKit {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace UiKit
