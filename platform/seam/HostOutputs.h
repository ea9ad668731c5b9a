// The host's desktop: the outputs of the one adapter, their duplication, and
// the input desktop access of capture threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <dxgi1_2.h>

#include "pixels/PixelBlock.h"
#include "pixels/SharedPixelBlock.h"

namespace platform {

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

    // Empties the record for the next frame, keeping the vectors' storage
    // and the last shape.
    void Clear() {
        lastPresentTime = 0;
        lastMouseUpdateTime = 0;
        accumulatedFrames = 0;
        rectsCoalesced = false;
        pointer = {};
        moves.clear();
        dirty.clear();
        shapeChanged = false;
    }
};

// The duplication of one output, used by one thread at a time.
class IHostDuplication {
public:
    virtual ~IHostDuplication() = default;
    // Size of the frames in panel orientation (width and height swapped for
    // outputs rotated by 90 or 270 degrees).
    virtual void GetFrameSize(uint32_t& width, uint32_t& height) = 0;
    // Storage of the frame size that the host writes its frames into
    // itself, for the frame texture to be made over, so that no copy lies
    // between them; empty (the default) when the texture brings its own.
    // B8G8R8X8: the fourth byte of a pixel is undefined and reads as opaque.
    // The owner may outlive the duplication.
    virtual SharedPixelBlock FrameStorage() { return {}; }
    // S_OK with a frame, DXGI_ERROR_WAIT_TIMEOUT, DXGI_ERROR_ACCESS_LOST, ...
    // `target` is the frame texture's storage (B8G8R8A8, or FrameStorage),
    // which holds the previous frame's image; the host brings every changed
    // pixel up to date in place.
    virtual HRESULT AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target,
                                     HostFrame& frame) = 0;
    virtual void ReleaseFrame() = 0;
};

class IHostOutputs {
public:
    virtual ~IHostOutputs() = default;
    // Outputs of the one adapter, numbered from 0, in their stable order.
    virtual std::vector<HostOutputDesc> Enumerate() = 0;
    // Changes whenever the output layout changes; a duplication opened under
    // an older generation reports DXGI_ERROR_ACCESS_LOST.
    virtual uint64_t LayoutGeneration() = 0;
    virtual HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                    std::unique_ptr<IHostDuplication>& duplication) = 0;
    // Input desktop access of capture threads (OpenInputDesktop).
    virtual bool CanOpenInputDesktop() = 0;
};

}  // namespace platform
