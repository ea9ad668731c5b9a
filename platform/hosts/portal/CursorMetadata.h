// The pointer as a stream's cursor metadata tells it: its place, whether it
// shows, and its image as a colour shape (B8G8R8A8, straight alpha).
#pragma once

#include <cstdint>

#include <spa/buffer/buffer.h>

#include "seam/Host.h"

namespace platform::portal {

class CursorMetadata {
public:
    // Reads the cursor of one buffer (frame coordinates: the stream's own
    // pixels). True when the pointer moved, appeared, vanished or changed its
    // shape; then `frame`'s pointer (and, for a new shape, its shape) is set.
    bool Take(const spa_buffer& buffer, uint32_t frameWidth, uint32_t frameHeight, HostFrame& frame);
    // True once a buffer carried a cursor, on this output or off it.
    bool Carried() const { return known_; }

private:
    bool TakeBitmap(const uint8_t* base, uint32_t available, uint32_t offset, HostFrame& frame);

    bool known_ = false;
    bool hasImage_ = false;
    bool visible_ = false;
    int32_t hotX_ = 0;  // of the hot spot, frame coordinates
    int32_t hotY_ = 0;
    int32_t hotspotX_ = 0;  // inside the image
    int32_t hotspotY_ = 0;
};

}  // namespace platform::portal
