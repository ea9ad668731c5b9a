// A scriptable desktop behind the simulated host: outputs with their images
// (the ground truth a test compares with), a pointer, and the duplications
// opened on them. Scripts run on any thread while capture threads acquire.
//
// Image operations take coordinates in desktop orientation relative to the
// output's top-left corner and are clipped to the output; the pointer lives
// in desktop coordinates. Every layout change starts a new layout generation
// in the host, and every duplication open at that moment reports
// DXGI_ERROR_ACCESS_LOST from then on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "seam/Host.h"

namespace platform::sim {

class SimulatedDesktopState;
class SimulatedHost;

struct SimulatedOutputImage {
    uint32_t width = 0;  // desktop orientation
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row-major
};

class SimulatedDesktop {
public:
    // Seed 0 of Paint and Move paints the desktop background; any other seed
    // paints noise that shows every misplaced pixel.
    static constexpr uint32_t BackgroundSeed = 0;

    explicit SimulatedDesktop(std::vector<HostOutputDesc> outputs);
    ~SimulatedDesktop();
    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

    // Makes `host` report this desktop's outputs and open its duplications
    // here; time stamps and timed waits follow the host's clock. Call once,
    // before anything is duplicated. The host keeps the duplications working
    // after the desktop object is gone.
    void Install(const std::shared_ptr<SimulatedHost>& host);

    // What IHost::OpenDuplication does once installed.
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication);

    std::vector<HostOutputDesc> Outputs() const;
    uint32_t OutputCount() const;
    // False for an output that does not exist.
    bool ReadOutputImage(uint32_t index, SimulatedOutputImage& image) const;
    uint32_t OpenDuplicationCount() const;

    // Image changes; false for an output that does not exist.
    bool Paint(uint32_t index, const RECT& rect, uint32_t seed);
    // The content of `source` moves so that its top-left lands on
    // `destination`, as a dragged window or a scroll does; what it uncovers
    // is painted with `uncoveredSeed`.
    bool Move(uint32_t index, const RECT& source, POINT destination, uint32_t uncoveredSeed);

    // The pointer's hot spot, in desktop coordinates.
    void MovePointer(POINT hotSpot);
    void ShowPointer(bool shown);
    void SetPointerShape(HostPointerShape shape);
    POINT PointerHotSpot() const;

    // Mode changes.
    void SetLayout(std::vector<HostOutputDesc> outputs);
    void AddOutput(HostOutputDesc output);
    bool RemoveOutput(uint32_t index);
    bool ResizeOutput(uint32_t index, uint32_t width, uint32_t height);
    // Between landscape and portrait rotations the output's width and height swap.
    bool RotateOutput(uint32_t index, DXGI_MODE_ROTATION rotation);
    // Another desktop (a secure desktop, the lock screen) takes the input.
    void SwitchDesktop();

    // The next `count` DuplicateOutput calls fail with `code`.
    void FailDuplications(HRESULT code, uint32_t count = 1);

    // While on, duplications opened from now on bring their own frame
    // storage (IHostDuplication::FrameStorage), as a live X server's shared
    // memory is, with an undefined fourth byte: each pixel's alpha there is
    // garbage, which every reader must see as opaque.
    void ProvideFrameStorage(bool provide);

    // While on, an acquisition that finds nothing new on its output makes
    // the content move on (a bouncing window, a ticking corner, the pointer
    // circling), so there is always a fresh frame. With `framesPerSecond`
    // the content moves at most that often on each output, as on a real
    // display, and an acquisition waits for its next step.
    void SetStreaming(bool streaming, uint32_t framesPerSecond = 0);

private:
    bool ChangeLayout(const std::function<bool(std::vector<HostOutputDesc>&)>& edit);

    std::shared_ptr<SimulatedDesktopState> state_;
    // Serialises layout changes including their publication to the host,
    // which happens outside the state's lock.
    std::mutex layoutMutex_;
    std::weak_ptr<SimulatedHost> host_;
};

}  // namespace platform::sim
