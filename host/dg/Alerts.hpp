#pragma once
// Alerts: a modal message with up to three buttons. They answer the button
// chosen: 1 for the first (the default), 2 and 3 for the others.
#include "host/gs/UniString.hpp"

#include <cstdint>

namespace DG {

std::int16_t InformationAlert(const GS::UniString& largeText, const GS::UniString& smallText,
                              const GS::UniString& button1, const GS::UniString& button2 = {},
                              const GS::UniString& button3 = {});
std::int16_t WarningAlert(const GS::UniString& largeText, const GS::UniString& smallText, const GS::UniString& button1,
                          const GS::UniString& button2 = {}, const GS::UniString& button3 = {});
std::int16_t ErrorAlert(const GS::UniString& largeText, const GS::UniString& smallText, const GS::UniString& button1,
                        const GS::UniString& button2 = {}, const GS::UniString& button3 = {});

} // namespace DG
