// Seeded random activity on a simulated desktop: paints, window drags,
// scrolls, pointer moves across outputs, pointer hide and show, and shape
// changes of all three kinds. The same seed gives the same sequence.
#pragma once

#include <cstdint>

#include "hosts/sim/SimulatedDesktop.h"

namespace platform::sim {

class SimulatedDesktopRandomScript {
public:
    SimulatedDesktopRandomScript(SimulatedDesktop& desktop, uint64_t seed);

    // One operation on the current layout (nothing when there is no output).
    void Step();
    // A number in [0, bound), from the script's own sequence.
    uint32_t Next(uint32_t bound);

private:
    RECT RandomRect(uint32_t width, uint32_t height);

    SimulatedDesktop& desktop_;
    uint64_t state_;
    uint32_t shapeCounter_ = 0;
};

}  // namespace platform::sim
