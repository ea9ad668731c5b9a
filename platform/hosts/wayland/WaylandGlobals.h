// The globals one connection binds: compositor, shared memory, the shell,
// decorations, the screen-copy manager, the first seat, viewports and
// fractional scales where offered, and every output with its xdg-output
// description. Each output's state is taken over whole at its "done" event;
// any change after the first settles counts in `Changes()`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WaylandConnection.h"
#include "WaylandOutputState.h"

struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_output;
struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zxdg_decoration_manager_v1;
struct zwlr_screencopy_manager_v1;
struct wl_seat;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

namespace platform::wayland {

class WaylandGlobals {
public:
    struct Output {
        WaylandGlobals* owner = nullptr;
        uint32_t globalName = 0;
        wl_output* output = nullptr;
        zxdg_output_v1* xdgOutput = nullptr;
        WaylandOutputState pending;
        WaylandOutputState current;  // as of the last "done"
        bool done = false;
    };

    // Binds everything the compositor offers and waits until every output
    // described itself. False when the connection broke meanwhile.
    bool Bind(WaylandConnection& connection);
    ~WaylandGlobals();

    wl_compositor* Compositor() const { return compositor_; }
    wl_shm* Shm() const { return shm_; }
    xdg_wm_base* WmBase() const { return wmBase_; }
    zxdg_decoration_manager_v1* DecorationManager() const { return decorationManager_; }
    zwlr_screencopy_manager_v1* Screencopy() const { return screencopy_; }
    uint32_t ScreencopyVersion() const { return screencopyVersion_; }
    wl_seat* Seat() const { return seat_; }
    // What the seat said it has (wl_seat.capabilities) as of the last event;
    // `watcher` hears of every later change.
    uint32_t SeatCapabilities() const { return seatCapabilities_; }
    void WatchSeat(std::function<void(uint32_t)> watcher) { seatWatcher_ = std::move(watcher); }
    wp_viewporter* Viewporter() const { return viewporter_; }
    wp_fractional_scale_manager_v1* FractionalScale() const { return fractionalScale_; }
    const std::vector<std::unique_ptr<Output>>& Outputs() const { return outputs_; }
    // The described outputs in their stable order.
    std::vector<const Output*> Ordered() const;
    const Output* Find(const std::string& name) const;
    // The described output behind a wl_output of this connection, or null.
    const Output* Find(const wl_output* output) const;
    // Rises with every output added, removed or changed after Bind.
    uint64_t Changes() const { return changes_; }

    // Registry and output callbacks (C listeners call these).
    void OnGlobal(wl_registry* registry, uint32_t name, const char* interfaceName, uint32_t version);
    void OnGlobalRemove(uint32_t name);
    void OnOutputDone(Output& output);
    void OnSeatCapabilities(uint32_t capabilities);

private:
    void DescribeWithXdg(Output& output);

    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    zxdg_output_manager_v1* xdgOutputManager_ = nullptr;
    zxdg_decoration_manager_v1* decorationManager_ = nullptr;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    uint32_t screencopyVersion_ = 0;
    wl_seat* seat_ = nullptr;
    uint32_t seatCapabilities_ = 0;
    std::function<void(uint32_t)> seatWatcher_;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    bool settled_ = false;
    uint64_t changes_ = 0;
};

}  // namespace platform::wayland
