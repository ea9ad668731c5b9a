#include "SimulatedWindows.h"

namespace platform::sim {

std::unique_ptr<IHostWindow> SimulatedWindows::CreateTopLevel(const HostWindowParams& params) {
    return Register(std::make_shared<SimulatedWindow>(params));
}

std::unique_ptr<IHostWindow> SimulatedWindows::WrapNative(uintptr_t nativeHandle) {
    return Register(std::make_shared<SimulatedWindow>(HostWindowParams{}, nativeHandle));
}

std::unique_ptr<IHostWindow> SimulatedWindows::Register(std::shared_ptr<SimulatedWindow> window) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [](const std::weak_ptr<SimulatedWindow>& w) {
        auto live = w.lock();
        return !live || live->IsDestroyed();
    });
    windows_.push_back(window);
    return SimulatedWindow::Lease(std::move(window));
}

std::vector<std::shared_ptr<SimulatedWindow>> SimulatedWindows::Live() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SimulatedWindow>> live;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock(); window && !window->IsDestroyed()) live.push_back(std::move(window));
    }
    return live;
}

}  // namespace platform::sim
