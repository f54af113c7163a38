#pragma once
// Environment variables as UTF-8 text.
#include <optional>
#include <string>

namespace Platform {

// The value of variable `name`; nullopt when it is unset. Names and values are
// UTF-8 (on POSIX the bytes of the environment as they stand).
std::optional<std::string> GetEnv(const std::string& name);

} // namespace Platform
