#pragma once
// The project's preferences as the add-on reads them ("GPRF"): only the
// working units so far.
#include <cstdint>

// Which preferences a query asks for.
inline constexpr std::int32_t APIPrefs_WorkingUnitsID = 0;

// Length units of the working units.
enum API_LengthTypeID : std::int32_t {
    API_Meter = 0,
    API_Decimeter = 1,
    API_Centimeter = 2,
    API_Millimeter = 3,
    API_FootFracInch = 4,
    API_FootDecInch = 5,
    API_DecFoot = 6,
    API_FracInch = 7,
    API_DecInch = 8,
    API_Kilometer = 9,
    API_Yard = 10,
};

struct API_WorkingUnitPrefs {
    std::int32_t lengthUnit = API_Meter;
    std::int16_t lengthDecimals = 2;
    std::int32_t angleUnit = 0;
    std::int16_t angleDecimals = 2;
};
