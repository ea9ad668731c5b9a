#include "WaylandGlobals.h"

#include <algorithm>
#include <cstring>

#include "WaylandProtocols.h"


namespace platform::wayland {

namespace {

using Output = WaylandGlobals::Output;

void OnRegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interfaceName, uint32_t version) {
    static_cast<WaylandGlobals*>(data)->OnGlobal(registry, name, interfaceName, version);
}

void OnRegistryGlobalRemove(void* data, wl_registry*, uint32_t name) {
    static_cast<WaylandGlobals*>(data)->OnGlobalRemove(name);
}

const wl_registry_listener kRegistryListener{OnRegistryGlobal, OnRegistryGlobalRemove};

void OnOutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                      const char*, int32_t transform) {
    auto& output = *static_cast<Output*>(data);
    if (output.xdgOutput == nullptr) {
        output.pending.x = x;
        output.pending.y = y;
    }
    output.pending.transform = transform;
}

void OnOutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t refresh) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto& output = *static_cast<Output*>(data);
    output.pending.modeWidth = width;
    output.pending.modeHeight = height;
    output.pending.refreshMilliHz = refresh;
}

void OnOutputDone(void* data, wl_output*) {
    auto& output = *static_cast<Output*>(data);
    output.owner->OnOutputDone(output);
}

void OnOutputScale(void* data, wl_output*, int32_t factor) {
    // A compositor may send anything: the factor is only ever a divisor.
    static_cast<Output*>(data)->pending.scale = std::clamp(factor, 1, 16);
}

void OnOutputName(void* data, wl_output*, const char* name) {
    auto& output = *static_cast<Output*>(data);
    if (output.pending.name.empty()) output.pending.name = name;
}

void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener{OnOutputGeometry, OnOutputMode,  OnOutputDone,
                                         OnOutputScale,    OnOutputName, OnOutputDescription};

void OnXdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto& output = *static_cast<Output*>(data);
    output.pending.x = x;
    output.pending.y = y;
}

void OnXdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto& output = *static_cast<Output*>(data);
    output.pending.logicalWidth = std::max(width, 0);
    output.pending.logicalHeight = std::max(height, 0);
}

void OnXdgDone(void* data, zxdg_output_v1*) {
    auto& output = *static_cast<Output*>(data);
    output.owner->OnOutputDone(output);
}

void OnXdgName(void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->pending.name = name; }

void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener{OnXdgPosition, OnXdgSize, OnXdgDone, OnXdgName, OnXdgDescription};

// The seat's first capabilities arrive while binding, before anyone could
// listen: they are kept here.
const wl_seat_listener kSeatListener{
    [](void* data, wl_seat*, uint32_t capabilities) {
        static_cast<WaylandGlobals*>(data)->OnSeatCapabilities(capabilities);
    },
    [](void*, wl_seat*, const char*) {},
};

void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

const xdg_wm_base_listener kWmBaseListener{OnPing};

template <typename T>
T* BindGlobal(wl_registry* registry, uint32_t name, const wl_interface& kind, uint32_t offered,
              uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, &kind, std::min(offered, wanted)));
}

}  // namespace

bool WaylandGlobals::Bind(WaylandConnection& connection) {
    registry_ = wl_display_get_registry(connection.Get());
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The first round trip brings the globals, the second what the bound
    // outputs say about themselves.
    if (!connection.Roundtrip() || !connection.Roundtrip()) return false;
    settled_ = true;
    return !connection.Broken();
}

WaylandGlobals::~WaylandGlobals() {
    for (auto& output : outputs_) {
        if (output->xdgOutput != nullptr) zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (fractionalScale_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
    if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (screencopy_ != nullptr) zwlr_screencopy_manager_v1_destroy(screencopy_);
    if (decorationManager_ != nullptr) zxdg_decoration_manager_v1_destroy(decorationManager_);
    if (xdgOutputManager_ != nullptr) zxdg_output_manager_v1_destroy(xdgOutputManager_);
    if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
}

void WaylandGlobals::OnGlobal(wl_registry* registry, uint32_t name, const char* interfaceName, uint32_t version) {
    const auto is = [interfaceName](const wl_interface& known) { return std::strcmp(interfaceName, known.name) == 0; };
    if (is(wl_compositor_interface) && compositor_ == nullptr) {
        compositor_ = BindGlobal<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface) && shm_ == nullptr) {
        shm_ = BindGlobal<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (is(xdg_wm_base_interface) && wmBase_ == nullptr) {
        wmBase_ = BindGlobal<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, nullptr);
    } else if (is(zxdg_decoration_manager_v1_interface) && decorationManager_ == nullptr) {
        decorationManager_ =
            BindGlobal<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is(zwlr_screencopy_manager_v1_interface) && screencopy_ == nullptr) {
        screencopyVersion_ = std::min(version, 3u);
        screencopy_ = BindGlobal<zwlr_screencopy_manager_v1>(registry, name, zwlr_screencopy_manager_v1_interface,
                                                              version, 3);
    } else if (is(wl_seat_interface) && seat_ == nullptr) {
        seat_ = BindGlobal<wl_seat>(registry, name, wl_seat_interface, version, 5);
        wl_seat_add_listener(seat_, &kSeatListener, this);
    } else if (is(wp_viewporter_interface) && viewporter_ == nullptr) {
        viewporter_ = BindGlobal<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (is(wp_fractional_scale_manager_v1_interface) && fractionalScale_ == nullptr) {
        fractionalScale_ = BindGlobal<wp_fractional_scale_manager_v1>(registry, name,
                                                                      wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is(zxdg_output_manager_v1_interface) && xdgOutputManager_ == nullptr) {
        xdgOutputManager_ =
            BindGlobal<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, version, 3);
        for (auto& output : outputs_) DescribeWithXdg(*output);
    } else if (is(wl_output_interface)) {
        auto output = std::make_unique<Output>();
        output->owner = this;
        output->globalName = name;
        output->output = BindGlobal<wl_output>(registry, name, wl_output_interface, version, 4);
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        DescribeWithXdg(*output);
        outputs_.push_back(std::move(output));
        if (settled_) ++changes_;
    }
}

void WaylandGlobals::DescribeWithXdg(Output& output) {
    if (xdgOutputManager_ == nullptr || output.xdgOutput != nullptr) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void WaylandGlobals::OnGlobalRemove(uint32_t name) {
    auto found = std::find_if(outputs_.begin(), outputs_.end(),
                              [name](const std::unique_ptr<Output>& output) { return output->globalName == name; });
    if (found == outputs_.end()) return;
    if ((*found)->xdgOutput != nullptr) zxdg_output_v1_destroy((*found)->xdgOutput);
    wl_output_destroy((*found)->output);
    outputs_.erase(found);
    ++changes_;
}

void WaylandGlobals::OnOutputDone(Output& output) {
    const bool changed = !output.done || !(output.pending == output.current);
    output.current = output.pending;
    if (changed && settled_) ++changes_;
    output.done = true;
}

std::vector<const WaylandGlobals::Output*> WaylandGlobals::Ordered() const {
    std::vector<const Output*> ordered;
    for (const auto& output : outputs_) {
        if (output->done && output->current.modeWidth > 0 && output->current.modeHeight > 0) {
            ordered.push_back(output.get());
        }
    }
    std::sort(ordered.begin(), ordered.end(), [](const Output* a, const Output* b) {
        return OutputComesBefore(a->current, b->current);
    });
    return ordered;
}

const WaylandGlobals::Output* WaylandGlobals::Find(const std::string& name) const {
    for (const Output* output : Ordered()) {
        if (output->current.name == name) return output;
    }
    return nullptr;
}

void WaylandGlobals::OnSeatCapabilities(uint32_t capabilities) {
    seatCapabilities_ = capabilities;
    if (seatWatcher_) seatWatcher_(capabilities);
}

const WaylandGlobals::Output* WaylandGlobals::Find(const wl_output* output) const {
    for (const auto& known : outputs_) {
        if (known->output == output && known->done) return known.get();
    }
    return nullptr;
}

}  // namespace platform::wayland
