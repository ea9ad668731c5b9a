#include "SimulatedHost.h"

#include <algorithm>
#include <cstdio>

#include <windows.h>

namespace platform::sim {
namespace {

// wchar_t holds UTF-32 here.
std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = uint32_t(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

SimulatedHost::SimulatedHost(SimulatedClock::Mode mode) : clock_(mode) {}

std::shared_ptr<SimulatedHost> SimulatedHost::InstallForTest() {
    auto host = std::make_shared<SimulatedHost>(SimulatedClock::Mode::Test);
    SetCurrentHost(host);
    return host;
}

int SimulatedHost::ShowMessageBox(const std::wstring& text, const std::wstring& caption, uint32_t type) {
    {
        std::lock_guard lock(mutex_);
        messageBoxes_.push_back(MessageBoxRecord{text, caption, type, std::this_thread::get_id()});
    }
    const std::string line = ToUtf8(caption) + ": " + ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return IDOK;
}

std::unique_ptr<IHostWindow> SimulatedHost::CreateTopLevelWindow(const HostWindowParams& params) {
    return Register(std::make_shared<SimulatedWindow>(params));
}

std::unique_ptr<IHostWindow> SimulatedHost::WrapNativeWindow(uintptr_t nativeHandle) {
    return Register(std::make_shared<SimulatedWindow>(HostWindowParams{}, nativeHandle));
}

std::unique_ptr<IHostWindow> SimulatedHost::Register(std::shared_ptr<SimulatedWindow> window) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [](const std::weak_ptr<SimulatedWindow>& w) {
        auto live = w.lock();
        return !live || live->IsDestroyed();
    });
    windows_.push_back(window);
    return SimulatedWindow::Lease(std::move(window));
}

std::vector<std::shared_ptr<SimulatedWindow>> SimulatedHost::Windows() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SimulatedWindow>> live;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock(); window && !window->IsDestroyed()) live.push_back(std::move(window));
    }
    return live;
}

std::vector<HostOutputDesc> SimulatedHost::EnumerateOutputs() {
    std::lock_guard lock(mutex_);
    return outputs_;
}

uint64_t SimulatedHost::LayoutGeneration() {
    std::lock_guard lock(mutex_);
    return layoutGeneration_;
}

HRESULT SimulatedHost::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                       std::unique_ptr<IHostDuplication>& duplication) {
    DuplicationProvider provider;
    {
        std::lock_guard lock(mutex_);
        provider = duplicationProvider_;
    }
    duplication.reset();
    // Called outside the lock: the provider may ask the host for the layout.
    if (!provider) return DXGI_ERROR_UNSUPPORTED;
    return provider(outputIndex, layoutGeneration, duplication);
}

bool SimulatedHost::CanOpenInputDesktop() {
    std::lock_guard lock(mutex_);
    return canOpenInputDesktop_;
}

std::vector<SimulatedHost::MessageBoxRecord> SimulatedHost::MessageBoxes() const {
    std::lock_guard lock(mutex_);
    return messageBoxes_;
}

void SimulatedHost::ClearMessageBoxes() {
    std::lock_guard lock(mutex_);
    messageBoxes_.clear();
}

void SimulatedHost::SetOutputs(std::vector<HostOutputDesc> outputs) {
    std::lock_guard lock(mutex_);
    outputs_ = std::move(outputs);
    ++layoutGeneration_;
}

void SimulatedHost::SetDuplicationProvider(DuplicationProvider provider) {
    std::lock_guard lock(mutex_);
    duplicationProvider_ = std::move(provider);
}

void SimulatedHost::SetCanOpenInputDesktop(bool canOpen) {
    std::lock_guard lock(mutex_);
    canOpenInputDesktop_ = canOpen;
}

}  // namespace platform::sim
