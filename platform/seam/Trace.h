// Diagnostics for failures that are otherwise answered quietly: a create
// call refusing its arguments, a QueryInterface for an identifier this
// platform does not know, an X error that arrives as an event.
// $SKYRIFT_TRACE names the areas to write them for, comma-separated:
// "d3d11", "dxgi", "x11". Read once; only failure paths ever ask, so with
// tracing off the working paths pay nothing.
#pragma once

#include <cstdint>

namespace platform {

enum class TraceArea : uint32_t {
    D3D11 = 1u << 0,
    Dxgi = 1u << 1,
    X11 = 1u << 2,
};

// The areas `text` names ("d3d11,x11"); unknown names are said on standard
// error (as every switch's unknown value) and left out.
uint32_t ParseTraceAreas(const char* text);

// The areas $SKYRIFT_TRACE names, read (and an unknown name said) once, on
// the first call: the host choice makes it at start.
uint32_t TracedAreas();

bool Tracing(TraceArea area);

// Writes "skyrift <area>: <text>" and a line break to standard error when
// `area` is traced.
void TraceLine(TraceArea area, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform
