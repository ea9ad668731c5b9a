// The duplication of one output through the wlroots screen-copy protocol.
// Each instance has its own connection. One frame request is always in
// flight: the first copies at once, every later one waits in the compositor
// for damage (copy_with_damage), and its damage becomes the dirty
// rectangles. The compositor draws the cursor into the frames, so the
// pointer is reported invisible. Frames come in the output's own (panel)
// orientation, into one shared-memory buffer reused for every frame; an
// output less dense than the desktop is magnified to its frame size.
// When that buffer already holds the frame as the texture wants it (BGRX,
// unflipped, at the frame's size), it is offered as the frame storage: the
// compositor then writes the frame texture itself, and the next request
// waits until the engine gives the frame back.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "WaylandConnection.h"
#include "WaylandFrameCopy.h"
#include "WaylandFrameScale.h"
#include "hosts/toolkit/ChangedTiles.h"
#include "WaylandGlobals.h"
#include "WaylandShmBuffer.h"
#include "seam/Host.h"

struct zwlr_screencopy_frame_v1;

namespace platform::wayland {

class ScreencopyDuplication final : public IHostDuplication {
public:
    // E_ACCESSDENIED when the compositor cannot be reached or the output is
    // gone, DXGI_ERROR_UNSUPPORTED when it offers no screen copy or no
    // shared-memory format we read. `frameWidth` and `frameHeight` are the
    // output's place on the composed desktop turned back to its own
    // orientation (0: its own pixels).
    static HRESULT Open(const std::string& displayName, const std::string& outputName, uint32_t frameWidth,
                        uint32_t frameHeight,
                        std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration, uint64_t openedGeneration,
                        IHostClock& clock, std::unique_ptr<IHostDuplication>& duplication);
    ~ScreencopyDuplication() override;

    void GetFrameSize(uint32_t& width, uint32_t& height) override;
    SharedPixelBlock FrameStorage() override;
    HRESULT AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target, HostFrame& frame) override;
    void ReleaseFrame() override;

    // Frame callbacks (the C listener calls these).
    void OnBuffer(uint32_t format, uint32_t width, uint32_t height, uint32_t stride);
    void OnBufferDone();
    void OnFlags(uint32_t flags);
    void OnDamage(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void OnReady() { stage_ = Stage::Ready; }
    void OnFailed() { stage_ = Stage::Failed; }

private:
    enum class Stage { Idle, Announcing, Copying, Ready, Failed };
    struct Offer {
        uint32_t format = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t stride = 0;
        bool usable = false;
    };

    ScreencopyDuplication(std::unique_ptr<WaylandConnection> connection, std::string outputName,
                          std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration, uint64_t openedGeneration,
                          IHostClock& clock);
    bool Lost() const;
    void RequestFrame();
    void DropFrame();
    bool WritesInPlace(const PixelBlock& target) const;
    // Frame-coordinate changes of a frame the compositor wrote into `target`.
    void TakeInPlace(const PixelBlock& target, std::vector<RECT>& dirty);
    void CopyInto(const PixelBlock& target, std::vector<RECT>& dirty);
    int64_t Now();

    std::unique_ptr<WaylandConnection> connection_;
    WaylandGlobals globals_;
    std::string outputName_;
    const WaylandGlobals::Output* output_ = nullptr;
    uint64_t globalChanges_ = 0;
    std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration_;
    uint64_t openedGeneration_;
    IHostClock& clock_;

    zwlr_screencopy_frame_v1* frame_ = nullptr;
    Stage stage_ = Stage::Idle;
    Offer offer_;
    bool unreadable_ = false;  // offered only formats we cannot read
    bool yInverted_ = false;
    // A flipped output transform, undone while copying.
    bool flipsRows_ = false;
    bool flipsColumns_ = false;
    bool firstFrame_ = true;
    bool frameHeld_ = false;
    std::vector<RECT> damage_;  // buffer coordinates, of the frame in flight
    toolkit::ChangedTileScratch tiles_;
    std::unique_ptr<WaylandShmBuffer> buffer_;
    uint32_t bufferWidth_ = 0;
    uint32_t bufferHeight_ = 0;
    uint32_t frameWidth_ = 0;
    uint32_t frameHeight_ = 0;
    // Set when the frames are larger than the buffer.
    std::unique_ptr<WaylandFrameScale> scale_;
    // The buffer is offered as the frame storage; it is then never replaced.
    bool offersStorage_ = false;
    // For frames written in place: the frame before, to tell what in a
    // partly damaged frame really changed; stale after a whole-frame change.
    std::vector<uint8_t> previous_;
    bool previousCurrent_ = false;
    uint32_t partialRun_ = 0;  // frames with smaller boxes since the last whole change
    std::vector<RECT> damagedInFrame_;
    std::vector<RECT> copied_;  // changes in buffer-sized frame coordinates
};

}  // namespace platform::wayland
