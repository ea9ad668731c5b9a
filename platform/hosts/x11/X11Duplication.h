// The duplication of one output of a live X screen. DAMAGE on the root says
// what changed, the image reader fetches exactly that, XFIXES gives the
// pointer's shape and XInput 2 motion on the root its moves. A server
// without DAMAGE is read whole at the output's refresh rate and compared with
// the last frame; one without XFIXES shows no pointer shape. Every instance
// has its own connection, so a capture thread waits on its own events.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "X11Connection.h"
#include "X11ImageReader.h"
#include "X11OwnRepaints.h"
#include "X11OwnWindows.h"
#include "X11PixelFormat.h"
#include "X11PointerReport.h"
#include "hosts/toolkit/ChangedTiles.h"
#include "seam/Host.h"

namespace platform::x11 {

class X11Duplication final : public IHostDuplication {
public:
    // E_ACCESSDENIED when the display cannot be reached, DXGI_ERROR_UNSUPPORTED
    // when the root's pixel format cannot be read.
    static HRESULT Open(const std::string& displayName, const RECT& output, uint32_t refreshHz,
                        std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration, uint64_t openedGeneration,
                        std::shared_ptr<const X11OwnWindows> ownWindows, IHostClock& clock,
                        std::unique_ptr<IHostDuplication>& duplication);

    void GetFrameSize(uint32_t& width, uint32_t& height) override;
    // The reader's shared pixmap, except when polling: a poll compares a
    // fresh image with the frame, so the two cannot be one storage.
    SharedPixelBlock FrameStorage() override { return polling_ ? SharedPixelBlock{} : reader_.FrameStorage(); }
    HRESULT AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target, HostFrame& frame) override;
    void ReleaseFrame() override;

    bool UsesSharedMemory() const { return reader_.UsesSharedMemory(); }

private:
    X11Duplication(std::unique_ptr<X11Connection> connection, const RECT& output, uint32_t refreshHz,
                   std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration, uint64_t openedGeneration,
                   std::shared_ptr<const X11OwnWindows> ownWindows, IHostClock& clock);
    bool SetUp();
    bool Lost() const;
    void DrainEvents();
    bool Pending() const { return firstFrame_ || damagePending_ || cursorChanged_ || pointerMoved_ || PollDue(); }
    bool PollDue() const { return polling_ && std::chrono::steady_clock::now() >= nextPoll_; }
    // Reads the whole output and takes what differs from the target.
    bool Poll(const PixelBlock& target, HostFrame& frame);
    // False when the connection or the screen went away.
    bool BuildFrame(const PixelBlock& target, HostFrame& frame);
    void TakeDamage(const xcb_xfixes_fetch_region_reply_t& region, HostFrame& frame);
    void AskForOwnWindows();
    void ReadOwnWindows();
    void AddOwnWindowAreas(HostFrame& frame);
    // The pointer our windows show moved or changed its shape.
    void TakePointer(int32_t x, int32_t y, uint64_t shapeSerial);
    void WaitForEvents(std::chrono::steady_clock::time_point deadline);
    int64_t Now();

    std::unique_ptr<X11Connection> connection_;
    RECT output_;
    std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration_;
    uint64_t openedGeneration_;
    std::shared_ptr<const X11OwnWindows> ownWindows_;
    std::vector<xcb_window_t> ownIds_;
    std::vector<xcb_window_t> watchedOwnIds_;  // told to report their reshapes and motion to us
    std::vector<xcb_translate_coordinates_cookie_t> ownPlaces_;
    std::vector<xcb_get_geometry_cookie_t> ownSizes_;
    std::vector<RECT> ownRects_;  // output coordinates
    X11OwnRepaints ownRepaints_;
    IHostClock& clock_;
    X11PixelFormat format_;
    X11ImageReader reader_;
    X11PointerReport pointerReport_;

    uint32_t damage_ = 0;
    uint32_t region_ = 0;
    // No DAMAGE: the output is read whole once a refresh period.
    const bool polling_;
    const std::chrono::nanoseconds pollPeriod_;
    std::chrono::steady_clock::time_point nextPoll_{};
    std::vector<uint8_t> pollPixels_;
    std::vector<RECT> pollRects_;
    toolkit::ChangedTileScratch pollTiles_;
    bool layoutChanged_ = false;
    bool firstFrame_ = true;
    bool damagePending_ = false;
    bool ownWindowsReshaped_ = false;
    bool cursorChanged_ = true;
    bool pointerMoved_ = true;
    bool frameHeld_ = false;

    HostPointerShape shape_;
    bool shapeKnown_ = false;
    uint64_t shapeSerial_ = 0;
    int32_t pointerX_ = 0;
    int32_t pointerY_ = 0;
};

}  // namespace platform::x11
