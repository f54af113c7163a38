/*
 * Reads an environment variable, telling an unset one from one set to nothing.
 */
#include "platform/Environment.hpp"

#include <cstdlib>

namespace Platform {

std::optional<std::string> GetEnv(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

} // namespace Platform
