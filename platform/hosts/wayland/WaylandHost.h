// A Wayland desktop behind the platform: the compositor's outputs (with
// their xdg-output positions and names) are the outputs, the wlroots screen
// copy their duplications, xdg-shell surfaces the windows. Windows a toolkit
// made on XWayland (the form viewer's) and message boxes go through the X
// server that XWayland runs, where there is one.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WaylandConnection.h"
#include "WaylandGlobals.h"
#include "host/Host.h"
#include "hosts/x11/X11Clock.h"

namespace platform::x11 {
class X11Host;
}

namespace platform::wayland {

// One object serves every part of the seam: they share the connection and
// the layout generation.
class WaylandHost final : public IHost, IHostMessageBoxes, IHostWindows, IHostOutputs {
public:
    // Null when the compositor cannot be reached. An empty name means
    // $WAYLAND_DISPLAY, and no $WAYLAND_DISPLAY means no compositor.
    static std::shared_ptr<WaylandHost> Open(const std::string& displayName = {});
    ~WaylandHost() override;

    // The compositor offers the screen-copy protocol that duplication needs.
    bool CanCapture() const { return canCapture_; }
    // From now on the outputs and their duplications come from the desktop
    // portal's screen cast (the second capture path, for compositors without
    // screen copy). False, with the portal's reason, when no session starts.
    // Called before the host is shared.
    bool CaptureThroughPortal(std::string& failure);

    const char* Name() const override { return "wayland"; }
    IHostClock& Clock() override { return clock_; }
    FaultPlan& Faults() override { return faults_; }
    IHostMessageBoxes& MessageBoxes() override { return *this; }
    IHostWindows& Windows() override { return *this; }
    IHostOutputs& Outputs() override { return portal_ ? *portal_ : static_cast<IHostOutputs&>(*this); }

private:
    int Show(const std::wstring& text, const std::wstring& caption, uint32_t type) override;
    std::unique_ptr<IHostWindow> CreateTopLevel(const HostWindowParams& params) override;
    // A window a toolkit made on XWayland, by its X window id.
    std::unique_ptr<IHostWindow> WrapNative(uintptr_t nativeHandle) override;
    std::vector<HostOutputDesc> Enumerate() override;
    uint64_t LayoutGeneration() override;
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication) override;
    bool CanOpenInputDesktop() override;

    WaylandHost(std::string displayName, std::unique_ptr<WaylandConnection> connection);
    // Takes in every output change the compositor sent until now. Caller holds mutex_.
    void CatchUpLocked();
    std::vector<HostOutputDesc> OutputsLocked(std::vector<std::string>* names = nullptr) const;
    // The X server of XWayland, opened on first use; null when there is none.
    x11::X11Host* XWayland();

    std::string displayName_;
    x11::X11Clock clock_;
    FaultPlan faults_;  // a live desktop plans no faults
    std::mutex mutex_;
    std::unique_ptr<WaylandConnection> connection_;
    WaylandGlobals globals_;
    bool canCapture_ = false;
    uint64_t seenChanges_ = 0;
    std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(1);
    std::unique_ptr<IHostOutputs> portal_;
    std::mutex xwaylandMutex_;
    bool xwaylandTried_ = false;
    std::shared_ptr<x11::X11Host> xwayland_;
};

}  // namespace platform::wayland
