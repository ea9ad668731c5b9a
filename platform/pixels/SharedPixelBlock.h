// A block of pixels whose storage lives as long as anyone holds `owner`:
// storage made outside the device (a host's frame buffer) that textures are
// made over instead of owning their own.
#pragma once

#include <memory>

#include "pixels/PixelBlock.h"

namespace platform {

struct SharedPixelBlock {
    PixelBlock pixels;
    std::shared_ptr<void> owner;

    bool Empty() const { return pixels.data == nullptr; }
};

}  // namespace platform
