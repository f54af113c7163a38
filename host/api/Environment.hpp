#pragma once
// The host's environment queries, chosen by a four-character selector, and the
// records they fill.
#include "host/api/ApiTypes.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>

// 'APPL': facts about the host application; fills an API_ApplicationInfo.
inline constexpr std::int32_t APIEnv_ApplicationID = FourCharCode("APPL");

struct API_ApplicationInfo {
    std::int32_t majorVersion = 0;
    // The code of the host's user-interface language, such as "INT" or "HUN".
    GS::UniString language;
};
