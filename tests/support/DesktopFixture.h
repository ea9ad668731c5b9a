// A simulated host with a scripted desktop installed, and the frame memory a
// host duplication writes into, for tests below the DXGI layer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "hosts/sim/SimulatedDesktop.h"
#include "InstallSimulatedHost.h"
#include "OutputLayout.h"

namespace duplication_tests {

using test_support::MakeOutput;

// Frame memory in panel orientation, as a frame texture's storage would be.
struct FrameMemory {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bytes;

    explicit FrameMemory(platform::IHostDuplication& duplication) {
        duplication.GetFrameSize(width, height);
        bytes.assign(size_t(width) * height * 4, 0);
    }
    platform::PixelBlock Target() { return {bytes.data(), width * 4, width, height}; }
    uint32_t Pixel(int32_t x, int32_t y) const {
        const uint8_t* p = &bytes[(size_t(y) * width + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

// The desktop pixel that frame pixel (fx, fy) of an output of `width` x
// `height` desktop pixels shows: the compositor's view of a rotated panel.
inline void FramePixelToDesktop(DXGI_MODE_ROTATION rotation, int32_t width, int32_t height, int32_t fx, int32_t fy,
                                int32_t& x, int32_t& y) {
    switch (rotation) {
        case DXGI_MODE_ROTATION_ROTATE90: x = width - 1 - fy; y = fx; return;
        case DXGI_MODE_ROTATION_ROTATE180: x = width - 1 - fx; y = height - 1 - fy; return;
        case DXGI_MODE_ROTATION_ROTATE270: x = fy; y = height - 1 - fx; return;
        default: x = fx; y = fy; return;
    }
}

// Number of frame pixels that differ from what the desktop shows; 0 means the
// frame is the desktop, turned into panel orientation.
inline size_t FrameMismatches(const std::vector<uint32_t>& frame, uint32_t frameWidth, uint32_t frameHeight,
                       const platform::sim::SimulatedOutputImage& image, DXGI_MODE_ROTATION rotation) {
    size_t mismatches = 0;
    for (uint32_t fy = 0; fy < frameHeight; ++fy) {
        for (uint32_t fx = 0; fx < frameWidth; ++fx) {
            int32_t x = 0;
            int32_t y = 0;
            FramePixelToDesktop(rotation, int32_t(image.width), int32_t(image.height), int32_t(fx), int32_t(fy), x, y);
            if (frame[size_t(fy) * frameWidth + fx] != image.pixels[size_t(y) * image.width + size_t(x)]) ++mismatches;
        }
    }
    return mismatches;
}

inline std::vector<uint32_t> FramePixels(const FrameMemory& memory) {
    std::vector<uint32_t> pixels(size_t(memory.width) * memory.height);
    std::memcpy(pixels.data(), memory.bytes.data(), pixels.size() * 4);
    return pixels;
}

// What a compositor keeps of one output: the previous frames' content in
// panel orientation, updated by each frame's moves and then its dirty
// rectangles taken from the frame memory.
inline void ApplyFrame(std::vector<uint32_t>& mirror, const FrameMemory& memory, const platform::HostFrame& frame) {
    const uint32_t width = memory.width;
    std::vector<uint32_t> moved;
    for (const DXGI_OUTDUPL_MOVE_RECT& move : frame.moves) {
        const RECT& d = move.DestinationRect;
        const LONG w = d.right - d.left;
        const LONG h = d.bottom - d.top;
        moved.resize(size_t(w) * size_t(h));
        for (LONG y = 0; y < h; ++y) {
            for (LONG x = 0; x < w; ++x) {
                moved[size_t(y) * size_t(w) + size_t(x)] =
                    mirror[size_t(move.SourcePoint.y + y) * width + size_t(move.SourcePoint.x + x)];
            }
        }
        for (LONG y = 0; y < h; ++y) {
            for (LONG x = 0; x < w; ++x) {
                mirror[size_t(d.top + y) * width + size_t(d.left + x)] = moved[size_t(y) * size_t(w) + size_t(x)];
            }
        }
    }
    for (const RECT& d : frame.dirty) {
        for (LONG y = d.top; y < d.bottom; ++y) {
            for (LONG x = d.left; x < d.right; ++x) mirror[size_t(y) * width + size_t(x)] = memory.Pixel(x, y);
        }
    }
}

class DesktopFixture {
public:
    explicit DesktopFixture(std::vector<platform::HostOutputDesc> outputs)
        : host(platform::sim::InstallSimulatedHostForTest()),
          desktop(std::make_unique<platform::sim::SimulatedDesktop>(std::move(outputs))) {
        desktop->Install(host);
    }

    std::unique_ptr<platform::IHostDuplication> Open(uint32_t index) {
        std::unique_ptr<platform::IHostDuplication> duplication;
        const HRESULT hr = host->Outputs().OpenDuplication(index, host->Outputs().LayoutGeneration(), duplication);
        return SUCCEEDED(hr) ? std::move(duplication) : nullptr;
    }

    std::shared_ptr<platform::sim::SimulatedHost> host;
    std::unique_ptr<platform::sim::SimulatedDesktop> desktop;
};

}  // namespace duplication_tests
