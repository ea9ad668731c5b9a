// One picture of a desktop whose outputs have different scales. A Wayland
// compositor places its outputs in logical units, and each output shows
// `scale` of its own pixels per unit: a 2560 x 1440 panel at scale 2 covers
// 1280 x 720 units. The composed desktop uses one density for all of them,
// the densest output's, as the compositor's own whole-desktop screenshots
// do: that output keeps every pixel it has, and every other output is
// magnified to match, never reduced, so nothing is lost on any of them and
// the outputs keep the proportions and neighbours the user arranged.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace platform::toolkit {

// Pixels per logical unit, across and down. Logical sizes are whole units
// rounded from the pixels, so a fractional scale differs by a fraction of a
// pixel between the axes; each axis keeps its own so that the densest
// output's edges land on its exact pixel size.
struct DesktopDensity {
    double x = 1.0;
    double y = 1.0;
};

// The densest of the outputs' densities; 1 when there is none.
template <typename Range>
DesktopDensity DensestOf(const Range& densities) {
    DesktopDensity densest{0.0, 0.0};
    for (const DesktopDensity& density : densities) {
        densest.x = std::max(densest.x, density.x);
        densest.y = std::max(densest.y, density.y);
    }
    if (!(densest.x > 0.0) || !(densest.y > 0.0)) return DesktopDensity{};
    return densest;
}

// Edges are scaled, not sizes: outputs that touch in logical units touch in
// pixels, and none overlaps another.
inline LONG ScaleEdge(LONG logical, double density) {
    const double scaled = std::round(static_cast<double>(logical) * density);
    return static_cast<LONG>(std::clamp(scaled, -1073741824.0, 1073741824.0));
}

inline RECT ScaleLogicalRect(const RECT& logical, const DesktopDensity& density) {
    return RECT{ScaleEdge(logical.left, density.x), ScaleEdge(logical.top, density.y),
                ScaleEdge(logical.right, density.x), ScaleEdge(logical.bottom, density.y)};
}

}  // namespace platform::toolkit
