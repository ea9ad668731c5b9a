// A native top-level window on a Wayland compositor (xdg-shell) with a
// connection of its own: title, app id "VelmarSkyrift", server-side
// decorations where offered. Configures become resizes, the close request
// WM_CLOSE. The window keeps its size on the desktop in logical units and
// draws at the scale of the output it is on (WaylandSurfaceScale): its
// client size is in those pixels, and a new scale is a resize. The pointer
// over it shows the user's arrow (WaylandPointerCursor). Presents are paced
// by frame callbacks; a surface that gets none in time (hidden, on another
// workspace) counts as occluded until its next callback arrives. The
// compositor's events are taken in under the window's lock by whichever
// thread talks to it, and reach the sink only in Pump.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "WaylandConnection.h"
#include "WaylandGlobals.h"
#include "WaylandPointerCursor.h"
#include "WaylandSurfacePresenter.h"
#include "WaylandSurfaceScale.h"
#include "seam/Host.h"

struct wl_callback;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;

namespace platform::wayland {

class WaylandWindow final : public IHostWindow {
public:
    // Null when the compositor cannot be reached or offers no xdg-shell.
    static std::unique_ptr<WaylandWindow> Create(const std::string& displayName, const HostWindowParams& params,
                                                 uint32_t refreshHz);
    ~WaylandWindow() override;

    void SetSink(IHostWindowSink* sink) override { sink_ = sink; }
    void Show(bool show) override;
    void GetClientSize(uint32_t& width, uint32_t& height) override;
    void SetClientSize(uint32_t width, uint32_t height) override;
    bool IsVisible() override { return visible_.load(); }
    void Pump() override;
    void Present(const ConstPixelBlock& image) override;
    void PresentChanged(const ConstPixelBlock& image, const RECT* changed,
                        uint32_t changedCount) override;
    bool OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) override;
    bool PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                       uint32_t& next) override;
    void WaitForVerticalBlank() override;

    uint64_t CommitCount();
    std::vector<RECT> CommittedDamage();
    // The scale the window draws at, in 120ths, and the times a cursor was set.
    uint32_t Scale120();
    uint64_t CursorSetCount();

    // Shell callbacks (the C listeners call these, under the lock).
    void OnToplevelConfigure(int32_t width, int32_t height);
    void OnSurfaceConfigure(uint32_t serial);
    void OnClose() { closePending_ = true; }
    void OnFrameDone();

private:
    WaylandWindow(std::unique_ptr<WaylandConnection> connection, uint32_t width, uint32_t height, uint32_t refreshHz);
    bool SetUp(const HostWindowParams& params);
    // Waits for the first configure after the surface was (re)mapped.
    bool AwaitConfigure();
    void CommitFrame(bool committed);
    void UpdateVisibilityLocked();
    // Takes in a scale the compositor told since the last call: the client
    // size in pixels follows, and the cursor.
    void FollowScaleLocked();

    std::mutex mutex_;
    std::unique_ptr<WaylandConnection> connection_;
    WaylandGlobals globals_;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    wl_callback* frameCallback_ = nullptr;
    std::unique_ptr<WaylandSurfacePresenter> presenter_;
    std::unique_ptr<WaylandSurfaceScale> scale_;
    std::unique_ptr<WaylandPointerCursor> cursor_;
    IHostWindowSink* sink_ = nullptr;
    std::chrono::nanoseconds period_;
    std::chrono::steady_clock::time_point lastBlank_{};

    // The client size in buffer pixels, and on the desktop.
    std::atomic<uint32_t> width_;
    std::atomic<uint32_t> height_;
    uint32_t logicalWidth_;
    uint32_t logicalHeight_;
    int32_t configuredWidth_ = 0;  // from the last toplevel configure; 0: ours to choose
    int32_t configuredHeight_ = 0;
    bool configured_ = false;
    bool shown_ = false;
    bool occluded_ = false;
    std::atomic<bool> visible_{false};
    // Waiting for Pump to reach the sink.
    bool resizePending_ = false;
    bool closePending_ = false;
    bool visibilityPending_ = false;
    bool closeReported_ = false;
};

}  // namespace platform::wayland
