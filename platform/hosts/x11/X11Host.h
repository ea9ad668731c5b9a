// The live X11 desktop behind the platform: its RandR monitors are the
// outputs, DAMAGE-driven captures their duplications, real X windows the
// windows, the desktop's dialog tool (or xmessage) the message boxes,
// CLOCK_MONOTONIC the clock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "X11Clock.h"
#include "X11Connection.h"
#include "X11OwnWindows.h"
#include "X11PixelFormat.h"
#include "X11Window.h"
#include "host/Host.h"

namespace platform::x11 {

// One object serves every part of the seam: they share the display and the
// layout generation.
class X11Host final : public IHost, IHostMessageBoxes, IHostWindows, IHostOutputs {
public:
    // Null when the display cannot be opened, with a sentence for the user
    // in `problem` (which display, and why) when given. An empty name means
    // $DISPLAY, and no $DISPLAY means no display.
    static std::shared_ptr<X11Host> Open(const std::string& displayName = {}, std::string* problem = nullptr);

    const char* Name() const override { return "x11"; }
    IHostClock& Clock() override { return clock_; }
    FaultPlan& Faults() override { return faults_; }
    IHostMessageBoxes& MessageBoxes() override { return *this; }
    IHostWindows& Windows() override { return *this; }
    IHostOutputs& Outputs() override { return *this; }

    const std::string& DisplayName() const { return displayName_; }
    // Whether the root window's pixels can be read at all, and its format
    // in words, for the message when they cannot.
    bool CanCapture() const { return rootFormat_.Supported(); }
    const std::string& RootFormat() const { return rootFormat_.Description(); }

private:
    int Show(const std::wstring& text, const std::wstring& caption, uint32_t type) override;
    std::unique_ptr<IHostWindow> CreateTopLevel(const HostWindowParams& params) override;
    std::unique_ptr<IHostWindow> WrapNative(uintptr_t nativeHandle) override;
    std::vector<HostOutputDesc> Enumerate() override;
    uint64_t LayoutGeneration() override;
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication) override;
    bool CanOpenInputDesktop() override;

    X11Host(std::string displayName, std::unique_ptr<X11Connection> connection, X11PixelFormat rootFormat);
    // Takes in every layout notice the server sent until now. Caller holds mutex_.
    void CatchUpLocked();
    X11Window::Refresh WindowRefresh();

    std::string displayName_;
    X11Clock clock_;
    FaultPlan faults_;  // a live desktop plans no faults
    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    X11PixelFormat rootFormat_;
    std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(1);
    std::shared_ptr<X11OwnWindows> ownWindows_ = std::make_shared<X11OwnWindows>();
};

}  // namespace platform::x11
