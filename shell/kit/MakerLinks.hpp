#pragma once
// The maker's addresses and notice, as the About dialog and the Korvane page
// show and open them.

namespace UiKit {

inline constexpr const char* kMakerWebsite = "https://www.talvero.example";
inline constexpr const char* kSupportEmail = "support@talvero.example";
inline constexpr const char* kMakerNotice = "\xC2\xA9 TALVERO. All rights reserved.";

} // namespace UiKit
