// Asks the host's fault plan whether the named call fails this time.
#pragma once

#include <string_view>

#include "seam/Host.h"

namespace platform::com {

inline bool PlannedFailure(std::string_view call, HRESULT& code) { return CurrentHost().Faults().ShouldFail(call, code); }

}  // namespace platform::com
