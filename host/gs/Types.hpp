#pragma once
// Basic foundation types shared by the host and the add-on.
#include <cstdint>

using GSErrCode = std::int32_t;
constexpr GSErrCode NoError = 0;
