// Frames from a duplication into a frame store of their own, for the tests
// that run against a live PipeWire.
#pragma once

#include <cstdint>
#include <vector>

#include "seam/Host.h"

namespace portal_test {

struct FrameStore {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    platform::HostFrame info;

    void Size(platform::IHostDuplication& duplication) {
        duplication.GetFrameSize(width, height);
        pixels.assign(size_t{width} * height, 0);
    }
    platform::PixelBlock Target() {
        return platform::PixelBlock{reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height};
    }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// The first result other than a time-out within five seconds; a frame is
// released at once.
inline HRESULT NextFrame(platform::IHostDuplication& duplication, FrameStore& store) {
    for (int i = 0; i < 50; ++i) {
        const HRESULT hr = duplication.AcquireNextFrame(100, store.Target(), store.info);
        if (hr == DXGI_ERROR_WAIT_TIMEOUT) continue;
        if (hr == S_OK) duplication.ReleaseFrame();
        return hr;
    }
    return DXGI_ERROR_WAIT_TIMEOUT;
}

}  // namespace portal_test
