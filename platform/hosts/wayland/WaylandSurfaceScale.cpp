#include "WaylandSurfaceScale.h"

#include <algorithm>

#include "WaylandProtocols.h"

namespace platform::wayland {

namespace {

// Scales past this are taken for a compositor's mistake.
constexpr uint32_t kMaxScale120 = 120 * 8;

WaylandSurfaceScale& Of(void* data) { return *static_cast<WaylandSurfaceScale*>(data); }

const wl_surface_listener kSurfaceListener{
    [](void* data, wl_surface*, wl_output* output) { Of(data).OnEnter(output); },
    [](void* data, wl_surface*, wl_output* output) { Of(data).OnLeave(output); },
};

const wp_fractional_scale_v1_listener kFractionalListener{
    [](void* data, wp_fractional_scale_v1*, uint32_t scale) { Of(data).OnPreferredScale(scale); },
};

}  // namespace

WaylandSurfaceScale::WaylandSurfaceScale(const WaylandGlobals& globals, wl_surface* surface)
    : globals_(globals), surface_(surface) {
    wl_surface_add_listener(surface_, &kSurfaceListener, this);
    if (globals_.FractionalScale() != nullptr && globals_.Viewporter() != nullptr) {
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(globals_.FractionalScale(), surface_);
        wp_fractional_scale_v1_add_listener(fractional_, &kFractionalListener, this);
        viewport_ = wp_viewporter_get_viewport(globals_.Viewporter(), surface_);
    }
}

WaylandSurfaceScale::~WaylandSurfaceScale() {
    if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
}

uint32_t WaylandSurfaceScale::Scale120() const { return scale120_; }

uint32_t WaylandSurfaceScale::ToPixels(uint32_t logical) const {
    return static_cast<uint32_t>((uint64_t{logical} * scale120_ + 60) / 120);
}

uint32_t WaylandSurfaceScale::ToLogical(uint32_t pixels) const {
    return std::max<uint32_t>(static_cast<uint32_t>((uint64_t{pixels} * 120 + scale120_ / 2) / scale120_), 1);
}

void WaylandSurfaceScale::Apply(uint32_t logicalWidth, uint32_t logicalHeight) {
    if (viewport_ != nullptr) {
        // Buffers of any pixel size, shown at the surface's logical size.
        if (logicalWidth == appliedWidth_ && logicalHeight == appliedHeight_) return;
        appliedWidth_ = logicalWidth;
        appliedHeight_ = logicalHeight;
        wp_viewport_set_destination(viewport_, static_cast<int32_t>(logicalWidth), static_cast<int32_t>(logicalHeight));
        return;
    }
    const int32_t bufferScale = static_cast<int32_t>(scale120_ / 120);
    if (bufferScale == appliedBufferScale_) return;
    appliedBufferScale_ = bufferScale;
    wl_surface_set_buffer_scale(surface_, bufferScale);
}

bool WaylandSurfaceScale::TakeChange() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

void WaylandSurfaceScale::OnEnter(const wl_output* output) {
    entered_.insert(output);
    Update();
}

void WaylandSurfaceScale::OnLeave(const wl_output* output) {
    entered_.erase(output);
    Update();
}

void WaylandSurfaceScale::OnPreferredScale(uint32_t scale120) {
    preferred120_ = std::clamp<uint32_t>(scale120, 120 / 4, kMaxScale120);
    Update();
}

void WaylandSurfaceScale::Update() {
    uint32_t scale120 = 120;
    if (viewport_ != nullptr && preferred120_ != 0) {
        scale120 = preferred120_;
    } else if (viewport_ == nullptr) {
        // Whole scales only: the densest output the surface is on. Leaving
        // the last keeps the scale it had, as the window is still shown.
        int32_t densest = 0;
        for (const wl_output* output : entered_) {
            if (const WaylandGlobals::Output* known = globals_.Find(output)) {
                densest = std::max(densest, known->current.scale);
            }
        }
        if (densest == 0) return;
        scale120 = static_cast<uint32_t>(std::min<int32_t>(densest, kMaxScale120 / 120)) * 120;
    }
    if (scale120 == scale120_) return;
    scale120_ = scale120;
    changed_ = true;
}

}  // namespace platform::wayland
