// The host's native windows: created for top-level windows or wrapped around
// a toolkit's window, pumped by the thread that owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "pixels/PixelBlock.h"
#include "pixels/SharedPixelBlock.h"

namespace platform {

// Native-side notices for one window, delivered by IHostWindow::Pump on the
// thread that owns the window.
class IHostWindowSink {
public:
    virtual ~IHostWindowSink() = default;
    virtual void OnClientResized(uint32_t width, uint32_t height) = 0;
    virtual void OnCloseRequested() = 0;
    // The native window is gone (another client destroyed it): its Win32
    // window ends as DestroyWindow ends it.
    virtual void OnDestroyed() = 0;
    // Visible: some part of the client area can be seen.
    virtual void OnVisibilityChanged(bool visible) = 0;
    // Any other input the toolkit saw (mouse, keys), as a Win32 message.
    virtual void OnInput(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// One size of a window's icon: `size` x `size` pixels, rows from the top,
// each 0xAARRGGBB with straight alpha.
struct HostWindowIconImage {
    uint32_t size = 0;
    std::vector<uint32_t> pixels;
};
// Every size the program drew; docks and task lists pick the one they need.
using HostWindowIcon = std::vector<HostWindowIconImage>;

struct HostWindowParams {
    std::wstring title;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t clientWidth = 0;
    uint32_t clientHeight = 0;
    // The window class it was made from; the desktop groups windows by it.
    std::wstring className;
    // None: the desktop shows its own default. A host with no way to give
    // a window an icon (Wayland's core protocols have none) leaves it aside.
    std::shared_ptr<const HostWindowIcon> icon;
};

// Buffers a window shows without copying them: the presenting thread draws
// straight into them and hands them over by index.
struct PresentationStorage {
    // B8G8R8A8 of the size asked for; each pixel's four bytes stay as written
    // (the fourth is not shown). They stay mapped while anyone holds them.
    std::vector<SharedPixelBlock> buffers;
    // The first image goes into buffer 0.
    uint64_t generation = 0;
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
    // For a wrapped window, on its owner's thread: the client size and
    // visibility its toolkit just gave it. A host that hears of them from
    // the window system itself has nothing to do; one without a window
    // system takes them over and tells the sink at once.
    virtual void FollowToolkit(uint32_t width, uint32_t height, bool shown) {
        static_cast<void>(width);
        static_cast<void>(height);
        static_cast<void>(shown);
    }
    // Shows a B8G8R8A8 image in the client area (scaled by the host when the
    // sizes differ, as DXGI_SCALING_STRETCH does). The pixels are read during
    // the call only.
    virtual void Present(const ConstPixelBlock& image) = 0;
    // Present with a hint: only the pixels inside `changed` (image
    // coordinates) differ from the image of the last Present or
    // PresentChanged that passed the same `image.data`, so a host may look
    // at those alone. Hosts without a use for it show the image as Present
    // does.
    virtual void PresentChanged(const ConstPixelBlock& image, const RECT* changed, uint32_t changedCount) {
        static_cast<void>(changed);
        static_cast<void>(changedCount);
        Present(image);
    }
    // Buffers of `width` x `height` to draw into (replacing any offered
    // before); false when the window has none to offer, and then images come
    // only through Present and PresentChanged.
    virtual bool OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage) {
        static_cast<void>(width);
        static_cast<void>(height);
        static_cast<void>(storage);
        return false;
    }
    // Shows buffer `index` of the storage of `generation`. Only the pixels
    // inside `changed` (null: any pixel) were written since the buffer was
    // last handed over (or offered). `next` is the buffer to draw into next,
    // one the window no longer reads (after an image equal to the one on
    // screen, the same one). False, with nothing shown, when the window no
    // longer has that storage or its client area is now of another size: the
    // caller then shows the image through Present.
    virtual bool PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                               uint32_t& next) {
        static_cast<void>(generation);
        static_cast<void>(index);
        static_cast<void>(changed);
        static_cast<void>(changedCount);
        static_cast<void>(next);
        return false;
    }
    // Blocks until the next vertical blank of the output showing the window.
    virtual void WaitForVerticalBlank() = 0;
};

class IHostWindows {
public:
    virtual ~IHostWindows() = default;
    virtual std::unique_ptr<IHostWindow> CreateTopLevel(const HostWindowParams& params) = 0;
    // Wraps a window that a toolkit made (an X window id on the X11 host);
    // null when the handle names no window this host can use.
    virtual std::unique_ptr<IHostWindow> WrapNative(uintptr_t nativeHandle) = 0;
};

}  // namespace platform
