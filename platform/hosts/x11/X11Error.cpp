#include "X11Error.h"

#include <array>
#include <cstdio>

#include "seam/Trace.h"

namespace platform::x11 {

std::string DescribeXError(const xcb_generic_error_t& error) {
    static constexpr std::array<const char*, 18> coreNames = {
        "Success",  "BadRequest", "BadValue",    "BadWindow", "BadPixmap",         "BadAtom",
        "BadCursor", "BadFont",   "BadMatch",    "BadDrawable", "BadAccess",       "BadAlloc",
        "BadColor", "BadGC",      "BadIDChoice", "BadName",   "BadLength",         "BadImplementation"};
    std::string name = error.error_code < coreNames.size() ? coreNames[error.error_code] : "extension error";
    return name + " (" + std::to_string(error.error_code) + ") for request " + std::to_string(error.major_code) + "." +
           std::to_string(error.minor_code);
}

void ReportXError(const char* what, const xcb_generic_error_t& error) {
    std::fprintf(stderr, "x11: %s: %s\n", what, DescribeXError(error).c_str());
}

void TraceXErrorEvent(const char* what, const xcb_generic_event_t& event) {
    if (!Tracing(TraceArea::X11)) return;
    TraceLine(TraceArea::X11, "%s: %s", what,
              DescribeXError(reinterpret_cast<const xcb_generic_error_t&>(event)).c_str());
}

}  // namespace platform::x11
