// The one rule for the program's environment switches (SKYRIFT_HOST,
// SKYRIFT_RASTER, SKYRIFT_TRACE): a value that names none of the accepted
// ones gets one line on standard error that names them all, and is then
// taken as if the switch were not set.
#pragma once

#include <span>
#include <string_view>

namespace platform {

// Writes `variable: "value" is not one of "a", "b"; going on as without it`.
void WarnUnknownSwitchValue(std::string_view variable, std::string_view value,
                            std::span<const std::string_view> accepted);

}  // namespace platform
