// A native window on the X server: one the platform created (a top-level
// window with a title and a client size) or one a toolkit made and we only
// watch and draw into. Events arrive over a connection of the window's own;
// images go out through its presenter, over another.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "X11Connection.h"
#include "X11OwnWindows.h"
#include "X11WindowPresenter.h"
#include "seam/Host.h"

namespace platform::x11 {

class X11Window final : public IHostWindow {
public:
    // Null when the display cannot be reached (or, for Wrap, the id names no window).
    // Either way the window is listed in `own` for as long as it lives.
    struct Refresh {
        uint32_t hz = 60;
        bool syncToBlank = true;  // false: the screen has no real refresh
    };
    static std::unique_ptr<X11Window> Create(const std::string& displayName, const HostWindowParams& params,
                                             Refresh refresh, std::shared_ptr<X11OwnWindows> own);
    static std::unique_ptr<X11Window> Wrap(const std::string& displayName, xcb_window_t window, Refresh refresh,
                                           std::shared_ptr<X11OwnWindows> own);
    ~X11Window() override;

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

    xcb_window_t Id() const { return window_; }
    const X11WindowPresenter& Presenter() const { return *presenter_; }

private:
    X11Window(std::unique_ptr<X11Connection> connection, xcb_window_t window, bool owned, uint32_t width,
              uint32_t height, bool mapped);
    void Register(std::shared_ptr<X11OwnWindows> own);
    void Handle(const xcb_generic_event_t& event);
    void UpdateVisibility();

    std::unique_ptr<X11Connection> connection_;
    xcb_window_t window_;
    bool owned_;
    std::unique_ptr<X11WindowPresenter> presenter_;
    std::shared_ptr<X11OwnWindows> own_;
    IHostWindowSink* sink_ = nullptr;
    xcb_atom_t wmProtocols_ = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow_ = XCB_ATOM_NONE;
    std::atomic<uint32_t> width_;
    std::atomic<uint32_t> height_;
    bool mapped_;
    bool obscured_ = false;
    bool destroyed_ = false;
    std::atomic<bool> visible_{false};
    bool closeReported_ = false;
};

}  // namespace platform::x11
