#pragma once
// An icon of the add-on's own resources, for the tools' buttons, lists and
// pop-ups.
#include "host/api/AddOnApi.hpp"
#include "host/dg/Drawing.hpp"

#include <cstdint>

namespace UiKit {

// The icon resource `id` of this add-on's resource module.
inline DG::Icon OwnIcon(std::int16_t id)
{
    return DG::Icon(ACAPI_GetOwnResModule(), id);
}

} // namespace UiKit
