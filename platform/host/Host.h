// The host seam: everything outside the process that the platform layer needs
// (clock, message boxes, native windows, outputs and their duplication).
// The simulated host and the live X11 host implement it side by side; the
// Win32, Direct3D 11 and DXGI layers only ever talk to `platform::CurrentHost()`.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <dxgi1_2.h>

#include "FaultPlan.h"

namespace platform {

// Time source behind QueryPerformanceCounter, Sleep and every timed wait.
class IHostClock {
public:
    virtual ~IHostClock() = default;
    // False when the counter cannot be read (QueryPerformanceCounter fails).
    virtual bool QueryCounter(int64_t& ticks) = 0;
    // False when there is no counter (QueryPerformanceFrequency fails).
    virtual bool QueryFrequency(int64_t& ticksPerSecond) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    // How long a timed wait of `milliseconds` (never INFINITE) really blocks;
    // a test clock shortens it so that time-outs do not cost real time.
    virtual std::chrono::nanoseconds WaitDuration(uint32_t milliseconds) = 0;
};

// Native-side notices for one window, delivered by IHostWindow::Pump on the
// thread that owns the window.
class IHostWindowSink {
public:
    virtual ~IHostWindowSink() = default;
    virtual void OnClientResized(uint32_t width, uint32_t height) = 0;
    virtual void OnCloseRequested() = 0;
    // Visible: some part of the client area can be seen.
    virtual void OnVisibilityChanged(bool visible) = 0;
    // Any other input the toolkit saw (mouse, keys), as a Win32 message.
    virtual void OnInput(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

struct HostWindowParams {
    std::wstring title;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t clientWidth = 0;
    uint32_t clientHeight = 0;
    // The window class it was made from; the desktop groups windows by it.
    std::wstring className;
};

// One native window. Created on, and pumped by, the thread that owns it.
class IHostWindow {
public:
    virtual ~IHostWindow() = default;
    virtual void SetSink(IHostWindowSink* sink) = 0;
    virtual void Show(bool show) = 0;
    virtual void GetClientSize(uint32_t& width, uint32_t& height) = 0;
    // Asks for a new client size (a window manager may answer with another).
    virtual void SetClientSize(uint32_t width, uint32_t height) = 0;
    virtual bool IsVisible() = 0;
    // Delivers pending native events to the sink; never blocks.
    virtual void Pump() = 0;
    // Shows a B8G8R8A8 image in the client area (scaled by the host when the
    // sizes differ, as DXGI_SCALING_STRETCH does).
    virtual void Present(const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height) = 0;
    // Present with a hint: only the pixels inside `changed` (image
    // coordinates) differ from the image of the last Present or
    // PresentChanged that passed the same `pixels`, so a host may look at
    // those alone. Hosts without a use for it show the image as Present does.
    virtual void PresentChanged(const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                                const RECT* changed, uint32_t changedCount) {
        static_cast<void>(changed);
        static_cast<void>(changedCount);
        Present(pixels, pitch, width, height);
    }
    // Blocks until the next vertical blank of the output showing the window.
    virtual void WaitForVerticalBlank() = 0;
};

struct HostOutputDesc {
    std::wstring name;
    RECT desktop{};  // desktop coordinates
    DXGI_MODE_ROTATION rotation = DXGI_MODE_ROTATION_IDENTITY;
    bool attachedToDesktop = true;
    uint32_t refreshHz = 60;
};

struct HostPointerShape {
    DXGI_OUTDUPL_POINTER_SHAPE_INFO info{};
    std::vector<uint8_t> bytes;
};

// One frame as the host reports it; the vectors are reused between frames.
struct HostFrame {
    int64_t lastPresentTime = 0;
    int64_t lastMouseUpdateTime = 0;  // 0: no pointer update for this output
    uint32_t accumulatedFrames = 0;
    bool rectsCoalesced = false;
    DXGI_OUTDUPL_POINTER_POSITION pointer{};
    std::vector<DXGI_OUTDUPL_MOVE_RECT> moves;  // frame coordinates
    std::vector<RECT> dirty;                    // frame coordinates
    bool shapeChanged = false;
    HostPointerShape shape;
};

// The frame texture's storage, which holds the previous frame's image; the
// host brings every changed pixel up to date in place.
struct HostFrameTarget {
    uint8_t* pixels = nullptr;
    uint32_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The duplication of one output, used by one thread at a time.
class IHostDuplication {
public:
    virtual ~IHostDuplication() = default;
    // Size of the frames in panel orientation (width and height swapped for
    // outputs rotated by 90 or 270 degrees).
    virtual void GetFrameSize(uint32_t& width, uint32_t& height) = 0;
    // S_OK with a frame, DXGI_ERROR_WAIT_TIMEOUT, DXGI_ERROR_ACCESS_LOST, ...
    virtual HRESULT AcquireNextFrame(uint32_t timeoutMilliseconds, const HostFrameTarget& target,
                                     HostFrame& frame) = 0;
    virtual void ReleaseFrame() = 0;
};

class IHost {
public:
    virtual ~IHost() = default;
    virtual const char* Name() const = 0;
    virtual IHostClock& Clock() = 0;
    virtual FaultPlan& Faults() = 0;

    // Blocks the calling thread until the box is dismissed; returns IDOK etc.
    virtual int ShowMessageBox(const std::wstring& text, const std::wstring& caption, uint32_t type) = 0;

    virtual std::unique_ptr<IHostWindow> CreateTopLevelWindow(const HostWindowParams& params) = 0;
    // Wraps a window that a toolkit made (an X window id on the X11 host).
    virtual std::unique_ptr<IHostWindow> WrapNativeWindow(uintptr_t nativeHandle) = 0;

    // Outputs of the one adapter, numbered from 0, in their stable order.
    virtual std::vector<HostOutputDesc> EnumerateOutputs() = 0;
    // Changes whenever the output layout changes; a duplication opened under
    // an older generation reports DXGI_ERROR_ACCESS_LOST.
    virtual uint64_t LayoutGeneration() = 0;
    virtual HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                    std::unique_ptr<IHostDuplication>& duplication) = 0;

    // Input desktop access of capture threads (OpenInputDesktop).
    virtual bool CanOpenInputDesktop() = 0;
};

// The host in use. When none has been installed, the first call installs
// `MakeDefaultHost()`.
IHost& CurrentHost();
// Installs `host` for the whole process (tests install theirs before they start).
void SetCurrentHost(std::shared_ptr<IHost> host);
// Defined by the host-choice library (platform/hosts): the live desktop
// when one can be reached, else the simulated one.
std::shared_ptr<IHost> MakeDefaultHost();

}  // namespace platform
