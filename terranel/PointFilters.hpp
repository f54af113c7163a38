#pragma once
// The two Z filters of the survey preparation: Ignore zero Z and the far-Z band
// (the band itself is DxfData::ZOutlierBand).
#include "terranel/PreparedSurvey.hpp"

namespace TRN {

// True when a vertex whose file Z is `z` survives the filters of `options`.
bool PassesZFilters(double z, const MeshOptions& options);

} // namespace TRN
