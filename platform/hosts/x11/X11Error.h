// Readable X protocol errors: the error's name and the request (major and
// minor opcode) it answered, for diagnostics on standard error.
#pragma once

#include <string>

#include <xcb/xcb.h>

namespace platform::x11 {

// "BadAccess (10) for request 139.25"
std::string DescribeXError(const xcb_generic_error_t& error);

// Writes "x11: <what>: <description>" to standard error.
void ReportXError(const char* what, const xcb_generic_error_t& error);

// For an error that arrived as an event and is otherwise dropped: traced
// under $SKYRIFT_TRACE=x11 as "<what>: <description>".
void TraceXErrorEvent(const char* what, const xcb_generic_event_t& event);

}  // namespace platform::x11
