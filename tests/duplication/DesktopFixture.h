// A simulated host with a scripted desktop installed, and the frame memory a
// host duplication writes into, for tests below the DXGI layer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/sim/SimulatedDesktop.h"
#include "hosts/sim/SimulatedHost.h"

namespace duplication_tests {

inline platform::HostOutputDesc MakeOutput(const wchar_t* name, RECT desktop,
                                           DXGI_MODE_ROTATION rotation = DXGI_MODE_ROTATION_IDENTITY) {
    platform::HostOutputDesc desc;
    desc.name = name;
    desc.desktop = desktop;
    desc.rotation = rotation;
    return desc;
}

// Frame memory in panel orientation, as a frame texture's storage would be.
struct FrameMemory {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bytes;

    explicit FrameMemory(platform::IHostDuplication& duplication) {
        duplication.GetFrameSize(width, height);
        bytes.assign(size_t(width) * height * 4, 0);
    }
    platform::HostFrameTarget Target() { return {bytes.data(), width * 4, width, height}; }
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

class DesktopFixture {
public:
    explicit DesktopFixture(std::vector<platform::HostOutputDesc> outputs)
        : host(platform::sim::SimulatedHost::InstallForTest()),
          desktop(std::make_unique<platform::sim::SimulatedDesktop>(std::move(outputs))) {
        desktop->Install(host);
    }

    std::unique_ptr<platform::IHostDuplication> Open(uint32_t index) {
        std::unique_ptr<platform::IHostDuplication> duplication;
        const HRESULT hr = host->OpenDuplication(index, host->LayoutGeneration(), duplication);
        return SUCCEEDED(hr) ? std::move(duplication) : nullptr;
    }

    std::shared_ptr<platform::sim::SimulatedHost> host;
    std::unique_ptr<platform::sim::SimulatedDesktop> desktop;
};

}  // namespace duplication_tests
