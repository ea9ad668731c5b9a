// A Wayland desktop behind the platform: the compositor's outputs (with
// their xdg-output positions and names) are the outputs, the wlroots screen
// copy their duplications, xdg-shell surfaces the windows. Windows a toolkit
// made on XWayland (the form viewer's) and message boxes go through the X
// server that XWayland runs, where there is one.
#pragma once

#include <memory>
#include <string>

#include "WaylandOutputs.h"
#include "WaylandWindows.h"
#include "seam/Host.h"
#include "hosts/toolkit/MonotonicClock.h"
#include "hosts/x11/X11MessageBoxes.h"

namespace platform::wayland {

// One class per part; the windows ask the outputs for their refresh.
class WaylandHost final : public IHost {
public:
    // Null when the compositor cannot be reached. An empty name means
    // $WAYLAND_DISPLAY, and no $WAYLAND_DISPLAY means no compositor.
    // Null when the compositor cannot be reached or does not answer, with a
    // sentence that says so in `problem` when given.
    static std::shared_ptr<WaylandHost> Open(const std::string& displayName = {}, std::string* problem = nullptr);
    ~WaylandHost() override;

    // The compositor offers the screen-copy protocol that duplication needs.
    bool CanCapture() const { return outputs_->CanCapture(); }
    // From now on the outputs and their duplications come from the desktop
    // portal's screen cast (the second capture path, for compositors without
    // screen copy). False, with the portal's reason, when no session starts.
    // Called before the host is shared.
    bool CaptureThroughPortal(std::string& failure);

    const char* Name() const override { return "wayland"; }
    IHostClock& Clock() override { return clock_; }
    FaultPlan& Faults() override { return faults_; }
    IHostMessageBoxes& MessageBoxes() override { return messageBoxes_; }
    IHostWindows& Windows() override { return *windows_; }
    IHostOutputs& Outputs() override { return portal_ ? *portal_ : static_cast<IHostOutputs&>(*outputs_); }

private:
    WaylandHost() = default;

    toolkit::MonotonicClock clock_;
    FaultPlan faults_;  // a live desktop plans no faults
    // xmessage on XWayland's display when there is one, else standard error.
    x11::X11MessageBoxes messageBoxes_{std::string{}};
    std::unique_ptr<WaylandOutputs> outputs_;
    // Ends before the outputs it asks for the compositor's layout.
    std::unique_ptr<IHostOutputs> portal_;
    std::unique_ptr<WaylandWindows> windows_;
};

}  // namespace platform::wayland
