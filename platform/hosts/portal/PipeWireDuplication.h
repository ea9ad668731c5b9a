// The duplication of one screen-cast stream: its own PipeWire connection and
// loop, run only inside AcquireNextFrame, so the capture thread that owns the
// duplication is the only thread that touches it. Buffers are shared memory,
// copied into the frame texture's storage where the damage says; a stream
// that pauses or ends, or changes its format, is DXGI_ERROR_ACCESS_LOST.
// Include it before any API header (their `interface` macro breaks PipeWire's).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>

#include "CursorMetadata.h"
#include "StreamFormat.h"
#include "hosts/toolkit/ChangedTiles.h"
#include "seam/Host.h"

namespace platform::portal {

// What the streams of one session have shown of the pointer, when it is
// to come as metadata.
struct CursorWatch {
    std::atomic<bool> seen{false};     // some stream carried a cursor
    std::atomic<bool> missing{false};  // a stream carried many images, and no stream a cursor
    // A stream that finds the cursor missing ends the session, so that the
    // next one has the pointer in the picture; only where that asks nobody.
    bool endSessionWhenMissing = false;
};

struct PipeWireStreamTarget {
    int remoteFd = -1;         // owned; -1: the user's PipeWire daemon
    uint32_t nodeId = PW_ID_ANY;
    // The frame size the engine was told (the output's size); 0 for the
    // stream's own. A stream of another size is scaled to it.
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    std::chrono::milliseconds negotiationTimeout{3000};
    // Stale once it differs from `openedGeneration`.
    std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration;
    uint64_t openedGeneration = 0;
    // Set when the stream ends for good, so that its owner opens a new session.
    std::shared_ptr<std::atomic<bool>> streamEnded;
    // Set when the pointer is to come as cursor metadata.
    std::shared_ptr<CursorWatch> cursorWatch;
};

class PipeWireDuplication final : public IHostDuplication {
public:
    // E_ACCESSDENIED when the stream cannot be reached or agrees on no format in time.
    static HRESULT Open(PipeWireStreamTarget target, IHostClock& clock, std::unique_ptr<IHostDuplication>& duplication);
    ~PipeWireDuplication() override;

    void GetFrameSize(uint32_t& width, uint32_t& height) override;
    HRESULT AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target, HostFrame& frame) override;
    void ReleaseFrame() override;

private:
    PipeWireDuplication(PipeWireStreamTarget target, IHostClock& clock);
    bool Connect();
    void Iterate(std::chrono::milliseconds timeout);
    void End();
    bool Lost() const;
    // Takes every queued buffer; false when one could not be read.
    bool Drain(const PixelBlock& target, HostFrame& frame, bool& imageTaken, bool& pointerChanged);
    void TakeDamage(const spa_buffer& buffer);
    bool CopyImage(const spa_buffer& buffer, const PixelBlock& target, HostFrame& frame);
    // False when the session's streams have shown too many images without a
    // cursor and the session is to end for one that has it in the picture.
    bool WatchCursor(uint32_t images);
    void AddDirty(const RECT& rect);
    void DirtyWhole();

    static void OnStateChanged(void* self, pw_stream_state old, pw_stream_state state, const char* error);
    static void OnParamChanged(void* self, uint32_t id, const spa_pod* param);
    static void OnCoreError(void* self, uint32_t id, int seq, int res, const char* message);

    PipeWireStreamTarget target_;
    IHostClock& clock_;
    pw_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook streamListener_{};
    spa_hook coreListener_{};

    StreamFormat format_;
    bool formatKnown_ = false;
    bool formatChanged_ = false;
    bool streaming_ = false;
    bool paused_ = false;
    bool ended_ = false;
    bool frameHeld_ = false;
    bool firstFrame_ = true;
    bool wholeDirty_ = true;  // the next image covers everything
    bool mostlyChanged_ = false;  // most of the last image compared had changed

    CursorMetadata cursor_;
    std::vector<RECT> pendingDirty_;  // stream coordinates
    std::vector<spa_region> damage_;  // scratch for one buffer's regions
    std::vector<uint32_t> scaleColumns_;
    toolkit::ChangedTileScratch tiles_;
    uint32_t buffers_ = 0;
    uint32_t imagesWithoutCursor_ = 0;
    uint8_t paramSpace_[1024]{};
};

}  // namespace platform::portal
