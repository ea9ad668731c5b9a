#include "Trace.h"

#include <cstdarg>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "switches/EnvironmentSwitch.h"

namespace platform {
namespace {

struct AreaName {
    TraceArea area;
    std::string_view name;
};

constexpr AreaName kAreaNames[] = {
    {TraceArea::D3D11, "d3d11"},
    {TraceArea::Dxgi, "dxgi"},
    {TraceArea::X11, "x11"},
};

std::string_view NameOf(TraceArea area) {
    for (const AreaName& entry : kAreaNames) {
        if (entry.area == area) return entry.name;
    }
    return "?";
}

}  // namespace

uint32_t TracedAreas() {
    static const uint32_t areas = ParseTraceAreas(std::getenv("SKYRIFT_TRACE"));
    return areas;
}

uint32_t ParseTraceAreas(const char* text) {
    uint32_t areas = 0;
    if (text == nullptr) return areas;
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (name.empty()) continue;
        bool known = false;
        for (const AreaName& entry : kAreaNames) {
            if (entry.name != name) continue;
            areas |= static_cast<uint32_t>(entry.area);
            known = true;
        }
        if (!known) {
            std::string_view accepted[std::size(kAreaNames)];
            for (size_t i = 0; i < std::size(kAreaNames); ++i) accepted[i] = kAreaNames[i].name;
            WarnUnknownSwitchValue("SKYRIFT_TRACE", name, accepted);
        }
    }
    return areas;
}

bool Tracing(TraceArea area) { return (TracedAreas() & static_cast<uint32_t>(area)) != 0; }

void TraceLine(TraceArea area, const char* format, ...) {
    if (!Tracing(area)) return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    const std::string_view name = NameOf(area);
    // One write per line, so that lines of different threads do not mix.
    std::fprintf(stderr, "skyrift %.*s: %s\n", static_cast<int>(name.size()), name.data(), text);
}

}  // namespace platform
