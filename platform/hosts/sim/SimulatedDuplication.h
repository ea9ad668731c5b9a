// One open duplication of a simulated output: hands out what changed on the
// output since the last frame, in panel orientation, and keeps the frame
// texture's pixels up to date.
#pragma once

#include <memory>

#include "SimulatedDesktopState.h"
#include "seam/Host.h"

namespace platform::sim {

class SimulatedDuplication final : public IHostDuplication {
public:
    // Registers with `state`; `bornLost` for a duplication opened under a
    // layout that has already changed. Takes `state->mutex` itself.
    SimulatedDuplication(std::shared_ptr<SimulatedDesktopState> state, uint32_t outputIndex,
                         uint64_t layoutGeneration, bool bornLost);
    ~SimulatedDuplication() override;

    SimulatedDuplication(const SimulatedDuplication&) = delete;
    SimulatedDuplication& operator=(const SimulatedDuplication&) = delete;

    void GetFrameSize(uint32_t& width, uint32_t& height) override;
    SharedPixelBlock FrameStorage() override { return storage_; }
    HRESULT AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target,
                             HostFrame& frame) override;
    void ReleaseFrame() override;

private:
    void BuildFrame(const SimulatedOutput& output, int32_t outputIndex, const PixelBlock& target,
                    HostFrame& frame);
    void CopyToTarget(const SimulatedOutput& output, const RECT& rect, const PixelBlock& target);
    void MakeStorage();

    std::shared_ptr<SimulatedDesktopState> state_;
    DuplicationFeed feed_;
    SharedPixelBlock storage_;  // empty unless the desktop provides frame storage
    uint32_t paddedWrites_ = 0;
    DXGI_MODE_ROTATION rotation_ = DXGI_MODE_ROTATION_IDENTITY;
    uint32_t width_ = 1;  // desktop orientation
    uint32_t height_ = 1;
};

// Opens a duplication of output `outputIndex`, or fails as scripted.
HRESULT OpenSimulatedDuplication(const std::shared_ptr<SimulatedDesktopState>& state, uint32_t outputIndex,
                                 uint64_t layoutGeneration, std::unique_ptr<IHostDuplication>& duplication);

}  // namespace platform::sim
