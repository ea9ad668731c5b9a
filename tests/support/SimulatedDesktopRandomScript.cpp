#include "SimulatedDesktopRandomScript.h"

#include <algorithm>

#include "hosts/sim/SimulatedDesktopShapes.h"

namespace platform::sim {

SimulatedDesktopRandomScript::SimulatedDesktopRandomScript(SimulatedDesktop& desktop, uint64_t seed)
    : desktop_(desktop), state_(seed) {}

uint32_t SimulatedDesktopRandomScript::Next(uint32_t bound) {
    // splitmix64: the same on every platform, unlike the standard distributions.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return bound == 0 ? 0 : uint32_t(z % bound);
}

RECT SimulatedDesktopRandomScript::RandomRect(uint32_t width, uint32_t height) {
    // Reaching a little past the edges exercises the clipping.
    const LONG left = LONG(Next(width + 4)) - 2;
    const LONG top = LONG(Next(height + 4)) - 2;
    const LONG w = LONG(1 + Next(width / 2 + 1));
    const LONG h = LONG(1 + Next(height / 2 + 1));
    return RECT{left, top, left + w, top + h};
}

void SimulatedDesktopRandomScript::Step() {
    const std::vector<HostOutputDesc> outputs = desktop_.Outputs();
    if (outputs.empty()) return;
    const uint32_t index = Next(uint32_t(outputs.size()));
    const RECT& desktop = outputs[index].desktop;
    const uint32_t width = uint32_t(desktop.right - desktop.left);
    const uint32_t height = uint32_t(desktop.bottom - desktop.top);
    const uint32_t seed = 1 + Next(0xFFFFFF);
    const uint32_t kind = Next(100);
    if (kind < 40) {
        desktop_.Paint(index, RandomRect(width, height), seed);
    } else if (kind < 65) {
        // A dragged window: anywhere, uncovering what lay beneath.
        const RECT window = RandomRect(width, height);
        const POINT to{LONG(Next(width + 8)) - 4 - (window.right - window.left) / 2,
                       LONG(Next(height + 8)) - 4 - (window.bottom - window.top) / 2};
        desktop_.Move(index, window, to, seed);
    } else if (kind < 80) {
        // A scroll: the region's content shifts inside it and a strip of
        // new content comes in where it left.
        const RECT region = RandomRect(width, height);
        const LONG shift = LONG(Next(9)) - 4;
        const bool vertical = Next(2) == 0;
        const LONG dx = vertical ? 0 : shift;
        const LONG dy = vertical ? shift : 0;
        const RECT source{region.left + std::max<LONG>(-dx, 0), region.top + std::max<LONG>(-dy, 0),
                          region.right - std::max<LONG>(dx, 0), region.bottom - std::max<LONG>(dy, 0)};
        desktop_.Move(index, source, POINT{source.left + dx, source.top + dy}, seed);
    } else if (kind < 90) {
        const uint32_t target = Next(uint32_t(outputs.size()));
        const RECT& r = outputs[target].desktop;
        desktop_.MovePointer(POINT{r.left + LONG(Next(uint32_t(r.right - r.left))),
                                   r.top + LONG(Next(uint32_t(r.bottom - r.top)))});
    } else if (kind < 95) {
        desktop_.ShowPointer(Next(2) == 0);
    } else {
        const uint32_t size = 8 + Next(25);
        const POINT hotSpot{LONG(Next(size)), LONG(Next(size))};
        switch (shapeCounter_++ % 3) {
            case 0: desktop_.SetPointerShape(MakeMonochromeArrow(size, size, hotSpot)); break;
            case 1: desktop_.SetPointerShape(MakeColorShape(size, size, seed, hotSpot)); break;
            default: desktop_.SetPointerShape(MakeMaskedColorShape(size, size, seed, hotSpot)); break;
        }
    }
}

}  // namespace platform::sim
