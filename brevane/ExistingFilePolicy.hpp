#pragma once
// What Generate does with a document that already exists: the choice of the
// Generate dialog, remembered in the settings and carried by a batch request.
// The numbers are those settings.json and the request's line hold.
#include <cstdint>

namespace BRV {

enum class ExistingFilePolicy : std::int32_t {
    Skip = 0,
    Replace = 1,   // the old one kept in BRV Backups
    AddNumber = 2, // the new one gets a number
};

} // namespace BRV
