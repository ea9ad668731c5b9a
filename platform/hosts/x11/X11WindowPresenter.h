// Puts presented images into one window over a connection of its own, used
// only by the presenting thread (and, under the same lock, by repaints after
// an Expose). With the Present extension images go out as pixmaps at the
// next vertical blank, tear-free; on a screen without a real refresh (a
// virtual framebuffer, whose mode has no dot clock) there is nothing to tear
// and they go out at once. Without Present they go straight into the window.
// Images equal to the one on screen are not sent again: the window is part
// of the desktop it mirrors, so every needless repaint would come back as a
// new desktop change. Images come either as pixels that are copied into one
// of two buffers, or drawn by the caller straight into one of three
// shared-memory buffers the presenter offers (the third lets the caller draw
// while the server may still read the image before last).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <xcb/xcb.h>

#include <windows.h>

#include "X11Connection.h"
#include "seam/HostWindows.h"
#include "X11PixelFormat.h"
#include "X11ShmSegment.h"

namespace platform::x11 {

class X11WindowPresenter {
public:
    X11WindowPresenter(std::unique_ptr<X11Connection> connection, xcb_window_t window, uint32_t refreshHz,
                       bool syncToBlank);
    ~X11WindowPresenter();
    X11WindowPresenter(const X11WindowPresenter&) = delete;
    X11WindowPresenter& operator=(const X11WindowPresenter&) = delete;

    // `changed` (may be null: unknown) holds every pixel that differs from the
    // image of the previous Present with the same `image.data`; then only
    // those parts are copied and compared.
    void Present(const ConstPixelBlock& image, uint32_t clientWidth, uint32_t clientHeight,
                 const RECT* changed = nullptr, uint32_t changedCount = 0);
    // Shared-memory buffers of `width` x `height` for the caller to draw
    // into; false (and the copying Present only) without shared memory, on a
    // screen of another pixel format, or when the server refuses a segment.
    bool OfferStorage(uint32_t width, uint32_t height, PresentationStorage& storage);
    // Shows buffer `index` of the offered storage of `generation` (see
    // IHostWindow::PresentStored); false when that storage is gone or the
    // client area is of another size.
    bool PresentStored(uint64_t generation, uint32_t index, const RECT* changed, uint32_t changedCount,
                       uint32_t clientWidth, uint32_t clientHeight, uint32_t& next);
    // Paces the presenting thread to the refresh: returns once the image
    // presented last has reached the screen (Present puts it there at a
    // vertical blank), or at the next vertical blank when nothing is on its
    // way and the previous wait ended less than a refresh period ago. So a
    // change on an idle desktop goes out at the very next blank. Without a
    // real refresh it returns three quarters of a period after the last
    // present or wait.
    void WaitForVerticalBlank();
    // Shows the last image again (its area was exposed).
    void Repaint();

    bool UsesPresentExtension() const { return special_ != nullptr; }
    bool UsesSharedMemory() const { return connection_->Extensions().shm && !shmFailed_; }
    // Images sent to the server, and presents skipped as unchanged.
    uint64_t ShownCount() const { return shown_.load(); }
    uint64_t SkippedCount() const { return skipped_.load(); }

private:
    struct Buffer {
        std::unique_ptr<X11ShmSegment> segment;
        std::vector<uint8_t> memory;  // when shared memory is not to be had
        xcb_pixmap_t pixmap = XCB_NONE;
        bool pixmapOnSegment = false;
        bool busy = false;       // the server may still read it
        uint32_t lastSerial = 0;  // of the last present of its pixmap
        bool needsSync = false;  // a shared-memory put into the window is pending
        // Offered storage: the rows outside which it holds the image on screen
        // (apart from what the caller drew since it last handed it over).
        uint32_t staleTop = 0;
        uint32_t staleBottom = 0;
        uint8_t* Data() { return segment ? segment->Data() : memory.data(); }
    };

    void ResizeBuffers(uint32_t width, uint32_t height, uint32_t count);
    void ReleaseBuffers();
    void MakeReady(Buffer& buffer);
    // Fills changed_ with the parts of `buffer` that differ from the image
    // on screen: one rectangle per band of changed rows, so that changes far
    // apart (as the nested copies of a mirror are) do not join into one.
    void FindChanges(Buffer& buffer, uint32_t top, uint32_t bottom);
    // Brings `buffer` (which differs from the image on screen only inside
    // lastChanges_) up to `pixels`, which differ from that image only inside
    // `changed`; gives the rows [top, bottom) that may differ now.
    void CopyChanges(Buffer& buffer, const uint8_t* pixels, uint32_t pitch, const RECT* changed, uint32_t count,
                     uint32_t& top, uint32_t& bottom);
    void Upload(Buffer& buffer, xcb_drawable_t drawable, const xcb_rectangle_t& area);
    void Show(Buffer& buffer);
    void DrainEvents();
    // Polls until `done` holds or the deadline passes.
    template <typename Done>
    bool WaitUntil(std::chrono::steady_clock::time_point deadline, Done done);

    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    // A screen of another pixel format gets its images converted, row by
    // row, into plain requests.
    X11PixelFormat format_;
    std::vector<uint8_t> converted_;
    xcb_window_t window_;
    uint32_t refreshHz_;
    bool syncToBlank_;
    xcb_gcontext_t gc_ = XCB_NONE;
    uint32_t updateRegion_ = XCB_NONE;  // what a Present copies: only what changed
    xcb_special_event_t* special_ = nullptr;
    uint32_t eventId_ = 0;
    std::array<Buffer, 3> buffers_{};
    uint32_t bufferCount_ = 0;
    bool offered_ = false;     // the buffers are the caller's to draw into
    uint64_t generation_ = 0;  // of the buffers, counted by every ResizeBuffers
    int lastShown_ = -1;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool shmFailed_ = false;
    uint32_t serial_ = 0;
    uint32_t vblankSerial_ = 0;
    bool vblankSeen_ = false;
    uint32_t presentedSerial_ = 0;  // the last image handed to Present
    bool presentPending_ = false;   // ... and not on screen yet
    std::chrono::steady_clock::time_point lastWaitEnd_{};
    std::chrono::steady_clock::time_point pacePoint_{};  // last present or wait, without a real refresh
    std::vector<uint32_t> scaleColumns_;
    std::vector<xcb_rectangle_t> changed_;
    std::vector<xcb_rectangle_t> lastChanges_;  // changed_ of the image on screen
    const uint8_t* lastPixels_ = nullptr;       // what that image was made from
    std::atomic<uint64_t> shown_{0};
    std::atomic<uint64_t> skipped_{0};
};

}  // namespace platform::x11
