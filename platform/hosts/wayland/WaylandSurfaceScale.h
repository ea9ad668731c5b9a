// The scale one of our surfaces is drawn at, so that it is sharp on the
// output it is on: the compositor's preferred fractional scale where it
// offers one (with a viewport giving the surface its size), otherwise the
// whole scale of the densest output the surface is on, as the surface's
// buffer scale. Sizes on the desktop stay in logical units; the buffers have
// the pixels the output shows there. The caller holds its window's lock.
#pragma once

#include <cstdint>
#include <set>

#include "WaylandGlobals.h"

struct wl_surface;
struct wp_viewport;
struct wp_fractional_scale_v1;

namespace platform::wayland {

class WaylandSurfaceScale {
public:
    // Takes over the surface's listener.
    WaylandSurfaceScale(const WaylandGlobals& globals, wl_surface* surface);
    ~WaylandSurfaceScale();
    WaylandSurfaceScale(const WaylandSurfaceScale&) = delete;
    WaylandSurfaceScale& operator=(const WaylandSurfaceScale&) = delete;

    // In 120ths, as the fractional-scale protocol counts.
    uint32_t Scale120() const;
    // The whole scale a cursor on this surface is drawn at.
    int32_t WholeScale() const { return static_cast<int32_t>((Scale120() + 119) / 120); }
    // Buffer pixels for a logical length, and back.
    uint32_t ToPixels(uint32_t logical) const;
    uint32_t ToLogical(uint32_t pixels) const;
    // Tells the compositor, before the commit of a buffer drawn at the
    // current scale, how it maps onto the surface.
    void Apply(uint32_t logicalWidth, uint32_t logicalHeight);
    // Takes in what the outputs the surface is on now say about their
    // scales (an output re-scaled under the surface tells only itself).
    void Refresh() { Update(); }
    // True once when the scale changed since the last call.
    bool TakeChange();

    // Surface and fractional-scale callbacks (the C listeners call these).
    void OnEnter(const wl_output* output);
    void OnLeave(const wl_output* output);
    void OnPreferredScale(uint32_t scale120);

private:
    void Update();

    const WaylandGlobals& globals_;
    wl_surface* surface_;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    std::set<const wl_output*> entered_;
    uint32_t preferred120_ = 0;  // 0: none told
    uint32_t scale120_ = 120;
    bool changed_ = false;
    // What the compositor was last told.
    int32_t appliedBufferScale_ = 1;
    uint32_t appliedWidth_ = 0;
    uint32_t appliedHeight_ = 0;
};

}  // namespace platform::wayland
