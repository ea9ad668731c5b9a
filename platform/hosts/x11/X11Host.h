// The live X11 desktop behind the platform: its RandR monitors are the
// outputs, DAMAGE-driven captures their duplications, real X windows the
// windows, the desktop's dialog tool (or xmessage) the message boxes,
// CLOCK_MONOTONIC the clock.
#pragma once

#include <memory>
#include <string>

#include "hosts/toolkit/MonotonicClock.h"
#include "X11Connection.h"
#include "X11MessageBoxes.h"
#include "X11OwnWindows.h"
#include "X11Outputs.h"
#include "X11PixelFormat.h"
#include "X11Windows.h"
#include "seam/Host.h"

namespace platform::x11 {

// One class per part; the windows ask the outputs for their refresh, and
// both know which windows are the process's own.
class X11Host final : public IHost {
public:
    // Null when the display cannot be opened, with a sentence for the user
    // in `problem` (which display, and why) when given. An empty name means
    // $DISPLAY, and no $DISPLAY means no display.
    static std::shared_ptr<X11Host> Open(const std::string& displayName = {}, std::string* problem = nullptr);

    const char* Name() const override { return "x11"; }
    IHostClock& Clock() override { return clock_; }
    FaultPlan& Faults() override { return faults_; }
    IHostMessageBoxes& MessageBoxes() override { return messageBoxes_; }
    IHostWindows& Windows() override { return windows_; }
    IHostOutputs& Outputs() override { return outputs_; }

    const std::string& DisplayName() const { return displayName_; }
    // Whether the root window's pixels can be read at all, and its format
    // in words, for the message when they cannot.
    bool CanCapture() const { return rootFormat_.Supported(); }
    const std::string& RootFormat() const { return rootFormat_.Description(); }

private:
    X11Host(std::string displayName, std::unique_ptr<X11Connection> connection, X11PixelFormat rootFormat);

    const std::string displayName_;
    toolkit::MonotonicClock clock_;
    FaultPlan faults_;  // a live desktop plans no faults
    X11PixelFormat rootFormat_;
    const std::shared_ptr<X11OwnWindows> ownWindows_ = std::make_shared<X11OwnWindows>();
    X11Outputs outputs_;
    X11Windows windows_;
    X11MessageBoxes messageBoxes_;
};

}  // namespace platform::x11
