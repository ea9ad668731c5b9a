#include "SimulatedDesktop.h"

#include <utility>

#include "SimulatedClock.h"
#include "SimulatedDesktopShapes.h"
#include "SimulatedHost.h"
#include "SimulatedDesktopState.h"
#include "SimulatedDuplication.h"

namespace platform::sim {

SimulatedDesktop::SimulatedDesktop(std::vector<HostOutputDesc> outputs)
    : state_(std::make_shared<SimulatedDesktopState>()) {
    state_->ReplaceOutputs(outputs);
    state_->pointer.shape = MakeMonochromeArrow(16, 16);
    if (!outputs.empty()) {
        const RECT& first = outputs.front().desktop;
        state_->pointer.hotSpot = POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    }
}

SimulatedDesktop::~SimulatedDesktop() = default;

void SimulatedDesktop::Install(const std::shared_ptr<SimulatedHost>& host) {
    std::lock_guard layoutLock(layoutMutex_);
    {
        std::lock_guard lock(state_->mutex);
        state_->host = host;
    }
    host_ = host;
    host->Outputs().Set(Outputs());
    host->Outputs().SetDuplicationProvider(
        [state = state_](uint32_t outputIndex, uint64_t layoutGeneration,
                         std::unique_ptr<IHostDuplication>& duplication) {
            return OpenSimulatedDuplication(state, outputIndex, layoutGeneration, duplication);
        });
}

HRESULT SimulatedDesktop::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                          std::unique_ptr<IHostDuplication>& duplication) {
    return OpenSimulatedDuplication(state_, outputIndex, layoutGeneration, duplication);
}

std::vector<HostOutputDesc> SimulatedDesktop::Outputs() const {
    std::lock_guard lock(state_->mutex);
    std::vector<HostOutputDesc> descs;
    descs.reserve(state_->outputs.size());
    for (const SimulatedOutput& output : state_->outputs) descs.push_back(output.desc);
    return descs;
}

uint32_t SimulatedDesktop::OutputCount() const {
    std::lock_guard lock(state_->mutex);
    return uint32_t(state_->outputs.size());
}

bool SimulatedDesktop::ReadOutputImage(uint32_t index, SimulatedOutputImage& image) const {
    std::lock_guard lock(state_->mutex);
    if (index >= state_->outputs.size()) return false;
    const SimulatedOutput& output = state_->outputs[index];
    image.width = output.width;
    image.height = output.height;
    image.pixels = output.pixels;
    return true;
}

uint32_t SimulatedDesktop::OpenDuplicationCount() const {
    std::lock_guard lock(state_->mutex);
    return uint32_t(state_->feeds.size());
}

bool SimulatedDesktop::Paint(uint32_t index, const RECT& rect, uint32_t seed) {
    std::lock_guard lock(state_->mutex);
    if (index >= state_->outputs.size()) return false;
    state_->Paint(state_->outputs[index], rect, seed);
    return true;
}

bool SimulatedDesktop::Move(uint32_t index, const RECT& source, POINT destination, uint32_t uncoveredSeed) {
    std::lock_guard lock(state_->mutex);
    if (index >= state_->outputs.size()) return false;
    state_->Move(state_->outputs[index], source, destination, uncoveredSeed);
    return true;
}

void SimulatedDesktop::MovePointer(POINT hotSpot) {
    std::lock_guard lock(state_->mutex);
    state_->MovePointer(hotSpot);
}

void SimulatedDesktop::ShowPointer(bool shown) {
    std::lock_guard lock(state_->mutex);
    state_->ShowPointer(shown);
}

void SimulatedDesktop::SetPointerShape(HostPointerShape shape) {
    std::lock_guard lock(state_->mutex);
    state_->SetPointerShape(std::move(shape));
}

POINT SimulatedDesktop::PointerHotSpot() const {
    std::lock_guard lock(state_->mutex);
    return state_->pointer.hotSpot;
}

bool SimulatedDesktop::ChangeLayout(const std::function<bool(std::vector<HostOutputDesc>&)>& edit) {
    std::lock_guard layoutLock(layoutMutex_);
    std::vector<HostOutputDesc> descs = Outputs();
    if (!edit(descs)) return false;
    {
        std::lock_guard lock(state_->mutex);
        state_->ReplaceOutputs(descs);
        state_->LoseAllFeeds();
    }
    // Published after the desktop's lock is dropped: the host takes its own.
    if (const std::shared_ptr<SimulatedHost> host = host_.lock()) host->Outputs().Set(descs);
    return true;
}

void SimulatedDesktop::SetLayout(std::vector<HostOutputDesc> outputs) {
    ChangeLayout([&](std::vector<HostOutputDesc>& descs) {
        descs = std::move(outputs);
        return true;
    });
}

void SimulatedDesktop::AddOutput(HostOutputDesc output) {
    ChangeLayout([&](std::vector<HostOutputDesc>& descs) {
        descs.push_back(std::move(output));
        return true;
    });
}

bool SimulatedDesktop::RemoveOutput(uint32_t index) {
    return ChangeLayout([&](std::vector<HostOutputDesc>& descs) {
        if (index >= descs.size()) return false;
        descs.erase(descs.begin() + index);
        return true;
    });
}

bool SimulatedDesktop::ResizeOutput(uint32_t index, uint32_t width, uint32_t height) {
    return ChangeLayout([&](std::vector<HostOutputDesc>& descs) {
        if (index >= descs.size()) return false;
        RECT& r = descs[index].desktop;
        r.right = r.left + LONG(width);
        r.bottom = r.top + LONG(height);
        return true;
    });
}

bool SimulatedDesktop::RotateOutput(uint32_t index, DXGI_MODE_ROTATION rotation) {
    return ChangeLayout([&](std::vector<HostOutputDesc>& descs) {
        if (index >= descs.size()) return false;
        HostOutputDesc& desc = descs[index];
        auto portrait = [](DXGI_MODE_ROTATION r) {
            return r == DXGI_MODE_ROTATION_ROTATE90 || r == DXGI_MODE_ROTATION_ROTATE270;
        };
        if (portrait(desc.rotation) != portrait(rotation)) {
            RECT& r = desc.desktop;
            const LONG width = r.right - r.left;
            r.right = r.left + (r.bottom - r.top);
            r.bottom = r.top + width;
        }
        desc.rotation = rotation;
        return true;
    });
}

void SimulatedDesktop::SwitchDesktop() {
    std::lock_guard lock(state_->mutex);
    state_->LoseAllFeeds();
}

void SimulatedDesktop::FailDuplications(HRESULT code, uint32_t count) {
    std::lock_guard lock(state_->mutex);
    state_->duplicationFailure = code;
    state_->duplicationFailures = count;
}

void SimulatedDesktop::ProvideFrameStorage(bool provide) {
    std::lock_guard lock(state_->mutex);
    state_->frameStorage = provide;
}

void SimulatedDesktop::SetStreaming(bool streaming, uint32_t framesPerSecond) {
    std::lock_guard lock(state_->mutex);
    state_->streaming = streaming;
    state_->streamPeriodTicks = framesPerSecond == 0 ? 0 : SimulatedClock::kTicksPerSecond / framesPerSecond;
    if (streaming) state_->changed.notify_all();
}

}  // namespace platform::sim
